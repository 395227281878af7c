// The handlers' shared work on script values: an integer or a text returned, a
// string argument copied by its length.
#pragma once

#include <cstdint>

#include "npapi/npapi.h"

// What page script gets for a call that was not carried out: no launcher for
// the object, or arguments refused.
constexpr int32_t kNotCarriedOut = -1;

void SetInt32Result(NPVariant* result, int32_t value);

// Returns a zero-terminated text to page script: copies it into browser memory
// (terminated, as some browsers expect) and makes it the result. When the
// browser has no memory the result is kNotCarriedOut instead, and false.
bool ReturnText(NPVariant* result, const char* text);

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
