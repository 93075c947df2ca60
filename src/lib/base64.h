#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkin {

// Standard base64 (RFC 4648) with '=' padding.
std::string base64_encode(const std::vector<uint8_t>& bytes);
// None when the text is not padded standard base64.
std::optional<std::vector<uint8_t>> base64_decode(std::string_view text);

}  // namespace velkin
