#include "tools/reference_launcher/text.h"

namespace reflauncher {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The code point starting at units[i]; i moves past it.
char32_t NextCodePoint(const OLECHAR* units, size_t length, size_t& i) {
  char32_t unit = static_cast<char16_t>(units[i++]);
  if (unit >= 0xD800 && unit <= 0xDBFF && i < length) {
    char32_t low = static_cast<char16_t>(units[i]);
    if (low >= 0xDC00 && low <= 0xDFFF) {
      ++i;
      return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
  }
  if (unit >= 0xD800 && unit <= 0xDFFF) return kReplacement;
  return unit;
}

// Decodes one code point; on error it consumes only the maximal ill-formed part.
char32_t NextUtf8(const unsigned char* s, size_t length, size_t& i) {
  unsigned char lead = s[i++];
  if (lead < 0x80) return lead;
  int trailing;
  char32_t cp;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trailing = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trailing = 2;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates in UTF-8
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trailing = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kReplacement;
  }
  for (int k = 0; k < trailing; ++k) {
    if (i >= length || s[i] < low || s[i] > high) return kReplacement;
    cp = (cp << 6) | (s[i++] & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return cp;
}

}  // namespace

std::string Utf16ToUtf8(const OLECHAR* units, size_t length) {
  std::string out;
  out.reserve(length);
  for (size_t i = 0; i < length;) AppendUtf8(out, NextCodePoint(units, length, i));
  return out;
}

Text Utf8ToUtf16(const std::string& bytes) {
  Text out;
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t i = 0; i < bytes.size();) {
    char32_t cp = NextUtf8(s, bytes.size(), i);
    if (cp >= 0x10000) {
      out += static_cast<OLECHAR>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<OLECHAR>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<OLECHAR>(cp);
    }
  }
  return out;
}

std::string LogField(BSTR text) {
  if (!text) return "(null)";
  // The BSTR's own length, so an embedded NUL is shown rather than cutting the text.
  size_t length = SysStringLen(text);
  std::string out;
  for (size_t i = 0; i < length;) {
    char32_t cp = NextCodePoint(text, length, i);
    switch (cp) {
      case U'\\': out += "\\\\"; break;
      case U'\t': out += "\\t"; break;
      case U'\n': out += "\\n"; break;
      case U'\r': out += "\\r"; break;
      case U'\0': out += "\\0"; break;
      default: AppendUtf8(out, cp);
    }
  }
  return out;
}

}  // namespace reflauncher
