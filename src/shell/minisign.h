#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/base64.h"
#include "lib/result.h"

namespace velkin {

// Checks a minisign signature of `data`. `public_key` is the configured key: base64 of the
// two-line public-key file (comment, then the key line); `signature` is base64 of the
// four-line signature file. Both the signature and the trusted comment's global
// signature must verify, with the key id of the public key.
Status minisign_verify(std::string_view public_key, std::string_view signature, const std::vector<uint8_t>& data);
// The same check; answers the trusted comment, which the key signed along with the data.
Result<std::string> minisign_verify_trusted(std::string_view public_key, std::string_view signature,
                                            const std::vector<uint8_t>& data);

}  // namespace velkin
