#include "launcher/launcher_methods.h"

#include <cstring>
#include <utility>

namespace {

// Each adapter as the catalogue calls it.
int32_t CallHelloWorld(ITovaskLauncher* launcher, const char* const*, LauncherMessage&) {
  return TovaskAdapterHelloWorld(launcher);
}
int32_t CallHello(ITovaskLauncher* launcher, const char* const*, LauncherMessage& ssMess) {
  return TovaskAdapterHello(launcher, ssMess);
}
int32_t CallStartGame(ITovaskLauncher* launcher, const char* const* texts, LauncherMessage&) {
  return TovaskAdapterStartGame(launcher, texts[0], texts[1]);
}
int32_t CallGet_InstallHost(ITovaskLauncher* launcher, const char* const*, LauncherMessage& ssMess) {
  return TovaskAdapterGet_InstallHost(launcher, ssMess);
}
int32_t CallUpdate(ITovaskLauncher* launcher, const char* const*, LauncherMessage&) {
  return TovaskAdapterUpdate(launcher);
}
int32_t CallPut_AuthenticationTicket(ITovaskLauncher* launcher, const char* const* texts, LauncherMessage&) {
  return TovaskAdapterPut_AuthenticationTicket(launcher, texts[0]);
}

}  // namespace

// Declared with its length in the header: a row more or less does not compile.
// The names are what pages call and what the native host's messages carry:
// the page helper, its typings and the extension match them exactly.
constexpr LauncherMethod kLauncherMethods[] = {
    {"HelloWorld", 0, LauncherResult::Status, CallHelloWorld},
    {"Hello", 0, LauncherResult::Text, CallHello},
    {"StartGame", 2, LauncherResult::Status, CallStartGame},
    {"Get_InstallHost", 0, LauncherResult::Text, CallGet_InstallHost},
    {"Update", 0, LauncherResult::Status, CallUpdate},
    {"Put_AuthenticationTicket", 1, LauncherResult::Status, CallPut_AuthenticationTicket},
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

constexpr size_t NameLength(const char* name) {
  size_t length = 0;
  while (name[length] != '\0') ++length;
  return length;
}

template <size_t Row>
constexpr size_t kNameLength = NameLength(kLauncherMethods[Row].name);

// Every script call looks its name up here, so each row's test has its length
// and text as constants: the compiler compares lengths first, then the few
// bytes of the one row of that length in place, with no loop or library call.
template <size_t Row>
bool NameIs(const char* name, size_t length) {
  return length == kNameLength<Row> && std::memcmp(name, kLauncherMethods[Row].name, kNameLength<Row>) == 0;
}

template <size_t... Row>
const LauncherMethod* FindAmongRows(const char* name, size_t length, std::index_sequence<Row...>) {
  const LauncherMethod* found = nullptr;
  static_cast<void>(((NameIs<Row>(name, length) && (found = &kLauncherMethods[Row])) || ...));
  return found;
}

}  // namespace

const LauncherMethod* FindLauncherMethod(const char* name, size_t length) {
  if (!name) return nullptr;
  return FindAmongRows(name, length, std::make_index_sequence<kLauncherMethodCount>());
}
