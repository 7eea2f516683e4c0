#include "isam/station_area.h"

#include <gtest/gtest.h>

#include <csignal>
#include <set>

#include "isam/journal.h"
#include "isam/table_check.h"
#include "support/isam_test_util.h"

namespace qx::isam {
namespace {

using testing::NetworkEngineTest;
using testing::Patch16;
using testing::Patch32;
using testing::ReadFileBytes;
using testing::RunChild;
using testing::Signal;
using testing::WaitChild;
using testing::WriteFileBytes;

constexpr int32_t kLength = 32;

class StationAreaTest : public NetworkEngineTest {
 protected:
  // A table of `count` unique keys of 8 bytes.
  std::string MakeTable(const std::string& base, int count) {
    const std::string name = dir_ / base;
    KeyBlock keys{};
    for (int i = 0; i < count; ++i) keys[2 * i] = 8;
    MakeFileBlock(name, kLength, count, keys);
    EXPECT_TRUE(EngineStatus.ok) << EngineStatus.error;
    return name;
  }

  // Adds a record under the file-block lock with the same key in indexes 1..keys.
  int32_t AddUnderLock(DataFileHandle handle, const std::string& key, int keys) {
    LockFileBlock(handle);
    EXPECT_TRUE(EngineStatus.ok) << EngineStatus.error;
    const int32_t reference = AddFilled(handle, kLength, 9);
    for (int i = 1; i <= keys; ++i) AddKey(handle, i, reference, key);
    EXPECT_TRUE(EngineStatus.ok) << EngineStatus.error;
    UnlockFileBlock(handle);
    EXPECT_TRUE(EngineStatus.ok) << EngineStatus.error;
    return reference;
  }

  int32_t Find(DataFileHandle handle, int index, const std::string& key) {
    int32_t reference = 0;
    FindKey(handle, index, &reference, key);
    return reference;
  }

  // True when a station other than the prober holds its station byte.
  bool SomeonePresent(const std::string& name) {
    EngineFile probe;
    probe.name = name + ".DIA";
    EXPECT_TRUE(OpenEngineFile(probe, true));
    const bool present = !NoStationPresent(probe);
    CloseEngineFile(probe);
    return present;
  }
};

int64_t SlotAt(const NetworkRecord& net, int k) { return kSlotAreaStart + k * net.slot_size; }

TEST_F(StationAreaTest, NetworkOpenSetsUpAStationAreaOf1001Slots) {
  const struct {
    int keys;
    int slot;
  } cases[] = {{0, 1}, {6, 1}, {7, 2}, {14, 2}, {15, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    const std::string name = MakeTable("S" + std::to_string(c.keys), c.keys);
    DataFileHandle handle = OpenShared(name);
    const NetworkRecord& net = *handle->network;
    const std::vector<uint8_t> dia = ReadFileBytes(name + ".DIA");
    ASSERT_EQ(dia.size(), 3u + 1001u * c.slot);
    EXPECT_EQ(dia[1], 0xD0);
    EXPECT_EQ(dia[2], 0x07);
    EXPECT_GE(net.station, 1);
    EXPECT_LE(net.station, 1000);
    EXPECT_EQ(net.max_station, 1000);
    int wrong = 0;
    for (int k = 0; k <= 1000; ++k) {
      const uint8_t expected = k == 0 || k == net.station ? 0x00 : 0xFF;
      for (int b = 0; b < c.slot; ++b) wrong += dia[SlotAt(net, k) + b] != expected;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(RegionHoldCount(handle->dialog_file.handle, kStationByteBase - net.station), 1);
    Close(&handle);
  }
  // A single-user engine has no stations: slot 0 alone, and a block that is not shared.
  ExitEngine();
  ASSERT_GT(InitEngine(kSingleUserMode, 500), 0);
  const std::string name = MakeTable("SINGLE", 7);
  DataFileHandle handle = OpenShared(name);
  EXPECT_EQ(handle->network->station, 0);
  EXPECT_EQ(ReadFileBytes(name + ".DIA"), (std::vector<uint8_t>{0, 0xD0, 0x07, 0, 0}));
  Close(&handle);
}

TEST_F(StationAreaTest, StationsOfOneOrTwoProcessesSeeEachOther) {
  const std::string name = MakeTable("P", 1);
  Signal opened;
  Signal done;
  const pid_t child = RunChild([&] {
    DataFileHandle other = nullptr;
    OpenFileBlock(&other, name, true, false);
    if (!EngineStatus.ok) return 1;
    opened.Send(static_cast<char>(other->network->station % 100));
    done.Wait();
    CloseFileBlock(&other);
    return EngineStatus.ok ? 0 : 2;
  });
  ASSERT_TRUE(opened.Wait());
  EXPECT_TRUE(SomeonePresent(name));
  DataFileHandle a = OpenShared(name);
  DataFileHandle b = OpenShared(name);
  EXPECT_NE(a->network->station, b->network->station);
  done.Send();
  EXPECT_EQ(WaitChild(child), 0);
  EXPECT_TRUE(SomeonePresent(name));
  Close(&a);
  EXPECT_TRUE(SomeonePresent(name));
  // A dialog file that must be set up again is refused while another station is present.
  WriteFileBytes(name + ".DIA", {0});
  DataFileHandle c = nullptr;
  OpenFileBlock(&c, name, true, false);
  EXPECT_EQ(EngineStatus.error, kErrNotExclusive);
  Close(&b);
  EXPECT_FALSE(SomeonePresent(name));
  c = OpenShared(name);  // now alone, it sets the area up again
  EXPECT_EQ(ReadFileBytes(name + ".DIA").size(), 3u + 1001u);
  Close(&c);
}

TEST_F(StationAreaTest, WritersGiveUpAfter48AttemptsAndReadersAfter12) {
  const std::string name = MakeTable("B", 1);
  DataFileHandle a = OpenShared(name);
  DataFileHandle b = OpenShared(name);
  const int32_t reference = AddUnderLock(a, "K", 1);
  LockFileBlock(a);
  ASSERT_TRUE(EngineStatus.ok);
  const struct {
    const char* what;
    std::function<void()> call;
    int32_t error;
    int64_t attempts;
  } cases[] = {
      {"file-block lock", [&] { LockFileBlock(b); }, kErrFileBlockLock, 48},
      {"find", [&] { Find(b, 1, "K"); }, kErrRefreshPrevented, 12},
      {"read", [&] { GetRecord(b, reference, std::vector<uint8_t>(kLength).data(), false); },
       kErrRefreshPrevented, 12},
  };
  for (const auto& c : cases) {
    const int64_t before = LockAttemptCount();
    c.call();
    EXPECT_EQ(EngineStatus.error, c.error) << c.what;
    EXPECT_EQ(ErrorClass(), 2) << c.what;
    EXPECT_EQ(LockAttemptCount() - before, c.attempts) << c.what;
    // Nothing is left held: neither the slots nor b's own slot.
    EXPECT_EQ(RegionHoldCount(b->dialog_file.handle, kSlotAreaStart), 0) << c.what;
    EXPECT_EQ(RegionHoldCount(b->dialog_file.handle, SlotAt(*b->network, b->network->station)), 0)
        << c.what;
  }
  EXPECT_FALSE(IsFileBlockLocked(b));
  std::vector<uint8_t> record(kLength);
  GetRecord(b, reference, record.data(), true);  // without a refresh nothing waits
  EXPECT_TRUE(EngineStatus.ok);
  LockRecord(b, reference);  // record locks are independent of the file-block lock
  EXPECT_TRUE(EngineStatus.ok);
  int32_t added = 0;
  AddRecord(b, &added, record.data());
  EXPECT_EQ(EngineStatus.error, kErrMustBeLocked);
  UnlockFileBlock(a);
  EXPECT_EQ(Find(b, 1, "K"), reference);
  LockFileBlock(b);
  EXPECT_TRUE(EngineStatus.ok);
  Close(&a);
  Close(&b);
}

TEST_F(StationAreaTest, AChangeToIndex2DropsTheOtherStationsPagesOfIndex2Only) {
  // B's slot is clear: B set the area up and published last. (A slot keeps the bits others set
  // until its station publishes, or takes in an "all" bitmap.)
  const std::string name = MakeTable("C", 3);
  DataFileHandle b = OpenShared(name);
  AddUnderLock(b, "FIRST", 3);
  DataFileHandle a = OpenShared(name);
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(Find(b, i, "FIRST"), 1);
  PagePool& pool = *Engine().pool;
  for (int i = 1; i <= 3; ++i) ASSERT_NE(pool.FindCached(b->index, i, 1), nullptr);

  LockFileBlock(a);
  const int32_t second = AddFilled(a, kLength, 4);
  AddKey(a, 2, second, "SECOND");
  UnlockFileBlock(a);
  ASSERT_TRUE(EngineStatus.ok);
  // A set the data header's and index 2's bits in B's slot, and cleared its own.
  const std::vector<uint8_t> dia = ReadFileBytes(name + ".DIA");
  EXPECT_EQ(dia[SlotAt(*b->network, b->network->station)], 0b101);
  EXPECT_EQ(dia[SlotAt(*a->network, a->network->station)], 0);
  // Index 1's header changes on the disk behind both stations' backs: B must not re-read it.
  Patch32(name + ".IX", 22, 999);

  EXPECT_EQ(Find(b, 3, "FIRST"), 1);
  EXPECT_EQ(b->data.chain.allocated, 2);
  EXPECT_EQ(b->index.at(2).header.entry_count, 2);
  EXPECT_EQ(b->index.at(1).header.entry_count, 1);
  EXPECT_NE(pool.FindCached(b->index, 1, 1), nullptr);
  EXPECT_EQ(pool.FindCached(b->index, 2, 1), nullptr);
  EXPECT_NE(pool.FindCached(b->index, 3, 1), nullptr);
  EXPECT_EQ(Find(b, 2, "SECOND"), second);
  Patch32(name + ".IX", 22, 1);
  Close(&a);
  Close(&b);
}

TEST_F(StationAreaTest, ARecordLockTakenTwiceIsReleasedOnce) {
  const std::string name = MakeTable("R", 1);
  DataFileHandle a = OpenShared(name);
  DataFileHandle b = OpenShared(name);
  LockRecord(a, 7);
  LockRecord(a, 7);
  ASSERT_TRUE(EngineStatus.ok);
  EXPECT_EQ(RegionHoldCount(a->data_file.handle, 7 * kLength), 1);
  LockRecord(b, 7);
  EXPECT_EQ(EngineStatus.error, kErrRecordLock);
  EXPECT_TRUE(b->network->record_locks.empty());
  LockRecord(b, 8);  // the neighbour is free
  EXPECT_TRUE(EngineStatus.ok);
  UnlockRecord(a, 7);
  ASSERT_TRUE(EngineStatus.ok);
  LockRecord(b, 7);
  EXPECT_TRUE(EngineStatus.ok);
  UnlockRecord(a, 7);  // no longer held by a: nothing happens
  EXPECT_TRUE(EngineStatus.ok);
  Close(&b);  // closing releases every record lock of the block
  LockRecord(a, 7);
  LockRecord(a, 8);
  EXPECT_TRUE(EngineStatus.ok);
  Close(&a);
}

TEST_F(StationAreaTest, ADialogFileThatLostItsMarkerIsRebuiltAtTheNextRefresh) {
  const std::string name = MakeTable("M", 1);
  DataFileHandle a = OpenShared(name);
  AddUnderLock(a, "ONE", 1);
  AddUnderLock(a, "TWO", 1);
  DataFileHandle b = OpenShared(name);
  const std::vector<uint8_t> area = ReadFileBytes(name + ".DIA");
  // The before-image of the second add: one record allocated.
  std::vector<uint8_t> journal = {0, 0xE8, 0x03, 0, 0};
  journal.resize(journal.size() + kHeaderImageSize + 4, 0);
  common::StoreLe32(&journal[5], -1);
  common::StoreLe32(&journal[13], 1);
  common::StoreLe32(&journal[17], kLength);
  common::StoreLe32(&journal[21], 1);
  common::StoreLe32(&journal[33], kNoLink);
  std::vector<uint8_t> zeros = area;
  zeros[1] = zeros[2] = 0;
  const struct {
    const char* what;
    std::vector<uint8_t> dialog;
    bool b_holds_its_slot;
    int32_t error;
    int32_t records;
  } cases[] = {
      {"other station reading", {0}, true, kErrFileBlockLock, 2},
      {"cleared for a journal", {0}, false, 0, 2},
      {"a journal of one header", journal, false, 0, 1},
      {"marker overwritten by zeros", zeros, false, kErrRepairFailed, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(name + ".DIA", c.dialog);
    const int64_t b_slot = SlotAt(*b->network, b->network->station);
    if (c.b_holds_its_slot) {
      ASSERT_TRUE(LockRegion(b->dialog_file.handle, b_slot, 1, 0, 0));
    }
    Find(a, 1, "ONE");
    EXPECT_EQ(EngineStatus.error, c.error);
    if (c.b_holds_its_slot) UnlockRegion(b->dialog_file.handle, b_slot, 1);
    if (c.error != 0) {
      EXPECT_EQ(ReadFileBytes(name + ".DIA"), c.dialog);
      continue;
    }
    const std::vector<uint8_t> rebuilt = ReadFileBytes(name + ".DIA");
    ASSERT_EQ(rebuilt.size(), area.size());
    EXPECT_EQ(rebuilt[1], 0xD0);
    EXPECT_EQ(rebuilt[SlotAt(*a->network, a->network->station)], 0);
    EXPECT_EQ(rebuilt[b_slot], 0xFF);
    EXPECT_EQ(a->data.chain.allocated, c.records);
    // B takes everything in at its next operation and clears its slot.
    Find(b, 1, "ONE");
    EXPECT_TRUE(EngineStatus.ok);
    EXPECT_EQ(b->data.chain.allocated, c.records);
    EXPECT_EQ(ReadFileBytes(name + ".DIA")[b_slot], 0);
  }
}

TEST_F(StationAreaTest, ATableLeftHalfChangedIsRefusedAtTheLock) {
  // The stations' last change before the other one died: a plain add, or in save mode a change
  // group that deleted a record (its record change goes back to the disk flagged, and the group
  // lowers the flag at its end).
  for (const bool save_mode : {false, true}) {
    SCOPED_TRACE(save_mode ? "save mode, after a change group" : "no save mode");
    const std::string name = MakeTable(save_mode ? "HS" : "H", 1);
    DataFileHandle a = OpenShared(name, save_mode);
    DataFileHandle b = OpenShared(name, save_mode);
    AddUnderLock(a, "ONE", 1);
    if (save_mode) {
      for (DataFileHandle h : {a, b}) {
        const int32_t reference = AddUnderLock(h, "GONE", 1);
        LockFileBlock(h);
        BeginChangeGroup(h);
        DeleteKey(h, 1, reference, "GONE");
        DeleteRecord(h, reference);
        EndChangeGroup(h, true);
        UnlockFileBlock(h);
        ASSERT_TRUE(EngineStatus.ok) << EngineStatus.error;
        ASSERT_EQ(ReadFileBytes(name + ".DAT")[kModifiedFlagOffset], 0);
      }
    }
    // What a station that died in the middle of its change leaves behind.
    testing::PatchFile(name + ".DAT", kModifiedFlagOffset, {1});
    for (DataFileHandle h : {a, b}) {
      LockFileBlock(h);
      EXPECT_EQ(EngineStatus.error, kErrFileDefect);
      EXPECT_FALSE(IsFileBlockLocked(h));
      EXPECT_EQ(RegionHoldCount(h->dialog_file.handle, kSlotAreaStart), 0);
    }
    EXPECT_EQ(Find(b, 1, "ONE"), 1);  // reading goes on
    Close(&a);
    Close(&b);
    EXPECT_EQ(ReadFileBytes(name + ".DAT")[kModifiedFlagOffset], 1);  // nobody cleared the flag
    DataFileHandle c = nullptr;
    OpenFileBlock(&c, name, true, false);
    EXPECT_EQ(EngineStatus.error, kErrFileDefect);
  }
}

TEST_F(StationAreaTest, EveryChangeAfterACommitRaisesTheModifiedFlagAgain) {
  for (const uint8_t mode : {kNetworkMode, kSingleUserMode}) {
    SCOPED_TRACE(mode == kNetworkMode ? "network engine" : "single-user engine");
    ExitEngine();
    ASSERT_GT(InitEngine(mode, 500), 0);
    const std::string name = MakeTable(mode == kNetworkMode ? "FN" : "FS", 1);
    const std::string dat = name + ".DAT";
    DataFileHandle handle = OpenShared(name);
    for (int round = 0; round < 2; ++round) {
      LockFileBlock(handle);
      AddFilled(handle, kLength, 3);
      EXPECT_EQ(ReadFileBytes(dat)[kModifiedFlagOffset], 1) << round;
      UnlockFileBlock(handle);
      EXPECT_EQ(ReadFileBytes(dat)[kModifiedFlagOffset], 0) << round;
    }
    // A rewrite without the lock raises the flag too; it is this station's own, not a dead
    // station's, and its next lock commits it.
    PutRecord(handle, 1, std::vector<uint8_t>(kLength, 0).data(), true);
    EXPECT_EQ(ReadFileBytes(dat)[kModifiedFlagOffset], 1);
    LockFileBlock(handle);
    EXPECT_TRUE(EngineStatus.ok) << EngineStatus.error;
    AddFilled(handle, kLength, 4);
    UnlockFileBlock(handle);
    EXPECT_EQ(ReadFileBytes(dat)[kModifiedFlagOffset], 0);
    Close(&handle);
  }
}

// Adds `count` records tagged (station, i) with two keys, retrying lock conflicts as the access
// layer does; 0 when every add went through and each can be found again.
int AddAsStation(const std::string& name, int station, int count) {
  DataFileHandle handle = nullptr;
  do {
    OpenFileBlock(&handle, name, true, false);
  } while (ErrorClass() == 2);
  if (!EngineStatus.ok) return 1;
  for (int i = 0; i < count; ++i) {
    const std::string key = std::to_string(station) + "-" + std::to_string(i);
    std::vector<uint8_t> record(kLength, 0);
    record[4] = static_cast<uint8_t>(station);
    record[5] = static_cast<uint8_t>(i);
    int32_t reference = 0;
    do {
      LockFileBlock(handle);
    } while (ErrorClass() == 2);
    if (!EngineStatus.ok) return 2;
    AddRecord(handle, &reference, record.data());
    if (EngineStatus.ok) AddKey(handle, 1, reference, key);
    if (EngineStatus.ok) AddKey(handle, 2, reference, "S" + key);
    if (!EngineStatus.ok) return 3;
    UnlockFileBlock(handle);
    if (!EngineStatus.ok) return 4;
    int32_t found = 0;
    do {
      FindKey(handle, 1, &found, key);
    } while (ErrorClass() == 2);
    if (found != reference) return 5;
  }
  CloseFileBlock(&handle);
  return EngineStatus.ok ? 0 : 6;
}

TEST_F(StationAreaTest, FourStationProcessesAddToOneTableAndNothingIsLost) {
  const std::string name = MakeTable("F", 2);
  constexpr int kStations = 4;
  constexpr int kAdds = 60;
  std::vector<pid_t> children;
  for (int s = 0; s < kStations; ++s) {
    children.push_back(RunChild([&] { return AddAsStation(name, s, kAdds); }));
  }
  for (const pid_t child : children) EXPECT_EQ(WaitChild(child), 0);

  DataFileHandle handle = OpenShared(name);
  FileBlockInfo info;
  GetFileBlockInfo(handle, &info);
  EXPECT_EQ(info.records_allocated, kStations * kAdds);
  std::set<int32_t> references;
  for (int s = 0; s < kStations; ++s) {
    for (int i = 0; i < kAdds; ++i) {
      const std::string key = std::to_string(s) + "-" + std::to_string(i);
      const int32_t reference = Find(handle, 1, key);
      ASSERT_NE(reference, 0) << key;
      EXPECT_EQ(Find(handle, 2, "S" + key), reference);
      std::vector<uint8_t> record(kLength);
      GetRecord(handle, reference, record.data(), false);
      EXPECT_EQ(record[4], s);
      EXPECT_EQ(record[5], i);
      references.insert(reference);
    }
  }
  EXPECT_EQ(references.size(), static_cast<size_t>(kStations * kAdds));
  Close(&handle);
  const TableCheckResult check = CheckTable(name);
  EXPECT_TRUE(check.clean()) << (check.findings.empty() ? "" : check.findings[0]);
}

TEST_F(StationAreaTest, AStationKilledInTheMiddleOfAChangeLeavesTheTableDefective) {
  const std::string name = MakeTable("K", 2);
  Signal ready;
  Signal go;
  const pid_t child = RunChild([&] {
    DataFileHandle handle = nullptr;
    OpenFileBlock(&handle, name, true, false);
    ready.Send();
    go.Wait();
    LockFileBlock(handle);
    int32_t reference = 0;
    std::vector<uint8_t> record(kLength, 0);
    AddRecord(handle, &reference, record.data());
    AddKey(handle, 1, reference, "HALF");
    ready.Send();
    pause();
    return 0;
  });
  ASSERT_TRUE(ready.Wait());
  DataFileHandle survivor = OpenShared(name);
  go.Send();
  ASSERT_TRUE(ready.Wait());
  kill(child, SIGKILL);
  EXPECT_EQ(WaitChild(child), 128 + SIGKILL);

  LockFileBlock(survivor);
  EXPECT_EQ(EngineStatus.error, kErrFileDefect);
  Close(&survivor);
  DataFileHandle reopened = nullptr;
  OpenFileBlock(&reopened, name, true, false);
  EXPECT_EQ(EngineStatus.error, kErrFileDefect);
}

}  // namespace
}  // namespace qx::isam
