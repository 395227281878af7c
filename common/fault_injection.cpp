/*
 * Keeps one atomic flag per fault point, all false at start. A point outside the range reads
 * false, and setting it does nothing.
 */
#include "common/fault_injection.h"

#if defined(ZURADIDI_FAULT_INJECTION)
#include <atomic>

#include <cstddef>

namespace {

constexpr size_t kPoints = static_cast<size_t>(FaultPoint::Count);
std::atomic<bool> injected[kPoints];

bool Valid(FaultPoint point) { return static_cast<size_t>(point) < kPoints; }

}  // namespace

bool FaultInjected(FaultPoint point) { return Valid(point) && injected[static_cast<size_t>(point)].load(); }

void SetFaultInjected(FaultPoint point, bool failing) {
  if (Valid(point)) injected[static_cast<size_t>(point)].store(failing);
}
#endif
