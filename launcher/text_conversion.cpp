#include "launcher/text_conversion.h"

#include <climits>

namespace {

// UTF-8 bytes of the unit at source[i] (a pair counts once, at its high half);
// unpaired surrogates count as the U+FFFD the system writes for them.
size_t Utf8Size(const OLECHAR* source, size_t i, size_t* units) {
  unsigned unit = source[i];
  *units = 1;
  if (unit < 0x80) return 1;
  if (unit < 0x800) return 2;
  if (unit >= 0xD800 && unit <= 0xDBFF && source[i + 1] >= 0xDC00 && source[i + 1] <= 0xDFFF) {
    *units = 2;
    return 4;
  }
  return 3;
}

}  // namespace

HRESULT Utf8ToBstr(const char* text, BSTR* result) {
  *result = nullptr;
  if (!text) return S_OK;
  int units = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);  // terminator included
  if (units <= 0) return E_INVALIDARG;
  BSTR converted = SysAllocStringLen(nullptr, static_cast<UINT>(units - 1));
  if (!converted) return E_OUTOFMEMORY;
  if (MultiByteToWideChar(CP_UTF8, 0, text, -1, converted, units) != units) {
    SysFreeString(converted);
    return E_INVALIDARG;
  }
  *result = converted;
  return S_OK;
}

HRESULT WideToUtf8(const OLECHAR* source, char* destination, size_t capacity) {
  if (!source || !destination || capacity == 0) return E_INVALIDARG;
  // Find the longest run of whole characters that fits with the terminator.
  size_t units = 0;
  size_t bytes = 0;
  while (source[units] != 0) {
    size_t step = 0;
    size_t size = Utf8Size(source, units, &step);
    if (bytes + size > capacity - 1 || units + step > INT_MAX) break;
    bytes += size;
    units += step;
  }
  if (units == 0) {
    destination[0] = '\0';
    return S_OK;
  }
  int room = capacity - 1 > INT_MAX ? INT_MAX : static_cast<int>(capacity - 1);
  int written = WideCharToMultiByte(CP_UTF8, 0, source, static_cast<int>(units), destination, room, nullptr, nullptr);
  if (written <= 0) {
    destination[0] = '\0';
    return E_INVALIDARG;
  }
  destination[written] = '\0';
  return S_OK;
}
