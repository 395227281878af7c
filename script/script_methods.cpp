#include "script/script_methods.h"

#include <cstring>
#include <iterator>

#include "script/method_handlers.h"

namespace {

// Tried in this order; kScriptMethodHandlers[i] serves kScriptMethodNames[i].
const char* const kScriptMethodNames[] = {
    "HelloWorld", "Hello", "StartGame", "Get_InstallHost", "Update", "Put_AuthenticationTicket",
};
const ScriptMethodHandler kScriptMethodHandlers[] = {
    invokeTovaskAdapterHelloWorld,      invokeTovaskAdapterHello,  invokeTovaskAdapterStartGame,
    invokeTovaskAdapterGet_InstallHost, invokeTovaskAdapterUpdate, invokeTovaskAdapterPut_AuthenticationTicket,
};
static_assert(std::size(kScriptMethodNames) == std::size(kScriptMethodHandlers), "one handler per method name");
static_assert(std::size(kScriptMethodNames) == 6, "one method per launcher method");

}  // namespace

ScriptMethodHandler FindScriptMethod(const char* name) {
  if (!name) return nullptr;
  for (size_t i = 0; i < std::size(kScriptMethodNames); ++i) {
    if (std::strcmp(name, kScriptMethodNames[i]) == 0) return kScriptMethodHandlers[i];
  }
  return nullptr;
}
