// UTF-8 <-> UTF-16 as Windows converts with CP_UTF8 and no flags: every
// ill-formed sequence and every unpaired surrogate becomes U+FFFD.
#include <cstring>
#include <string>

#include "platform/standin/service_faults.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point; advances past the maximal ill-formed subpart on error.
char32_t DecodeUtf8(const unsigned char* s, size_t length, size_t& i) {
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
    // Only the first trailing byte gets a narrowed range. 0xE0 needs A0 or above, which rejects
    // overlong forms. 0xED stops at 9F, which keeps the surrogates D800–DFFF out. 0xF0 and 0xF4
    // below do the same for overlong forms and for values above U+10FFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trailing = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // 0x80–0xC1 and 0xF5–0xFF can never lead a well-formed sequence; each such byte becomes one
    // U+FFFD on its own.
    return kReplacement;
  }
  for (int k = 0; k < trailing; ++k) {
    // On failure the offending byte is not consumed, so it starts the next decode: E2 82 41 yields
    // U+FFFD, then 'A'.
    if (i >= length || s[i] < low || s[i] > high) return kReplacement;
    cp = (cp << 6) | (s[i++] & 0x3F);
    // Later trailing bytes take the full 80–BF range.
    low = 0x80;
    high = 0xBF;
  }
  return cp;
}

// Callers pass only scalar values up to U+10FFFF. For example, U+20AC encodes as E2 82 AC.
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

// CP_ACP is converted exactly as UTF-8.
bool ServedCodePage(UINT codePage) { return codePage == CP_UTF8 || codePage == CP_ACP; }

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR source, int sourceLength, WCHAR* destination,
                        int destinationLength) {
  if (standin::ServiceFails(standin::Service::MultiByteToWideChar)) return 0;
  try {
    if (!ServedCodePage(codePage) || !source || sourceLength == 0 || destinationLength < 0) return 0;
    // A negative length takes the string through its terminating zero, so the count returned
    // includes that zero.
    size_t length = sourceLength < 0 ? std::strlen(source) + 1 : static_cast<size_t>(sourceLength);
    const auto* bytes = reinterpret_cast<const unsigned char*>(source);
    std::u16string units;
    for (size_t i = 0; i < length;) {
      char32_t cp = DecodeUtf8(bytes, length, i);
      // U+1F600 less 0x10000 is 0xF600. 0xF600 >> 10 is 0x3D, giving D83D, and the low ten bits
      // are 0x200, giving DE00.
      if (cp >= 0x10000) {
        units += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        units += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        units += static_cast<char16_t>(cp);
      }
    }
    // A zero destination length only asks for the size needed; nothing is written.
    if (destinationLength == 0) return static_cast<int>(units.size());
    // A buffer too small gets nothing written and a result of 0.
    if (!destination || units.size() > static_cast<size_t>(destinationLength)) return 0;
    std::memcpy(destination, units.data(), units.size() * sizeof(WCHAR));
    return static_cast<int>(units.size());
  } catch (...) {  // out of memory, as the system reports it: no result
    return 0;
  }
}

int WideCharToMultiByte(UINT codePage, DWORD, const WCHAR* source, int sourceLength, char* destination,
                        int destinationLength, LPCSTR defaultChar, BOOL* usedDefaultChar) {
  if (standin::ServiceFails(standin::Service::WideCharToMultiByte)) return 0;
  try {
    if (!ServedCodePage(codePage) || !source || sourceLength == 0 || destinationLength < 0) return 0;
    // A default character or a used-default flag makes the call fail.
    if (defaultChar || usedDefaultChar) return 0;  // not allowed with CP_UTF8
    size_t length = 0;
    if (sourceLength < 0) {
      while (source[length]) ++length;
      ++length;
    } else {
      length = static_cast<size_t>(sourceLength);
    }
    std::string out;
    for (size_t i = 0; i < length; ++i) {
      char32_t unit = source[i];
      // A high surrogate followed by a low one is one code point. D83D DE00 gives 0x10000 + (0x3D
      // << 10) + 0x200 = U+1F600.
      if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && source[i + 1] >= 0xDC00 && source[i + 1] <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (source[i + 1] - 0xDC00));
        ++i;
      } else if (unit >= 0xD800 && unit <= 0xDFFF) {
        AppendUtf8(out, kReplacement);
      } else {
        AppendUtf8(out, unit);
      }
    }
    if (destinationLength == 0) return static_cast<int>(out.size());
    if (!destination || out.size() > static_cast<size_t>(destinationLength)) return 0;
    std::memcpy(destination, out.data(), out.size());
    return static_cast<int>(out.size());
  } catch (...) {
    return 0;
  }
}
