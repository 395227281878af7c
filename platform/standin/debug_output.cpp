/*
 * Writes each trace line to standard error exactly as given, adding no newline.
 */
#include "platform/debug_output.h"

#include <cstdio>

void WriteDebugOutput(const char* line) { std::fputs(line, stderr); }
