// The class of the object page script holds: name dispatch to the method
// handlers, a fixed answer to a call of the object itself, no properties.
// Its trace lines and its exception text are matched exactly by the tests and
// by people reading traces in the field: keep them as they are.
#include "script/scriptable_object.h"

#include "browser/browser_services.h"
#include "common/debug_trace.h"
#include "script/script_methods.h"

namespace {

// The name text goes back to the browser before the handler runs.
ScriptMethodHandler FindHandler(NPIdentifier name) {
  BrowserText text(NPN_UTF8FromIdentifier(name));
  return FindScriptMethod(text.get());
}

bool hasMethod(NPObject*, NPIdentifier) {
  DebugTrace("zuradidi: hasMethod\n");
  return true;
}

bool invoke(NPObject* object, NPIdentifier name, const NPVariant* args, uint32_t argCount, NPVariant* result) {
  DebugTrace("zuradidi: invoke\n");
  ScriptMethodHandler handler = FindHandler(name);
  if (handler && result) return handler(object, args, argCount, result);
  NPN_SetException(object, "exception during invocation");
  return false;
}

bool invokeDefault(NPObject*, const NPVariant*, uint32_t, NPVariant* result) {
  DebugTrace("zuradidi: invokeDefault\n");
  if (!result) return false;
  // Promised to pages (guide, typings) as a cheap is-it-answering check; no launcher is reached.
  result->type = NPVariantType_Int32;
  result->value.intValue = 42;
  return true;
}

bool hasProperty(NPObject*, NPIdentifier) {
  DebugTrace("zuradidi: hasProperty\n");
  return false;
}

bool getProperty(NPObject*, NPIdentifier, NPVariant*) {
  DebugTrace("zuradidi: getProperty\n");
  return false;
}

}  // namespace

NPClass npcRefObject = {
    NP_CLASS_STRUCT_VERSION,
    nullptr,  // allocate: the browser's plain object will do
    nullptr,  // deallocate
    nullptr,  // invalidate
    hasMethod,
    invoke,
    invokeDefault,
    hasProperty,
    getProperty,
    nullptr,  // setProperty
    nullptr,  // removeProperty
    nullptr,  // enumerate
    nullptr,  // construct
};
