#pragma once

#include <cstdint>
#include <filesystem>

#include "lib/json.h"
#include "lib/result.h"

namespace velkin {

// The export's file name must end in a four-letter json extension (any letter case)
// whose full stop is not the name's first character.
bool is_json_file_name(const std::filesystem::path& path);

// Writes the document in its pretty form to a temporary file beside the target,
// flushes it to the disk and renames it onto the target, so the target is either
// untouched or complete. now_ms stamps the temporary file's name.
Status write_export_file(const std::filesystem::path& path, const Json& document, int64_t now_ms);

}  // namespace velkin
