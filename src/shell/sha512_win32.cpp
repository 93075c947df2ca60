/*
 * Hashes through the Windows CNG provider, in pieces, and releases the handles on failure as well.
 */
#include "shell/sha512.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>

namespace velkin {

bool sha512(const uint8_t* data, size_t size, uint8_t digest[64]) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA512_ALGORITHM, nullptr, 0))) return false;
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool ok = BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
  for (size_t at = 0; ok && at < size;) {
    // The length parameter is a 32-bit ULONG, so 2.5 GiB goes in as three pieces. Empty data skips
    // the loop and still gets its digest.
    ULONG chunk = static_cast<ULONG>(std::min<size_t>(size - at, size_t{1} << 30));
    ok = BCRYPT_SUCCESS(BCryptHashData(hash, const_cast<PUCHAR>(data + at), chunk, 0));
    at += chunk;
  }
  ok = ok && BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, 64, 0));
  if (hash) BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  return ok;
}

}  // namespace velkin
