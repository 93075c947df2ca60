#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>

#include "lib/json.h"
#include "lib/result.h"

namespace velkin {

// The export's file name must end in a four-letter json extension (any letter case)
// whose full stop is not the name's first character.
bool is_json_file_name(const std::filesystem::path& path);

// The export's file while it is written: a new temporary file beside the target that
// commit() flushes to the disk and renames onto the target, so the target is either
// untouched or complete. Dropped uncommitted, the temporary file is removed.
class ExportFile {
 public:
  // Checks the name (Invalid "Choose a JSON file.") and creates the temporary file, named
  // with a ULID of now_ms.
  static Result<ExportFile> create(const std::filesystem::path& target, int64_t now_ms);
  ExportFile(ExportFile&&) noexcept;
  ExportFile& operator=(ExportFile&&) noexcept;
  ~ExportFile();

  // Where the document goes, piece by piece.
  std::ostream& stream();
  // Ends the text with a line feed, flushes it to the disk and renames it onto the target.
  Status commit();

 private:
  struct Parts;
  ExportFile();
  void abandon();
  std::filesystem::path target_;
  std::filesystem::path temp_;
  std::unique_ptr<Parts> parts_;
};

// Writes the document in its pretty form to a temporary file beside the target,
// flushes it to the disk and renames it onto the target, so the target is either
// untouched or complete. now_ms stamps the temporary file's name.
Status write_export_file(const std::filesystem::path& path, const Json& document, int64_t now_ms);

}  // namespace velkin
