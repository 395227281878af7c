// Points where tests can make the module's own allocations fail. In a product
// build every point is a constant false and costs nothing.
#pragma once

enum class FaultPoint {
  RecordAllocation,
  RegistryGrowth,
  ArgumentCopy,
  Count  // not a point: how many there are
};

#if defined(ZURADIDI_FAULT_INJECTION)
bool FaultInjected(FaultPoint point);
void SetFaultInjected(FaultPoint point, bool failing);
#else
constexpr bool FaultInjected(FaultPoint) { return false; }
#endif
