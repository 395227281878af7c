#pragma once

// Where a diagnostic build sends trace lines: the debugger on Windows, stderr elsewhere.
void WriteDebugOutput(const char* line);
