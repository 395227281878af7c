/*
 * Reads the launcher's knobs from the environment at every call and turns them into results.
 * EnvironmentText fetches a variable as UTF-16, and EnvironmentUtf8 turns it into UTF-8 for
 * parsing. Each knob trims and checks its value, and falls back to a fixed default when the
 * variable is unset or unreadable.
 */
#include "tools/reference_launcher/settings.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace reflauncher {
namespace {

#if defined(_WIN32)
// OLECHAR literals: wide on Windows, char16_t elsewhere.
#define LAUNCHER_TEXT(s) L##s
#else
#define LAUNCHER_TEXT(s) u##s
#endif

const OLECHAR kDefaultHello[] = LAUNCHER_TEXT("Hello from the Tovask reference launcher");
#if defined(_WIN32)
const OLECHAR kDefaultInstallHost[] = L"C:\\Program Files\\Tovask\\Launcher";
#else
const OLECHAR kDefaultInstallHost[] = u"/opt/tovask/launcher";
#endif

std::string Lowercase(std::string text) {
  // Cast through unsigned char because UTF-8 bytes above 0x7F would otherwise pass tolower a
  // negative value.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Trimmed(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t");
  // An all-blank value becomes empty.
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

std::optional<std::string> EnvironmentUtf8(const char* name) {
  std::optional<Text> value = EnvironmentText(name);
  if (!value) return std::nullopt;
  return Utf16ToUtf8(value->data(), value->size());
}

// Both the C++ method name and the script property name, since a page author knows the latter.
std::vector<std::string> NamesOf(Method method) {
  // Lowercase names only, because the list they are compared against is lowercased first.
  switch (method) {
    case Method::StartGame: return {"startgame"};
    case Method::HelloWorld: return {"helloworld"};
    case Method::Hello: return {"hello"};
    case Method::InstallHost: return {"get_installhost", "installhost"};
    case Method::Update: return {"update"};
    case Method::AuthenticationTicket: return {"put_authenticationticket", "authenticationticket"};
  }
  return {};
}

}  // namespace

#if defined(_WIN32)
// The process environment block itself, so a value set with SetEnvironmentVariableW
// after start-up is seen and non-ASCII text survives.
std::optional<Text> EnvironmentText(const char* name) {
  std::wstring wideName(name, name + std::char_traits<char>::length(name));
  std::vector<wchar_t> buffer(256);
  for (;;) {
    // Cleared so that a zero length can tell an empty value from a missing one.
    SetLastError(ERROR_SUCCESS);
    DWORD length = GetEnvironmentVariableW(wideName.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return Text();
    }
    // When the value does not fit, length is the size needed including the NUL, so one resize is
    // enough. For example, a 300-character value first returns 301, then 300 on the retry.
    if (length < buffer.size()) return Text(buffer.data(), length);
    buffer.resize(length);
  }
}
#else
std::optional<Text> EnvironmentText(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return Utf8ToUtf16(value);
}
#endif

bool MethodFails(Method method) {
  std::optional<std::string> list = EnvironmentUtf8("TOVASK_LAUNCHER_FAIL");
  if (!list) return false;
  std::vector<std::string> names = NamesOf(method);
  std::string text = Lowercase(*list);
  size_t start = 0;
  // Uses <= so the item after the last comma is checked too: "Hello, update" yields "hello" and
  // "update".
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    std::string item = Trimmed(text.substr(start, comma - start));
    if (item == "all") return true;
    for (const std::string& name : names) {
      if (item == name) return true;
    }
    start = comma + 1;
  }
  return false;
}

HRESULT ChosenStatus() {
  std::optional<std::string> text = EnvironmentUtf8("TOVASK_LAUNCHER_STATUS");
  if (!text) return S_OK;
  std::string value = Trimmed(*text);
  if (value.empty()) return S_OK;
  // Base 0: "1", "-2147467259" and "0x80004005" all name an HRESULT.
  errno = 0;
  char* end = nullptr;
  long long number = std::strtoll(value.c_str(), &end, 0);
  // Accepts INT32_MIN through UINT32_MAX so both signed and unsigned spellings map to the same 32
  // bits. Trailing junk such as "12abc" falls back to S_OK.
  if (errno != 0 || *end != '\0' || number < INT32_MIN || number > static_cast<long long>(UINT32_MAX)) return S_OK;
  return static_cast<HRESULT>(static_cast<uint32_t>(number));
}

bool Unavailable() {
  std::optional<std::string> text = EnvironmentUtf8("TOVASK_LAUNCHER_UNAVAILABLE");
  // Only an exact "1" after trimming counts; "true" or "yes" do not.
  return text && Trimmed(*text) == "1";
}

bool Noisy() {
  std::optional<std::string> text = EnvironmentUtf8("TOVASK_LAUNCHER_NOISE");
  return text && Trimmed(*text) == "1";
}

unsigned PumpMilliseconds() {
  std::optional<std::string> text = EnvironmentUtf8("TOVASK_LAUNCHER_PUMP_MS");
  if (!text) return 0;
  std::string value = Trimmed(*text);
  char* end = nullptr;
  errno = 0;
  unsigned long number = std::strtoul(value.c_str(), &end, 10);
  // A minute at most: a typo must not hang a test run.
  if (value.empty() || value[0] == '-' || errno != 0 || *end != '\0' || number > 60000) return 0;
  return static_cast<unsigned>(number);
}

Text HelloText() {
  std::optional<Text> text = EnvironmentText("TOVASK_LAUNCHER_HELLO");
  // A set but empty variable gives empty text, not the default.
  return text ? *text : Text(kDefaultHello);
}

Text InstallHostText() {
  std::optional<Text> text = EnvironmentText("TOVASK_LAUNCHER_INSTALL_HOST");
  return text ? *text : Text(kDefaultInstallHost);
}

}  // namespace reflauncher
