#include "lib/json_text.h"

#include <algorithm>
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

void JsonText::grow(size_t n) {
  // Capacity doubles, so each byte is moved a bounded number of times however long the
  // text; the room is made (and cleared) a little at a time, just before it is written,
  // so that clearing and writing touch the same memory while it is in the cache.
  const size_t need = len_ + n;
  if (need > buf_.capacity()) buf_.reserve(std::max(buf_.capacity() * 2, need));
  buf_.resize(std::min(buf_.capacity(), std::max(need, buf_.size() + kStep)));
}

void JsonText::flush() {
  if (!stream_ || len_ == 0) return;
  stream_->write(buf_.data(), static_cast<std::streamsize>(len_));
  len_ = 0;
}

void JsonText::string(std::string_view s) {
  // Bad bytes are rare (window titles, file names): the library's own replacement for them.
  // Only a string with bytes above ASCII can hold them, and it is checked before it leaves.
  const size_t mark = len_;
  if (quoted(s) && utf8_fault(s)) {
    len_ = mark;
    raw(dump_json(Json(std::string(s))));
    return;
  }
  if (stream_ && len_ >= kChunk) flush();
}

void JsonText::utf8_string(std::string_view s) {
  quoted(s);
  if (stream_ && len_ >= kChunk) flush();
}

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighs = 0x8080808080808080ULL;

// Whether any of the eight bytes is a quote, a backslash or a control character: the
// usual word-at-a-time tests, exact as an answer for the whole word.
bool any_escaped(uint64_t w) {
  auto zero_byte = [](uint64_t x) { return (x - kOnes) & ~x & kHighs; };
  uint64_t control = (w - kOnes * 0x20) & ~w & kHighs;
  return (control | zero_byte(w ^ (kOnes * '"')) | zero_byte(w ^ (kOnes * '\\'))) != 0;
}

bool plain(unsigned char c) { return c >= 0x20 && c != '"' && c != '\\'; }

}  // namespace

char* JsonText::escape(char* p, unsigned char c, size_t rest) {
  static const char kHex[] = "0123456789abcdef";
  // Room for the escape, then as before for the rest and the closing quote.
  len_ = static_cast<size_t>(p - buf_.data());
  p = room(6 + rest + 1);
  p[0] = '\\';
  switch (c) {
    case '"': p[1] = '"'; return p + 2;
    case '\\': p[1] = '\\'; return p + 2;
    case '\b': p[1] = 'b'; return p + 2;
    case '\t': p[1] = 't'; return p + 2;
    case '\n': p[1] = 'n'; return p + 2;
    case '\f': p[1] = 'f'; return p + 2;
    case '\r': p[1] = 'r'; return p + 2;
    default: {
      const char u[5] = {'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
      std::memcpy(p + 1, u, 5);
      return p + 6;
    }
  }
}

bool JsonText::quoted(std::string_view s) {
  uint64_t high = 0;
  const auto* in = reinterpret_cast<const unsigned char*>(s.data());
  const auto* const end = in + s.size();
  // Room for the text as it is and its quotes; an escape makes more when it comes.
  char* p = room(s.size() + 2);
  *p++ = '"';
  // Most texts need no escape: eight bytes at a time while none does.
  for (; end - in >= 8; in += 8) {
    uint64_t w;
    std::memcpy(&w, in, 8);
    high |= w;
    if (!any_escaped(w)) {
      std::memcpy(p, &w, 8);
      p += 8;
      continue;
    }
    for (size_t k = 0; k < 8; ++k) {
      if (plain(in[k])) *p++ = static_cast<char>(in[k]);
      else p = escape(p, in[k], static_cast<size_t>(end - in) - k - 1);
    }
  }
  for (; in != end; ++in) {
    high |= *in;
    if (plain(*in)) *p++ = static_cast<char>(*in);
    else p = escape(p, *in, static_cast<size_t>(end - in) - 1);
  }
  *p++ = '"';
  len_ = static_cast<size_t>(p - buf_.data());
  return (high & kHighs) != 0;
}

void JsonText::integer(int64_t v) {
  char* p = room(20);  // "-9223372036854775808"
  auto r = std::to_chars(p, p + 20, v);
  len_ += static_cast<size_t>(r.ptr - p);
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
