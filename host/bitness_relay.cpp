#include "host/bitness_relay.h"

#include <windows.h>

#include <string>
#include <vector>

#include "launcher/launcher_instance.h"

namespace {

#ifdef _WIN64
const wchar_t kOtherHostFolder[] = L"host-x86";
const REGSAM kOtherView = KEY_WOW64_32KEY;
const wchar_t kOwnProgramFiles[] = L"ProgramFilesDir";
const wchar_t kOtherProgramFiles[] = L"ProgramFilesDir (x86)";
#else
const wchar_t kOtherHostFolder[] = L"host-x64";
const REGSAM kOtherView = KEY_WOW64_64KEY;
const wchar_t kOwnProgramFiles[] = L"ProgramFilesDir (x86)";
const wchar_t kOtherProgramFiles[] = L"ProgramFilesDir";
#endif

// Machine-wide or the user's own, as CoCreateInstance looks: a server key with a path.
bool ClassRegistered(REGSAM view) {
  wchar_t guid[40] = {};
  if (StringFromGUID2(CLSID_TovaskLauncher, guid, 40) == 0) return false;
  std::wstring path = std::wstring(L"Software\\Classes\\CLSID\\") + guid + L"\\InprocServer32";
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) continue;
    DWORD type = 0;
    DWORD bytes = 0;
    LONG error = RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &bytes);
    RegCloseKey(key);
    if (error == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ) && bytes > sizeof(wchar_t)) return true;
  }
  return false;
}

std::wstring ThisProgramPath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::wstring();
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    if (buffer.size() >= 32768) return std::wstring();
    buffer.resize(buffer.size() * 2);
  }
}

bool IsFile(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The system's own name for a Program Files folder, from the 64-bit view where both are written.
std::wstring ProgramFilesFolder(const wchar_t* value) {
  wchar_t buffer[MAX_PATH] = {};
  DWORD bytes = sizeof buffer;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion", value,
                   RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, buffer, &bytes) != ERROR_SUCCESS) {
    return std::wstring();
  }
  return buffer;
}

bool StartsWithFolder(const std::wstring& path, const std::wstring& folder) {
  return !folder.empty() && path.size() > folder.size() && (path[folder.size()] == L'\\') &&
         CompareStringOrdinal(path.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                              static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

// ..\host-x86\<own file name> beside host-x64, and the other way round. A
// machine-wide install puts each host in its own bitness's Program Files, so
// the same place under the other Program Files folder is looked at next.
// Empty when there is none.
std::wstring OtherHostPath() {
  std::wstring self = ThisProgramPath();
  size_t name = self.find_last_of(L"\\/");
  if (name == std::wstring::npos || name == 0) return std::wstring();
  size_t folder = self.find_last_of(L"\\/", name - 1);
  if (folder == std::wstring::npos) return std::wstring();
  const std::wstring parent = self.substr(0, folder);
  const std::wstring tail = L"\\" + std::wstring(kOtherHostFolder) + self.substr(name);

  std::wstring beside = parent + tail;
  if (IsFile(beside)) return beside;
  std::wstring ownProgramFiles = ProgramFilesFolder(kOwnProgramFiles);
  std::wstring otherProgramFiles = ProgramFilesFolder(kOtherProgramFiles);
  if (otherProgramFiles.empty() || !StartsWithFolder(parent, ownProgramFiles)) return std::wstring();
  std::wstring across = otherProgramFiles + parent.substr(ownProgramFiles.size()) + tail;
  return IsFile(across) ? across : std::wstring();
}

// Our command line after the program's name, exactly as the browser wrote it.
std::wstring Arguments() {
  const wchar_t* line = GetCommandLineW();
  if (!line) return std::wstring();
  // The program name ends at the closing quote, or at the first blank when unquoted.
  if (*line == L'"') {
    ++line;
    while (*line && *line != L'"') ++line;
    if (*line) ++line;
  } else {
    while (*line && *line != L' ' && *line != L'\t') ++line;
  }
  return line;
}

// An inheritable duplicate for the child alone; closed once it is started.
HANDLE InheritableCopy(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() {
    if (handle_) CloseHandle(handle_);
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Started with the conversation as its standard input and output; nothing when it would not start.
std::optional<int> RunOtherHost(const std::wstring& program, const ConversationStreams& streams) {
  PROCESS_INFORMATION process = {};
  {
    OwnedHandle input(InheritableCopy(streams.input()));
    OwnedHandle output(InheritableCopy(streams.output()));
    OwnedHandle error(InheritableCopy(GetStdHandle(STD_ERROR_HANDLE)));
    if (!input.get() || !output.get()) return std::nullopt;

    std::wstring arguments = Arguments();
    if (!arguments.empty() && arguments[0] != L' ' && arguments[0] != L'\t') arguments.insert(0, 1, L' ');
    std::wstring commandLine = L"\"" + program + L"\"" + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = output.get();
    startup.hStdError = error.get();
    // No launcher exists yet, so the only inheritable handles are these three and the null device's.
    if (!SetEnvironmentVariableW(kHandedOnVariable, L"1")) return std::nullopt;
    BOOL started = CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                  &startup, &process);
    SetEnvironmentVariableW(kHandedOnVariable, nullptr);
    if (!started) return std::nullopt;
  }
  CloseHandle(process.hThread);
  OwnedHandle child(process.hProcess);

  WaitForSingleObject(child.get(), INFINITE);
  DWORD status = 1;
  if (!GetExitCodeProcess(child.get(), &status)) status = 1;
  return static_cast<int>(status);
}

bool WasHandedOn() {
  DWORD length = GetEnvironmentVariableW(kHandedOnVariable, nullptr, 0);
  if (length == 0) return false;
  // Gone from here on, so that nothing the launcher starts inherits it.
  SetEnvironmentVariableW(kHandedOnVariable, nullptr);
  return true;
}

}  // namespace

std::optional<int> HandOnToOtherBitness(const ConversationStreams& streams) {
  if (WasHandedOn()) return std::nullopt;
  if (ClassRegistered(0) || !ClassRegistered(kOtherView)) return std::nullopt;
  std::wstring other = OtherHostPath();
  if (other.empty()) return std::nullopt;
  return RunOtherHost(other, streams);
}
