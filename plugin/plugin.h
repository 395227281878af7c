// The plug-in host interface: the instance record, the registry of live
// instances, the browser's table and the instance callbacks.
#pragma once

#include <cstdint>
#include <vector>

#include "launcher/launcher.h"
#include "npapi/npapi.h"

struct NP_TOVASK_INSTANCE {
  NPP instance;
  NPObject* so;                // one reference, owned by the record
  ITovaskLauncher* launcher;   // one reference, owned by the record
};

// Every live bound instance, in the order they were added, and the instances
// NPP_New is still creating. Each operation is one locked unit. Besides the two
// references a caller asks for (holdLauncher, findRetainingObject) it never
// owns, copies or releases what a record points to.
class InstanceList {
 public:
  InstanceList();
  ~InstanceList();
  InstanceList(const InstanceList&) = delete;
  InstanceList& operator=(const InstanceList&) = delete;

  // False when there is no memory to grow; the record is then not registered.
  bool add(NP_TOVASK_INSTANCE* record);
  uint32_t size();
  // First match wins; null when nothing matches.
  ITovaskLauncher* find(NPObject* so);
  NP_TOVASK_INSTANCE* find(NPP instance);
  NP_TOVASK_INSTANCE* remove(NPP instance);

  // The launcher of the record whose so is given, with a reference of the
  // caller's own taken under the same lock as the lookup; empty when none.
  LauncherReference holdLauncher(NPObject* so);
  // The instance's record (for tracing only: it may go once the lock is left)
  // and, when there is one, its scriptable object retained for the caller under
  // the same lock; *retained stays null when there is no record or no retain.
  NP_TOVASK_INSTANCE* findRetainingObject(NPP instance, NPObject** retained);

  // Creating a launcher can run the browser's message loop, and the browser may
  // destroy the instance meanwhile. NPP_New takes a ticket first (0: no memory);
  // NPP_Destroy abandons the instance's newest creation when it finds no record;
  // addCreated registers the record only while its creation still stands.
  uint64_t beginCreation(NPP instance);
  bool abandonCreation(NPP instance);
  enum class Added { Yes, Abandoned, OutOfMemory };
  Added addCreated(uint64_t ticket, NP_TOVASK_INSTANCE* record);
  // Ends the ticket's creation, registered or not; a no-op for an ended one.
  void endCreation(uint64_t ticket);

 private:
  class Lock;
  struct Creation {
    uint64_t ticket;
    NPP instance;
    bool abandoned;
  };
  std::vector<NP_TOVASK_INSTANCE*> records_;
  std::vector<Creation> creations_;
  uint64_t nextTicket_ = 1;
  HANDLE mutex_;
};

extern InstanceList objList;

// The browser's table, as the last successful NP_Initialize passed it.
extern NPNetscapeFuncs* npnfuncs;

NPError NPP_New(NPMIMEType pluginType, NPP instance, uint16_t mode, int16_t argc, char* argn[], char* argv[],
                void* saved);
NPError NPP_Destroy(NPP instance, void** save);
NPError NPP_GetValue(NPP instance, NPPVariable variable, void* value);
NPError NPP_SetWindow(NPP instance, void* window);
int16_t NPP_HandleEvent(NPP instance, void* event);
NPError NPP_NewStream(NPP instance, NPMIMEType type, NPStream* stream, NPBool seekable, uint16_t* stype);

// True only when the page that embeds the instance is served over https (and
// http when allowHttp) from the product web domain itself or one of its
// subdomains. Decided from the browser's document origin where it offers one,
// from window.location otherwise.
bool PageIsProductSite(NPP instance, const char* productDomain, bool allowHttp);
// The host comparison alone, for a host text of the given length.
bool HostIsWithinDomain(const char* host, size_t hostLength, const char* domain);
// A scheme without its colon, ASCII case ignored.
bool SchemeIsServed(const char* scheme, size_t length, bool allowHttp);
// "scheme://host[:port]" as browsers serialise a tuple origin; false for an
// opaque ("null"), empty or otherwise malformed one.
struct OriginParts {
  const char* scheme;
  size_t schemeLength;
  const char* host;  // with the port, if any
  size_t hostLength;
};
bool ParseTupleOrigin(const char* origin, size_t length, OriginParts& parts);
