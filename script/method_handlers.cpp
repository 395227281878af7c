// Each handler holds its own launcher reference until it returns: the launcher
// may run the browser's message loop, and the page may destroy the instance then.
// Their trace lines are asserted byte for byte by the tests and read by people
// debugging pages in the field: keep them as they are.
#include "script/method_handlers.h"

#include <cstring>

#include "common/debug_trace.h"
#include "launcher/adapters.h"
#include "launcher/launcher_reference.h"
#include "registry/instance_registry.h"
#include "script/variant_values.h"

namespace {

bool IsString(const NPVariant& value) { return value.type == NPVariantType_String; }

// The text the launcher left in ssMess, its own or its error text, is the answer;
// the returned status is only traced. Without a launcher the answer is a number.
int32_t AnswerWithText(const LauncherReference& launcher, int32_t (*adapter)(ITovaskLauncher*, LauncherMessage&),
                       LauncherMessage& ssMess, NPVariant* result) {
  ssMess[0] = '\0';
  if (!launcher) {
    SetInt32Result(result, kNotCarriedOut);
    return kNotCarriedOut;
  }
  int32_t status = adapter(launcher.get(), ssMess);
  return ReturnText(result, ssMess) ? status : kNotCarriedOut;
}

}  // namespace

// Arguments are ignored.
bool invokeTovaskAdapterHelloWorld(NPObject* object, const NPVariant*, uint32_t, NPVariant* result) {
  LauncherReference launcher = objList.holdLauncher(object);
  SetInt32Result(result, launcher ? TovaskAdapterHelloWorld(launcher.get()) : kNotCarriedOut);
  char line[256];
  DebugTraceFormat(line, sizeof line, "zuradidi: TovaskAdapterHelloWorld result=%d\n", result->value.intValue);
  return true;
}

// Arguments are ignored; the answer is the launcher's text.
bool invokeTovaskAdapterHello(NPObject* object, const NPVariant*, uint32_t, NPVariant* result) {
  DebugTrace("zuradidi: invokeTovaskAdapterHello\n");
  LauncherReference launcher = objList.holdLauncher(object);
  LauncherMessage ssMess;
  int32_t status = AnswerWithText(launcher, TovaskAdapterHello, ssMess, result);
  char line[256];
  DebugTraceFormat(line, sizeof line, "zuradidi: TovaskAdapterHello result=%d size=%d ssMess=%s\n", status,
                   static_cast<int>(std::strlen(ssMess) + 1), ssMess);
  return true;
}

// Without a launcher the arguments are not examined.
bool invokeTovaskAdapterStartGame(NPObject* object, const NPVariant* args, uint32_t argCount, NPVariant* result) {
  DebugTrace("zuradidi: invokeTovaskAdapterStartGame\n");
  LauncherReference launcher = objList.holdLauncher(object);
  SetInt32Result(result, kNotCarriedOut);
  if (launcher) {
    if (argCount != 2 || !args) {
      DebugTrace("zuradidi: TovaskAdapterStartGame argCount!=2\n");
      return true;
    }
    if (!IsString(args[0]) || !IsString(args[1])) {
      DebugTrace("zuradidi: TovaskAdapterStartGame Bad arguments type : MUST BE String\n");
      return true;
    }
    ArgumentText first;
    ArgumentText second;
    if (first.copy(args[0].value.stringValue) && second.copy(args[1].value.stringValue)) {
      SetInt32Result(result, TovaskAdapterStartGame(launcher.get(), first.get(), second.get()));
    }
  }
  char line[256];
  DebugTraceFormat(line, sizeof line, "zuradidi: TovaskAdapterStartGame result=%d\n", result->value.intValue);
  return true;
}

// Arguments are ignored; the answer is the launcher's text.
bool invokeTovaskAdapterGet_InstallHost(NPObject* object, const NPVariant*, uint32_t, NPVariant* result) {
  DebugTrace("zuradidi: invokeTovaskAdapterGet_InstallHost\n");
  LauncherReference launcher = objList.holdLauncher(object);
  LauncherMessage ssMess;
  int32_t status = AnswerWithText(launcher, TovaskAdapterGet_InstallHost, ssMess, result);
  char line[256];
  DebugTraceFormat(line, sizeof line, "zuradidi: TovaskAdapterGet_InstallHost result=%d size=%d ssMess=%s\n", status,
                   static_cast<int>(std::strlen(ssMess) + 1), ssMess);
  return true;
}

// Arguments are ignored.
bool invokeTovaskAdapterUpdate(NPObject* object, const NPVariant*, uint32_t, NPVariant* result) {
  DebugTrace("zuradidi: invokeTovaskAdapterUpdate\n");
  LauncherReference launcher = objList.holdLauncher(object);
  SetInt32Result(result, launcher ? TovaskAdapterUpdate(launcher.get()) : kNotCarriedOut);
  return true;
}

// Without a launcher the argument is not examined.
bool invokeTovaskAdapterPut_AuthenticationTicket(NPObject* object, const NPVariant* args, uint32_t argCount,
                                                 NPVariant* result) {
  DebugTrace("zuradidi: invokeTovaskAdapterPut_AuthenticationTicket\n");
  LauncherReference launcher = objList.holdLauncher(object);
  SetInt32Result(result, kNotCarriedOut);
  if (launcher) {
    if (argCount != 1 || !args) {
      DebugTrace("zuradidi: TovaskAdapterPut_AuthenticationTicket argCount!=1\n");
      return true;
    }
    if (!IsString(args[0])) {
      DebugTrace("zuradidi: TovaskAdapterPut_AuthenticationTicket Bad arguments type : MUST BE String\n");
      return true;
    }
    ArgumentText ticket;
    if (ticket.copy(args[0].value.stringValue)) {
      SetInt32Result(result, TovaskAdapterPut_AuthenticationTicket(launcher.get(), ticket.get()));
    }
  }
  char line[256];
  DebugTraceFormat(line, sizeof line, "zuradidi: TovaskAdapterPut_AuthenticationTicket result=%d\n",
                   result->value.intValue);
  return true;
}
