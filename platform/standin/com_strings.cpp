// BSTRs as Windows lays them out: a 32-bit byte length, then the UTF-16 units
// and a terminating zero unit; the handle points at the first unit.
#include <cstdlib>
#include <cstring>

#include "platform/standin/service_faults.h"

namespace {
constexpr size_t kPrefix = sizeof(uint32_t);

uint32_t* Header(BSTR text) { return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(text) - kPrefix); }
}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  if (standin::ServiceFails(standin::Service::SysAllocString)) return nullptr;
  if (length > (UINT32_MAX - kPrefix - sizeof(OLECHAR)) / sizeof(OLECHAR) / 2) return nullptr;
  size_t bytes = static_cast<size_t>(length) * sizeof(OLECHAR);
  char* block = static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
  if (!block) return nullptr;
  uint32_t byteLength = static_cast<uint32_t>(bytes);
  std::memcpy(block, &byteLength, kPrefix);
  BSTR result = reinterpret_cast<BSTR>(block + kPrefix);
  if (text) std::memcpy(result, text, bytes);
  result[length] = 0;
  standin::CountBstr(+1);
  return result;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  UINT length = 0;
  while (text[length]) ++length;
  return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text) {
  if (!text) return;
  standin::CountBstr(-1);
  std::free(Header(text));
}

UINT SysStringLen(BSTR text) { return text ? *Header(text) / sizeof(OLECHAR) : 0; }
