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
  // For an output parameter: frees what is held first.
  BSTR* receive() {
    reset();
    return &text_;
  }
  void reset(BSTR text = nullptr) {
    if (text_ != text) SysFreeString(text_);
    text_ = text;
  }
  // Gives the string up without freeing it.
  BSTR release() {
    BSTR text = text_;
    text_ = nullptr;
    return text;
  }

 private:
  BSTR text_ = nullptr;
};
