#include "launcher/launcher_methods.h"

#include <cstring>

// Declared with its length in the header: a row more or less does not compile.
constexpr LauncherMethod kLauncherMethods[] = {
    {"HelloWorld", 0, LauncherResult::Status,
     [](ITovaskLauncher* launcher, const char* const*) { return TovaskAdapterHelloWorld(launcher); }, nullptr},
    {"Hello", 0, LauncherResult::Text, nullptr, TovaskAdapterHello},
    {"StartGame", 2, LauncherResult::Status,
     [](ITovaskLauncher* launcher, const char* const* texts) {
       return TovaskAdapterStartGame(launcher, texts[0], texts[1]);
     },
     nullptr},
    {"Get_InstallHost", 0, LauncherResult::Text, nullptr, TovaskAdapterGet_InstallHost},
    {"Update", 0, LauncherResult::Status,
     [](ITovaskLauncher* launcher, const char* const*) { return TovaskAdapterUpdate(launcher); }, nullptr},
    {"Put_AuthenticationTicket", 1, LauncherResult::Status,
     [](ITovaskLauncher* launcher, const char* const* texts) {
       return TovaskAdapterPut_AuthenticationTicket(launcher, texts[0]);
     },
     nullptr},
};

namespace {

// Text methods take no texts, and the widest row fits the callers' buffers exactly.
constexpr bool ArgumentCountsFit() {
  uint32_t widest = 0;
  for (const LauncherMethod& row : kLauncherMethods) {
    if (row.result == LauncherResult::Text && row.stringCount != 0) return false;
    if (row.stringCount > widest) widest = row.stringCount;
  }
  return widest == kMaxLauncherArguments;
}
static_assert(ArgumentCountsFit(), "a method's argument count does not fit its result or the callers' buffers");

}  // namespace

const LauncherMethod* FindLauncherMethod(const char* name, size_t length) {
  if (!name) return nullptr;
  for (const LauncherMethod& row : kLauncherMethods) {
    if (std::strlen(row.name) == length && std::memcmp(row.name, name, length) == 0) return &row;
  }
  return nullptr;
}

int32_t CallLauncherMethod(const LauncherMethod& method, ITovaskLauncher* launcher, const char* const* texts,
                           LauncherMessage& ssMess) {
  if (method.result == LauncherResult::Text) return method.text(launcher, ssMess);
  return method.status(launcher, texts);
}
