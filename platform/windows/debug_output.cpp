/*
 * Sends each trace line to an attached debugger through OutputDebugStringA.
 */
#include "platform/debug_output.h"

#include "platform/com.h"

void WriteDebugOutput(const char* line) { OutputDebugStringA(line); }
