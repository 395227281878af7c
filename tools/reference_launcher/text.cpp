#include "tools/reference_launcher/text.h"

#include <climits>

namespace reflauncher {

// The system's converters: with CP_UTF8 and no flags they already turn ill-formed
// input into U+FFFD, which is what the log should show.
std::string Utf16ToUtf8(const OLECHAR* units, size_t length) {
  if (length == 0 || length > INT_MAX / 4) return {};
  int size = WideCharToMultiByte(CP_UTF8, 0, units, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, units, static_cast<int>(length), &out[0], size, nullptr, nullptr);
  return out;
}

Text Utf8ToUtf16(const std::string& bytes) {
  if (bytes.empty() || bytes.size() > INT_MAX) return {};
  int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (length <= 0) return {};
  Text out(static_cast<size_t>(length), 0);
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &out[0], length);
  return out;
}

std::string LogField(BSTR text) {
  if (!text) return "(null)";
  // The BSTR's own length, so an embedded NUL is shown rather than cutting the text.
  size_t length = SysStringLen(text);
  Text escaped;
  auto append = [&escaped](const char* ascii) {
    while (*ascii) escaped += static_cast<OLECHAR>(*ascii++);
  };
  for (size_t i = 0; i < length; ++i) {
    switch (text[i]) {
      case '\\': append("\\\\"); break;
      case '\t': append("\\t"); break;
      case '\n': append("\\n"); break;
      case '\r': append("\\r"); break;
      case 0: append("\\0"); break;
      default: escaped += text[i];
    }
  }
  return Utf16ToUtf8(escaped.data(), escaped.size());
}

}  // namespace reflauncher
