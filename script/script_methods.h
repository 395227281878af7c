// The six script methods, one row each: what page script calls, the shape of
// its arguments and result, the adapter that carries it to the launcher and its
// trace lines. Three generic callers, one per shape, do the rest.
#pragma once

#include <cstdint>

#include "launcher/launcher.h"
#include "npapi/npapi.h"

enum class MethodShape {
  Status,         // no arguments; the launcher's status code
  StringsStatus,  // stringCount string arguments; the launcher's status code
  Text,           // no arguments; the launcher's text (or the error text)
};

// The most string arguments a row takes: the callers' argument buffer.
constexpr uint32_t kMaxStringArguments = 2;

struct ScriptMethod {
  const char* name;  // matched in full and by case
  MethodShape shape;
  uint32_t stringCount;
  int32_t (*status)(ITovaskLauncher* launcher);
  int32_t (*strings)(ITovaskLauncher* launcher, const char* const* texts);
  int32_t (*text)(ITovaskLauncher* launcher, LauncherMessage& ssMess);
  // Trace lines; null where the method has none.
  const char* enterLine;
  const char* countLine;     // wrong number of arguments
  const char* typeLine;      // an argument that is not a string
  const char* resultFormat;  // %d status (Text: then %d size and %s text)
};

// Null for a name outside the six.
const ScriptMethod* FindScriptMethod(const char* name);

// Always answers with a value (true), never with a script exception: -1 when
// the object has no launcher or the arguments are refused.
bool CallScriptMethod(const ScriptMethod& method, NPObject* object, const NPVariant* args, uint32_t argCount,
                      NPVariant* result);
