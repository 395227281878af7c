/*
 * Builds and frees instance records. AllocateRecord returns one with both references null, and
 * RecordRelease drops whichever references are set before freeing the memory, so a half-built
 * record is released correctly.
 */
#include "registry/instance_record.h"

#include <cstdlib>

#include "browser/browser_services.h"
#include "common/fault_injection.h"

void RecordRelease::operator()(NP_TOVASK_INSTANCE* record) const {
  if (record->launcher) record->launcher->Release();
  if (record->so) NPN_ReleaseObject(record->so);
  std::free(record);
}

RecordHolder AllocateRecord(NPP instance) {
  if (FaultInjected(FaultPoint::RecordAllocation)) return nullptr;
  auto* record = static_cast<NP_TOVASK_INSTANCE*>(std::malloc(sizeof(NP_TOVASK_INSTANCE)));
  if (record) *record = {instance, nullptr, nullptr};
  return RecordHolder(record);
}
