#include "lib/json_text.h"

#include <charconv>
#include <cmath>
#include <ostream>

#include "lib/json.h"

namespace velkin {

namespace {

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::optional<std::string> utf8_fault(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size();
  size_t i = 0;
  auto invalid = [&](size_t len) {
    return "invalid utf-8 sequence of " + std::to_string(len) + " bytes from index " + std::to_string(i);
  };
  auto incomplete = [&] { return "incomplete utf-8 byte sequence from index " + std::to_string(i); };
  while (i < n) {
    unsigned char b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t width = (b >= 0xC2 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3 : (b >= 0xF0 && b <= 0xF4) ? 4 : 0;
    if (width == 0) return invalid(1);
    if (i + 1 >= n) return incomplete();
    unsigned char b1 = p[i + 1];
    bool second_ok;
    switch (b) {
      case 0xE0: second_ok = b1 >= 0xA0 && b1 <= 0xBF; break;  // no overlong forms
      case 0xED: second_ok = b1 >= 0x80 && b1 <= 0x9F; break;  // no surrogates
      case 0xF0: second_ok = b1 >= 0x90 && b1 <= 0xBF; break;
      case 0xF4: second_ok = b1 >= 0x80 && b1 <= 0x8F; break;  // nothing above U+10FFFF
      default: second_ok = continuation(b1);
    }
    if (!second_ok) return invalid(1);
    for (size_t k = 2; k < width; ++k) {
      if (i + k >= n) return incomplete();
      if (!continuation(p[i + k])) return invalid(k);
    }
    i += width;
  }
  return std::nullopt;
}

JsonText::JsonText(std::ostream* stream) : stream_(stream) {
  if (stream_) buf_.reserve(kChunk + 4096);
}

JsonText::~JsonText() { flush(); }

void JsonText::raw(std::string_view text) {
  buf_.append(text);
  if (stream_ && buf_.size() >= kChunk) flush();
}

void JsonText::flush() {
  if (!stream_ || buf_.empty()) return;
  stream_->write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
  buf_.clear();
}

void JsonText::string(std::string_view s) {
  // Bad bytes are rare (window titles, file names): the library's own replacement for them.
  // Only a string with bytes above ASCII can hold them, and it is checked before it leaves.
  const size_t mark = buf_.size();
  if (quoted(s) && utf8_fault(s)) {
    buf_.resize(mark);
    raw(dump_json(Json(std::string(s))));
    return;
  }
  if (stream_ && buf_.size() >= kChunk) flush();
}

void JsonText::utf8_string(std::string_view s) {
  quoted(s);
  if (stream_ && buf_.size() >= kChunk) flush();
}

bool JsonText::quoted(std::string_view s) {
  static const char kHex[] = "0123456789abcdef";
  put('"');
  size_t plain = 0;
  unsigned char high = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    high |= c;
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    buf_.append(s.data() + plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"': buf_ += "\\\""; break;
      case '\\': buf_ += "\\\\"; break;
      case '\b': buf_ += "\\b"; break;
      case '\t': buf_ += "\\t"; break;
      case '\n': buf_ += "\\n"; break;
      case '\f': buf_ += "\\f"; break;
      case '\r': buf_ += "\\r"; break;
      default: {
        const char u[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        buf_.append(u, 6);
      }
    }
  }
  buf_.append(s.data() + plain, s.size() - plain);
  put('"');
  return (high & 0x80) != 0;
}

void JsonText::integer(int64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  buf_.append(buf, static_cast<size_t>(r.ptr - buf));
}

void JsonText::number(double d) {
  // Whole numbers well inside the exact range are written "N.0" by the library; the rest
  // go through it.
  if (d == std::trunc(d) && std::fabs(d) < 1e15 && !(d == 0 && std::signbit(d))) {
    integer(static_cast<int64_t>(d));
    raw(".0");
    return;
  }
  if (!std::isfinite(d)) null();
  else raw(Json(d).dump());
}

}  // namespace velkin
