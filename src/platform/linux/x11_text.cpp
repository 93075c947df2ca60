#include "platform/linux/x11_text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "lib/utf8.h"
#include "window_detect/file_uri.h"

namespace velkin::linux_platform {

namespace {

constexpr char kEsc = 0x1B;
constexpr unsigned char kCsi = 0x9B;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

void append_code_point(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Bytes of one character set to UTF-8 through iconv; what it refuses becomes U+FFFD.
std::string convert(std::string_view bytes, const char* charset) {
  iconv_t cd = iconv_open("UTF-8", charset);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) out += kReplacement;
    return out;
  }
  std::string out;
  std::string in(bytes);
  char* src = in.data();
  size_t left = in.size();
  char buffer[256];
  while (left > 0) {
    char* dst = buffer;
    size_t room = sizeof(buffer);
    size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buffer, static_cast<size_t>(dst - buffer));
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      out += kReplacement;  // an invalid or cut-off sequence: skip one byte
      ++src;
      --left;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

// A designated character set and how its bytes reach UTF-8.
enum class Set { Ascii, Latin1Right, JisRoman, JisKana, Iso8859, Euc, Unknown };

struct Designation {
  Set set = Set::Ascii;
  const char* charset = nullptr;  // iconv name for Iso8859 and Euc
  int width = 1;                  // bytes per character
  bool euc_jis0212 = false;       // EUC-JP writes these with a 0x8F prefix
};

Designation ninety_four(char final_byte) {
  switch (final_byte) {
    case 'B': return {Set::Ascii};
    case 'J': return {Set::JisRoman};
    case 'I': return {Set::JisKana};
    default: return {Set::Unknown};
  }
}

Designation ninety_six(char final_byte) {
  const char* name = nullptr;
  switch (final_byte) {
    case 'A': return {Set::Latin1Right};
    case 'B': name = "ISO-8859-2"; break;
    case 'C': name = "ISO-8859-3"; break;
    case 'D': name = "ISO-8859-4"; break;
    case 'F': name = "ISO-8859-7"; break;
    case 'G': name = "ISO-8859-6"; break;
    case 'H': name = "ISO-8859-8"; break;
    case 'L': name = "ISO-8859-5"; break;
    case 'M': name = "ISO-8859-9"; break;
    case 'T': name = "TIS-620"; break;
    case 'V': name = "ISO-8859-10"; break;
    case 'Y': name = "ISO-8859-13"; break;
    case '_': name = "ISO-8859-14"; break;
    case 'b': name = "ISO-8859-15"; break;
    case 'f': name = "ISO-8859-16"; break;
    default: return {Set::Unknown};
  }
  return {Set::Iso8859, name};
}

Designation multi_byte(char final_byte) {
  switch (final_byte) {
    case 'A': return {Set::Euc, "EUC-CN", 2};
    case 'B': return {Set::Euc, "EUC-JP", 2};
    case 'C': return {Set::Euc, "EUC-KR", 2};
    case 'D': return {Set::Euc, "EUC-JP", 2, true};
    default: return {Set::Unknown, nullptr, 2};
  }
}

// The X registry's names of extended segments, as iconv knows them.
std::string iconv_name(std::string_view registry) {
  std::string name;
  for (char c : registry) name += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  if (name.size() > 2 && name.compare(name.size() - 2, 2, "-0") == 0) name.resize(name.size() - 2);
  if (name.rfind("ISO8859-", 0) == 0) name.insert(3, "-");
  return name;
}

// One run of characters of one set, with the high bits as the set wants them.
void flush(std::string& out, std::string& run, const Designation& d) {
  if (run.empty()) return;
  switch (d.set) {
    case Set::Ascii:
      for (unsigned char c : run) out += static_cast<char>(c & 0x7F);
      break;
    case Set::Latin1Right:
      for (unsigned char c : run) append_code_point(out, c | 0x80);
      break;
    case Set::JisRoman:
      for (unsigned char c : run) {
        c &= 0x7F;
        if (c == 0x5C) append_code_point(out, 0xA5);        // yen sign
        else if (c == 0x7E) append_code_point(out, 0x203E);  // overline
        else out += static_cast<char>(c);
      }
      break;
    case Set::JisKana:
      for (unsigned char c : run) {
        unsigned char k = c | 0x80;
        if (k >= 0xA1 && k <= 0xDF) append_code_point(out, 0xFF61 + (k - 0xA1));
        else out += kReplacement;
      }
      break;
    case Set::Iso8859: {
      std::string high;
      for (unsigned char c : run) high += static_cast<char>(c | 0x80);
      out += convert(high, d.charset);
      break;
    }
    case Set::Euc: {
      std::string euc;
      for (size_t i = 0; i + 1 < run.size(); i += 2) {
        if (d.euc_jis0212) euc += '\x8F';
        euc += static_cast<char>(run[i] | 0x80);
        euc += static_cast<char>(run[i + 1] | 0x80);
      }
      out += convert(euc, d.charset);
      if (run.size() % 2) out += kReplacement;
      break;
    }
    case Set::Unknown:
      for (size_t i = 0; i < run.size(); i += static_cast<size_t>(d.width)) out += kReplacement;
      break;
  }
  run.clear();
}

}  // namespace

std::string latin1_to_utf8(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) append_code_point(out, c);
  return out;
}

std::string string_property_to_utf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    if (utf8_next(bytes, i) < 0) return latin1_to_utf8(bytes);
  }
  return std::string(bytes);
}

std::string compound_text_to_utf8(std::string_view s) {
  Designation gl;                      // G0: ASCII until designated otherwise
  Designation gr{Set::Latin1Right};    // G1: the right half of Latin-1
  std::string out, run;
  bool run_is_gr = false;
  auto to = [&](bool right) {
    if (run_is_gr != right) {
      flush(out, run, run_is_gr ? gr : gl);
      run_is_gr = right;
    }
  };
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c == static_cast<unsigned char>(kEsc)) {
      flush(out, run, run_is_gr ? gr : gl);
      size_t j = i + 1;
      while (j < s.size() && s[j] >= 0x20 && s[j] <= 0x2F) ++j;  // intermediate bytes
      if (j >= s.size()) break;
      std::string_view inter = s.substr(i + 1, j - i - 1);
      char final_byte = s[j];
      i = j + 1;
      if (inter == "(") gl = ninety_four(final_byte);
      else if (inter == ")") gr = ninety_four(final_byte);
      else if (inter == "-") gr = ninety_six(final_byte);
      else if (inter == "$(" || inter == "$") gl = multi_byte(final_byte);
      else if (inter == "$)") gr = multi_byte(final_byte);
      else if (inter == "%" && final_byte == 'G') {
        // UTF-8 up to the escape that returns to ISO 2022.
        size_t end = s.find("\x1B%@", i);
        size_t stop = end == std::string_view::npos ? s.size() : end;
        out += replace_invalid_utf8(s.substr(i, stop - i));
        i = end == std::string_view::npos ? s.size() : end + 3;
      } else if (inter == "%/" && i + 2 <= s.size()) {
        // An extended segment: two length bytes, the charset's name, STX, the bytes.
        size_t length = (static_cast<unsigned char>(s[i]) & 0x7F) * 128 + (static_cast<unsigned char>(s[i + 1]) & 0x7F);
        size_t body = i + 2;
        size_t end = std::min(s.size(), body + length);
        std::string_view segment = s.substr(body, end - body);
        size_t stx = segment.find('\x02');
        if (stx != std::string_view::npos) {
          out += convert(segment.substr(stx + 1), iconv_name(segment.substr(0, stx)).c_str());
        }
        i = end;
      }
      continue;
    }
    if (c == kCsi) {
      // Direction marks: CSI, parameters, ']'. The text's order stays as written.
      flush(out, run, run_is_gr ? gr : gl);
      size_t end = s.find(']', i + 1);
      i = end == std::string_view::npos ? s.size() : end + 1;
      continue;
    }
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
      flush(out, run, run_is_gr ? gr : gl);
      if (c == '\t' || c == '\n') out += static_cast<char>(c);
      ++i;
      continue;
    }
    bool right = c >= 0xA0;
    const Designation& d = right ? gr : gl;
    // A space stays a space between the characters of a set of 94.
    if (c == 0x20 && d.set != Set::Ascii) {
      flush(out, run, run_is_gr ? gr : gl);
      out += ' ';
      ++i;
      continue;
    }
    to(right);
    size_t width = static_cast<size_t>(d.width);
    if (i + width > s.size()) {
      out += kReplacement;
      break;
    }
    run.append(s.substr(i, width));
    i += width;
  }
  flush(out, run, run_is_gr ? gr : gl);
  return out;
}

}  // namespace velkin::linux_platform
