#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "lib/json.h"

namespace velkin {

// Reads the fields of one JSON object argument. The first field that does not fit
// stops the reading; reason() then says why, in the JSON reader's words.
class RecordReader {
 public:
  RecordReader(const Json& value, const char* record_name);

  bool ok() const { return reason_.empty(); }
  const std::string& reason() const { return reason_; }

  // Required; absent is a missing field, null a wrong type.
  std::string text(const char* key);
  bool boolean(const char* key);
  // A JSON integer within the signed 64-bit range.
  int64_t integer(const char* key);
  // Any JSON number, integers read as the equal float.
  double number(const char* key);
  // The raw value, for a nested record its own reader reads; null pointer when missing.
  const Json* required(const char* key);
  // A nested reader's refusal becomes this record's.
  void fail(std::string reason);
  // Absent or null: none.
  std::optional<std::string> opt_text(const char* key);
  std::optional<int64_t> opt_integer(const char* key);
  // Absent: none; null: a value that is none; otherwise the value.
  std::optional<std::optional<std::string>> patch_text(const char* key);
  std::optional<std::optional<int64_t>> patch_integer(const char* key);

 private:
  const Json* field(const char* key);
  std::optional<std::string> string_of(const Json& v);
  std::optional<int64_t> integer_of(const Json& v);

  const Json& value_;
  std::string reason_;
};

}  // namespace velkin
