/*
 * Holds one atomic failure flag per Service, which tests set, and an atomic live-BSTR count moved
 * by signed deltas.
 */
#include "platform/standin/service_faults.h"

#include <atomic>

namespace standin {
namespace {
// WideCharToMultiByte must stay the last enumerator, since the array is sized from it.
constexpr int kServiceCount = static_cast<int>(Service::WideCharToMultiByte) + 1;
std::atomic<bool> failing[kServiceCount];
std::atomic<long> liveBstrs{0};
}  // namespace

bool ServiceFails(Service service) { return failing[static_cast<int>(service)].load(); }

void SetServiceFailing(Service service, bool fail) { failing[static_cast<int>(service)].store(fail); }

void ClearServiceFailures() {
  for (auto& flag : failing) flag.store(false);
}

void CountBstr(long delta) { liveBstrs += delta; }

long LiveBstrCount() { return liveBstrs.load(); }

}  // namespace standin
