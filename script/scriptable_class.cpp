// The class of the scriptable object: name dispatch only; the method rows and
// their callers do the work.
#include "browser/browser_services.h"
#include "common/debug_trace.h"
#include "script/script_methods.h"
#include "script/scriptable_object.h"

namespace {

const ScriptMethod* FindMethod(NPIdentifier name) {
  BrowserText text(NPN_UTF8FromIdentifier(name));
  return FindScriptMethod(text.get());
}

bool hasMethod(NPObject*, NPIdentifier) {
  DebugTrace("zuradidi: hasMethod\n");
  return true;
}

bool invoke(NPObject* object, NPIdentifier name, const NPVariant* args, uint32_t argCount, NPVariant* result) {
  DebugTrace("zuradidi: invoke\n");
  const ScriptMethod* method = FindMethod(name);
  if (method && result) return CallScriptMethod(*method, object, args, argCount, result);
  NPN_SetException(object, "exception during invocation");
  return false;
}

bool invokeDefault(NPObject*, const NPVariant*, uint32_t, NPVariant* result) {
  DebugTrace("zuradidi: invokeDefault\n");
  if (!result) return false;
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
