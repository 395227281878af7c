// The trace sink. Silent unless something listens: a test, or a diagnostic
// build that sends lines to the debugger or stderr.
//
// The lines themselves are written where they are emitted. Tests assert them
// byte for byte, and people debugging pages in the field read them: change one
// only on purpose, with its tests.
#pragma once

#include <cstddef>

typedef void (*DebugTraceListener)(const char* line);

void DebugTrace(const char* line);
bool DebugTraceListening();
// Returns the previous listener, so that a listener can be scoped.
DebugTraceListener SetDebugTraceListener(DebugTraceListener listener);

#if defined(__GNUC__)
#define ZURADIDI_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#else
#define ZURADIDI_PRINTF_FORMAT(f, a)
#endif

// Formats into the caller's buffer, cut to its capacity, and passes the line
// on; does no formatting when nothing listens, since nothing could see it.
void DebugTraceFormat(char* buffer, size_t capacity, const char* format, ...) ZURADIDI_PRINTF_FORMAT(3, 4);
