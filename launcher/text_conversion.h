// Page script speaks UTF-8 and the launcher UTF-16; these convert between the two.
#pragma once

#include <cstddef>

#include "platform/com.h"

// A new BSTR holding the text, or null for a null text. S_OK, or
// E_OUTOFMEMORY / E_INVALIDARG when it cannot be made.
HRESULT Utf8ToBstr(const char* text, BSTR* result);

// Writes the UTF-16 text as UTF-8 into destination, always terminated within
// capacity; a text too long is cut before the first character that does not fit.
// 0 on success, -1 (destination left as it was, unless capacity allows an empty
// text, which is then written) when the text cannot be converted.
int WideToUtf8(const OLECHAR* source, char* destination, size_t capacity);
