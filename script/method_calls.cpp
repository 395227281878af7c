// The three generic callers, one per shape of script method. Each holds its
// own launcher reference until it returns: the launcher may run the browser's
// message loop, and the page may destroy the instance then.
#include <cstring>

#include "common/debug_trace.h"
#include "registry/instance_registry.h"
#include "script/script_methods.h"
#include "script/variant_values.h"

namespace {

constexpr int32_t kNotCarriedOut = -1;

void TraceIfAny(const char* line) {
  if (line) DebugTrace(line);
}

bool CallForStatus(const ScriptMethod& method, NPObject* object, NPVariant* result) {
  TraceIfAny(method.enterLine);
  LauncherReference launcher = objList.holdLauncher(object);
  SetInt32Result(result, launcher ? method.status(launcher.get()) : kNotCarriedOut);
  if (method.resultFormat) {
    char line[256];
    DebugTraceFormat(line, sizeof line, method.resultFormat, result->value.intValue);
  }
  return true;
}

// Refuses (-1) a wrong count or a non-string argument; copies the texts otherwise.
bool CallWithStrings(const ScriptMethod& method, NPObject* object, const NPVariant* args, uint32_t argCount,
                     NPVariant* result) {
  TraceIfAny(method.enterLine);
  LauncherReference launcher = objList.holdLauncher(object);
  SetInt32Result(result, kNotCarriedOut);
  if (launcher) {
    if (argCount != method.stringCount || !args) {
      DebugTrace(method.countLine);
      return true;
    }
    for (uint32_t i = 0; i < method.stringCount; ++i) {
      if (args[i].type != NPVariantType_String) {
        DebugTrace(method.typeLine);
        return true;
      }
    }
    ArgumentText texts[kMaxStringArguments];
    const char* pointers[kMaxStringArguments] = {};
    bool copied = true;
    for (uint32_t i = 0; i < method.stringCount && copied; ++i) {
      copied = texts[i].copy(args[i].value.stringValue);
      pointers[i] = texts[i].get();
    }
    if (copied) SetInt32Result(result, method.strings(launcher.get(), pointers));
  }
  char line[256];
  DebugTraceFormat(line, sizeof line, method.resultFormat, result->value.intValue);
  return true;
}

// The text the launcher left (its own or the error text) becomes the result.
bool CallForText(const ScriptMethod& method, NPObject* object, NPVariant* result) {
  DebugTrace(method.enterLine);
  LauncherReference launcher = objList.holdLauncher(object);
  LauncherMessage ssMess;
  ssMess[0] = '\0';
  int32_t status = kNotCarriedOut;
  if (launcher) status = method.text(launcher.get(), ssMess);
  size_t length = std::strlen(ssMess);
  if (!launcher || !SetStringResult(result, ssMess, length)) {
    status = kNotCarriedOut;
    SetInt32Result(result, kNotCarriedOut);
  }
  char line[256];
  DebugTraceFormat(line, sizeof line, method.resultFormat, status, static_cast<int>(length + 1), ssMess);
  return true;
}

}  // namespace

bool CallScriptMethod(const ScriptMethod& method, NPObject* object, const NPVariant* args, uint32_t argCount,
                      NPVariant* result) {
  switch (method.shape) {
    case MethodShape::Status: return CallForStatus(method, object, result);
    case MethodShape::StringsStatus: return CallWithStrings(method, object, args, argCount, result);
    case MethodShape::Text: return CallForText(method, object, result);
  }
  return false;
}
