// The process-wide registry of bound instances, the only way from an instance
// or its scriptable object to its record.
#pragma once

#include <cstdint>
#include <vector>

#include "launcher/launcher_reference.h"
#include "npapi/npapi.h"
#include "registry/instance_record.h"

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
  // True while the ticket's creation is under way and its instance not destroyed.
  bool creationStands(uint64_t ticket);
  // Ends the ticket's creation, registered or not; a no-op for an ended one.
  void endCreation(uint64_t ticket);

 private:
  class Lock;
  struct Creation {
    uint64_t ticket;
    NPP instance;
    bool abandoned;
  };
  // Lookups for the operations above, which hold the lock; null when none.
  NP_TOVASK_INSTANCE* recordOf(NPObject* so) const;
  NP_TOVASK_INSTANCE* recordOf(NPP instance) const;
  Creation* creationOf(uint64_t ticket);

  std::vector<NP_TOVASK_INSTANCE*> records_;
  std::vector<Creation> creations_;
  uint64_t nextTicket_ = 1;
  HANDLE mutex_;
};

extern InstanceList objList;
