/*
 * Puts libsodium behind the three signature primitives; crypto_ready must have returned true
 * before the other two are relied on, since neither of them calls sodium_init itself.
 */
#include "shell/signature_check.h"

#include <sodium.h>

namespace velkin {

bool crypto_ready() {
  static const bool ok = sodium_init() >= 0;
  return ok;
}

bool signature_holds(const uint8_t* sig64, const uint8_t* data, size_t size, const uint8_t* pk) {
  return crypto_sign_verify_detached(sig64, data, size, pk) == 0;
}

std::array<uint8_t, 64> prehash(const std::vector<uint8_t>& data) {
  std::array<uint8_t, crypto_generichash_BYTES_MAX> digest{};
  crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
  return digest;
}

}  // namespace velkin
