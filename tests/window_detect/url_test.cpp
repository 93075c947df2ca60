#include <gtest/gtest.h>

#include "window_detect/url.h"

namespace velkin {
namespace {

TEST(NormalizeUrl, Table) {
  struct Case {
    const char* in;
    std::optional<std::string> out;
  } cases[] = {
      {"HTTPS://A.b/Path", "HTTPS://A.b/Path"},
      {"  http://a.b/  ", "http://a.b/"},
      {"\xC2\xA0" "a.b\xC2\xA0", "https://a.b"},  // no-break spaces at the ends are trimmed
      {"a.b", "https://a.b"},
      {"a.b/c?d=1#e", "https://a.b/c?d=1#e"},
      {"localhost:3000/app", "http://localhost:3000/app"},
      {"LocalHost", "http://LocalHost"},
      {"LOCALHOST/Admin", "http://LOCALHOST/Admin"},
      {"192.168.0.10:8080", "http://192.168.0.10:8080"},
      {"255.255.255.255", "http://255.255.255.255"},
      {"256.1.1.1", "https://256.1.1.1"},
      {"192.168.0.010", "https://192.168.0.010"},
      {"10.0.1", "https://10.0.1"},
      {"0.0.0.0", "http://0.0.0.0"},
      {"intranet", std::nullopt},
      {"intranet:8080/x", std::nullopt},
      {"intranet:8.8", std::nullopt},
      {"ftp://a.b", std::nullopt},
      {"file:///C:/x", std::nullopt},
      {"a.b/?next=http://c.d", std::nullopt},
      {"about:blank", std::nullopt},
      {"data:text/plain,hi", std::nullopt},
      {"mailto:me@a.b", std::nullopt},
      {"a.b.", std::nullopt},
      {".a.b", std::nullopt},
      {"a b.c", std::nullopt},
      {"a\xC2\xA0" "b.c", std::nullopt},
      {"", std::nullopt},
      {" \t\n", std::nullopt},
      {"/path/only", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_url(c.in), c.out) << c.in;
}

TEST(NormalizeUrl, Ipv4Form) {
  EXPECT_TRUE(is_ipv4_text("1.2.3.4"));
  EXPECT_FALSE(is_ipv4_text("1.2.3.4."));
  EXPECT_FALSE(is_ipv4_text("1..3.4"));
  EXPECT_FALSE(is_ipv4_text("1.2.3.4.5"));
  EXPECT_FALSE(is_ipv4_text("1.2.3.1000"));
  EXPECT_FALSE(is_ipv4_text("01.2.3.4"));
}

TEST(UrlKey, SchemeWwwCaseAndTrailingSlashes) {
  EXPECT_EQ(url_key("HTTPS://WWW.A.B/"), "a.b");
  EXPECT_EQ(url_key("ftp://a.b/"), "ftp://a.b");
  EXPECT_EQ(url_key(" http://a.b/Path?Q=1#F// "), "a.b/path?q=1#f");
  EXPECT_EQ(url_key("https://www.www.a.b"), "www.a.b");
  EXPECT_EQ(url_key("a.b"), url_key("https://www.a.b/"));
}

}  // namespace
}  // namespace velkin
