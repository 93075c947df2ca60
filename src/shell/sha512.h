#pragma once

#include <cstddef>
#include <cstdint>

namespace velkin {

// SHA-512 from the platform's cryptography: libsodium on Linux, the system provider on
// Windows. False when the digest could not be made.
bool sha512(const uint8_t* data, size_t size, uint8_t digest[64]);

}  // namespace velkin
