/*
 * Builds one sound table, damages it in known ways, and checks that CheckTable reports each damage
 * while the engine, run over the same files by Exercise, refuses with an error instead of crashing
 * or hanging. Restore puts back the pristine .DAT and .IX images captured in SetUp and deletes any
 * dialog file, so each case starts from the same table. HeaderRecord and WriteJournal build
 * journals in the dialog file. Change alters the table through the engine itself. TableReader and
 * EscapeKey are checked on the same fixture.
 */
#include "isam/table_check.h"

#include <gtest/gtest.h>

#include "isam/journal.h"
#include "isam/table_reader.h"
#include "support/isam_test_util.h"

namespace qx::isam {
namespace {

using testing::EngineTest;
using testing::Patch16;
using testing::Patch32;
using testing::PatchFile;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

constexpr int32_t kRecord = 32;
constexpr int64_t kSection = 1184;  // one index of KeyLen 10

// Three-digit zero padding keeps keys in numeric order when compared as bytes, so K009 sorts
// before K010.
std::string K(int n) {
  char key[16];
  std::snprintf(key, sizeof key, "K%03d", n);
  return key;
}

// The read error comes first, then every finding on its own line, so a test can search one string
// for a finding's text.
std::string Findings(const TableCheckResult& r) {
  std::string all = r.read_error;
  for (const std::string& f : r.findings) all += f + "\n";
  return all;
}

// A sound table of 100 records keyed K000..K099, records 5 and 6 deleted with their keys.
class TableCheckTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    name_ = dir_ / "C";
    Make(name_, kRecord, {{10, false}});
    DataFileHandle handle = Open(name_);
    for (int i = 0; i < 100; ++i) {
      const int32_t reference = AddFilled(handle, kRecord, 1);
      AddKey(handle, 1, reference, K(i));
    }
    // Record r carries key K(r - 1), so deleting records 5 and 6 removes keys K004 and K005.
    for (const int32_t reference : {5, 6}) {
      DeleteKey(handle, 1, reference, K(reference - 1));
      DeleteRecord(handle, reference);
    }
    ASSERT_TRUE(EngineStatus.ok);
    Close(&handle);
    dat_ = ReadFileBytes(name_ + ".DAT");
    ix_ = ReadFileBytes(name_ + ".IX");
    // The index header holds the root page at byte 16, and child 0 of the root (page byte 2) gives
    // the leftmost leaf. Page p starts at p * kSection.
    root_ = common::LoadLe32(ix_.data() + 16);
    leaf_ = common::LoadLe32(ix_.data() + root_ * kSection + 2);
  }

  void Restore() {
    WriteFileBytes(name_ + ".DAT", dat_);
    WriteFileBytes(name_ + ".IX", ix_);
    // Removing the dialog file keeps a journal or station area left by the last case from changing
    // how the next one opens.
    std::filesystem::remove(name_ + ".DIA");
  }

  // Changes the sound table through the engine, as a station cut short would have left it.
  void Change(const std::function<void(DataFileHandle)>& change) {
    DataFileHandle handle = Open(name_);
    change(handle);
    ASSERT_TRUE(EngineStatus.ok) << EngineStatus.error;
    Close(&handle);
  }

  // A dialog file holding `words` as a journal after its first byte.
  void WriteJournal(const std::vector<uint8_t>& records) {
    std::vector<uint8_t> bytes{0};
    bytes.insert(bytes.end(), records.begin(), records.end());
    WriteFileBytes(name_ + ".DIA", bytes);
  }

  // A header record (kind 1000) of header `h` imaged from the table as it is, with `link`.
  std::vector<uint8_t> HeaderRecord(int h, int32_t link) {
    // The layout is kind (2 bytes), header number (2), a 28-byte image at 4 and the link at 32.
    // The data header image uses only its first 21 bytes.
    std::vector<uint8_t> record(36, 0);
    common::StoreLe16(record.data(), 1000);
    common::StoreLe16(record.data() + 2, static_cast<uint16_t>(h));
    const std::vector<uint8_t>& from = h == 0 ? dat_ : ix_;
    std::copy(from.begin(), from.begin() + (h == 0 ? 21 : 28), record.begin() + 4);
    common::StoreLe32(record.data() + 32, link);
    return record;
  }

  // Runs reads and changes on the table; returns the errors seen. Never crashes or hangs on a
  // damaged table: that is what this exercises.
  std::vector<int32_t> Exercise() {
    std::vector<int32_t> errors;
    DataFileHandle handle = nullptr;
    // A refused open yields that one error, and none of the later steps run.
    OpenFileBlock(&handle, name_, false, false);
    if (!EngineStatus.ok) return {EngineStatus.error};
    auto note = [&] {
      if (!EngineStatus.ok) errors.push_back(EngineStatus.error);
    };
    // The keys K004 and K005 have no records. Looking them up would return not-found, which is not
    // damage.
    for (int i = 0; i < 100; ++i) {
      if (i == 4 || i == 5) continue;  // deleted when the table was made
      int32_t reference = 0;
      FindKey(handle, 1, &reference, K(i));
      note();
    }
    // New records take the two freed slots first and then extend the file, so adds and frees both
    // run against the damaged parts.
    for (int i = 100; i < 140; ++i) {
      int32_t reference = 0;
      std::vector<uint8_t> record(kRecord, 0);
      AddRecord(handle, &reference, record.data());
      note();
      AddKey(handle, 1, reference, K(i));
      note();
    }
    // Using reference i + 1 with key K(i) follows the fixture's numbering, so these deletes remove
    // pairs that actually exist in a sound table.
    for (int i = 10; i < 100; i += 2) {
      DeleteKey(handle, 1, i + 1, K(i));
      note();
      DeleteRecord(handle, i + 1);
      note();
    }
    CloseFileBlock(&handle);
    note();
    return errors;
  }

  std::string name_;
  std::vector<uint8_t> dat_;
  std::vector<uint8_t> ix_;
  int32_t root_ = 0;
  int32_t leaf_ = 0;
};

TEST_F(TableCheckTest, SoundTableHasNoFindings) {
  const TableCheckResult result = CheckTable(name_);
  EXPECT_TRUE(result.clean()) << Findings(result);
  EXPECT_EQ(result.records_allocated, 100);
  EXPECT_EQ(result.free_records, 2);
  EXPECT_EQ(result.live_records, 98);
  ASSERT_EQ(result.indexes.size(), 1u);
  EXPECT_EQ(result.indexes[0].entries, 98);
  EXPECT_EQ(result.indexes[0].depth, 2);
  EXPECT_TRUE(Exercise().empty());
  EXPECT_TRUE(CheckTable(name_).clean()) << Findings(CheckTable(name_));
}

TEST_F(TableCheckTest, DamageIsFoundAndTheEngineRefusesInsteadOfCrashing) {
  // These are byte offsets of the root page and its leftmost leaf within the index file.
  const int64_t root_at = root_ * kSection;
  const int64_t leaf_at = leaf_ * kSection;
  const struct {
    const char* what;
    std::function<void()> damage;
    const char* finding;
    int32_t engine_error;  // must be among the engine's errors; 0: any outcome
  } cases[] = {
      {"record chain cycle", [&] { Patch32(name_ + ".DAT", 5 * kRecord, 6); }, "reached twice", 0},
      {"record chain link out of range", [&] { Patch32(name_ + ".DAT", 6 * kRecord, 500); },
       "out of range", kErrConsistency},
      {"FreeCount too high", [&] { Patch32(name_ + ".DAT", 4, 3); }, "FreeCount", 0},
      {"modified flag", [&] { PatchFile(name_ + ".DAT", 20, {1}); }, "modified flag",
       kErrFileDefect},
      {"200 keys", [&] { Patch32(name_ + ".DAT", 16, 200); }, "200 keys", kErrTooManyKeys},
      {"page count 63", [&] { Patch16(name_ + ".IX", leaf_at, 63); }, "63 entries",
       kErrConsistency},
      {"key length over KeyLen", [&] { PatchFile(name_ + ".IX", leaf_at + 6 + 8, {11}); },
       "key length 11", kErrConsistency},
      {"keys out of order", [&] { PatchFile(name_ + ".IX", leaf_at + 6 + 9 + 1, {'9'}); },
       "out of key order", 0},
      {"child pointing to the root", [&] { Patch32(name_ + ".IX", root_at + 6 + 4, root_); },
       "reached twice", kErrConsistency},
      {"child out of range", [&] { Patch32(name_ + ".IX", root_at + 2, 99); }, "out of range",
       kErrConsistency},
      {"EntryCount", [&] { Patch32(name_ + ".IX", 22, 97); }, "EntryCount", 0},
      {"entry of a free record", [&] { Patch32(name_ + ".IX", leaf_at + 6, 5); }, "free", 0},
      {"page chain out of range", [&] { Patch32(name_ + ".IX", 0, 77); }, "out of range", 0},
      {"index file cut short", [&] { testing::TruncateFile(name_ + ".IX", 2 * kSection); },
       "past the end", kErrRead},
      {"PageSize 63", [&] { Patch16(name_ + ".IX", 26, 63); }, "10122", kErrMaxPageSizeTooSmall},
      // A record the index lacks, with EntryCount agreeing: only the records tell.
      {"live record missing from the index",
       [&] { Change([](DataFileHandle h) { DeleteKey(h, 1, 50, K(49)); }); },
       "record 50 is live but has no entry", 0},
      {"live record listed twice",
       [&] { Change([](DataFileHandle h) { AddKey(h, 1, 50, "K049b"); }); },
       "record 50 has 2 entries", 0},
      // A rollback that put the header back but not the record's head: it reads as freed.
      {"live record holding a free-chain link", [&] { Patch32(name_ + ".DAT", 7 * kRecord, -1); },
       "record 7: live, but its first four bytes hold -1", 0},
      {"dialog file of two bytes", [&] { WriteFileBytes(name_ + ".DIA", {0, 0}); }, "2 bytes",
       kErrRead},
      {"journal whose first word is 0", [&] { WriteJournal({0, 0}); }, "kind 0",
       kErrRepairFailed},
      {"journal record cut short",
       [&] {
         std::vector<uint8_t> record = HeaderRecord(1, kNoLink);
         record.resize(20);
         WriteJournal(record);
       },
       "cut short", kErrRepairFailed},
      {"journal page outside the index file",
       [&] {
         std::vector<uint8_t> record(PageRecordSize(1, 10), 0);
         common::StoreLe16(record.data(), 1);
         common::StoreLe16(record.data() + 2, 1);
         // The page number sits 8 bytes before the record's end. 999 lies far past the handful of
         // pages this table's index file holds.
         common::StoreLe32(record.data() + record.size() - 8, 999);
         WriteJournal(record);
       },
       "outside the index file", kErrRepairFailed},
  };
  for (const auto& c : cases) {
    Restore();
    c.damage();
    const TableCheckResult result = CheckTable(name_);
    EXPECT_TRUE(result.readable) << c.what;
    // The finding is matched as a substring of all findings, so only a distinctive part of its
    // wording is pinned.
    EXPECT_NE(Findings(result).find(c.finding), std::string::npos) << c.what << ":\n"
                                                                   << Findings(result);
    const std::vector<int32_t> errors = Exercise();
    // A zero means the case only requires that the engine does not crash; any set of errors,
    // including none, passes.
    if (c.engine_error != 0) {
      EXPECT_NE(std::find(errors.begin(), errors.end(), c.engine_error), errors.end()) << c.what;
    }
    // Whatever happened, every block closed or was refused cleanly.
    EXPECT_TRUE(Engine().open_blocks.empty() || !EngineStatus.ok) << c.what;
    // This clears the engine's list of blocks, so a block left by a refused close cannot carry
    // into the next case.
    testing::ForgetOpenBlocks();
  }
}

// A header claiming millions of records the index never heard of, in a data file long enough
// to hold them (as a replayed journal can leave it): the check lists the first thousand findings
// and says there are more, instead of spending minutes describing each record.
TEST_F(TableCheckTest, HugeDamagedTableIsCheckedInOnePassWithFindingsCapped) {
  constexpr int32_t kClaimed = 4'000'000;
  Patch32(name_ + ".DAT", 8, kClaimed);
  // Record r starts at r * kRecord, with the header in slot 0. The file must hold kClaimed + 1
  // slots: 4,000,001 * 32 = 128,000,032 bytes.
  testing::TruncateFile(name_ + ".DAT", (int64_t{kClaimed} + 1) * kRecord);
  const TableCheckResult result = CheckTable(name_);
  EXPECT_EQ(result.records_allocated, kClaimed);
  // This is 1000 findings plus the closing line saying more were not listed.
  ASSERT_EQ(result.findings.size(), 1001u);
  EXPECT_EQ(result.findings.back(), "further findings not listed");
}

TEST_F(TableCheckTest, DialogFilesTheOpenAcceptsAreNoFinding) {
  const struct {
    const char* what;
    std::function<void()> make;
    const char* dialog;
  } cases[] = {
      {"none", [&] { std::filesystem::remove(name_ + ".DIA"); }, "none"},
      {"empty journal", [&] { WriteFileBytes(name_ + ".DIA", {0}); }, "an empty journal"},
      {"journal that replays",
       [&] {
         std::vector<uint8_t> records = HeaderRecord(0, kNoLink);
         const std::vector<uint8_t> index = HeaderRecord(1, kNoLink);
         records.insert(records.end(), index.begin(), index.end());
         WriteJournal(records);
       },
       "a journal of 2 record(s)"},
      {"station area",
       [&] {
         DataFileHandle handle = nullptr;
         OpenFileBlock(&handle, name_, true, false);
         ASSERT_TRUE(EngineStatus.ok) << EngineStatus.error;
         Close(&handle);
       },
       "a station area of"},
  };
  for (const auto& c : cases) {
    Restore();
    c.make();
    const TableCheckResult result = CheckTable(name_);
    EXPECT_TRUE(result.clean()) << c.what << ":\n" << Findings(result);
    // rfind from position 0 returns 0 only when the description starts with the expected text, so
    // this is a prefix test.
    EXPECT_EQ(result.dialog.rfind(c.dialog, 0), 0u) << c.what << ": " << result.dialog;
  }
}

TEST_F(TableCheckTest, DescentDeeperThanEightLevelsIsRefused) {
  // Ten pages, each of no entries leading to the next, and a leaf of one entry at the bottom.
  std::vector<uint8_t> ix(11 * kSection, 0);
  // The header fields set here, as the damage cases name them: the page chain at 0 (here -1), the
  // root at 16 (page 1), EntryCount at 22 (one entry) and PageSize at 26.
  common::StoreLe32(ix.data() + 0, -1);
  common::StoreLe32(ix.data() + 8, 10);
  common::StoreLe32(ix.data() + 12, 1184);
  common::StoreLe32(ix.data() + 16, 1);
  common::StoreLe32(ix.data() + 22, 1);
  common::StoreLe16(ix.data() + 26, 62);
  // Page p's child 0 points to page p + 1. Descending from the root through pages 1 to 10 takes
  // ten levels to reach the leaf.
  for (int p = 1; p < 10; ++p) common::StoreLe32(ix.data() + p * kSection + 2, p + 1);
  uint8_t* leaf = ix.data() + 10 * kSection;
  common::StoreLe16(leaf, 1);
  common::StoreLe32(leaf + 6, 1);
  leaf[6 + 8] = 1;
  leaf[6 + 9] = 'A';
  WriteFileBytes(name_ + ".IX", ix);
  // The check itself reports the excess depth, and the find and add below must then fail with a
  // consistency error rather than run off.
  EXPECT_NE(Findings(CheckTable(name_)).find("deeper than 8"), std::string::npos);
  DataFileHandle handle = Open(name_);
  int32_t reference = 0;
  FindKey(handle, 1, &reference, "A");
  EXPECT_EQ(EngineStatus.error, kErrConsistency);
  AddKey(handle, 1, 1, "B");
  EXPECT_EQ(EngineStatus.error, kErrConsistency);
  testing::ForgetOpenBlocks();
}

TEST_F(TableCheckTest, UnreadableTables) {
  EXPECT_FALSE(CheckTable(dir_ / "NOPE").readable);
  // Ten bytes cannot hold the data header, so the table is unreadable, not merely damaged.
  testing::TruncateFile(name_ + ".DAT", 10);
  EXPECT_FALSE(CheckTable(name_).readable);
  Restore();
  std::filesystem::remove(name_ + ".IX");
  EXPECT_FALSE(CheckTable(name_).readable);
}

TEST_F(TableCheckTest, ReaderWalksEntriesInKeyOrder) {
  TableReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(name_, &error)) << error;
  std::vector<std::string> keys;
  ASSERT_TRUE(reader.WalkIndex(1, [&](int32_t, const uint8_t* key, int length) {
    keys.emplace_back(reinterpret_cast<const char*>(key), length);
  }));
  // This is 100 keys less the two deleted with records 5 and 6.
  ASSERT_EQ(keys.size(), 98u);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  // K004 and K005 are gone, so index 4 holds K006.
  EXPECT_EQ(keys[4], K(6));
  const uint8_t odd[] = {'a', '\\', 0x00, 0xE0};
  // A backslash is doubled, and the bytes 0x00 and 0xE0 become \x00 and \xE0 with uppercase hex; a
  // printable 'a' passes through unchanged.
  EXPECT_EQ(EscapeKey(odd, 4), "a\\\\\\x00\\xE0");
}

}  // namespace
}  // namespace qx::isam
