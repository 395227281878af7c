#include "script/method_handlers.h"

#include <cstring>

#include "common/debug_trace.h"
#include "launcher/launcher.h"
#include "registry/instance_registry.h"
#include "script/variant_values.h"

// Each handler holds its own launcher reference until it returns: the launcher
// may run the browser's message loop, and the page may destroy the instance then.

namespace {

constexpr int32_t kNotCarriedOut = -1;

struct StringArgumentMethod {
  uint32_t argumentCount;
  const char* enterLine;
  const char* countLine;
  const char* typeLine;
  const char* resultFormat;
};

// Refuses (-1) a wrong count or a non-string argument; copies the texts otherwise.
bool CallWithStrings(NPObject* object, const NPVariant* args, uint32_t argCount, NPVariant* result,
                     const StringArgumentMethod& method,
                     int32_t (*call)(ITovaskLauncher*, const ArgumentText* texts)) {
  DebugTrace(method.enterLine);
  LauncherReference launcher = objList.holdLauncher(object);
  SetInt32Result(result, kNotCarriedOut);
  if (launcher) {
    if (argCount != method.argumentCount || !args) {
      DebugTrace(method.countLine);
      return true;
    }
    for (uint32_t i = 0; i < method.argumentCount; ++i) {
      if (args[i].type != NPVariantType_String) {
        DebugTrace(method.typeLine);
        return true;
      }
    }
    ArgumentText texts[2];
    bool copied = true;
    for (uint32_t i = 0; i < method.argumentCount; ++i) copied = copied && texts[i].copy(args[i].value.stringValue);
    if (copied) SetInt32Result(result, call(launcher.get(), texts));
  }
  char line[256];
  DebugTraceFormat(line, sizeof line, method.resultFormat, result->value.intValue);
  return true;
}

// The text the launcher left (its own or the error text) becomes the result.
bool CallForText(NPObject* object, NPVariant* result, const char* enterLine, const char* resultFormat,
                 int32_t (*adapter)(ITovaskLauncher*, LauncherMessage&)) {
  DebugTrace(enterLine);
  LauncherReference launcher = objList.holdLauncher(object);
  LauncherMessage ssMess;
  ssMess[0] = '\0';
  int32_t status = kNotCarriedOut;
  if (launcher) status = adapter(launcher.get(), ssMess);
  size_t length = std::strlen(ssMess);
  if (!launcher || !SetStringResult(result, ssMess, length)) {
    status = kNotCarriedOut;
    SetInt32Result(result, kNotCarriedOut);
  }
  char line[256];
  DebugTraceFormat(line, sizeof line, resultFormat, status, static_cast<int>(length + 1), ssMess);
  return true;
}

}  // namespace

bool invokeTovaskAdapterHelloWorld(NPObject* object, const NPVariant*, uint32_t, NPVariant* result) {
  LauncherReference launcher = objList.holdLauncher(object);
  SetInt32Result(result, launcher ? TovaskAdapterHelloWorld(launcher.get()) : kNotCarriedOut);
  char line[256];
  DebugTraceFormat(line, sizeof line, "zuradidi: TovaskAdapterHelloWorld result=%d\n", result->value.intValue);
  return true;
}

bool invokeTovaskAdapterUpdate(NPObject* object, const NPVariant*, uint32_t, NPVariant* result) {
  DebugTrace("zuradidi: invokeTovaskAdapterUpdate\n");
  LauncherReference launcher = objList.holdLauncher(object);
  SetInt32Result(result, launcher ? TovaskAdapterUpdate(launcher.get()) : kNotCarriedOut);
  return true;
}

bool invokeTovaskAdapterStartGame(NPObject* object, const NPVariant* args, uint32_t argCount, NPVariant* result) {
  static const StringArgumentMethod method = {
      2, "zuradidi: invokeTovaskAdapterStartGame\n", "zuradidi: TovaskAdapterStartGame argCount!=2\n",
      "zuradidi: TovaskAdapterStartGame Bad arguments type : MUST BE String\n",
      "zuradidi: TovaskAdapterStartGame result=%d\n"};
  return CallWithStrings(object, args, argCount, result, method, [](ITovaskLauncher* launcher, const ArgumentText* texts) {
    return TovaskAdapterStartGame(launcher, texts[0].get(), texts[1].get());
  });
}

bool invokeTovaskAdapterPut_AuthenticationTicket(NPObject* object, const NPVariant* args, uint32_t argCount,
                                                 NPVariant* result) {
  static const StringArgumentMethod method = {
      1, "zuradidi: invokeTovaskAdapterPut_AuthenticationTicket\n",
      "zuradidi: TovaskAdapterPut_AuthenticationTicket argCount!=1\n",
      "zuradidi: TovaskAdapterPut_AuthenticationTicket Bad arguments type : MUST BE String\n",
      "zuradidi: TovaskAdapterPut_AuthenticationTicket result=%d\n"};
  return CallWithStrings(object, args, argCount, result, method, [](ITovaskLauncher* launcher, const ArgumentText* texts) {
    return TovaskAdapterPut_AuthenticationTicket(launcher, texts[0].get());
  });
}

bool invokeTovaskAdapterHello(NPObject* object, const NPVariant*, uint32_t, NPVariant* result) {
  return CallForText(object, result, "zuradidi: invokeTovaskAdapterHello\n",
                     "zuradidi: TovaskAdapterHello result=%d size=%d ssMess=%s\n", TovaskAdapterHello);
}

bool invokeTovaskAdapterGet_InstallHost(NPObject* object, const NPVariant*, uint32_t, NPVariant* result) {
  return CallForText(object, result, "zuradidi: invokeTovaskAdapterGet_InstallHost\n",
                     "zuradidi: TovaskAdapterGet_InstallHost result=%d size=%d ssMess=%s\n",
                     TovaskAdapterGet_InstallHost);
}
