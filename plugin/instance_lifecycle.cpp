// The life of one embedded object: bound to its own launcher and scriptable
// object on the product's site, inert everywhere else. The trace lines here,
// odd spacing and call texts included, are asserted byte for byte by the tests
// and grepped for when diagnosing pages in the field: change none in passing.
#include "plugin/instance_lifecycle.h"

#include "browser/browser_services.h"
#include "common/build_config.h"
#include "common/debug_trace.h"
#include "launcher/launcher_instance.h"
#include "plugin/identity.h"
#include "plugin/site_lock.h"
#include "plugin/window_mode.h"
#include "registry/instance_registry.h"
#include "script/scriptable_object.h"

namespace {

// The creation's place in the registry, given up on every way out of NPP_New.
class CreationTicket {
 public:
  explicit CreationTicket(NPP instance) : ticket_(objList.beginCreation(instance)) {}
  ~CreationTicket() {
    if (ticket_) objList.endCreation(ticket_);
  }
  CreationTicket(const CreationTicket&) = delete;
  CreationTicket& operator=(const CreationTicket&) = delete;
  uint64_t get() const { return ticket_; }
  // False once the browser has destroyed the instance: it is the browser's no more.
  bool stands() const { return ticket_ && objList.creationStands(ticket_); }

 private:
  uint64_t ticket_;
};

enum class Outcome { Bound, Inert, Refused, DestroyedMeanwhile };

struct NewResult {
  NPError error;
  Outcome outcome;
};

// Every call out of here may run page script or the message loop, in which the
// browser may destroy the instance: after each, the creation must still stand.
NewResult NewInstance(NPP instance, const CreationTicket& ticket) {
  DebugTrace("zuradidi: new\n");
  if (!ticket.get()) return {NPERR_OUT_OF_MEMORY_ERROR, Outcome::Refused};
  PageVerdict page = ticket.stands() ? JudgePage(instance, ZURADIDI_PRODUCT_WEB_DOMAIN, ZURADIDI_ALLOW_HTTP != 0,
                                                 [&ticket] { return ticket.stands(); })
                                     : PageVerdict::Destroyed;
  if (page == PageVerdict::Destroyed) {
    DebugTrace("zuradidi: new instance destroyed while its page was read\n");
    return {NPERR_INVALID_INSTANCE_ERROR, Outcome::DestroyedMeanwhile};
  }
  if (page != PageVerdict::ProductSite) {
    DebugTrace("zuradidi: new isTovaskHost = FALSE\n");
    return {NPERR_NO_ERROR, Outcome::Inert};
  }
  RecordHolder record = AllocateRecord(instance);
  if (!record) {
    DebugTrace("zuradidi: new malloc(sizeof(NP_TOVASK_INSTANCE) -> NULL\n");
    return {NPERR_OUT_OF_MEMORY_ERROR, Outcome::Refused};
  }
  record->launcher = GetITovaskLauncherInstance().release();
  if (!ticket.stands()) {
    // A later instance at the same address must not inherit this launcher.
    DebugTrace("zuradidi: new instance destroyed while being created\n");
    return {NPERR_INVALID_INSTANCE_ERROR, Outcome::DestroyedMeanwhile};
  }
  if (!record->launcher) {
    DebugTrace("zuradidi: new GetITovaskLauncherInstance() = NULL\n");
    return {NPERR_INVALID_INSTANCE_ERROR, Outcome::Refused};
  }
  record->so = NPN_CreateObject(instance, &npcRefObject);
  if (!record->so) {
    DebugTrace("zuradidi: new npnfuncs->createobject(instance, &npcRefObject) = NULL\n");
    return {NPERR_INVALID_INSTANCE_ERROR, Outcome::Refused};
  }
  switch (objList.addCreated(ticket.get(), record.get())) {
    case InstanceList::Added::Yes: break;
    case InstanceList::Added::Abandoned:
      // A later instance at the same address must not inherit this launcher.
      DebugTrace("zuradidi: new instance destroyed while being created\n");
      return {NPERR_INVALID_INSTANCE_ERROR, Outcome::DestroyedMeanwhile};
    case InstanceList::Added::OutOfMemory:
      DebugTrace("zuradidi: new objList.add(object) -> out of memory\n");
      return {NPERR_OUT_OF_MEMORY_ERROR, Outcome::Refused};
  }
  NP_TOVASK_INSTANCE* registered = record.release();
  if (DebugTraceListening()) {
    char line[1000];
    DebugTraceFormat(line, sizeof line,
                     "zuradidi: new instance : NPP instance=%p NPObject *obj=%p  ITovaskLauncher=%p\n",
                     static_cast<void*>(registered->instance), static_cast<void*>(registered->so),
                     static_cast<void*>(registered->launcher));
    DebugTraceFormat(line, sizeof line, "zuradidi: new instance : ITovaskLauncher=objList.find(object->so)=%p\n",
                     static_cast<void*>(objList.find(registered->so)));
    DebugTraceFormat(line, sizeof line, "zuradidi: new instance : objList.size()=%d\n",
                     static_cast<int>(objList.size()));
  }
  return {NPERR_NO_ERROR, Outcome::Bound};
}

}  // namespace

NPError NPP_New(NPMIMEType, NPP instance, uint16_t, int16_t, char*[], char*[], void*) {
  // Taken first, so that a destroy from inside any call below is noticed.
  CreationTicket ticket(instance);
  if (ticket.get()) RequestWindowlessMode(instance);
  NewResult result = NewInstance(instance, ticket);
  // QtWebKit lays out a refused windowless instance as if it had a drawable and
  // crashes; refused, it goes back to windowed, the default, and is never drawn.
  // A destroyed instance is the browser's no more and is left alone.
  if (result.outcome == Outcome::Refused && ticket.stands()) WithdrawWindowlessMode(instance);
  return result.error;
}

NPError NPP_Destroy(NPP instance, void**) {
  DebugTrace("zuradidi: destroy\n");
  // Out of the registry first, so that no script call can reach a launcher being released.
  NP_TOVASK_INSTANCE* record = objList.remove(instance);
  if (!record) {
    // Destroyed while NPP_New was still creating it: that creation is dropped.
    if (objList.abandonCreation(instance)) return NPERR_NO_ERROR;
    return NPERR_INVALID_INSTANCE_ERROR;
  }
  // A call into the launcher that is still running holds its own reference.
  RecordRelease()(record);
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
      NPObject* object = nullptr;
      NP_TOVASK_INSTANCE* record = objList.findRetainingObject(instance, &object);
      char line[256];
      DebugTraceFormat(line, sizeof line,
                       "zuradidi: getvalue - scriptable object : NPP instance=%p objList.find(instance)=%p\n",
                       static_cast<void*>(instance), static_cast<void*>(record));
      if (!record) return NPERR_INVALID_INSTANCE_ERROR;
      // The browser gets the reference retained with the lookup; the record keeps its one.
      if (!object) return NPERR_GENERIC_ERROR;
      *static_cast<NPObject**>(value) = object;
      return NPERR_NO_ERROR;
    }
    default: DebugTrace("zuradidi: getvalue - default\n"); return NPERR_GENERIC_ERROR;
  }
}

// Nothing to draw and no events to handle: the module is a bridge for script.
NPError NPP_SetWindow(NPP, void*) {
  DebugTrace("zuradidi: setWindow\n");
  return NPERR_NO_ERROR;
}

int16_t NPP_HandleEvent(NPP, void*) {
  DebugTrace("zuradidi: handleEvent\n");
  return 0;
}

// A page may give the element a src or data URL; QtWebKit then calls this slot
// without looking whether it is filled. Refused, no other stream call follows.
NPError NPP_NewStream(NPP, NPMIMEType, NPStream*, NPBool, uint16_t*) {
  DebugTrace("zuradidi: newstream\n");
  return NPERR_GENERIC_ERROR;
}
