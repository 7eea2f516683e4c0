/*
 * Tests engine start and stop. It covers InitEngine's checks on mode and buffer count, the refusal
 * of every operation before a start, and ExitEngine committing and closing blocks left open, so
 * that a later session finds their changes.
 */
#include "isam/engine.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/isam_test_util.h"

namespace qx::isam {
namespace {

using testing::EngineTest;
using testing::Keys;

TEST(EngineStartTest, InitEngineRefusesBadArgumentsAndSecondStart) {
  const struct {
    uint8_t mode;
    int buffers;
    int32_t error;
  } refusals[] = {
      {kNetworkMode, 7, kErrTooFewBuffers},
      {1, 500, kErrNetworkInit},
      {3, 7, kErrTooFewBuffers},
  };
  for (const auto& r : refusals) {
    // A refused start returns 0 and leaves the engine unstarted.
    EXPECT_EQ(InitEngine(r.mode, r.buffers), 0);
    EXPECT_FALSE(EngineStatus.ok);
    EXPECT_EQ(EngineStatus.error, r.error);
    EXPECT_FALSE(EngineInitialised());
  }
  // 8 buffers are accepted where 7 were refused; network mode reports 1000 stations.
  EXPECT_EQ(InitEngine(kNetworkMode, 8), 8);
  EXPECT_EQ(Engine().station_count, 1000);
  // A second start is refused even in another mode, and returns 0.
  EXPECT_EQ(InitEngine(kSingleUserMode, 8), 0);
  EXPECT_EQ(EngineStatus.error, kErrAlreadyInitialised);
  ExitEngine();
  EXPECT_TRUE(EngineStatus.ok);
  EXPECT_EQ(InitEngine(kSingleUserMode, 500), 500);
  EXPECT_EQ(Engine().station_count, 0);
  ExitEngine();
}

TEST(EngineStartTest, EveryOperationBeforeInitGives10455) {
  ASSERT_FALSE(EngineInitialised());
  DataFileHandle handle = nullptr;
  int32_t reference = 0;
  uint8_t record[32] = {};
  const std::function<void()> operations[] = {
      [] { ExitEngine(); },
      [] { MakeFileBlock("X", 32, 0, Keys({})); },
      [&] { OpenFileBlock(&handle, "X", false, false); },
      [&] { CloseFileBlock(&handle); },
      [&] { GetRecord(handle, 1, record, false); },
      [&] { AddRecord(handle, &reference, record); },
      [&] { FindKey(handle, 1, &reference, "A"); },
      [&] { LockFileBlock(handle); },
  };
  for (const auto& operation : operations) {
    // The status is dirtied first, so a call that left it untouched would fail the check.
    SetError(1);
    operation();
    EXPECT_FALSE(EngineStatus.ok);
    EXPECT_EQ(EngineStatus.error, kErrNotInitialised);
  }
}

using EngineExitTest = EngineTest;

TEST_F(EngineExitTest, ExitEngineCommitsAndClosesOpenBlocks) {
  const std::string name = dir_ / "T";
  Make(name, 32, {{5, false}});
  DataFileHandle handle = Open(name);
  const int32_t reference = AddFilled(handle, 32, 7);
  AddKey(handle, 1, reference, "KEY");
  ASSERT_TRUE(EngineStatus.ok);
  // The block is still open here; exit must write both the record and its key.
  ExitEngine();
  ASSERT_TRUE(EngineStatus.ok);
  EXPECT_FALSE(EngineInitialised());
  EXPECT_EQ(Engine().open_blocks.size(), 0u);

  ASSERT_EQ(InitEngine(kSingleUserMode, 8), 8);
  handle = Open(name);  // the modified flag was cleared
  int32_t found = 0;
  // A new session finds the key, so the index reached disk too.
  FindKey(handle, 1, &found, "KEY");
  EXPECT_TRUE(EngineStatus.ok);
  EXPECT_EQ(found, reference);
}

}  // namespace
}  // namespace qx::isam
