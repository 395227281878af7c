/*
 * Copies JSON text and mends the Unicode inside its string literals. It knows it is inside a
 * literal by flipping a flag at each quote it reaches outside an escape. Inside a literal, escapes
 * are copied as whole units, so an escaped quote never ends the string. Raw bytes are checked
 * against the UTF-8 sequence rules. Malformed bytes and lone surrogate escapes become the
 * six-character escape text, and the result tells the caller whether anything was replaced.
 */
#include "host/unicode_repair.h"

#include <cstddef>

namespace {

const char kReplacement[] = "\\ufffd";

bool InRange(unsigned char byte, unsigned char low, unsigned char high) { return byte >= low && byte <= high; }

// Bytes in the well-formed UTF-8 sequence at text[i] (Unicode's table of
// well-formed byte sequences), 0 when there is none.
size_t Utf8SequenceLength(const std::string& text, size_t i) {
  // A position past the end reads as 0, which no continuation range accepts, so a sequence cut off
  // by the end of the text gives 0.
  auto at = [&](size_t k) -> unsigned char {
    return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
  };
  unsigned char lead = at(0);
  if (lead < 0x80) return 1;
  // The lead byte narrows only the second byte's range. For example, E0 80 80 is refused because
  // 0x80 is below 0xA0.
  unsigned char low = 0x80, high = 0xBF;
  size_t length;
  if (InRange(lead, 0xC2, 0xDF)) {
    length = 2;
  } else if (InRange(lead, 0xE0, 0xEF)) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // UTF-16 surrogates are not characters
  } else if (InRange(lead, 0xF0, 0xF4)) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (!InRange(at(1), low, high)) return 0;
  for (size_t k = 2; k < length; ++k) {
    if (!InRange(at(k), 0x80, 0xBF)) return 0;
  }
  return length;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The unit of a \uXXXX escape at text[i], or -1 when there is none.
long EscapedUnit(const std::string& text, size_t i) {
  // All six characters must be present, so a truncated escape at the end gives -1.
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
  long unit = 0;
  for (size_t k = 2; k < 6; ++k) {
    int digit = HexValue(text[i + k]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool IsHighSurrogate(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

bool RepairStringUnicode(const std::string& json, std::string& repaired) {
  repaired.clear();
  repaired.reserve(json.size());
  bool replaced = false;
  bool inString = false;
  size_t i = 0;
  while (i < json.size()) {
    char c = json[i];
    if (!inString) {
      if (c == '"') inString = true;
      repaired += c;
      ++i;
      continue;
    }
    if (c == '"') {
      inString = false;
      repaired += c;
      ++i;
    } else if (c == '\\') {
      long unit = EscapedUnit(json, i);
      if (IsHighSurrogate(unit) && IsLowSurrogate(EscapedUnit(json, i + 6))) {
        repaired.append(json, i, 12);
        i += 12;
      } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
        repaired += kReplacement;
        replaced = true;
        i += 6;
      } else if (unit >= 0) {
        repaired.append(json, i, 6);
        i += 6;
      } else {
        // Any other escape is one more ASCII character; a malformed one stays for the parser to refuse.
        repaired += c;
        ++i;
        // Copying the escaped character with its backslash keeps an escaped quote from ending the
        // string. A non-ASCII byte is left for the UTF-8 check on the next pass.
        if (i < json.size() && static_cast<unsigned char>(json[i]) < 0x80) repaired += json[i++];
      }
    } else {
      size_t length = Utf8SequenceLength(json, i);
      if (length == 0) {
        repaired += kReplacement;
        replaced = true;
        ++i;
      } else {
        repaired.append(json, i, length);
        i += length;
      }
    }
  }
  return replaced;
}
