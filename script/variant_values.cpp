/*
 * Fills NPVariant results and copies script string arguments. ReturnText copies into memory from
 * NPN_MemAlloc, which the result carries to the browser. ArgumentText copies with malloc and frees
 * in its destructor.
 */
#include "script/variant_values.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "browser/browser_services.h"
#include "common/fault_injection.h"

void SetInt32Result(NPVariant* result, int32_t value) {
  result->type = NPVariantType_Int32;
  result->value.intValue = value;
}

bool ReturnText(NPVariant* result, const char* text) {
  size_t length = std::strlen(text);
  // length < UINT32_MAX keeps length + 1 within uint32_t; for example, a length of UINT32_MAX - 1
  // asks for UINT32_MAX bytes.
  auto* characters =
      length < UINT32_MAX ? static_cast<NPUTF8*>(NPN_MemAlloc(static_cast<uint32_t>(length + 1))) : nullptr;
  if (!characters) {
    SetInt32Result(result, kNotCarriedOut);
    return false;
  }
  std::memcpy(characters, text, length);
  characters[length] = '\0';
  result->type = NPVariantType_String;
  result->value.stringValue.UTF8Characters = characters;
  result->value.stringValue.UTF8Length = static_cast<uint32_t>(length);
  return true;
}

ArgumentText::~ArgumentText() { std::free(text_); }

bool ArgumentText::copy(const NPString& value) {
  size_t length = 0;
  if (value.UTF8Characters) {
    // The scan is bounded by UTF8Length: a 5-byte value holding a, b, zero, c, d gives length 2.
    // Null characters give an empty text.
    const void* zero = std::memchr(value.UTF8Characters, '\0', value.UTF8Length);
    length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - value.UTF8Characters) : value.UTF8Length;
  }
  if (length == SIZE_MAX) return false;  // 32-bit: no room for the terminator
  char* text = FaultInjected(FaultPoint::ArgumentCopy) ? nullptr : static_cast<char*>(std::malloc(length + 1));
  if (!text) return false;
  if (length) std::memcpy(text, value.UTF8Characters, length);
  text[length] = '\0';
  // The old text is freed only after the new copy succeeded, so a failed copy leaves get() as it
  // was.
  std::free(text_);
  text_ = text;
  return true;
}
