#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velkin {

// A web address the system can store and open, from an address bar's text or a
// user's entry: http(s) addresses pass trimmed, a bare host gets "http://" (the local
// machine, IPv4) or "https://" (a dotted name); other schemes and non-hosts give none.
std::optional<std::string> normalize_url(std::string_view text);

// The comparison key of a web address: trimmed, lowered, without one leading
// "https://" or "http://", one leading "www." and every trailing '/'.
std::string url_key(std::string_view text);

// Whether the text names a script scheme (javascript, vbscript, data) in any form: any
// letter case, with or without "//", behind blanks or control characters, or with tabs
// and line breaks inside, which address parsers drop.
bool is_script_address(std::string_view text);

// Whether the text is an IPv4 address in dotted-decimal form (no leading zeros).
bool is_ipv4_text(std::string_view text);

}  // namespace velkin
