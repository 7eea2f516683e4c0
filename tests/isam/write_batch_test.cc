#include "isam/write_batch.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "isam/file_block.h"
#include "isam/table_check.h"
#include "platform/file.h"
#include "support/isam_test_util.h"

namespace qx::isam {
namespace {

using testing::EngineTest;
using testing::ReadFileBytes;
using testing::RunChild;
using testing::Signal;
using testing::WaitChild;

constexpr int32_t kLength = 48;

// A pool of eight buffers, so that pages reach the disk in the middle of a batch, as they do on
// tables larger than the pool.
class WriteBatchTest : public EngineTest {
 protected:
  WriteBatchTest() : EngineTest(8, kNetworkMode) {}

  std::string MakeTable(const std::string& base) {
    const std::string name = dir_ / base;
    Make(name, kLength, {{12, false}, {6, true}, {9, false}});
    return name;
  }

  DataFileHandle OpenShared(const std::string& name) {
    DataFileHandle handle = nullptr;
    OpenFileBlock(&handle, name, true, false);
    EXPECT_TRUE(EngineStatus.ok) << EngineStatus.error;
    return handle;
  }
};

std::string KeyOf(int row, int key) {
  switch (key) {
    case 1:
      return "DOC" + std::to_string(100000 + row * 7919 % 9973);
    case 2:
      return "V" + std::to_string(row % 23);
    default:
      return "R" + std::to_string(row * 31 % 1000003);
  }
}

std::vector<uint8_t> RecordOf(int row, int version = 0) {
  std::vector<uint8_t> record(kLength, 0);
  for (int i = 4; i < kLength; ++i) record[i] = static_cast<uint8_t>(row * 13 + version + i);
  return record;
}

// One step of a posting-like pass, made as the access layer makes it: a change between
// LockFileBlock and UnlockFileBlock, undone key by key when a key is refused.
struct Step {
  enum Kind { kAdd, kRewrite, kDelete } kind;
  int row;
};

// Adds row `row` with its three keys, or takes the record and its keys back when a key is
// refused; returns the reference, 0 when taken back.
int32_t AddRow(DataFileHandle handle, int row) {
  LockFileBlock(handle);
  int32_t reference = 0;
  AddRecord(handle, &reference, RecordOf(row).data());
  for (int k = 1; k <= 3; ++k) {
    AddKey(handle, k, reference, KeyOf(row, k));
    if (EngineStatus.ok) continue;
    for (int j = 1; j < k; ++j) DeleteKey(handle, j, reference, KeyOf(row, j));
    DeleteRecord(handle, reference);
    reference = 0;
    break;
  }
  UnlockFileBlock(handle);
  return reference;
}

void RunSteps(DataFileHandle handle, const std::vector<Step>& steps) {
  std::map<int, int32_t> references;
  for (const Step& step : steps) {
    const auto at = references.find(step.row);
    if (step.kind == Step::kAdd) {
      const int32_t reference = AddRow(handle, step.row);
      if (reference != 0) references[step.row] = reference;
    } else if (at != references.end() && step.kind == Step::kRewrite) {
      LockRecord(handle, at->second);
      LockFileBlock(handle);
      PutRecord(handle, at->second, RecordOf(step.row, 1).data(), false);
      UnlockFileBlock(handle);
      UnlockRecord(handle, at->second);
    } else if (at != references.end()) {
      LockFileBlock(handle);
      for (int k = 1; k <= 3; ++k) DeleteKey(handle, k, at->second, KeyOf(step.row, k));
      DeleteRecord(handle, at->second);
      UnlockFileBlock(handle);
      references.erase(at);
    }
    ASSERT_TRUE(EngineStatus.ok) << EngineStatus.error;
  }
}

std::vector<Step> Adds(int from, int count) {
  std::vector<Step> steps;
  for (int row = from; row < from + count; ++row) steps.push_back({Step::kAdd, row});
  return steps;
}

// Adds rows from `*row` on, one call at a time as a posting pass would, until the station
// process `child` has ended (or 200,000 rows); returns its exit status and leaves `*row` past
// the last row added.
int AddUntilChildEnds(DataFileHandle importer, pid_t child, int* row) {
  for (; *row < 200000; ++*row) {
    RunSteps(importer, Adds(*row, 1));
    int wait_status = 0;
    if (waitpid(child, &wait_status, WNOHANG) == child) {
      ++*row;
      return WEXITSTATUS(wait_status);
    }
  }
  return WaitChild(child);
}

// Adds, a repeated row whose first key is refused, rewrites and deletes, in a mixed order.
std::vector<Step> MixedSteps() {
  std::vector<Step> steps = Adds(0, 300);
  steps.push_back({Step::kAdd, 17});  // already there: taken back
  for (int row = 0; row < 300; row += 3) steps.push_back({Step::kRewrite, row});
  for (int row = 1; row < 300; row += 5) steps.push_back({Step::kDelete, row});
  const std::vector<Step> more = Adds(300, 200);  // reuses the freed slots first
  steps.insert(steps.end(), more.begin(), more.end());
  return steps;
}

// The offset of the first byte where two files differ (the shorter length when one is a prefix
// of the other), -1 when they are the same.
int64_t FirstDifference(const std::string& a, const std::string& b) {
  const std::vector<uint8_t> x = ReadFileBytes(a);
  const std::vector<uint8_t> y = ReadFileBytes(b);
  const auto [at, ignored] = std::mismatch(x.begin(), x.end(), y.begin(), y.end());
  if (at == x.end() && x.size() == y.size()) return -1;
  return at - x.begin();
}

// A dialog file holds the slot of whichever station number the open drew, so two files are
// compared by their length and how often each byte value occurs.
std::vector<int> ByteCounts(const std::vector<uint8_t>& bytes) {
  std::vector<int> counts(257, 0);
  for (const uint8_t b : bytes) ++counts[b];
  counts[256] = static_cast<int>(bytes.size());
  return counts;
}

TEST_F(WriteBatchTest, BatchedAndPerCallPassesLeaveTheSameBytes) {
  const struct {
    const char* what;
    std::vector<Step> steps;
    WriteBatchLimits limits;
    bool end_by_closing;
  } cases[] = {
      {"adds, one batch", Adds(0, 400), {std::chrono::hours(1), 1000000}, false},
      {"adds, a batch every 7 unlocks", Adds(0, 400), {std::chrono::hours(1), 7}, false},
      {"mixed, a batch every 50 unlocks", MixedSteps(), {std::chrono::hours(1), 50}, false},
      {"mixed, the close ends the batch", MixedSteps(), {std::chrono::hours(1), 1000000}, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string per_call = MakeTable("P" + std::to_string(n));
    const std::string batched = MakeTable("B" + std::to_string(n++));
    DataFileHandle handle = OpenShared(per_call);
    RunSteps(handle, c.steps);
    CloseFileBlock(&handle);
    ASSERT_TRUE(EngineStatus.ok);

    handle = OpenShared(batched);
    BeginWriteBatch(handle, c.limits);
    RunSteps(handle, c.steps);
    WriteBatchStats stats;
    if (!c.end_by_closing) EndWriteBatch(handle, &stats);
    CloseFileBlock(&handle);
    ASSERT_TRUE(EngineStatus.ok);
    if (!c.end_by_closing) {
      EXPECT_GT(stats.kept_unlocks, stats.batches);
    }

    EXPECT_EQ(FirstDifference(batched + ".DAT", per_call + ".DAT"), -1);
    EXPECT_EQ(FirstDifference(batched + ".IX", per_call + ".IX"), -1);
    EXPECT_EQ(ByteCounts(ReadFileBytes(batched + ".DIA")),
              ByteCounts(ReadFileBytes(per_call + ".DIA")));
    const TableCheckResult check = CheckTable(batched);
    EXPECT_TRUE(check.clean()) << (check.findings.empty() ? check.read_error : check.findings[0]);
  }
}

// Entries that move within a page and then leave it, in one change after a kept unlock: the
// bytes beyond the page's last entry must be those of the earlier unlock's write, not those the
// moves left in memory.
TEST_F(WriteBatchTest, APageThatShrinksAfterItsEntriesMovedLeavesTheSameBytes) {
  const auto pass = [&](const std::string& name, bool batched) {
    DataFileHandle handle = OpenShared(name);
    if (batched) BeginWriteBatch(handle, {std::chrono::hours(1), 1000000});
    LockFileBlock(handle);
    for (int i = 1; i <= 5; ++i) AddKey(handle, 1, i, "K" + std::to_string(i * 10));
    UnlockFileBlock(handle);
    LockFileBlock(handle);
    AddKey(handle, 1, 6, "K15");
    DeleteKey(handle, 1, 5, "K50");
    DeleteKey(handle, 1, 4, "K40");
    UnlockFileBlock(handle);
    ASSERT_TRUE(EngineStatus.ok) << EngineStatus.error;
    if (batched) EndWriteBatch(handle);
    CloseFileBlock(&handle);
    ASSERT_TRUE(EngineStatus.ok);
  };
  const std::string per_call = MakeTable("P");
  const std::string batched = MakeTable("B");
  pass(per_call, false);
  pass(batched, true);
  EXPECT_EQ(FirstDifference(batched + ".IX", per_call + ".IX"), -1);
}

// A record lock taken while the batch keeps the table is held in memory only; when the batch
// ends with it still held, it is placed on the file before the table is let go, so that another
// station is refused it.
TEST_F(WriteBatchTest, ARecordLockHeldWhenTheBatchEndsIsRefusedToAnotherStation) {
  const std::string name = MakeTable("R");
  DataFileHandle importer = OpenShared(name);
  RunSteps(importer, Adds(0, 3));
  BeginWriteBatch(importer, {std::chrono::hours(1), 1000000});
  LockFileBlock(importer);
  UnlockFileBlock(importer);  // kept
  LockRecord(importer, 2);
  ASSERT_TRUE(EngineStatus.ok) << EngineStatus.error;
  EndWriteBatch(importer);
  ASSERT_TRUE(EngineStatus.ok) << EngineStatus.error;
  const pid_t child = RunChild([&] {
    SetLockTiming(1, 5);
    DataFileHandle handle = nullptr;
    OpenFileBlock(&handle, name, true, false);
    if (!EngineStatus.ok) return 1;
    LockRecord(handle, 2);
    const int refused = EngineStatus.error == kErrRecordLock ? 0 : 2;
    CloseFileBlock(&handle);
    return refused;
  });
  EXPECT_EQ(WaitChild(child), 0);
  UnlockRecord(importer, 2);
  EXPECT_TRUE(EngineStatus.ok);
  Close(&importer);
}

TEST_F(WriteBatchTest, AStationThatHasTheTableOpenMakesEveryLockPerCall) {
  const std::string name = MakeTable("T");
  DataFileHandle importer = OpenShared(name);
  DataFileHandle other = OpenShared(name);  // another station, though of this process
  BeginWriteBatch(importer, {std::chrono::microseconds(1), 1000000});
  RunSteps(importer, Adds(0, 20));
  // The other station is served between the calls: a batch would keep it out.
  int32_t found = 0;
  FindKey(other, 1, &found, KeyOf(19, 1));
  EXPECT_TRUE(EngineStatus.ok) << EngineStatus.error;
  EXPECT_NE(found, 0);
  CloseFileBlock(&other);

  // Once it has gone, the next batch keeps the lock again.
  RunSteps(importer, Adds(20, 20));
  WriteBatchStats stats;
  EndWriteBatch(importer, &stats);
  EXPECT_GE(stats.shared_locks, 20);
  EXPECT_GT(stats.batches, 0);
  Close(&importer);
}

// A station that opens the table while a pass holds it in a batch waits at most one batch. It
// gets 400 attempts 1 ms apart for the open lock; a batch lasts 20 ms and the lock is free for
// some microseconds between two, so without its knock it would seldom get in.
TEST_F(WriteBatchTest, AStationOpeningInTheMiddleOfABatchIsServedWithinABatch) {
  const std::string name = MakeTable("S");
  Signal start;
  Signal served;
  const pid_t child = RunChild([&] {
    if (!start.Wait()) return 9;
    SetLockTiming(1, 100);
    DataFileHandle handle = nullptr;
    OpenFileBlock(&handle, name, true, false);
    if (!EngineStatus.ok) return 1;
    int32_t found = 0;
    FindKey(handle, 1, &found, KeyOf(0, 1));
    if (!EngineStatus.ok || found == 0) return 2;
    CloseFileBlock(&handle);
    served.Send();
    return EngineStatus.ok ? 0 : 3;
  });
  DataFileHandle importer = OpenShared(name);
  BeginWriteBatch(importer, {std::chrono::milliseconds(20), 1000000});
  RunSteps(importer, Adds(0, 10));
  start.Send();
  int row = 10;
  EXPECT_EQ(AddUntilChildEnds(importer, child, &row), 0);
  WriteBatchStats stats;
  EndWriteBatch(importer, &stats);
  EXPECT_GT(stats.shared_locks, 0);
  Close(&importer);
  const TableCheckResult check = CheckTable(name);
  EXPECT_TRUE(check.clean());
  EXPECT_EQ(check.live_records, row);
}

// A station that has the table open and waits for its lock while a pass locks per call is given
// way: it knocks, and the pass holds nothing until it got in. It gets 8 attempts 50 ms apart
// for each of 20 locks, while the pass takes and releases the lock many times a millisecond, so
// without the pass giving way some lock would be refused.
TEST_F(WriteBatchTest, AStationWaitingForTheLockIsGivenWay) {
  const std::string name = MakeTable("W");
  Signal present;
  const pid_t child = RunChild([&] {
    SetLockTiming(50, 100);
    DataFileHandle handle = nullptr;
    OpenFileBlock(&handle, name, true, false);
    if (!EngineStatus.ok) return 1;
    present.Send();
    for (int i = 0; i < 20; ++i) {
      platform::Sleep(5);
      LockFileBlock(handle);
      if (!EngineStatus.ok) return 2;
      UnlockFileBlock(handle);
    }
    // The station ends with the table open: the system lets its locks go as the process ends.
    // A close first would leave the table to the pass for the moments before the process is
    // seen to end, and a batch could begin in them.
    return 0;
  });
  ASSERT_TRUE(present.Wait());
  DataFileHandle importer = OpenShared(name);
  BeginWriteBatch(importer, {std::chrono::milliseconds(20), 1000000});
  int row = 0;
  EXPECT_EQ(AddUntilChildEnds(importer, child, &row), 0);
  WriteBatchStats stats;
  EndWriteBatch(importer, &stats);
  EXPECT_GT(stats.gave_way, 0);
  EXPECT_EQ(stats.batches, 0);
  Close(&importer);
  EXPECT_TRUE(CheckTable(name).clean());
}

TEST_F(WriteBatchTest, AStationDyingInsideABatchLeavesTheTableFlagged) {
  const struct {
    const char* what;
    bool end_batch_first;
    int32_t open_error;
  } cases[] = {
      {"killed inside a batch", false, kErrFileDefect},
      {"killed after the batch ended", true, 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = MakeTable("K" + std::to_string(n++));
    Signal done;
    const pid_t child = RunChild([&] {
      DataFileHandle handle = nullptr;
      OpenFileBlock(&handle, name, true, false);
      BeginWriteBatch(handle, {std::chrono::hours(1), 1000000});
      RunSteps(handle, Adds(0, 50));
      if (c.end_batch_first) EndWriteBatch(handle);
      done.Send();
      pause();
      return 0;
    });
    ASSERT_TRUE(done.Wait());
    kill(child, SIGKILL);
    EXPECT_EQ(WaitChild(child), 128 + SIGKILL);
    DataFileHandle handle = nullptr;
    OpenFileBlock(&handle, name, true, false);
    EXPECT_EQ(EngineStatus.error, c.open_error);
    if (handle != nullptr) {
      FileBlockInfo info;
      GetFileBlockInfo(handle, &info);
      EXPECT_EQ(info.records_allocated, 50);
      Close(&handle);
    }
  }
}

}  // namespace
}  // namespace qx::isam
