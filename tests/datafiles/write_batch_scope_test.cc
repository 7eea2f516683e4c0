/*
 * Checks WriteBatchScope, which holds writes to the tables it is given so they commit together
 * when it closes. While a batch is open the table's block lock stays held and the byte at offset
 * 20 of TRANS.DAT stays raised. Each call still sets DataOk and EngineStatus as it would alone.
 * Switching batching off with SetWriteBatching makes each call commit on its own. TearDown
 * switches it back on so later tests see batching.
 */
#include "datafiles/write_batch_scope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/short_string.h"
#include "datafiles/data_access.h"
#include "datafiles/fatal_error.h"
#include "isam/engine_status.h"
#include "support/data_test_support.h"

namespace qx::datafiles {
namespace {

using isam::DataFileHandle;
using isam::EngineStatus;
using qx::testing::ExitCodeOf;
using qx::testing::GetLe32;
using qx::testing::Keys;

constexpr int32_t kRecordLength = 64;
// Three short-string key fields; Record stores one text in each, and FieldKey reads key n from
// field n - 1.
const common::ShortStringField kKeyFields[] = {{4, 10}, {15, 10}, {26, 10}};

std::vector<uint8_t> Record(const std::string& k1, const std::string& k2, const std::string& k3) {
  std::vector<uint8_t> record(kRecordLength, 0);
  kKeyFields[0].Store(record, k1);
  kKeyFields[1].Store(record, k2);
  kKeyFields[2].Store(record, k3);
  return record;
}

std::string FieldKey(std::span<const uint8_t> record, int key) {
  return kKeyFields[key - 1].Load(record);
}

class WriteBatchScopeTest : public qx::testing::DataTest {
 protected:
  void TearDown() override {
    SetWriteBatching(true);
    DataTest::TearDown();
  }

  DataFileHandle OpenTable() {
    DataFileHandle handle = nullptr;
    OpenDataFile(&handle, "TRANS", kRecordLength, 3, Keys({{10, 0}, {10, 0}, {10, 0}}));
    EXPECT_TRUE(DataOk);
    return handle;
  }

  // Returns the reference of the record found by key, or 0 when the lookup fails.
  int32_t Find(DataFileHandle handle, int key, const std::string& text) {
    int32_t reference = -1;
    FindDataKey(handle, key, &reference, text);
    return DataOk ? reference : 0;
  }

  // The byte the tests read as the table's modified flag.
  char ModifiedFlag() const { return dir_.Read("TRANS.DAT")[20]; }
};

TEST_F(WriteBatchScopeTest, CallsKeepTheirMeaningAndTheScopeCommitsWhenItCloses) {
  DataFileHandle handle = OpenTable();
  WriteBatchScope scope({handle, nullptr});
  int32_t first = 0;
  AddDataRecord(handle, FieldKey, 3, &first, Record("A1", "A2", "A3"));
  ASSERT_TRUE(DataOk);
  UpdateDataRecord(handle, first, Record("A1", "A2", "A3"));
  ASSERT_TRUE(DataOk);
  int32_t second = 0;
  // B repeats A's key 3 text "A3", so the add fails, B cannot be found by key 1 and key 3 still
  // finds A.
  AddDataRecord(handle, FieldKey, 3, &second, Record("B1", "B2", "A3"));
  EXPECT_FALSE(DataOk);
  EXPECT_EQ(Find(handle, 1, "B1"), 0);
  EXPECT_EQ(Find(handle, 3, "A3"), first);
  // Kept, not yet committed: the table's lock is still held and its flag raised.
  EXPECT_TRUE(isam::IsFileBlockLocked(handle));
  EXPECT_EQ(ModifiedFlag(), 1);

  // A second failing add, so the status Close must leave in place is a failure.
  AddDataRecord(handle, FieldKey, 3, &second, Record("B1", "B2", "A3"));
  const isam::EngineStatusPair last = EngineStatus;
  scope.Close();
  EXPECT_FALSE(DataOk);  // the scope leaves the last call's result as it was
  EXPECT_EQ(EngineStatus.error, last.error);
  EXPECT_FALSE(isam::IsFileBlockLocked(handle));
  const std::string dat = dir_.Read("TRANS.DAT");
  EXPECT_EQ(dat[20], 0);
  EXPECT_EQ(GetLe32(dat, 8), 2);  // RecordsAllocated: A and the freed slot of B
  // One batch for the whole scope, and at least four unlocks held back until commit.
  EXPECT_EQ(scope.stats().batches, 1);
  EXPECT_GE(scope.stats().kept_unlocks, 4);
}

TEST_F(WriteBatchScopeTest, WithBatchingSwitchedOffEveryCallCommitsOnItsOwn) {
  // Must be switched off before the table is opened and the scope made.
  SetWriteBatching(false);
  DataFileHandle handle = OpenTable();
  WriteBatchScope scope({handle});
  int32_t reference = 0;
  AddDataRecord(handle, FieldKey, 3, &reference, Record("A1", "A2", "A3"));
  ASSERT_TRUE(DataOk);
  EXPECT_FALSE(isam::IsFileBlockLocked(handle));
  // Committed at once: lock released and flag down before the scope closes.
  EXPECT_EQ(ModifiedFlag(), 0);
  scope.Close();
  EXPECT_EQ(scope.stats().batches, 0);
}

TEST_F(WriteBatchScopeTest, AChangeCutShortInABatchIsLeftUncommittedWhenTheProgramEnds) {
  DataFileHandle handle = OpenTable();
  int calls = 0;
  // Gives key 1 correctly the first time and "CHANGED" after, so B's key 1 differs between calls
  // within the one add and the add is cut short.
  auto unsteady = [&](std::span<const uint8_t> record, int key) {
    return key == 1 && ++calls > 1 ? std::string("CHANGED") : FieldKey(record, key);
  };
  const int exit_code = ExitCodeOf([&] {
    WriteBatchScope scope({handle});
    int32_t reference = 0;
    AddDataRecord(handle, FieldKey, 3, &reference, Record("A1", "A2", "A3"));
    AddDataRecord(handle, unsteady, 3, &reference, Record("B1", "A2", "B3"));
  });
  EXPECT_EQ(exit_code, kExitFatalDataError);
  // The program ended inside the batch, so the flag stays raised.
  EXPECT_EQ(ModifiedFlag(), 1);
}

}  // namespace
}  // namespace qx::datafiles
