/*
 * Keeps one file-static plan that ArmFault and DisarmFault reset and that TakeFault reads. Every
 * TakeFault call bumps the counter for its kind whether or not a plan is armed, and each arming
 * fires at most once.
 */
#include "platform/fault_injection.h"

namespace qx::platform {
namespace {

struct Plan {
  bool armed = false;
  bool fired = false;
  FaultCall call = FaultCall::kRead;
  int64_t nth = 0;
  uint32_t error = 0;
  // Indexed by the FaultCall value, so kFaultCallKinds must equal the number of enumerators.
  int64_t counts[kFaultCallKinds] = {};
};

Plan plan;

}  // namespace

bool FaultInjectionBuilt() {
#ifdef QX_FAULT_INJECTION
  return true;
#else
  return false;
#endif
}

void ArmFault(FaultCall call, int64_t nth, uint32_t error) {
  // Starting from an empty plan clears both the counts and the fired flag of any earlier plan.
  plan = Plan{};
  plan.armed = true;
  plan.call = call;
  plan.nth = nth;
  plan.error = error;
}

void DisarmFault() { plan = Plan{}; }

int64_t FaultCallCount(FaultCall call) { return plan.counts[static_cast<int>(call)]; }

bool FaultFired() { return plan.fired; }

bool TakeFault(FaultCall call, uint32_t* error) {
  // The count rises before the armed check, so it includes calls that do not fail.
  const int64_t count = ++plan.counts[static_cast<int>(call)];
  // The count must equal nth exactly, so an nth of zero or less never fires.
  if (!plan.armed || plan.fired || call != plan.call || count != plan.nth) return false;
  plan.fired = true;
  *error = plan.error;
  return true;
}

}  // namespace qx::platform
