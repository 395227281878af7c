/*
 * Makes a launcher call talk on the console and then run a helper process. MakeNoise writes one
 * line through printf, one straight to the system's standard output, and one on stderr. RunChild
 * then finds the folder of the module holding this code, starts the child there with the method
 * name as its only argument and the inherited standard streams, and waits up to
 * kChildWaitMilliseconds before killing it. If the folder or the spawn fails, the child is logged
 * as "not started" and the call goes on.
 */
#include "tools/reference_launcher/noise.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "tools/reference_launcher/event_log.h"

#if defined(_WIN32)
#include <windows.h>

#include <vector>
#else
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <thread>

// Passed to posix_spawn so the child sees this process's environment, including any
// TOVASK_LAUNCHER_ variables.
extern char** environ;
#endif

namespace reflauncher {
namespace {

// A child that does not end within this is taken to hold a stream it should
// not have; it is stopped so that the call still returns.
constexpr unsigned kChildWaitMilliseconds = 30000;

#if defined(_WIN32)

std::wstring ThisLibraryFolder() {
  HMODULE self = nullptr;
  // FROM_ADDRESS picks the module that holds this function, which is this library and not the host
  // executable; UNCHANGED_REFCOUNT means no FreeLibrary is owed.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&ThisLibraryFolder), &self)) {
    return std::wstring();
  }
  std::vector<wchar_t> buffer(32768);
  DWORD length = GetModuleFileNameW(self, buffer.data(), static_cast<DWORD>(buffer.size()));
  // A result that fills the whole buffer may be truncated, so it counts as failure.
  if (length == 0 || length >= buffer.size()) return std::wstring();
  std::wstring path(buffer.data(), length);
  size_t slash = path.find_last_of(L"\\/");
  // Keeps the trailing separator so the child's name can be appended as is, e.g. "C:\x\lib.dll"
  // gives "C:\x\".
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

void WriteToStandardHandle(const std::string& line) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// The standard handles as the process has them, inherited as a launcher's helper gets them.
void RunChild(const char* method) {
  std::wstring folder = ThisLibraryFolder();
  if (folder.empty()) return LogEvent("child", "not started");
  std::wstring program =
      folder + std::wstring(kNoisyChildName, kNoisyChildName + std::strlen(kNoisyChildName)) + L".exe";
  // The program path is quoted so spaces in the folder survive, and the method becomes the child's
  // one argument.
  std::wstring commandLine = L"\"" + program + L"\" " + std::wstring(method, method + std::strlen(method));
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process = {};
  // CreateProcessW may write into the command line, hence the mutable &commandLine[0]; TRUE lets
  // the three handles set above be inherited.
  if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return LogEvent("child", "not started");
  }
  CloseHandle(process.hThread);
  // A timeout or a failed wait both end in termination; waiting again afterwards ensures the child
  // has exited before its handle closes.
  if (WaitForSingleObject(process.hProcess, kChildWaitMilliseconds) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
    LogEvent("child", "stopped");
  }
  CloseHandle(process.hProcess);
}

#else

// The stand-in loads a library by its descriptor, so the loader's own name for
// it is a /proc/self/fd entry; the mapping of this code names the file itself.
std::string ThisLibraryFolder() {
  const uintptr_t address = reinterpret_cast<uintptr_t>(&ThisLibraryFolder);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long long start = 0, end = 0;
    int pathAt = 0;
    // %n records where the path column starts after the five fixed fields; a line without two
    // addresses is skipped.
    if (std::sscanf(line.c_str(), "%llx-%llx %*s %*s %*s %*s %n", &start, &end, &pathAt) < 2 || pathAt == 0) continue;
    if (address < start || address >= end) continue;
    std::string path = line.substr(static_cast<size_t>(pathAt));
    size_t slash = path.rfind('/');
    // Only an absolute path counts, so pseudo entries such as "[heap]" give an empty folder.
    return path.empty() || path[0] != '/' || slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  }
  return std::string();
}

void WriteToStandardHandle(const std::string& line) {
  // Descriptor 1 directly, bypassing stdio buffering; the byte count is ignored.
  ssize_t written = write(1, line.data(), line.size());
  (void)written;
}

void RunChild(const char* method) {
  std::string folder = ThisLibraryFolder();
  if (folder.empty()) return LogEvent("child", "not started");
  std::string program = folder + kNoisyChildName;
  std::string argument = method;
  char* argv[] = {&program[0], &argument[0], nullptr};
  pid_t child = 0;
  // With no file actions the child keeps descriptors 0 to 2 exactly as this process has them.
  if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
    return LogEvent("child", "not started");
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kChildWaitMilliseconds);
  int status = 0;
  // waitpid has no timeout, so it is polled every 5 ms; an exit or an error ends the loop.
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(child, SIGKILL);
      // The blocking waitpid reaps the killed child so it does not stay a zombie.
      waitpid(child, &status, 0);
      LogEvent("child", "stopped");
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

#endif

}  // namespace

void MakeNoise(const char* method) {
  std::printf("reference launcher: %s on standard output\n", method);
  // Flushed before the direct write, otherwise the buffered stdout line could appear after it.
  std::fflush(stdout);
  WriteToStandardHandle(std::string("reference launcher: ") + method + " on the standard handle\n");
  std::fprintf(stderr, "reference launcher: %s on standard error\n", method);
  std::fflush(stderr);
  RunChild(method);
}

}  // namespace reflauncher
