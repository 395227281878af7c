// The trace lines here are asserted byte for byte by the tests and grepped for
// in the field: keep them as they are.
#include "plugin/module_entry.h"

#include "browser/browser_table.h"
#include "common/debug_trace.h"
#include "launcher/com_apartment.h"
#include "plugin/identity.h"
#include "plugin/instance_lifecycle.h"

// Only these six callbacks and the version are ours to write; every other field,
// size included, stays as the browser passed it.
NPError ModuleGetEntryPoints(NPPluginFuncs* pFuncs) {
  DebugTrace("zuradidi: NP_GetEntryPoints\n");
  if (!pFuncs) return NPERR_INVALID_FUNCTABLE_ERROR;
  pFuncs->version = 22;
  pFuncs->newp = NPP_New;
  pFuncs->destroy = NPP_Destroy;
  pFuncs->getvalue = NPP_GetValue;
  pFuncs->event = NPP_HandleEvent;
  pFuncs->setwindow = NPP_SetWindow;
  pFuncs->newstream = NPP_NewStream;
  return NPERR_NO_ERROR;
}

NPError ModuleInitialize(NPNetscapeFuncs* bFuncs) {
  DebugTrace("zuradidi: NP_Initialize\n");
  if (!bFuncs) return NPERR_INVALID_FUNCTABLE_ERROR;
  if ((bFuncs->version >> 8) != 0) return NPERR_INCOMPATIBLE_VERSION_ERROR;
  npnfuncs = bFuncs;
  if (!IsComInitialized()) ComInitialize();
  DebugTrace(IsComInitialized() ? "CoInitialize Ok\n" : "CoInitialize fail\n");
  return NPERR_NO_ERROR;
}

NPError ModuleShutdown() {
  DebugTrace("zuradidi: NP_Shutdown\n");
  if (IsComInitialized()) ComUninitialize();
  DebugTrace(IsComInitialized() ? "CoUninitialize fail\n" : "CoUninitialize Ok\n");
  return NPERR_NO_ERROR;
}

const char* ModuleGetMIMEDescription() {
  DebugTrace("zuradidi: NP_GetMIMEDescription\n");
  return kMimeDescription;
}
