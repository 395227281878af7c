#pragma once

#include "platform/com.h"

// Owns one BSTR and frees it once, on every path.
class ComString {
 public:
  ComString() = default;
  explicit ComString(BSTR text) : text_(text) {}
  ~ComString() { SysFreeString(text_); }
  ComString(const ComString&) = delete;
  ComString& operator=(const ComString&) = delete;

  BSTR get() const { return text_; }
  // For a launcher's output parameter; the string must still be empty.
  BSTR* receive() { return &text_; }

 private:
  BSTR text_ = nullptr;
};
