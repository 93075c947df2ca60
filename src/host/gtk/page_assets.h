#pragma once

// Serving the embedded page: asset lookup, Brotli decoding and the answer to one
// request of the page's scheme. No GTK here, so the tests can drive it directly.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/gtk/embedded_page.h"
#include "lib/result.h"

namespace velkin::gtk {

// The page's scheme and origin; both windows load from it.
inline constexpr std::string_view kPageScheme = "velkin";
inline constexpr std::string_view kPageOrigin = "velkin://localhost";

// The asset stored under exactly this key, or null.
const EmbeddedAsset* find_asset(std::string_view key);

// Decodes a stored stream into a new buffer; a stream that ends early or is
// malformed is an error.
Result<std::vector<uint8_t>> decode_asset(const EmbeddedAsset& asset);

std::string content_type_for(std::string_view key);

struct PageResponse {
  int status = 200;
  std::string content_type;
  std::vector<uint8_t> body;
};

// The answer to a request of the page's scheme: "/" and "/index.html" (with any
// query) give the page, every other asset its own bytes, anything else 404.
PageResponse respond_to_page_request(std::string_view method, std::string_view uri);

}  // namespace velkin::gtk
