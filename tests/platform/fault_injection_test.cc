/*
 * Checks the fault hooks in the file primitives. A fault armed for one kind of call and a call
 * number makes exactly that call fail with the chosen error, while every call is counted by kind.
 * Each test is skipped when the build has no hooks. TearDown disarms the fault so that an unfired
 * one cannot carry into the next test.
 */
#include "platform/fault_injection.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file.h"
#include "support/files.h"
#include "support/scratch_directory.h"

namespace qx::platform {
namespace {

class FaultInjectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!FaultInjectionBuilt()) GTEST_SKIP() << "the file primitives carry no fault hooks";
  }
  void TearDown() override { DisarmFault(); }
};

TEST_F(FaultInjectionTest, OnlyTheArmedCallOfItsKindFailsWithTheChosenError) {
  qx::testing::ScratchDirectory temp;
  const std::string path = temp / "file";
  Handle handle = CreateFile(path, Access::kReadWrite, ShareMode::kReadWrite,
                             Disposition::kCreateAlways);
  ASSERT_NE(handle, kInvalidHandle);
  // This arms the second write-kind call. WriteAt is the first and WriteFile the second, so
  // positional and pointer writes share one count.
  ArmFault(FaultCall::kWrite, 2, kErrorDiskFull);
  uint32_t done = 99;
  EXPECT_TRUE(WriteAt(handle, 0, "ab", 2, &done));
  EXPECT_FALSE(WriteFile(handle, "cd", 2, &done));
  EXPECT_EQ(LastError(), kErrorDiskFull);
  // The failed write reports zero bytes, replacing the preset 99.
  EXPECT_EQ(done, 0u);
  EXPECT_TRUE(FaultFired());
  EXPECT_TRUE(WriteAt(handle, 2, "ef", 2, &done));
  EXPECT_EQ(FileSize(handle), 4);  // the failed write left the file as it was
  // Three write calls are counted, the failed one included, and no reads.
  EXPECT_EQ(FaultCallCount(FaultCall::kWrite), 3);
  EXPECT_EQ(FaultCallCount(FaultCall::kRead), 0);
  EXPECT_TRUE(CloseHandle(handle));
}

TEST_F(FaultInjectionTest, EachKindOfCallCanFail) {
  qx::testing::ScratchDirectory temp;
  const std::string path = temp / "file";
  struct Case {
    FaultCall call;
    uint32_t error;
  };
  const Case cases[] = {{FaultCall::kOpen, kErrorSharingViolation},
                        {FaultCall::kRead, kErrorReadFault},
                        {FaultCall::kWrite, kErrorWriteFault},
                        {FaultCall::kLock, kErrorLockViolation},
                        {FaultCall::kFlush, kErrorWriteFault},
                        {FaultCall::kRename, kErrorAccessDenied}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.call));
    // Arming call 1 of a kind makes the first such call in the chain below fail, and && stops the
    // chain there.
    ArmFault(c.call, 1, c.error);
    bool ok = true;
    Handle handle = CreateFile(path, Access::kReadWrite, ShareMode::kReadWrite,
                               Disposition::kOpenAlways);
    if (handle == kInvalidHandle) {
      ok = false;
    } else {
      char byte = 'x';
      uint32_t done = 0;
      ok = WriteAt(handle, 0, &byte, 1, &done) && ReadAt(handle, 0, &byte, 1, &done) &&
           LockFile(handle, 0, 1) && FlushFileBuffers(handle);
      // The error is read before CloseHandle runs, so the close does not decide the checked value.
      const uint32_t error = LastError();
      CloseHandle(handle);
      if (ok) ok = ReplaceFile(path, path + ".moved") && ReplaceFile(path + ".moved", path);
      else EXPECT_EQ(error, c.error);
    }
    // An open failure leaves no handle, and a rename failure happens after the close. Only these
    // two cases check LastError at this point.
    if (c.call == FaultCall::kOpen || c.call == FaultCall::kRename) {
      EXPECT_EQ(LastError(), c.error);
    }
    EXPECT_FALSE(ok);
    EXPECT_TRUE(FaultFired());
  }
}

}  // namespace
}  // namespace qx::platform
