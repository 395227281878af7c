// Text handling shared by the log and the knobs: UTF-16 (what COM passes) and
// UTF-8 (what the log file and a Unix environment hold), converted exactly.
#pragma once

#include <cstddef>
#include <string>

#include "platform/com.h"

namespace reflauncher {

using Text = std::basic_string<OLECHAR>;

// Every well-formed code point is kept; an unpaired surrogate or an ill-formed
// byte sequence becomes U+FFFD, as the system converters do.
std::string Utf16ToUtf8(const OLECHAR* units, size_t length);
Text Utf8ToUtf16(const std::string& bytes);

// One argument as a log field: "(null)" for a null BSTR, so it differs from "";
// backslash, tab, newline, carriage return and NUL escaped so that one call
// stays one tab-separated line.
std::string LogField(BSTR text);

}  // namespace reflauncher
