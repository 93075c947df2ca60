#pragma once

// JSON text written as it is produced, without building a value first: for long answers
// and the export, where building the value and then its text would cost more than the
// reading. Strings and numbers come out exactly as dump_json writes the same value.

#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace velkin {

// The decoder's description of the first bad sequence, none when the bytes are UTF-8.
std::optional<std::string> utf8_fault(std::string_view s);

class JsonText {
 public:
  // Into its own text, or handed to the stream in large pieces as it grows.
  explicit JsonText(std::ostream* stream = nullptr);
  ~JsonText();
  JsonText(const JsonText&) = delete;
  JsonText& operator=(const JsonText&) = delete;

  void raw(std::string_view text) {
    std::memcpy(room(text.size()), text.data(), text.size());
    len_ += text.size();
    if (stream_ && len_ >= kChunk) flush();
  }
  void put(char c) {
    *room(1) = c;
    ++len_;
  }
  // A string; invalid UTF-8 is replaced as dump_json replaces it.
  void string(std::string_view s);
  // A string known to be UTF-8: quote, backslash and control characters escaped, the rest
  // (non-ASCII and DEL included) as it is.
  void utf8_string(std::string_view s);
  void integer(int64_t v);
  // The JSON library's shortest form; null for what is not finite.
  void number(double d);
  void null() { raw("null"); }
  template <class S>
  void string_or_null(const std::optional<S>& s) {
    if (s) string(*s);
    else null();
  }
  void integer_or_null(const std::optional<int64_t>& v) {
    if (v) integer(*v);
    else null();
  }
  void number_or_null(const std::optional<double>& v) {
    if (v) number(*v);
    else null();
  }
  // An array, each element written by `write(element)`.
  template <class Range, class F>
  void array(const Range& items, F write) {
    put('[');
    bool first = true;
    for (const auto& item : items) {
      if (!first) put(',');
      first = false;
      write(item);
    }
    put(']');
  }

  void reserve(size_t n) { buf_.reserve(n); }
  void flush();
  std::string_view text() const { return {buf_.data(), len_}; }
  std::string take() {
    buf_.resize(len_);
    len_ = 0;
    return std::move(buf_);
  }

 private:
  static constexpr size_t kChunk = 64 * 1024;
  static constexpr size_t kStep = 16 * 1024;
  // Room for n more bytes at the end of the text, written before len_ moves over them.
  char* room(size_t n) {
    if (buf_.size() - len_ < n) grow(n);
    return buf_.data() + len_;
  }
  void grow(size_t n);
  // The quoted, escaped string appended; true when it holds a byte above ASCII.
  bool quoted(std::string_view s);
  // Writes the escape of c at p, with room after it for `rest` more bytes and a quote.
  char* escape(char* p, unsigned char c, size_t rest);
  std::ostream* stream_;
  // Written up to len_; the rest is room already made.
  std::string buf_;
  size_t len_ = 0;
};

// A JSON array's text, each element written by `write(out, element)`; `guess` is the
// usual size of an element's text, so that the text seldom grows more than once.
template <class Range, class F>
std::string json_array_text(const Range& items, size_t guess, F write) {
  JsonText out;
  out.reserve(2 + std::size(items) * (guess + 1));
  out.array(items, [&](const auto& item) { write(out, item); });
  return out.take();
}

}  // namespace velkin
