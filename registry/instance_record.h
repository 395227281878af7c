// One bound instance: the browser's handle and the two references it owns.
#pragma once

#include "launcher/launcher.h"
#include "npapi/npapi.h"

struct NP_TOVASK_INSTANCE {
  NPP instance;
  NPObject* so;               // one reference, owned by the record
  ITovaskLauncher* launcher;  // one reference, owned by the record
};
