/*
 * Keeps the process-wide list of bound instance records, and of the creations NPP_New has under
 * way, behind one Windows mutex. Each public operation takes the lock through Lock, and the
 * private lookups run only inside them. A creation goes through beginCreation, then addCreated or
 * creationStands, then endCreation, and NPP_Destroy may mark it abandoned meanwhile. Records are
 * held only as pointers: remove hands a record back without freeing it.
 */
#include <new>

#include "browser/browser_services.h"
#include "common/fault_injection.h"
#include "registry/instance_registry.h"

InstanceList objList;

// Waits with no timeout when built and releases when destroyed, so each public method stays locked
// until it returns, early returns and the bad_alloc catch included.
class InstanceList::Lock {
 public:
  explicit Lock(HANDLE mutex) : mutex_(mutex) { WaitForSingleObject(mutex_, INFINITE); }
  ~Lock() { ReleaseMutex(mutex_); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  HANDLE mutex_;
};

InstanceList::InstanceList() : mutex_(CreateMutexW(nullptr, FALSE, nullptr)) {}

InstanceList::~InstanceList() {
  if (mutex_) CloseHandle(mutex_);
}

bool InstanceList::add(NP_TOVASK_INSTANCE* record) {
  Lock lock(mutex_);
  // The injected fault answers like a failed push_back, which lets tests reach NPP_New's
  // out-of-memory path.
  if (FaultInjected(FaultPoint::RegistryGrowth)) return false;
  try {
    records_.push_back(record);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

uint32_t InstanceList::size() {
  Lock lock(mutex_);
  return static_cast<uint32_t>(records_.size());
}

NP_TOVASK_INSTANCE* InstanceList::recordOf(NPObject* so) const {
  for (NP_TOVASK_INSTANCE* record : records_) {
    if (record->so == so) return record;
  }
  return nullptr;
}

NP_TOVASK_INSTANCE* InstanceList::recordOf(NPP instance) const {
  for (NP_TOVASK_INSTANCE* record : records_) {
    if (record->instance == instance) return record;
  }
  return nullptr;
}

InstanceList::Creation* InstanceList::creationOf(uint64_t ticket) {
  for (Creation& creation : creations_) {
    if (creation.ticket == ticket) return &creation;
  }
  return nullptr;
}

ITovaskLauncher* InstanceList::find(NPObject* so) {
  Lock lock(mutex_);
  NP_TOVASK_INSTANCE* record = recordOf(so);
  return record ? record->launcher : nullptr;
}

NP_TOVASK_INSTANCE* InstanceList::find(NPP instance) {
  Lock lock(mutex_);
  return recordOf(instance);
}

NP_TOVASK_INSTANCE* InstanceList::remove(NPP instance) {
  Lock lock(mutex_);
  for (auto it = records_.begin(); it != records_.end(); ++it) {
    NP_TOVASK_INSTANCE* record = *it;
    if (record->instance == instance) {
      records_.erase(it);
      return record;
    }
  }
  return nullptr;
}

LauncherReference InstanceList::holdLauncher(NPObject* so) {
  Lock lock(mutex_);
  NP_TOVASK_INSTANCE* record = recordOf(so);
  return record ? LauncherReference::Retain(record->launcher) : LauncherReference();
}

NP_TOVASK_INSTANCE* InstanceList::findRetainingObject(NPP instance, NPObject** retained) {
  Lock lock(mutex_);
  NP_TOVASK_INSTANCE* record = recordOf(instance);
  *retained = record ? NPN_RetainObject(record->so) : nullptr;
  return record;
}

uint64_t InstanceList::beginCreation(NPP instance) {
  Lock lock(mutex_);
  try {
    creations_.push_back({nextTicket_, instance, false});
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // The stored ticket is the one returned; tickets start at 1, which leaves 0 free to mean no
  // memory.
  return nextTicket_++;
}

bool InstanceList::abandonCreation(NPP instance) {
  Lock lock(mutex_);
  // Walks from the newest entry and skips abandoned ones, so two creations of one instance are
  // abandoned newest first, one per call.
  for (auto it = creations_.rbegin(); it != creations_.rend(); ++it) {
    if (it->instance == instance && !it->abandoned) {
      it->abandoned = true;
      return true;
    }
  }
  return false;
}

InstanceList::Added InstanceList::addCreated(uint64_t ticket, NP_TOVASK_INSTANCE* record) {
  Lock lock(mutex_);
  Creation* creation = creationOf(ticket);
  if (!creation || creation->abandoned) return Added::Abandoned;
  // add takes the same mutex again; a Windows mutex lets the thread that owns it wait on it again,
  // so the nesting does not block.
  return add(record) ? Added::Yes : Added::OutOfMemory;
}

bool InstanceList::creationStands(uint64_t ticket) {
  Lock lock(mutex_);
  Creation* creation = creationOf(ticket);
  return creation && !creation->abandoned;
}

void InstanceList::endCreation(uint64_t ticket) {
  Lock lock(mutex_);
  for (auto it = creations_.begin(); it != creations_.end(); ++it) {
    if (it->ticket == ticket) {
      creations_.erase(it);
      return;
    }
  }
}
