/*
 * Tests RepairTable on an APFILE02 payables table that SetUp builds fresh for each test: documents
 * 1 to 80 with all their keys, then 10 to 19 deleted again. Each test damages the table or its
 * surroundings, runs the repair and judges the result through CheckTable, Holds (a lookup by key 3
 * that compares the whole record) and Changed (a before-and-after snapshot of every file in the
 * directory). The cases are a rebuild after a half-added record, a repair stopped midway and put
 * back by the open's recovery dialog, refusals that must leave every file as it was, and a
 * flag-only clear.
 */
#include "qxisam/repair.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "common/byte_order.h"
#include "common/user_interface.h"
#include "datafiles/repair_recovery.h"
#include "isam/engine.h"
#include "isam/table_check.h"
#include "payables/payables_layout.h"
#include "support/data_test_support.h"
#include "support/isam_test_util.h"

namespace qx::isam {
namespace {

using common::ScriptedUserInterface;

// SetUp adds this many documents; after deleting 10 to 19, 80 - 10 = 70 stay live, which the first
// test expects as records_kept.
constexpr int kDocuments = 80;

// Joins the repair's report lines, one per line, for the failure messages.
std::string Lines(const RepairResult& result) {
  std::string text;
  for (const std::string& line : result.lines) text += line + "\n";
  return text;
}

// Puts the read error first, then one finding per line.
std::string Findings(const TableCheckResult& check) {
  std::string text = check.read_error;
  for (const std::string& finding : check.findings) text += finding + "\n";
  return text;
}

// A purchase document whose number is D<n>.
std::vector<uint8_t> Document(int n) {
  // Zero-filled to the table's record length, so records differ only in their number and Holds can
  // compare the whole record.
  std::vector<uint8_t> record(static_cast<size_t>(payables::Apfile02().record_length), 0);
  char number[16];
  // %04d pads the number: n = 7 gives "D0007".
  std::snprintf(number, sizeof number, "D%04d", n);
  payables::transaction::kDocumentNumber.Store(record, number);
  return record;
}

// Adds document `n` with its keys 1..`keys` and returns its reference.
int32_t AddDocument(DataFileHandle handle, int n, int keys) {
  const std::vector<uint8_t> record = Document(n);
  int32_t reference = 0;
  // The record gets its reference before any key; a `keys` below the table's key count leaves it
  // only partly keyed, which the first test uses.
  AddRecord(handle, &reference, record.data());
  for (int k = 1; k <= keys; ++k) {
    AddKey(handle, k, reference, payables::PayablesTransactionKey(record, k));
  }
  // EXPECT rather than ASSERT, so the reference is still returned to the caller.
  EXPECT_TRUE(EngineStatus.ok) << EngineStatus.error;
  return reference;
}

// APFILE02 in the test's directory: documents 1..80, 10..19 deleted again.
class RepairTest : public qx::testing::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    table_ = dir_.path() + "/APFILE02";
    const datafiles::TableDefinition& definition = payables::Apfile02();
    MakeFileBlock(table_, definition.record_length, definition.KeyCount(), definition.KeyBlock());
    DataFileHandle handle = OpenTable();
    for (int n = 1; n <= kDocuments; ++n) AddDocument(handle, n, definition.KeyCount());
    // DeleteKey and DeleteRecord take n as the reference, so this relies on a fresh table giving
    // documents 1 to 80 the references 1 to 80 in order.
    for (int n = 10; n < 20; ++n) {
      const std::vector<uint8_t> record = Document(n);
      for (int k = 1; k <= definition.KeyCount(); ++k) {
        DeleteKey(handle, k, n, payables::PayablesTransactionKey(record, k));
      }
      DeleteRecord(handle, n);
    }
    ASSERT_TRUE(EngineStatus.ok) << EngineStatus.error;
    // Closed so that every test and helper opens the table afresh; a handle left open would make
    // the repair refuse the table.
    CloseFileBlock(&handle);
  }

  // EXPECT rather than ASSERT, so a handle is returned either way.
  DataFileHandle OpenTable() {
    DataFileHandle handle = nullptr;
    OpenFileBlock(&handle, table_, false, false);
    EXPECT_TRUE(EngineStatus.ok) << EngineStatus.error;
    return handle;
  }

  // True when document `n` is found by key 3 at a live record that reads as itself.
  bool Holds(int n) {
    // Opens and closes its own handle, so no handle is held while a repair runs.
    DataFileHandle handle = OpenTable();
    int32_t reference = 0;
    const std::vector<uint8_t> record = Document(n);
    FindKey(handle, 3, &reference, payables::PayablesTransactionKey(record, 3));
    const bool found = EngineStatus.ok;
    std::vector<uint8_t> read(record.size());
    if (found) GetRecord(handle, reference, read.data(), false);
    CloseFileBlock(&handle);
    // False when key 3 finds nothing, or when the slot it points at holds a different record, such
    // as a reused one.
    return found && read == record;
  }

  std::map<std::string, std::string> Files() { return dir_.Snapshot(); }

  // The names of the files that differ from `before` (made, changed or gone), minus `ignored`.
  std::string Changed(const std::map<std::string, std::string>& before,
                      std::initializer_list<const char*> ignored = {}) {
    // Works on copies, so erasing the ignored names never touches the caller's `before`. Example:
    // a new APFILE02.SAV gives "APFILE02.SAV ", a removed file gives "name(gone) ", and no
    // difference gives "".
    std::map<std::string, std::string> now = Files();
    std::map<std::string, std::string> then = before;
    for (const char* name : ignored) {
      now.erase(name);
      then.erase(name);
    }
    std::string changed;
    for (const auto& [name, bytes] : now) {
      // contains() is checked before then[name], so the lookup never inserts an entry.
      if (!then.contains(name) || then[name] != bytes) changed += name + " ";
    }
    for (const auto& [name, bytes] : then) {
      if (!now.contains(name)) changed += name + "(gone) ";
    }
    return changed;
  }

  std::string table_;
};

TEST_F(RepairTest, AHalfAddedRecordIsDroppedAndTheRestIsRebuiltWhole) {
  // A station died adding document 81 after three of its seven keys, leaving the flag raised
  // and a journal of its last change behind.
  DataFileHandle handle = OpenTable();
  // Only keys 1 to 3 of the table's seven are added for document 81.
  AddDocument(handle, 81, 3);
  CloseFileBlock(&handle);
  testing::PatchFile(table_ + ".DAT", 20, {1});
  dir_.Write("APFILE02.DIA", std::string("\0\xe8\x03", 3));
  // The check must find the damage first, so that a clean check later shows the repair did the
  // work.
  ASSERT_FALSE(CheckTable(table_).clean());

  const RepairResult result = RepairTable(table_);
  ASSERT_EQ(result.outcome, RepairOutcome::kRebuilt) << Lines(result);
  EXPECT_EQ(result.records_kept, kDocuments - 10);
  // The one half-added record is document 81; its three key entries are the ones dropped.
  EXPECT_EQ(result.half_added, 1);
  EXPECT_EQ(result.entries_dropped, 3);
  const TableCheckResult check = CheckTable(table_);
  EXPECT_TRUE(check.clean()) << Findings(check);
  EXPECT_EQ(check.dialog, "an empty journal");
  // Ten free records, as many as the documents deleted in SetUp.
  EXPECT_EQ(check.free_records, 10);
  // A finished repair leaves neither working file; the next test shows both exist when it stops
  // midway.
  EXPECT_FALSE(dir_.Exists("APFILE02.SAV"));
  EXPECT_FALSE(dir_.Exists("APFILE02.IX~"));
  for (const int n : {1, 9, 20, 80}) EXPECT_TRUE(Holds(n)) << n;
  for (const int n : {10, 81}) EXPECT_FALSE(Holds(n)) << n;
  // The rebuilt table takes changes again, reusing the freed slots.
  handle = OpenTable();
  const int32_t reference = AddDocument(handle, 82, payables::Apfile02().KeyCount());
  // A reference from 10 to 19 shows a slot freed by SetUp's deletions was reused.
  EXPECT_TRUE(reference >= 10 && reference < 20) << reference;
  CloseFileBlock(&handle);
  EXPECT_TRUE(CheckTable(table_).clean());
}

TEST_F(RepairTest, AnInterruptedRepairIsOfferedBackByTheOpen) {
  testing::PatchFile(table_ + ".DAT", 20, {1});
  const std::map<std::string, std::string> before = Files();
  for (const int stop : {1, 2}) {
    SCOPED_TRACE(stop);
    RepairOptions options;
    // Returning false ends the repair there. With stop 1 it returns false after step 1; with stop
    // 2, step 1 gives true and step 2 gives false.
    options.after_step = [stop](int step) { return step < stop; };
    EXPECT_EQ(RepairTable(table_, options).outcome, RepairOutcome::kFailed);
    EXPECT_TRUE(dir_.Exists("APFILE02.SAV"));
    EXPECT_TRUE(dir_.Exists("APFILE02.IX~"));
    // The open's recovery dialog puts the table back as the repair found it.
    ui_.QueueAnswer(true);
    datafiles::RecoverInterruptedRepair("APFILE02");
    // The two working files are left out of the comparison; every other file must be byte for byte
    // as before the repair started.
    EXPECT_EQ(Changed(before, {"APFILE02~R.DAT", "APFILE02~X.IX"}), "");
  }
  // After both put-backs, a full repair still rebuilds the table and leaves no APFILE02~R.DAT.
  ASSERT_EQ(RepairTable(table_).outcome, RepairOutcome::kRebuilt);
  EXPECT_TRUE(CheckTable(table_).clean());
  EXPECT_FALSE(dir_.Exists("APFILE02~R.DAT"));
  EXPECT_TRUE(Holds(80));
}

TEST_F(RepairTest, WhatItCannotRepairIsLeftUntouched) {
  const struct {
    const char* what;
    std::function<void()> set_up;
    const char* says;
  } cases[] = {
      {"a table of another shape",
       [&] {
         const datafiles::TableDefinition& definition = payables::Apfile02();
         MakeFileBlock(table_, definition.record_length + 1, definition.KeyCount(),
                       definition.KeyBlock());
       },
       "not a table of ours"},
      {"a damaged data header", [&] { testing::Patch32(table_ + ".DAT", 8, 5000); },
       "damaged header"},
      {"a table whose keys it cannot build, with more than its flag wrong",
       [&] {
         std::filesystem::rename(table_ + ".DAT", dir_.path() + "/APFILE01.DAT");
         std::filesystem::rename(table_ + ".IX", dir_.path() + "/APFILE01.IX");
         testing::Patch32(dir_.path() + "/APFILE01.IX", 22, 3);
         testing::PatchFile(dir_.path() + "/APFILE01.DAT", 20, {1});
       },
       "cannot build its keys"},
  };
  // The cases build on each other: the reshaped table is the one whose header is damaged, and that
  // table is then renamed to APFILE01.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.set_up();
    const std::string table =
        dir_.Exists("APFILE01.DAT") ? dir_.path() + "/APFILE01" : table_;
    const std::map<std::string, std::string> before = Files();
    const RepairResult result = RepairTable(table);
    EXPECT_EQ(result.outcome, RepairOutcome::kRefused);
    EXPECT_NE(Lines(result).find(c.says), std::string::npos) << Lines(result);
    // No ignored names: a refusal must leave every file, including any working file, unmade and
    // unchanged.
    EXPECT_EQ(Changed(before), "");
  }
}

TEST_F(RepairTest, ATableAStationHoldsIsRefused) {
  testing::PatchFile(table_ + ".DAT", 20, {0});
  DataFileHandle handle = nullptr;
  // The handle stays open across the repair and is closed only after the comparison, so the
  // refusal can only come from the open station.
  OpenFileBlock(&handle, table_, true, false);
  ASSERT_TRUE(EngineStatus.ok) << EngineStatus.error;
  const std::map<std::string, std::string> before = Files();
  const RepairResult result = RepairTable(table_);
  EXPECT_EQ(result.outcome, RepairOutcome::kRefused);
  EXPECT_NE(Lines(result).find("a station has it open"), std::string::npos) << Lines(result);
  EXPECT_EQ(Changed(before), "");
  CloseFileBlock(&handle);
}

TEST_F(RepairTest, ALoneFlagOfATableItCannotKeyIsCleared) {
  // The same rename as the third refusal case but with only the byte-20 patch; this one ends with
  // the flag cleared, where the extra index patch there leads to a refusal.
  std::filesystem::rename(table_ + ".DAT", dir_.path() + "/APFILE01.DAT");
  std::filesystem::rename(table_ + ".IX", dir_.path() + "/APFILE01.IX");
  const std::string table = dir_.path() + "/APFILE01";
  testing::PatchFile(table + ".DAT", 20, {1});
  const RepairResult result = RepairTable(table);
  EXPECT_EQ(result.outcome, RepairOutcome::kFlagCleared) << Lines(result);
  EXPECT_TRUE(CheckTable(table).clean());
}

}  // namespace
}  // namespace qx::isam
