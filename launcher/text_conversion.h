// Page script speaks UTF-8 and the launcher UTF-16; these convert between the
// two and report as the launcher's layer does, by HRESULT.
#pragma once

#include <cstddef>

#include "platform/com.h"

// A new BSTR holding the text, or null for a null text. S_OK, or
// E_OUTOFMEMORY / E_INVALIDARG when it cannot be made.
HRESULT Utf8ToBstr(const char* text, BSTR* result);

// Writes the UTF-16 text as UTF-8 into destination, always terminated within
// capacity; a text too long is cut before the first character that does not fit.
// S_OK, or E_INVALIDARG when there is nothing to convert or nowhere to write
// (destination left as it was) or the text cannot be converted (an empty text
// written).
HRESULT WideToUtf8(const OLECHAR* source, char* destination, size_t capacity);
