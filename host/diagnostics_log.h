// The host's diagnostics log, for a support desk: off unless the player
// switches it on. One line per event, saying what was asked and how it was
// answered, never an argument nor a launcher's text (tickets are secrets).
// It must never disturb the conversation: a log that cannot be opened or
// written is skipped without a word.
#pragma once

#include <cstdint>
#include <string>

// Past this size the file becomes the one old file, replacing the one before.
constexpr uint64_t kDiagnosticsLogCap = 256 * 1024;

#ifdef _WIN32
using LogPath = std::wstring;
#else
using LogPath = std::string;
#endif

struct DiagnosticsLog {
  LogPath file;  // empty: the log is off
  LogPath oldFile;
  uint64_t cap = kDiagnosticsLogCap;
};

// The process's log, begun with its start line (version, bitness, pid) when
// switched on: TOVASK_LAUNCHER_HOST_LOG=1 in the environment, or on Windows the
// per-user registry value HostLog (a DWORD, not 0) under
// HKCU\Software\<vendor>\<product>. Off when the switch is, or when its folder
// cannot be made.
DiagnosticsLog StartDiagnosticsLog();

// The log file of one folder, made if missing.
DiagnosticsLog DiagnosticsLogInFolder(const LogPath& folder, uint64_t cap);

inline bool IsLogging(const DiagnosticsLog& log) { return !log.file.empty(); }

// Appends "<UTC time> <pid> <event>" as one line; nothing when the log is off.
void LogEvent(const DiagnosticsLog& log, const std::string& event) noexcept;

// A text from outside (an origin) as a quoted part of one line: no line breaks
// or quotes that could pass for a line of ours, at most 256 bytes of it.
std::string QuotedForLog(const std::string& text);
