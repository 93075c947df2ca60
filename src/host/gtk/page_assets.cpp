/*
 * Answers a page request by turning the URI into an asset key, finding the embedded asset,
 * decoding its Brotli stream and labelling the bytes with a content type taken from the key's
 * ending. Nothing is cached: each request that names an asset decodes it again. Refusals and
 * decoding failures come back as plain-text responses with their own status.
 */
#include "host/gtk/page_assets.h"

#include <brotli/decode.h>

namespace velkin::gtk {

const EmbeddedAsset* find_asset(std::string_view key) {
  for (const auto& a : embedded_assets()) {
    if (key == a.key) return &a;
  }
  return nullptr;
}

Result<std::vector<uint8_t>> decode_asset(const EmbeddedAsset& asset) {
  std::vector<uint8_t> out(asset.decoded_size);
  size_t out_size = out.size();
  BrotliDecoderResult r = BrotliDecoderDecompress(asset.size, asset.data, &out_size, out.data());
  // Success alone is not enough: a valid stream may decode to fewer bytes than recorded, which
  // would leave zeros at the end of the buffer.
  if (r != BROTLI_DECODER_RESULT_SUCCESS || out_size != asset.decoded_size) {
    return AppError::internal(std::string("asset ") + asset.key + ": corrupt Brotli stream");
  }
  return out;
}

std::string content_type_for(std::string_view key) {
  auto ends = [&](std::string_view suffix) {
    return key.size() >= suffix.size() && key.substr(key.size() - suffix.size()) == suffix;
  };
  if (ends(".html")) return "text/html; charset=utf-8";
  // ".mjs" needs its own test, since its last three characters are "mjs", not ".js".
  if (ends(".js") || ends(".mjs")) return "text/javascript; charset=utf-8";
  if (ends(".css")) return "text/css; charset=utf-8";
  if (ends(".json")) return "application/json";
  if (ends(".svg")) return "image/svg+xml";
  if (ends(".png")) return "image/png";
  if (ends(".ico")) return "image/x-icon";
  if (ends(".woff2")) return "font/woff2";
  return "application/octet-stream";
}

namespace {

PageResponse plain(int status, std::string_view text) {
  PageResponse r;
  r.status = status;
  r.content_type = "text/plain; charset=utf-8";
  r.body.assign(text.begin(), text.end());
  return r;
}

}  // namespace

PageResponse respond_to_page_request(std::string_view method, std::string_view uri) {
  if (method != "GET" && method != "HEAD") return plain(405, "method not allowed");
  // Only our own origin; the path is compared byte for byte with the keys, so an
  // encoded or dotted path never reaches an asset it does not name.
  std::string prefix = std::string(kPageOrigin) + "/";
  if (uri.substr(0, prefix.size()) != prefix) return plain(404, "not found");
  std::string_view path = uri.substr(prefix.size() - 1);
  path = path.substr(0, path.find_first_of("?#"));
  std::string key(path == "/" ? std::string_view("/index.html") : path);
  const EmbeddedAsset* asset = find_asset(key);
  if (!asset) return plain(404, "not found");
  auto bytes = decode_asset(*asset);
  if (!bytes) return plain(500, display_app_error(bytes.error()));
  PageResponse r;
  r.content_type = content_type_for(key);
  r.body = std::move(*bytes);
  return r;
}

}  // namespace velkin::gtk
