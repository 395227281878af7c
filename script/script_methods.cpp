/*
 * Maps a script method name to its handler through the launcher method table. The name is looked
 * up there, and the position of the entry found picks the handler at the same index.
 */
#include "script/script_methods.h"

#include <cstring>
#include <iterator>

#include "launcher/launcher_methods.h"
#include "script/method_handlers.h"

namespace {

// kScriptMethodHandlers[i] serves kLauncherMethods[i], whose name the page calls.
const ScriptMethodHandler kScriptMethodHandlers[] = {
    invokeTovaskAdapterHelloWorld,      invokeTovaskAdapterHello,  invokeTovaskAdapterStartGame,
    invokeTovaskAdapterGet_InstallHost, invokeTovaskAdapterUpdate, invokeTovaskAdapterPut_AuthenticationTicket,
};
static_assert(std::size(kScriptMethodHandlers) == kLauncherMethodCount, "one handler per launcher method");

}  // namespace

ScriptMethodHandler FindScriptMethod(const char* name) {
  if (!name) return nullptr;
  const LauncherMethod* method = FindLauncherMethod(name, std::strlen(name));
  if (!method) return nullptr;
  // A pointer to the third entry of kLauncherMethods gives index 2, which selects
  // invokeTovaskAdapterStartGame.
  return kScriptMethodHandlers[method - kLauncherMethods];
}
