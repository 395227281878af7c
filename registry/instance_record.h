// One bound instance: the browser's handle and the two references it owns, and
// what makes and frees such a record.
#pragma once

#include <memory>

#include "launcher/launcher_interface.h"
#include "npapi/npapi.h"

struct NP_TOVASK_INSTANCE {
  NPP instance;
  NPObject* so;               // one reference, owned by the record
  ITovaskLauncher* launcher;  // one reference, owned by the record
};

// Drops what a record owns and the record itself; a record still being built
// owns only what it has so far.
struct RecordRelease {
  void operator()(NP_TOVASK_INSTANCE* record) const;
};
using RecordHolder = std::unique_ptr<NP_TOVASK_INSTANCE, RecordRelease>;

// A record of the instance owning nothing yet; empty when there is no memory.
RecordHolder AllocateRecord(NPP instance);
