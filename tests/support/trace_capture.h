#pragma once

#include <string>
#include <vector>

#include "common/debug_trace.h"

// Collects every trace line while it lives.
class TraceCapture {
 public:
  TraceCapture();
  ~TraceCapture();
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;
  const std::vector<std::string>& lines() const;
  bool contains(const std::string& line) const;
  void clear();

 private:
  DebugTraceListener previous_;
};

// printf-formatted text, for expected lines that carry pointers.
std::string Formatted(const char* format, ...);
