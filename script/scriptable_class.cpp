// The class of the scriptable object: name dispatch only; the handlers do the work.
#include <cstring>

#include "common/debug_trace.h"
#include "browser/browser_services.h"
#include "script/method_handlers.h"
#include "script/scriptable_object.h"

namespace {

struct MethodEntry {
  const char* name;
  MethodHandler handler;
};

// Tried in this order; names are matched in full and by case.
const MethodEntry kMethods[] = {
    {"HelloWorld", invokeTovaskAdapterHelloWorld},
    {"Hello", invokeTovaskAdapterHello},
    {"StartGame", invokeTovaskAdapterStartGame},
    {"Get_InstallHost", invokeTovaskAdapterGet_InstallHost},
    {"Update", invokeTovaskAdapterUpdate},
    {"Put_AuthenticationTicket", invokeTovaskAdapterPut_AuthenticationTicket},
};
static_assert(sizeof(kMethods) / sizeof(kMethods[0]) == 6, "one entry per launcher method");

MethodHandler FindHandler(NPIdentifier name) {
  BrowserText text(NPN_UTF8FromIdentifier(name));
  if (!text.get()) return nullptr;
  for (const MethodEntry& method : kMethods) {
    if (std::strcmp(text.get(), method.name) == 0) return method.handler;
  }
  return nullptr;
}

bool hasMethod(NPObject*, NPIdentifier) {
  DebugTrace("zuradidi: hasMethod\n");
  return true;
}

bool invoke(NPObject* object, NPIdentifier name, const NPVariant* args, uint32_t argCount, NPVariant* result) {
  DebugTrace("zuradidi: invoke\n");
  MethodHandler handler = FindHandler(name);
  if (handler && result) return handler(object, args, argCount, result);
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
