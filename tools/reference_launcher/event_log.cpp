/*
 * Appends each event as one tab-joined line to the file that TOVASK_LAUNCHER_LOG names, opening,
 * writing and closing that file on every call. A process-wide mutex serializes threads, while
 * append mode keeps lines from separate processes whole. When the variable is unset or empty,
 * nothing is written.
 */
#include "tools/reference_launcher/event_log.h"

#include <mutex>
#include <optional>

#include "tools/reference_launcher/settings.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace reflauncher {
namespace {

std::mutex& LogLock() {
  static std::mutex lock;
  return lock;
}

// One write of the whole line per open: with append mode, lines from several
// processes sharing the file never interleave.
#if defined(_WIN32)
void AppendLine(const std::string& line) {
  // Read on every call, so a changed variable applies to the next event.
  std::optional<Text> path = EnvironmentText("TOVASK_LAUNCHER_LOG");
  if (!path || path->empty()) return;
  HANDLE file = CreateFileW(path->c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
}
#else
void AppendLine(const std::string& line) {
  const char* path = std::getenv("TOVASK_LAUNCHER_LOG");
  if (!path || !*path) return;
  int file = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (file < 0) return;
  size_t done = 0;
  // Partial writes are resumed; an error or a zero-byte write drops the rest of the line.
  while (done < line.size()) {
    ssize_t n = write(file, line.data() + done, line.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(file);
}
#endif

void Write(std::string line) {
  // Added before locking so the terminator goes out in the same write as the fields.
  line += '\n';
  std::lock_guard<std::mutex> guard(LogLock());
  AppendLine(line);
}

}  // namespace

void LogEvent(const std::string& event) { Write(event); }

// For example, ("start", "x") becomes "start\tx\n".
void LogEvent(const std::string& event, const std::string& field) { Write(event + '\t' + field); }

void LogEvent(const std::string& event, const std::string& first, const std::string& second) {
  Write(event + '\t' + first + '\t' + second);
}

}  // namespace reflauncher
