// The module's exports as Unix browsers call them: NP_Initialize also fills the
// plug-in table, and NP_GetValue names the plug-in before any instance exists.
#include "plugin/instance_lifecycle.h"
#include "plugin/module_entry.h"

NP_EXPORT(NPError) NP_GetEntryPoints(NPPluginFuncs* pFuncs) { return ModuleGetEntryPoints(pFuncs); }

NP_EXPORT(NPError) NP_Initialize(NPNetscapeFuncs* bFuncs, NPPluginFuncs* pFuncs) {
  if (!pFuncs) return NPERR_INVALID_FUNCTABLE_ERROR;
  NPError result = ModuleInitialize(bFuncs);
  if (result != NPERR_NO_ERROR) return result;
  return ModuleGetEntryPoints(pFuncs);
}

NP_EXPORT(NPError) NP_Shutdown() { return ModuleShutdown(); }

NP_EXPORT(const char*) NP_GetMIMEDescription() { return ModuleGetMIMEDescription(); }

NP_EXPORT(NPError) NP_GetValue(void*, NPPVariable variable, void* value) {
  if (variable != NPPVpluginNameString && variable != NPPVpluginDescriptionString) return NPERR_INVALID_PARAM;
  return NPP_GetValue(nullptr, variable, value);
}
