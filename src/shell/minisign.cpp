/*
 * Verifies a minisign signature in two steps with one key: first the signature over the package,
 * then the global signature over that signature and the trusted comment. The inputs are unwrapped
 * in layers, from base64 to a small text file and from its lines to binary records, whose sizes
 * are checked before their bytes are read. The trusted comment is handed out only after both
 * signatures hold.
 */
#include "shell/minisign.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <sstream>

#include "shell/signature_check.h"

namespace velkin {

namespace {

AppError sig_error(const std::string& what) { return AppError::internal("signature check failed: " + what); }

std::string trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  return std::string(s.substr(b, e - b));
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // Files with CRLF line ends leave a '\r' here. It has to go, because the trusted comment is
    // checked byte for byte.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

}  // namespace

Status minisign_verify(std::string_view public_key, std::string_view signature, const std::vector<uint8_t>& data) {
  VK_TRY(minisign_verify_trusted(public_key, signature, data));
  return {};
}

Result<std::string> minisign_verify_trusted(std::string_view public_key, std::string_view signature,
                                            const std::vector<uint8_t>& data) {
  if (!crypto_ready()) return sig_error("the crypto library did not start");
  // The public key: its file as base64, whose second line is the key itself.
  auto key_file = base64_decode(trim(public_key));
  if (!key_file) return sig_error("the public key is not base64");
  auto key_lines = lines_of(std::string(key_file->begin(), key_file->end()));
  // Takes the first non-empty line that is not an untrusted comment, so a key text without its
  // comment line works too. If there is none, the empty string fails the size check below.
  std::string key_line;
  for (const auto& l : key_lines) {
    if (!l.empty() && l.rfind("untrusted comment:", 0) != 0) {
      key_line = trim(l);
      break;
    }
  }
  auto key = base64_decode(key_line);
  // The 42 bytes are a 2-byte algorithm mark, an 8-byte key id and the 32-byte key. The size is
  // tested first so that the indexing stays in range.
  if (!key || key->size() != 42 || (*key)[0] != 'E' || (*key)[1] != 'd') return sig_error("malformed public key");
  const uint8_t* key_id = key->data() + 2;
  const uint8_t* pk = key->data() + 10;

  auto sig_file = base64_decode(trim(signature));
  if (!sig_file) return sig_error("the signature is not base64");
  auto sig_lines = lines_of(std::string(sig_file->begin(), sig_file->end()));
  if (sig_lines.size() < 4 || sig_lines[0].rfind("untrusted comment:", 0) != 0) return sig_error("malformed signature");
  auto sig = base64_decode(trim(sig_lines[1]));
  // 2 bytes of algorithm, 8 of key id and 64 of signature.
  if (!sig || sig->size() != 74) return sig_error("malformed signature");
  // "ED" means the signature covers a hash of the data, "Ed" the data itself. The key's own mark
  // is "Ed" in both cases.
  bool prehashed = (*sig)[0] == 'E' && (*sig)[1] == 'D';
  if (!prehashed && !((*sig)[0] == 'E' && (*sig)[1] == 'd')) return sig_error("unknown signature algorithm");
  // The id only gives a clearer error for the wrong key; the proof is the signature check below.
  if (std::memcmp(sig->data() + 2, key_id, 8) != 0) return sig_error("the signature was made with another key");
  const uint8_t* sig64 = sig->data() + 10;

  bool ok;
  if (prehashed) {
    auto digest = prehash(data);
    ok = signature_holds(sig64, digest.data(), digest.size(), pk);
  } else {
    ok = signature_holds(sig64, data.data(), data.size(), pk);
  }
  if (!ok) return sig_error("the package does not match its signature");

  const std::string prefix = "trusted comment: ";
  if (sig_lines[2].rfind(prefix, 0) != 0) return sig_error("malformed trusted comment");
  // Not trimmed: the global signature covers the text as it stands, spaces included.
  std::string trusted = sig_lines[2].substr(prefix.size());
  auto global = base64_decode(trim(sig_lines[3]));
  if (!global || global->size() != 64) return sig_error("malformed global signature");
  // The signed message is the 64 signature bytes followed by the comment without its prefix, so a
  // 20-byte comment makes 84 bytes. This ties the comment to this one signature.
  std::vector<uint8_t> signed_text(sig64, sig64 + 64);
  signed_text.insert(signed_text.end(), trusted.begin(), trusted.end());
  if (!signature_holds(global->data(), signed_text.data(), signed_text.size(), pk)) {
    return sig_error("the trusted comment does not match its signature");
  }
  return trusted;
}

}  // namespace velkin
