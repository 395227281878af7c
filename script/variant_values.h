// Conversions between script values and the module's texts and numbers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "npapi/npapi.h"

void SetInt32Result(NPVariant* result, int32_t value);

// Copies the text into browser memory (terminated, as some browsers expect)
// and makes it the result. False, result untouched, when the browser has no memory.
bool SetStringResult(NPVariant* result, const char* text, size_t length);

// A zero-terminated copy of a script string: at most UTF8Length bytes are read,
// and the text ends at the first zero byte among them.
class ArgumentText {
 public:
  ArgumentText() = default;
  ~ArgumentText();
  ArgumentText(const ArgumentText&) = delete;
  ArgumentText& operator=(const ArgumentText&) = delete;

  // False when there is no memory for the copy.
  bool copy(const NPString& value);
  const char* get() const { return text_; }

 private:
  char* text_ = nullptr;
};
