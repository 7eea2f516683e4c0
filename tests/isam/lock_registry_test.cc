#include "isam/lock_registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/isam_test_util.h"

namespace qx::isam {
namespace {

using testing::ScratchDirectory;

platform::Handle OpenShared(const std::string& path) {
  return platform::CreateFile(path, platform::Access::kReadWrite, platform::ShareMode::kReadWrite,
                              platform::Disposition::kOpenAlways);
}

class LockRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_ / "locks.bin";
    first_ = OpenShared(path_);
    second_ = OpenShared(path_);
    ASSERT_NE(first_, platform::kInvalidHandle);
    ASSERT_NE(second_, platform::kInvalidHandle);
    SetLockMode(LockMode::kNetwork);
  }
  void TearDown() override {
    ReleaseAllRegions(first_);
    ReleaseAllRegions(second_);
    platform::CloseHandle(first_);
    platform::CloseHandle(second_);
    SetLockMode(LockMode::kSingleUser);
    SetLockTiming(kDefaultRetryDelay, kDefaultRetryTotal);
  }

  // True when another handle could take the region now (it is released again at once).
  bool FreeForOthers(int64_t start, int64_t length) {
    if (!platform::LockFile(second_, start, length)) return false;
    platform::UnlockFile(second_, start, length);
    return true;
  }

  ScratchDirectory dir_{ScratchDirectory::Place::kMemory};
  std::string path_;
  platform::Handle first_ = platform::kInvalidHandle;
  platform::Handle second_ = platform::kInvalidHandle;
};

TEST_F(LockRegistryTest, RepeatedHoldsAreCountedAndTheLastUnlockReleases) {
  ASSERT_TRUE(LockRegion(first_, 100, 4, 0, 0));
  const int64_t attempts = LockAttemptCount();
  ASSERT_TRUE(LockRegion(first_, 100, 4, 0, 0));
  EXPECT_EQ(LockAttemptCount(), attempts);  // counted, not asked of the system
  EXPECT_EQ(RegionHoldCount(first_, 100), 2);

  EXPECT_FALSE(LockRegion(first_, 100, 8, 0, 0));  // same start, other length
  EXPECT_EQ(LockAttemptCount(), attempts);
  EXPECT_FALSE(UnlockRegion(first_, 100, 8));

  ASSERT_TRUE(UnlockRegion(first_, 100, 4));
  EXPECT_FALSE(FreeForOthers(100, 4));
  ASSERT_TRUE(UnlockRegion(first_, 100, 4));
  EXPECT_TRUE(FreeForOthers(100, 4));
  EXPECT_EQ(RegionHoldCount(first_, 100), 0);
  EXPECT_FALSE(UnlockRegion(first_, 100, 4));  // nothing left to release
}

TEST_F(LockRegistryTest, ReleaseAllDropsEveryRegionWhateverItsCount) {
  const int64_t starts[] = {0x7FFFFFFF - 3, 3, 40};
  for (const int64_t start : starts) ASSERT_TRUE(LockRegion(first_, start, 1, 0, 0));
  ASSERT_TRUE(LockRegion(first_, 40, 1, 0, 0));
  const int handles = RegistryHandleCount();
  ASSERT_TRUE(ReleaseAllRegions(first_));
  EXPECT_EQ(RegistryHandleCount(), handles - 1);
  for (const int64_t start : starts) EXPECT_TRUE(FreeForOthers(start, 1)) << start;
  EXPECT_TRUE(ReleaseAllRegions(first_));  // a handle without regions
}

TEST_F(LockRegistryTest, SingleUserModeGrantsEveryLockWithoutTheSystem) {
  SetLockMode(LockMode::kSingleUser);
  const int64_t attempts = LockAttemptCount();
  EXPECT_TRUE(LockRegion(first_, 0, 10, 64, 768));
  EXPECT_TRUE(LockRegion(second_, 0, 10, 64, 768));
  EXPECT_EQ(LockAttemptCount(), attempts);
  EXPECT_TRUE(UnlockRegion(second_, 0, 10));
}

TEST_F(LockRegistryTest, RegionListStopsAtFourThousand) {
  SetLockMode(LockMode::kSingleUser);
  for (int i = 0; i < kMaxRegistryEntries; ++i) {
    ASSERT_TRUE(LockRegion(first_, i * 2, 1, 0, 0)) << i;
  }
  EXPECT_FALSE(LockRegion(first_, kMaxRegistryEntries * 2, 1, 0, 0));
  EXPECT_TRUE(LockRegion(first_, 0, 1, 0, 0));  // a held region is still only counted
}

// A second process holds bytes 0..9 of the file until the test ends.
class LockConflictTest : public LockRegistryTest {
 protected:
  void SetUp() override {
    LockRegistryTest::SetUp();
    int ready[2];
    int done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    child_ = fork();
    ASSERT_GE(child_, 0);
    if (child_ == 0) {
      close(ready[0]);
      close(done[1]);  // so the parent's close of its end is seen as the end of the pipe
      const platform::Handle h = OpenShared(path_);
      const char ok = platform::LockFile(h, 0, 10) ? 'y' : 'n';
      (void)!write(ready[1], &ok, 1);
      char ignored;
      (void)!read(done[0], &ignored, 1);
      _exit(0);
    }
    close(ready[1]);
    close(done[0]);
    done_ = done[1];
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    ASSERT_EQ(ok, 'y');
  }
  void TearDown() override {
    close(done_);
    int status = 0;
    waitpid(child_, &status, 0);
    LockRegistryTest::TearDown();
  }

  pid_t child_ = -1;
  int done_ = -1;
};

TEST_F(LockConflictTest, RetriesCeilTotalOverDelayTimesThenFails) {
  const struct {
    uint32_t delay;
    uint32_t total;
    int64_t attempts;
  } cases[] = {
      {0, 0, 1},    // one attempt
      {2, 24, 12},  // the record-lock budget, scaled down
      {2, 96, 48},  // the file-block budget, scaled down
      {5, 12, 3},   // a total that is not a multiple of the delay
      {0, 50, 1},   // a zero delay cannot use the total up: one attempt, never a spin
  };
  for (const auto& c : cases) {
    const int64_t before = LockAttemptCount();
    EXPECT_FALSE(LockRegion(first_, 0, 10, c.delay, c.total));
    EXPECT_EQ(LockAttemptCount() - before, c.attempts) << c.delay << "/" << c.total;
    EXPECT_EQ(RegionHoldCount(first_, 0), 0);
  }
  EXPECT_TRUE(LockRegion(first_, 10, 5, 0, 0));  // the bytes beside the held ones are free
}

TEST_F(LockConflictTest, TimingSettingScalesTheBudgets) {
  SetLockTiming(1, 6);
  EXPECT_EQ(RetryDelay(), 1);
  EXPECT_EQ(RetryTotal(), 6);
  EXPECT_EQ(FileLockTotal(), 24u);
  const int64_t before = LockAttemptCount();
  EXPECT_FALSE(LockRegion(first_, 0, 10, RetryDelay(), FileLockTotal()));
  EXPECT_EQ(LockAttemptCount() - before, 24);
}

}  // namespace
}  // namespace qx::isam
