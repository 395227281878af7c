// The module's exports as Windows browsers call them (ordinals in the .def file).
#include "plugin/module_entry.h"

NP_EXPORT(NPError NP_OSCALL) NP_GetEntryPoints(NPPluginFuncs* pFuncs) { return ModuleGetEntryPoints(pFuncs); }

NP_EXPORT(NPError NP_OSCALL) NP_Initialize(NPNetscapeFuncs* bFuncs) { return ModuleInitialize(bFuncs); }

NP_EXPORT(NPError NP_OSCALL) NP_Shutdown() { return ModuleShutdown(); }

NP_EXPORT(const char*) NP_GetMIMEDescription() { return ModuleGetMIMEDescription(); }
