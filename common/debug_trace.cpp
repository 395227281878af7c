/*
 * Keeps the one trace listener in an atomic. Builds that define ZURADIDI_TRACE_TO_DEBUG_OUTPUT
 * start it at WriteDebugOutput, and all other builds start it at null.
 */
#include "common/debug_trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "platform/debug_output.h"

namespace {
#if defined(ZURADIDI_TRACE_TO_DEBUG_OUTPUT)
std::atomic<DebugTraceListener> listener{WriteDebugOutput};
#else
std::atomic<DebugTraceListener> listener{nullptr};
#endif
}  // namespace

void DebugTrace(const char* line) {
  if (DebugTraceListener current = listener.load(std::memory_order_acquire)) current(line);
}

bool DebugTraceListening() { return listener.load(std::memory_order_acquire) != nullptr; }

// The swap returns the old listener, so a caller can put it back afterwards.
DebugTraceListener SetDebugTraceListener(DebugTraceListener next) { return listener.exchange(next); }

void DebugTraceFormat(char* buffer, size_t capacity, const char* format, ...) {
  if (!DebugTraceListening() || !buffer || capacity == 0) return;
  va_list arguments;
  va_start(arguments, format);
  int written = std::vsnprintf(buffer, capacity, format, arguments);
  va_end(arguments);
  // A formatting error leaves an empty line to pass on. A line longer than capacity is cut short
  // and passed on anyway.
  if (written < 0) buffer[0] = '\0';
  DebugTrace(buffer);
}
