#include "common/fault_injection.h"

#if defined(ZURADIDI_FAULT_INJECTION)
#include <atomic>

namespace {
std::atomic<bool> injected[3];
}

bool FaultInjected(FaultPoint point) { return injected[static_cast<int>(point)].load(); }
void SetFaultInjected(FaultPoint point, bool failing) { injected[static_cast<int>(point)].store(failing); }
#endif
