/*
 * Hashes through libsodium; sodium_init may run again and then answers 1, not failure.
 */
#include "shell/sha512.h"

#include <sodium.h>

namespace velkin {

bool sha512(const uint8_t* data, size_t size, uint8_t digest[64]) {
  if (sodium_init() < 0) return false;
  return crypto_hash_sha512(digest, data, size) == 0;
}

}  // namespace velkin
