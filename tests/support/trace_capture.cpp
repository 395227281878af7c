/*
 * Routes debug trace lines into one file-level list while a TraceCapture lives, then restores the
 * previous listener. Because the list is shared, a second capture clears the first one's lines.
 */
#include "tests/support/trace_capture.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {
std::vector<std::string> captured;
void Collect(const char* line) { captured.emplace_back(line); }
}  // namespace

TraceCapture::TraceCapture() : previous_(SetDebugTraceListener(Collect)) { captured.clear(); }
TraceCapture::~TraceCapture() { SetDebugTraceListener(previous_); }
const std::vector<std::string>& TraceCapture::lines() const { return captured; }
bool TraceCapture::contains(const std::string& line) const {
  return std::find(captured.begin(), captured.end(), line) != captured.end();
}
void TraceCapture::clear() { captured.clear(); }

std::string Formatted(const char* format, ...) {
  char buffer[4096];
  va_list arguments;
  va_start(arguments, format);
  // vsnprintf cuts output longer than 4095 characters and always terminates it.
  std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  return buffer;
}
