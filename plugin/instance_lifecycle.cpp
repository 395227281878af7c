// The life of one embedded object: bound to its own launcher and scriptable
// object on the product's site, inert everywhere else.
#include <cstdlib>

#include "common/build_config.h"
#include "common/debug_trace.h"
#include "common/fault_injection.h"
#include "plugin/browser_services.h"
#include "plugin/identity.h"
#include "plugin/plugin.h"
#include "plugin/window_mode.h"
#include "script/scriptable_object.h"

namespace {

NP_TOVASK_INSTANCE* AllocateRecord() {
  if (FaultInjected(FaultPoint::RecordAllocation)) return nullptr;
  return static_cast<NP_TOVASK_INSTANCE*>(std::malloc(sizeof(NP_TOVASK_INSTANCE)));
}

// Drops what a record owns and the record itself.
void ReleaseRecord(NP_TOVASK_INSTANCE* record) {
  record->launcher->Release();
  NPN_ReleaseObject(record->so);
  std::free(record);
}

NPError NewInstance(NPP instance) {
  try {
    RequestWindowlessMode(instance);
    DebugTrace("zuradidi: new\n");
    bool isTovaskHost = LocationHostIsProductSite(instance, ZURADIDI_PRODUCT_WEB_DOMAIN);
    if (!isTovaskHost) {
      DebugTrace("zuradidi: new isTovaskHost = FALSE\n");
      return NPERR_NO_ERROR;
    }
    NP_TOVASK_INSTANCE* record = AllocateRecord();
    if (!record) {
      DebugTrace("zuradidi: new malloc(sizeof(NP_TOVASK_INSTANCE) -> NULL\n");
      return NPERR_OUT_OF_MEMORY_ERROR;
    }
    record->instance = instance;
    record->launcher = GetITovaskLauncherInstance();
    if (!record->launcher) {
      DebugTrace("zuradidi: new GetITovaskLauncherInstance() = NULL\n");
      std::free(record);
      return NPERR_INVALID_INSTANCE_ERROR;
    }
    record->so = NPN_CreateObject(instance, &npcRefObject);
    if (!record->so) {
      DebugTrace("zuradidi: new npnfuncs->createobject(instance, &npcRefObject) = NULL\n");
      record->launcher->Release();
      std::free(record);
      return NPERR_INVALID_INSTANCE_ERROR;
    }
    if (!objList.add(record)) {
      DebugTrace("zuradidi: new objList.add(object) -> out of memory\n");
      ReleaseRecord(record);
      return NPERR_OUT_OF_MEMORY_ERROR;
    }
    if (DebugTraceListening()) {
      char line[1000];
      DebugTraceFormat(line, sizeof line,
                       "zuradidi: new instance : NPP instance=%p NPObject *obj=%p  ITovaskLauncher=%p\n",
                       static_cast<void*>(record->instance), static_cast<void*>(record->so),
                       static_cast<void*>(record->launcher));
      DebugTraceFormat(line, sizeof line, "zuradidi: new instance : ITovaskLauncher=objList.find(object->so)=%p\n",
                       static_cast<void*>(objList.find(record->so)));
      DebugTraceFormat(line, sizeof line, "zuradidi: new instance : objList.size()=%d\n",
                       static_cast<int>(objList.size()));
    }
    return NPERR_NO_ERROR;
  } catch (...) {
    return NPERR_GENERIC_ERROR;
  }
}

}  // namespace

NPError NPP_New(NPMIMEType, NPP instance, uint16_t, int16_t, char*[], char*[], void*) {
  NPError result = NewInstance(instance);
  // QtWebKit lays out a refused windowless instance as if it had a drawable and
  // crashes; refused, it goes back to windowed, the default, and is never drawn.
  if (result != NPERR_NO_ERROR) WithdrawWindowlessMode(instance);
  return result;
}

NPError NPP_Destroy(NPP instance, void**) {
  DebugTrace("zuradidi: destroy\n");
  // Out of the registry first, so that no script call can reach a launcher being released.
  NP_TOVASK_INSTANCE* record = objList.remove(instance);
  if (!record) return NPERR_INVALID_INSTANCE_ERROR;
  ReleaseRecord(record);
  if (DebugTraceListening()) {
    char line[1000];
    DebugTraceFormat(line, sizeof line, "zuradidi: destroy : NPP instance=%p \n objList.size()=%d\n",
                     static_cast<void*>(instance), static_cast<int>(objList.size()));
  }
  return NPERR_NO_ERROR;
}

NPError NPP_GetValue(NPP instance, NPPVariable variable, void* value) {
  bool served = variable == NPPVpluginNameString || variable == NPPVpluginDescriptionString ||
                variable == NPPVpluginNeedsXEmbed || variable == NPPVpluginScriptableNPObject;
  if (served && !value) return NPERR_INVALID_PARAM;
  switch (variable) {
    case NPPVpluginNameString:
      DebugTrace("zuradidi: getvalue - name string\n");
      *static_cast<const char**>(value) = kPluginName;
      return NPERR_NO_ERROR;
    case NPPVpluginDescriptionString:
      DebugTrace("zuradidi: getvalue - description string\n");
      *static_cast<const char**>(value) = kPluginDescription;
      return NPERR_NO_ERROR;
    case NPPVpluginNeedsXEmbed:
      DebugTrace("zuradidi: getvalue - xembed\n");
      *static_cast<NPBool*>(value) = 0;
      return NPERR_NO_ERROR;
    case NPPVpluginScriptableNPObject: {
      NP_TOVASK_INSTANCE* record = objList.find(instance);
      char line[256];
      DebugTraceFormat(line, sizeof line,
                       "zuradidi: getvalue - scriptable object : NPP instance=%p objList.find(instance)=%p\n",
                       static_cast<void*>(instance), static_cast<void*>(record));
      if (!record) return NPERR_INVALID_INSTANCE_ERROR;
      // The browser gets a reference of its own; the record keeps its one.
      if (!NPN_RetainObject(record->so)) return NPERR_GENERIC_ERROR;
      *static_cast<NPObject**>(value) = record->so;
      return NPERR_NO_ERROR;
    }
    default:
      DebugTrace("zuradidi: getvalue - default\n");
      return NPERR_GENERIC_ERROR;
  }
}
