// The record a test reads back: one UTF-8 line per event, appended to the file
// that TOVASK_LAUNCHER_LOG names, written at once so a crash loses nothing.
#pragma once

#include <string>

namespace reflauncher {

// Fields are joined with tabs; they must already be escaped (see LogField).
void LogEvent(const std::string& event);
void LogEvent(const std::string& event, const std::string& field);
void LogEvent(const std::string& event, const std::string& first, const std::string& second);

}  // namespace reflauncher
