#include "script/script_methods.h"

#include <cstring>

namespace {

// Tried in this order.
constexpr ScriptMethod kScriptMethods[] = {
    {"HelloWorld", MethodShape::Status, 0, TovaskAdapterHelloWorld, nullptr, nullptr,  //
     nullptr, nullptr, nullptr, "zuradidi: TovaskAdapterHelloWorld result=%d\n"},
    {"Hello", MethodShape::Text, 0, nullptr, nullptr, TovaskAdapterHello,  //
     "zuradidi: invokeTovaskAdapterHello\n", nullptr, nullptr,
     "zuradidi: TovaskAdapterHello result=%d size=%d ssMess=%s\n"},
    {"StartGame", MethodShape::StringsStatus, 2, nullptr,
     [](ITovaskLauncher* launcher, const char* const* texts) {
       return TovaskAdapterStartGame(launcher, texts[0], texts[1]);
     },
     nullptr,  //
     "zuradidi: invokeTovaskAdapterStartGame\n", "zuradidi: TovaskAdapterStartGame argCount!=2\n",
     "zuradidi: TovaskAdapterStartGame Bad arguments type : MUST BE String\n",
     "zuradidi: TovaskAdapterStartGame result=%d\n"},
    {"Get_InstallHost", MethodShape::Text, 0, nullptr, nullptr, TovaskAdapterGet_InstallHost,  //
     "zuradidi: invokeTovaskAdapterGet_InstallHost\n", nullptr, nullptr,
     "zuradidi: TovaskAdapterGet_InstallHost result=%d size=%d ssMess=%s\n"},
    {"Update", MethodShape::Status, 0, TovaskAdapterUpdate, nullptr, nullptr,  //
     "zuradidi: invokeTovaskAdapterUpdate\n", nullptr, nullptr, nullptr},
    {"Put_AuthenticationTicket", MethodShape::StringsStatus, 1, nullptr,
     [](ITovaskLauncher* launcher, const char* const* texts) {
       return TovaskAdapterPut_AuthenticationTicket(launcher, texts[0]);
     },
     nullptr,  //
     "zuradidi: invokeTovaskAdapterPut_AuthenticationTicket\n",
     "zuradidi: TovaskAdapterPut_AuthenticationTicket argCount!=1\n",
     "zuradidi: TovaskAdapterPut_AuthenticationTicket Bad arguments type : MUST BE String\n",
     "zuradidi: TovaskAdapterPut_AuthenticationTicket result=%d\n"},
};
static_assert(sizeof(kScriptMethods) / sizeof(kScriptMethods[0]) == 6, "one row per launcher method");

// Only rows of the string shape take arguments, and the widest fits the callers' buffer exactly.
constexpr bool ArgumentCountsFitTheBuffer() {
  uint32_t widest = 0;
  for (const ScriptMethod& row : kScriptMethods) {
    if ((row.stringCount != 0) != (row.shape == MethodShape::StringsStatus)) return false;
    if (row.stringCount > widest) widest = row.stringCount;
  }
  return widest == kMaxStringArguments;
}
static_assert(ArgumentCountsFitTheBuffer(), "a row's argument count does not fit its shape or the callers' buffer");

}  // namespace

const ScriptMethod* FindScriptMethod(const char* name) {
  if (!name) return nullptr;
  for (const ScriptMethod& row : kScriptMethods) {
    if (std::strcmp(name, row.name) == 0) return &row;
  }
  return nullptr;
}
