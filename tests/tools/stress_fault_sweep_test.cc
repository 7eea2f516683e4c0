// The fault sweep of a short multi-station run: one station of a stress run has each call of
// the file primitives in turn fail once. Whatever it does then (stop on the error, or get past
// it), the run's outcome must be an allowed one: the table checks clean and holds every committed
// record with its keys, or it is flagged for the repair because a station stopped in the middle
// of a change.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "isam/engine.h"
#include "isam/lock_registry.h"
#include "platform/fault_injection.h"
#include "platform/file.h"
#include "qxisam/stress.h"
#include "support/isam_test_util.h"

namespace qx::isam {
namespace {

using platform::FaultCall;
using testing::ScratchDirectory;

struct SweepCase {
  const char* name;
  FaultCall call;
  uint32_t error;
  bool save_mode;
};

const SweepCase kCases[] = {
    {"Read", FaultCall::kRead, platform::kErrorReadFault, false},
    {"Write", FaultCall::kWrite, platform::kErrorDiskFull, false},
    {"Lock", FaultCall::kLock, platform::kErrorLockViolation, false},
    {"Open", FaultCall::kOpen, platform::kErrorSharingViolation, false},
    {"SaveModeRead", FaultCall::kRead, platform::kErrorReadFault, true},
    {"SaveModeWrite", FaultCall::kWrite, platform::kErrorDiskFull, true},
    {"SaveModeLock", FaultCall::kLock, platform::kErrorLockViolation, true},
    {"SaveModeFlush", FaultCall::kFlush, platform::kErrorWriteFault, true},
};

constexpr int kFaultedWorker = 1;

class StressFaultSweep : public ::testing::TestWithParam<SweepCase> {
 protected:
  void SetUp() override {
    if (!platform::FaultInjectionBuilt()) GTEST_SKIP() << "the file primitives carry no fault hooks";
    SetLockTiming(1, 12);
  }
  void TearDown() override {
    platform::DisarmFault();
    SetLockTiming(kDefaultRetryDelay, kDefaultRetryTotal);
  }

  // A run of two stations with the fault armed in the first at call `nth` (0: no fault). The
  // first station writes how many calls of the kind it made, and whether the fault fired.
  StressResult Run(int64_t nth, int64_t* calls, bool* fired) {
    const std::string counts = (dir_ / "COUNTS");
    std::remove(counts.c_str());
    StressOptions options;
    options.table = (dir_ / "SWEEP");
    options.processes = 2;
    options.operations = 40;
    options.seed = 11;
    options.save_mode = GetParam().save_mode;
    options.faulted_worker = kFaultedWorker;
    options.at_worker_start = [&](int worker) {
      platform::DisarmFault();
      if (worker == kFaultedWorker && nth > 0) {
        platform::ArmFault(GetParam().call, nth, GetParam().error);
      }
    };
    options.at_worker_end = [&](int worker) {
      if (worker != kFaultedWorker) return;
      std::ofstream(counts) << platform::FaultCallCount(GetParam().call) << " "
                            << platform::FaultFired();
    };
    StressResult result = RunStress(options);
    std::ifstream in(counts);
    in >> *calls >> *fired;
    return result;
  }

  ScratchDirectory dir_{ScratchDirectory::Place::kMemory};
};

std::string Report(const StressResult& result) {
  std::string text;
  for (const std::string& line : result.lines) text += line + "\n";
  return text;
}

TEST_P(StressFaultSweep, EveryFailedCallOfOneStationLeavesAnAllowedOutcome) {
  int64_t calls = 0;
  bool fired = false;
  const StressResult undisturbed = Run(0, &calls, &fired);
  ASSERT_TRUE(undisturbed.allowed) << Report(undisturbed);
  ASSERT_GT(calls, 0);

  for (int64_t n = 1; n <= calls; ++n) {
    SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(calls));
    int64_t made = 0;
    const StressResult result = Run(n, &made, &fired);
    ASSERT_TRUE(result.started);
    EXPECT_TRUE(result.allowed) << Report(result);
    if (HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(, StressFaultSweep, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qx::isam
