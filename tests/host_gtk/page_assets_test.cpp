#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "host/gtk/page_assets.h"

using namespace velkin;
using namespace velkin::gtk;

namespace {

// A file that cannot be opened reads as empty, with no error of its own; the comparison of bytes
// is what then fails.
std::vector<uint8_t> read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::filesystem::path kDist = std::filesystem::path(VELKIN_SOURCE_DIR) / "ui" / "dist";

}  // namespace

TEST(PageAssets, EveryDistFileIsEmbeddedAndDecodesToItsBytes) {
  std::set<std::string> on_disk;
  for (const auto& e : std::filesystem::recursive_directory_iterator(kDist)) {
    // Keys are paths below ui/dist with a leading slash: ui/dist/index.html becomes "/index.html".
    if (e.is_regular_file()) on_disk.insert("/" + std::filesystem::relative(e.path(), kDist).generic_string());
  }
  std::set<std::string> embedded;
  for (const auto& a : embedded_assets()) {
    embedded.insert(a.key);
    auto bytes = decode_asset(a);
    ASSERT_TRUE(bytes) << a.key;
    // The key's leading slash has to go: joined to kDist with it, the path would count as absolute
    // and replace kDist.
    EXPECT_EQ(*bytes, read_file(kDist / std::string(a.key).substr(1))) << a.key;
    EXPECT_LT(a.size, a.decoded_size) << a.key << " is not compressed";
  }
  EXPECT_EQ(embedded, on_disk);
  // The page, one script and one style sheet.
  EXPECT_TRUE(embedded.count("/index.html"));
  EXPECT_EQ(std::count_if(embedded.begin(), embedded.end(), [](auto& k) { return k.ends_with(".js"); }), 1);
  EXPECT_EQ(std::count_if(embedded.begin(), embedded.end(), [](auto& k) { return k.ends_with(".css"); }), 1);
}

TEST(PageAssets, PageAddressesAllGetTheSamePage) {
  auto page = read_file(kDist / "index.html");
  // The query and the fragment play no part in finding the file.
  for (const char* uri : {"velkin://localhost/", "velkin://localhost/index.html", "velkin://localhost/index.html?window=focusbar",
                          "velkin://localhost/?x=1&y=2", "velkin://localhost/index.html#top"}) {
    auto r = respond_to_page_request("GET", uri);
    EXPECT_EQ(r.status, 200) << uri;
    EXPECT_EQ(r.content_type, "text/html; charset=utf-8") << uri;
    EXPECT_EQ(r.body, page) << uri;
  }
}

TEST(PageAssets, ScriptAndStyleSheetComeWithTheirTypes) {
  int seen = 0;
  for (const auto& a : embedded_assets()) {
    std::string key = a.key;
    auto r = respond_to_page_request("GET", "velkin://localhost" + key);
    ASSERT_EQ(r.status, 200) << key;
    EXPECT_EQ(r.body, read_file(kDist / key.substr(1)));
    if (key.ends_with(".js")) {
      EXPECT_EQ(r.content_type, "text/javascript; charset=utf-8");
      ++seen;
    }
    if (key.ends_with(".css")) {
      EXPECT_EQ(r.content_type, "text/css; charset=utf-8");
      ++seen;
    }
  }
  // Without this count the test would pass with no script or style sheet in the list.
  EXPECT_EQ(seen, 2);
}

TEST(PageAssets, AnythingElseIsNotFound) {
  std::string script;
  for (const auto& a : embedded_assets()) {
    if (std::string(a.key).ends_with(".js")) script = a.key;
  }
  ASSERT_FALSE(script.empty());
  // Paths are matched as written, with no case folding, percent decoding or resolving of dot
  // segments: "%69ndex.html" would decode to "index.html", yet gets 404.
  const std::string cases[] = {
      "velkin://localhost/nope.html",
      "velkin://localhost/index.htm",
      "velkin://localhost/INDEX.HTML",
      "velkin://localhost//index.html",
      "velkin://localhost/../index.html",
      "velkin://localhost/assets/../index.html",
      "velkin://localhost/assets/",
      "velkin://localhost/%69ndex.html",
      "velkin://localhost/index.html/",
      "velkin://localhost" + script + "/../../etc/passwd",
      "velkin://localhost/assets/..%2findex.html",
      "velkin://other/index.html",
      "velkin://localhost.evil/index.html",
      "velkin://localhost",
      "http://localhost/index.html",
      "",
  };
  for (const auto& uri : cases) {
    auto r = respond_to_page_request("GET", uri);
    EXPECT_EQ(r.status, 404) << uri;
    EXPECT_EQ(std::string(r.body.begin(), r.body.end()), "not found") << uri;
  }
  // The page exists, so the 405 comes from the method alone.
  EXPECT_EQ(respond_to_page_request("POST", "velkin://localhost/index.html").status, 405);
}

TEST(PageAssets, ABrokenStreamFailsInsteadOfServingPartOfAFile) {
  const EmbeddedAsset& real = *find_asset("/index.html");
  EmbeddedAsset cut = real;
  // Only the size in the copy changes; the data pointer still leads to the real stream, which now
  // ends halfway.
  cut.size = real.size / 2;
  EXPECT_FALSE(decode_asset(cut));
  std::vector<uint8_t> garbage(real.data, real.data + real.size);
  for (auto& b : garbage) b ^= 0x5a;
  EmbeddedAsset bad = real;
  // The copy borrows these bytes, so garbage has to outlive the decode_asset call.
  bad.data = garbage.data();
  EXPECT_FALSE(decode_asset(bad));
  EXPECT_EQ(find_asset("/nope"), nullptr);
}
