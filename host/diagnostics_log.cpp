/*
 * Writes the optional diagnostics log. StartDiagnosticsLog checks the switch, finds and makes the
 * per-user folder for the platform, and LogEvent then appends one timestamped line per event. Each
 * append opens, sizes, writes and closes the file anew, so several host processes can share it. A
 * file that would pass its cap is first renamed over the single old file. A failure only leaves a
 * line unwritten or the log off, without a word.
 */
#include "host/diagnostics_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "common/build_config.h"
#include "host/diagnostics_log_place.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#endif

namespace {

// Bytes of an outside text that QuotedForLog keeps before it cuts the text.
constexpr size_t kMaxQuoted = 256;
const char kLogName[] = "tovask-launcher-host.log";
const char kOldLogName[] = "tovask-launcher-host.log.old";

#ifdef _WIN32

// The first call's length counts the terminating zero, so 0 (failure) or 1 (empty text) gives an
// empty path; the final resize drops that zero.
LogPath Widen(const char* text) {
  int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (length <= 1) return LogPath();
  LogPath wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, &wide[0], length);
  wide.resize(static_cast<size_t>(length - 1));
  return wide;
}

// The first call's size includes the terminator and the second's length does not. A second result
// of 0, or of at least size, means the variable vanished or grew in between, and both give an
// empty value.
LogPath Environment(const wchar_t* name) {
  DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return LogPath();
  LogPath value(size, L'\0');
  DWORD length = GetEnvironmentVariableW(name, &value[0], size);
  if (length == 0 || length >= size) return LogPath();
  value.resize(length);
  return value;
}

// RRF_RT_REG_DWORD makes a value of any other type count as off, as does a missing key.
bool SwitchedOn() {
  if (Environment(L"TOVASK_LAUNCHER_HOST_LOG") == L"1") return true;
  LogPath key = L"Software\\" + Widen(ZURADIDI_LOG_VENDOR_DIR) + L"\\" + Widen(ZURADIDI_LOG_PRODUCT_DIR);
  DWORD value = 0;
  DWORD size = sizeof value;
  return RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"HostLog", RRF_RT_REG_DWORD, nullptr, &value, &size) ==
             ERROR_SUCCESS &&
         value != 0;
}

// An existing folder counts as made, so repeated runs and MakeFolders' prefixes succeed.
bool MakeFolder(const LogPath& folder) {
  return CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

LogPath Join(const LogPath& folder, const char* name) { return folder + L"\\" + Widen(name); }

LogPath FolderFromSwitch() {
  LogPath base = Environment(L"LOCALAPPDATA");
  if (base.empty()) return LogPath();
  return Join(Join(base, ZURADIDI_LOG_VENDOR_DIR), ZURADIDI_LOG_PRODUCT_DIR);
}

// The file, opened to append; others may append, read, rename or delete it meanwhile.
HANDLE OpenToAppend(const LogPath& file) {
  return CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Only a non-empty file is rolled over. For example, a 262,100-byte file plus a 60-byte line
// passes the default 262,144 cap, so the file is renamed and reopened empty. A single line longer
// than the cap still goes into an empty file.
bool AppendWithinCap(const DiagnosticsLog& log, const std::string& line) {
  HANDLE file = OpenToAppend(log.file);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) {
    CloseHandle(file);
    return false;
  }
  if (size.QuadPart > 0 && static_cast<uint64_t>(size.QuadPart) + line.size() > log.cap) {
    CloseHandle(file);
    // Another host may be rolling it over at this moment; then its new file is ours too.
    if (!MoveFileExW(log.file.c_str(), log.oldFile.c_str(), MOVEFILE_REPLACE_EXISTING) &&
        GetLastError() != ERROR_FILE_NOT_FOUND) {
      return false;
    }
    // OPEN_ALWAYS creates the new file, or joins one that another host created after the rename.
    file = OpenToAppend(log.file);
    if (file == INVALID_HANDLE_VALUE) return false;
  }
  DWORD written = 0;
  // A short write counts as failure; the handle is closed either way.
  bool ok = WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) && written == line.size();
  CloseHandle(file);
  return ok;
}

unsigned long ProcessId() { return GetCurrentProcessId(); }

#else

LogPath Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? LogPath(value) : LogPath();
}

bool SwitchedOn() { return Environment("TOVASK_LAUNCHER_HOST_LOG") == "1"; }

bool MakeFolder(const LogPath& folder) { return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST; }

bool IsSeparator(char c) { return c == '/'; }

LogPath Join(const LogPath& folder, const char* name) { return folder + "/" + name; }

// An absolute XDG_STATE_HOME is used, else $HOME/.local/state; without an absolute HOME the folder
// is empty and the log stays off.
LogPath FolderFromSwitch() {
  LogPath state = Environment("XDG_STATE_HOME");
  // A relative one is to be ignored, as the XDG rules say.
  if (state.empty() || state[0] != '/') {
    LogPath home = Environment("HOME");
    if (home.empty() || home[0] != '/') return LogPath();
    state = Join(home, ".local/state");
  }
  return Join(state, ZURADIDI_LOG_LINUX_DIR);
}

int OpenToAppend(const LogPath& file) {
  // Mode 0600 applies only to a file this call creates. O_NOFOLLOW makes the open fail on a
  // symbolic link as the last path part, and O_CLOEXEC keeps the descriptor from started programs.
  return open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

bool AppendWithinCap(const DiagnosticsLog& log, const std::string& line) {
  int file = OpenToAppend(log.file);
  if (file < 0) return false;
  struct stat status;
  if (fstat(file, &status) != 0) {
    close(file);
    return false;
  }
  if (status.st_size > 0 && static_cast<uint64_t>(status.st_size) + line.size() > log.cap) {
    close(file);
    // Another host may be rolling it over at this moment; then its new file is ours too.
    if (rename(log.file.c_str(), log.oldFile.c_str()) != 0 && errno != ENOENT) return false;
    // O_CREAT makes the new file, or opens the one a concurrent host made first.
    file = OpenToAppend(log.file);
    if (file < 0) return false;
  }
  // One write: lines of hosts writing at once stay whole.
  bool ok = write(file, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  close(file);
  return ok;
}

unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }

#endif

// Each folder on the way, as far as they can be made; true when the last one is there.
bool MakeFolders(const LogPath& folder) {
  // Starting at 1 skips a leading separator, and a run of separators makes one prefix. For /a/b/c
  // this tries /a and /a/b and ignores their failures; only c's result counts.
  for (size_t i = 1; i < folder.size(); ++i) {
    if (IsSeparator(folder[i]) && !IsSeparator(folder[i - 1])) MakeFolder(folder.substr(0, i));
  }
  return MakeFolder(folder);
}

std::string UtcNow() {
  using namespace std::chrono;
  system_clock::time_point now = system_clock::now();
  std::time_t seconds = system_clock::to_time_t(now);
  // Milliseconds within the second: 1,234,567 ms since the epoch gives 567, printed as .567.
  long millis = static_cast<long>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm* utc = std::gmtime(&seconds);  // the host has one thread
  // gmtime gives null for a time it cannot convert, and the line's time is then "-".
  if (!utc) return "-";
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ", utc->tm_year + 1900, utc->tm_mon + 1,
                utc->tm_mday, utc->tm_hour, utc->tm_min, utc->tm_sec, millis);
  return text;
}

}  // namespace

DiagnosticsLog DiagnosticsLogInFolder(const LogPath& folder, uint64_t cap) {
  DiagnosticsLog log;
  // An empty folder, or one that cannot be made, leaves file empty, which means the log is off.
  if (folder.empty() || !MakeFolders(folder)) return log;
  log.file = Join(folder, kLogName);
  log.oldFile = Join(folder, kOldLogName);
  log.cap = cap;
  return log;
}

DiagnosticsLog StartDiagnosticsLog() {
  // Any exception from building paths or strings leaves the log off rather than stopping the host.
  try {
    if (!SwitchedOn()) return DiagnosticsLog();
    DiagnosticsLog log = DiagnosticsLogInFolder(FolderFromSwitch(), kDiagnosticsLogCap);
    LogEvent(log, std::string("start version=") + ZURADIDI_HOST_VERSION + " domain=" + ZURADIDI_PRODUCT_WEB_DOMAIN +
                      " bits=" + std::to_string(sizeof(void*) * 8) + " pid=" + std::to_string(ProcessId()));
    return log;
  } catch (...) {
    return DiagnosticsLog();
  }
}

void LogEvent(const DiagnosticsLog& log, const std::string& event) noexcept {
  if (log.file.empty()) return;
  try {
    char pid[24];
    // The pid with a space on each side separates the time from the event.
    std::snprintf(pid, sizeof pid, " %lu ", ProcessId());
    AppendWithinCap(log, UtcNow() + pid + event + "\n");
  } catch (...) {
    // Out of memory for one line: the conversation matters more than the log.
  }
}

std::string QuotedForLog(const std::string& text) {
  std::string quoted = "\"";
  size_t end = text.size();
  // For a 300-byte text, end starts at 256. If text[256] is a continuation byte, the loop steps
  // back to its sequence's lead byte and leaves that byte out too.
  bool cut = end > kMaxQuoted;
  if (cut) {
    end = kMaxQuoted;
    // Not in the middle of a UTF-8 sequence.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  }
  for (size_t i = 0; i < end; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Control bytes, DEL, quote and backslash become \xNN, so a newline is written as \x0a. Bytes
    // from 0x80 up pass through unchanged.
    if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      quoted += escaped;
    } else {
      quoted += static_cast<char>(c);
    }
  }
  // A cut text gets "..." after its closing quote, outside the quoted part.
  quoted += cut ? "\"..." : "\"";
  return quoted;
}
