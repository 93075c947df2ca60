/*
 * Builds the application's fixed start-up settings (names, two windows, icon, updater) and judges
 * whether updater settings are usable. build_app_context copies the build-time endpoint and key in
 * as they are; UpdaterConfig::configured does the checking when asked, with the text helpers here.
 */
#include "lib/app_context.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "lib/embedded_icon.h"

#ifndef VELKIN_UPDATE_ENDPOINT
#define VELKIN_UPDATE_ENDPOINT ""
#endif
#ifndef VELKIN_UPDATE_PUBKEY
#define VELKIN_UPDATE_PUBKEY ""
#endif

namespace velkin {

namespace {

// Empty text counts as blank, since all_of holds for an empty range. The unsigned char parameter
// matters: isspace is undefined for negative values, which bytes above 0x7f can be as plain char.
bool blank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
}

// Placeholders of a configuration template: "replace_..." in any letter case.
bool placeholder(std::string_view s) {
  constexpr std::string_view kPrefix = "replace_";
  if (s.size() < kPrefix.size()) return false;
  for (size_t i = 0; i < kPrefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) != kPrefix[i]) return false;
  }
  return true;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// "https://" (any case) followed by an authority with a host.
bool https_with_host(std::string_view s) {
  s = trimmed(s);
  constexpr std::string_view kScheme = "https://";
  if (s.size() < kScheme.size()) return false;
  for (size_t i = 0; i < kScheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) != kScheme[i]) return false;
  }
  std::string_view rest = s.substr(kScheme.size());
  // The authority is cut off first so that an '@' or ':' in the path or query is not mistaken for
  // part of it. With "u@h:8443/x" after the scheme, the authority is "u@h:8443", then "h:8443",
  // and the host "h".
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host;
  // A bracketed IPv6 host contains colons itself, so it ends at ']'; cutting at the first colon
  // would break it. An unclosed bracket is refused.
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return false;
    host = authority.substr(1, close - 1);
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  if (host.empty()) return false;
  // Outer blanks are already trimmed, so this refuses blanks and control characters inside the
  // host. Bytes above 0x7f pass.
  return std::none_of(host.begin(), host.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
}

}  // namespace

// One bad endpoint makes the whole configuration unusable, even beside good ones. The key is only
// checked for being blank or a placeholder, not for its format.
bool UpdaterConfig::configured() const {
  if (blank(pubkey) || placeholder(pubkey)) return false;
  if (endpoints.empty()) return false;
  for (const auto& e : endpoints) {
    if (blank(e) || placeholder(e) || !https_with_host(e)) return false;
  }
  return true;
}

AppContext build_app_context() {
  AppContext ctx;
  ctx.product_name = "Velkin";
  ctx.version = "0.2.0";
  ctx.identifier = "com.velkin.desktop";
  ctx.description = "Velkin: start work, resume where you left off";

  WindowConfig main;
  main.label = "main";
  main.url = "index.html";
  main.title = "Velkin";
  main.width = 800;
  main.height = 600;
  main.maximized = true;
  main.visible = true;
  main.drag_drop = true;

  // The bar loads the same page as the main window, set apart by the query, and starts hidden.
  WindowConfig bar;
  bar.label = "focusbar";
  bar.url = "index.html?window=focusbar";
  bar.title = "Velkin Focus";
  bar.width = 320;
  bar.height = 72;
  bar.maximized = false;
  bar.visible = false;
  bar.resizable = false;
  bar.decorations = false;
  bar.always_on_top = true;
  bar.skip_taskbar = true;
  bar.drag_drop = false;

  ctx.windows = {main, bar};
  ctx.default_window_icon.png.assign(embedded_icon_png(), embedded_icon_png() + embedded_icon_png_size());

  std::string endpoint = VELKIN_UPDATE_ENDPOINT;
  // An empty endpoint is left out rather than stored as a blank entry, so the list stays empty and
  // configured() answers false.
  if (!endpoint.empty()) ctx.updater.endpoints.push_back(endpoint);
  ctx.updater.pubkey = VELKIN_UPDATE_PUBKEY;
  return ctx;
}

}  // namespace velkin
