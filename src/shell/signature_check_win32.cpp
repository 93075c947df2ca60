#include "shell/signature_check.h"

#include "shell/ed25519.h"
#include "shell/sha512.h"

namespace velkin {

bool crypto_ready() {
  // A provider that answers the empty message's known digest is a working one.
  static const bool ok = [] {
    uint8_t d[64];
    return sha512(nullptr, 0, d) && d[0] == 0xcf && d[1] == 0x83 && d[63] == 0x3e;
  }();
  return ok;
}

bool signature_holds(const uint8_t* sig64, const uint8_t* data, size_t size, const uint8_t* pk) {
  return ed25519_verify(sig64, data, size, pk, sha512);
}

std::array<uint8_t, 64> prehash(const std::vector<uint8_t>& data) { return blake2b_512(data.data(), data.size()); }

}  // namespace velkin
