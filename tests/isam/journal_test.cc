#include "isam/journal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>

#include "isam/station_area.h"
#include "isam/table_check.h"
#include "isam/table_reader.h"
#include "support/isam_test_util.h"

namespace qx::isam {
namespace {

using testing::EngineTest;
using testing::FileExists;
using testing::ForgetOpenBlocks;
using testing::ReadFileBytes;
using testing::RunChild;
using testing::Signal;
using testing::WaitChild;
using testing::WriteFileBytes;

constexpr int32_t kLength = 32;

// One index's entries in key order, as a table reader walks them.
std::vector<std::pair<std::string, int32_t>> Entries(const std::string& name, int index) {
  TableReader reader;
  std::string error;
  std::vector<std::pair<std::string, int32_t>> entries;
  if (!reader.Open(name, &error)) return entries;
  reader.WalkIndex(index, [&](int32_t reference, const uint8_t* key, int length) {
    entries.emplace_back(std::string(reinterpret_cast<const char*>(key), length), reference);
  });
  return entries;
}

std::string CheckFindings(const std::string& name) {
  const TableCheckResult check = CheckTable(name, CheckScope::kStructure);
  if (!check.readable) return check.read_error;
  return check.findings.empty() ? "" : check.findings[0];
}

// A header record: 1000, h, the 28-byte image, the link.
std::vector<uint8_t> HeaderRecord(int h, const uint8_t* image, int32_t link) {
  std::vector<uint8_t> record(kHeaderRecordSize);
  common::StoreLe16(&record[0], kHeaderRecordKind);
  common::StoreLe16(&record[2], static_cast<uint16_t>(h));
  std::memcpy(&record[4], image, kHeaderImageSize);
  common::StoreLe32(&record[4 + kHeaderImageSize], link);
  return record;
}

std::vector<uint8_t> Journal(std::initializer_list<std::vector<uint8_t>> records) {
  std::vector<uint8_t> bytes = {0};
  for (const auto& record : records) bytes.insert(bytes.end(), record.begin(), record.end());
  return bytes;
}

// Fails exactly the n-th write that reaches the engine's file layer from now on, and counts
// every write.
class FailNthWrite {
 public:
  explicit FailNthWrite(int n) {
    SetWriteFailure([this, n](const std::string&, int64_t, uint32_t) { return ++writes_ == n; });
  }
  ~FailNthWrite() { SetWriteFailure(nullptr); }
  int writes() const { return writes_; }

 private:
  int writes_ = 0;
};

class JournalTest : public EngineTest {
 protected:
  // A table of two indexes of 10-byte keys, the second with duplicates.
  std::string MakeTable(const std::string& base) {
    const std::string name = dir_ / base;
    Make(name, kLength, {{10, false}, {10, true}});
    return name;
  }

  DataFileHandle OpenSaving(const std::string& name, bool network) {
    DataFileHandle handle = nullptr;
    OpenFileBlock(&handle, name, network, true);
    EXPECT_TRUE(EngineStatus.ok) << EngineStatus.error;
    return handle;
  }

  // Adds records 0..count-1 with keys "K<i>" (index 1) and "D<i mod 3>" (index 2).
  void AddRows(DataFileHandle handle, int from, int count) {
    LockFileBlock(handle);
    for (int i = from; i < from + count; ++i) {
      const int32_t reference = AddFilled(handle, kLength, static_cast<uint8_t>(i));
      AddKey(handle, 1, reference, "K" + std::to_string(1000 + i));
      AddKey(handle, 2, reference, "D" + std::to_string(i % 3));
      ASSERT_TRUE(EngineStatus.ok) << EngineStatus.error;
    }
    UnlockFileBlock(handle);
    ASSERT_TRUE(EngineStatus.ok) << EngineStatus.error;
  }

  // Restarts the engine in `mode`.
  void Restart(uint8_t mode) {
    ExitEngine();
    ASSERT_GT(InitEngine(mode, 500), 0);
  }
};

TEST_F(JournalTest, RecordsHaveTheirSizesAndLayouts) {
  const struct {
    int entries;
    int key_len;
    int size;
  } sizes[] = {{3, 10, 71}, {1, 1, 24}, {62, 100, 6772}};
  for (const auto& s : sizes) EXPECT_EQ(PageRecordSize(s.entries, s.key_len), s.size);

  const std::string name = MakeTable("L");
  DataFileHandle handle = OpenSaving(name, false);
  ASSERT_EQ(ReadFileBytes(name + ".DIA").size(), 1u);
  // A page of 3 entries of KeyLen 10, with a child 0 whose two halves differ.
  uint8_t page[6 + 3 * 19];
  for (size_t i = 0; i < sizeof page; ++i) page[i] = static_cast<uint8_t>(0x40 + i);
  common::StoreLe16(page, 3);
  common::StoreLe32(page + 2, 0x0A0B0C0D);
  DialogJournal& journal = *handle->journal;
  journal.BeginOperation();
  ASSERT_TRUE(journal.BeforePageChange(2, 5, page));
  ASSERT_TRUE(journal.BeforePageChange(2, 5, page));  // once per operation
  std::vector<uint8_t> dia = ReadFileBytes(name + ".DIA");
  ASSERT_EQ(dia.size(), 1u + 71u);
  const uint8_t* record = dia.data() + 1;
  EXPECT_EQ(common::LoadLe16(record), 3);
  EXPECT_EQ(common::LoadLe16(record + 2), 2);  // the index number over the low half of child 0
  EXPECT_EQ(std::vector<uint8_t>(record + 4, record + 63),
            std::vector<uint8_t>(page + 4, page + 63));
  EXPECT_EQ(common::LoadLe32(record + 63), 5);
  EXPECT_EQ(common::LoadLe32(record + 67), 0x0A0B0C0D);

  ASSERT_TRUE(journal.AppendIndexHeader(1, handle->index.at(1).header, 9));
  ASSERT_TRUE(journal.AppendDataHeader(handle->data, kNoLink));
  dia = ReadFileBytes(name + ".DIA");
  ASSERT_EQ(dia.size(), 1u + 71u + 36u + 36u);
  uint8_t image[kHeaderImageSize] = {};
  EncodeIndexHeader(handle->index.at(1).header, image);
  EXPECT_EQ(std::vector<uint8_t>(dia.begin() + 72, dia.begin() + 108), HeaderRecord(1, image, 9));
  uint8_t data_image[kHeaderImageSize] = {};
  EncodeDataHeader(handle->data, data_image);
  EXPECT_EQ(std::vector<uint8_t>(dia.begin() + 108, dia.end()),
            HeaderRecord(0, data_image, kNoLink));
  EXPECT_TRUE(ClearJournal(*handle));
  EXPECT_EQ(ReadFileBytes(name + ".DIA").size(), 1u);
  Close(&handle);
}

TEST_F(JournalTest, AReplayedHeaderRecordRestoresTheHeaderExactly) {
  const std::string name = MakeTable("H");
  DataFileHandle handle = Open(name);
  for (int i = 0; i < 3; ++i) AddFilled(handle, kLength, 5);
  Close(&handle);
  const int32_t section_offset_2 = 6 + 62 * 19;
  IndexHeader index_image;
  index_image.chain = {2, 1, 3};
  index_image.page_byte_size = section_offset_2;
  index_image.root_page = 3;
  index_image.allow_duplicates = true;
  index_image.entry_count = 7;
  uint8_t index_bytes[kHeaderImageSize];
  EncodeIndexHeader(index_image, index_bytes);
  DataHeader data_image;
  data_image.chain = {1, 1, 3};
  data_image.record_length = kLength;
  data_image.key_count = 2;
  uint8_t data_bytes[kHeaderImageSize] = {};
  EncodeDataHeader(data_image, data_bytes);
  const struct {
    const char* what;
    std::vector<uint8_t> record;
    std::string file;
    int64_t header_at;
    int header_size;
    int64_t link_at;  // where the link goes, -1 for none
  } cases[] = {
      {"index 2, no link", HeaderRecord(2, index_bytes, kNoLink), ".IX", section_offset_2, 28, -1},
      {"index 2, link into page 2", HeaderRecord(2, index_bytes, 77), ".IX", section_offset_2, 28,
       2 * (2 * section_offset_2) + section_offset_2},
      {"data header, link into record 1", HeaderRecord(0, data_bytes, 77), ".DAT", 0, 21, kLength},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(name + ".DIA", Journal({c.record}));
    handle = Open(name);
    ASSERT_NE(handle, nullptr);
    EXPECT_FALSE(FileExists(name + ".DIA"));  // replayed, and not needed without network use
    const std::vector<uint8_t> file = ReadFileBytes(name + c.file);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + c.header_at,
                                   file.begin() + c.header_at + c.header_size),
              std::vector<uint8_t>(c.record.begin() + 4, c.record.begin() + 4 + c.header_size));
    if (c.link_at >= 0) {
      EXPECT_EQ(common::LoadLe32(file.data() + c.link_at), 77);
    }
    if (c.file == ".IX") {
      EXPECT_EQ(handle->index.at(2).header.entry_count, 7);
      EXPECT_EQ(handle->index.at(2).header.root_page, 3);
    } else {
      EXPECT_EQ(handle->data.chain.first_free, 1);
    }
    ForgetOpenBlocks();  // the restored headers describe no real tree
  }
}

TEST_F(JournalTest, DamagedJournalsGive10180AndSoundOnesReplay) {
  const std::string name = MakeTable("D");
  uint8_t other_length[kHeaderImageSize] = {};
  DataHeader foreign;
  foreign.record_length = kLength + 1;
  foreign.key_count = 2;
  EncodeDataHeader(foreign, other_length);
  uint8_t sound[kHeaderImageSize] = {};
  DataHeader empty;
  empty.record_length = kLength;
  empty.key_count = 2;
  EncodeDataHeader(empty, sound);
  std::vector<uint8_t> page_record(PageRecordSize(1, 10), 0);
  common::StoreLe16(&page_record[0], 1);
  common::StoreLe16(&page_record[2], 1);
  std::vector<uint8_t> page_of_index_3 = page_record;
  common::StoreLe16(&page_of_index_3[2], 3);
  std::vector<uint8_t> page_number_0 = page_record;  // its page number is 0
  const struct {
    const char* what;
    std::vector<uint8_t> dialog;
    int32_t error;
  } cases[] = {
      {"first word 0", {0, 0, 0}, kErrRepairFailed},
      {"first word 63", {0, 63, 0, 1, 0}, kErrRepairFailed},
      {"first word 999", {0, 0xE7, 0x03}, kErrRepairFailed},
      {"a header cut short", {0, 0xE8, 0x03, 0, 0, 1, 2}, kErrRepairFailed},
      {"header of index 3", Journal({HeaderRecord(3, sound, kNoLink)}), kErrRepairFailed},
      {"data header of another length", Journal({HeaderRecord(0, other_length, kNoLink)}),
       kErrRepairFailed},
      {"link into record 0", Journal({HeaderRecord(0, sound, 5)}), kErrRepairFailed},
      {"page of index 3", Journal({page_of_index_3}), kErrRepairFailed},
      {"page number 0", Journal({page_number_0}), kErrRepairFailed},
      {"a sound record, then garbage", Journal({HeaderRecord(0, sound, kNoLink), {9, 9}}),
       kErrRepairFailed},
      {"byte 0 only", {0}, 0},
      {"a record and a lone last byte", Journal({HeaderRecord(0, sound, kNoLink), {0xD0}}), 0},
      {"end marker, then anything", {0, 0xD0, 0x07, 0, 0, 0xFF}, 0},
      {"a station area of three slots, for a block of one", {0, 0xD0, 0x07, 0, 0xFF, 0xFF}, 0},
      {"a sound record", Journal({HeaderRecord(0, sound, kNoLink)}), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(name + ".DIA", c.dialog);
    DataFileHandle handle = nullptr;
    OpenFileBlock(&handle, name, false, true);
    EXPECT_EQ(EngineStatus.error, c.error);
    if (c.error != 0) {
      EXPECT_EQ(ReadFileBytes(name + ".DIA"), c.dialog);
      EXPECT_TRUE(Engine().open_blocks.empty());
      continue;
    }
    EXPECT_EQ(ReadFileBytes(name + ".DIA").size(), 1u);  // replayed and cleared
    Close(&handle);
  }
}

TEST_F(JournalTest, AFailedChangeInSaveModeIsRolledBackExactly) {
  struct Mode {
    const char* what;
    uint8_t engine;
    bool network;
  };
  struct Change {
    const char* what;
    std::function<void(DataFileHandle)> call;
    int32_t error;
  };
  const Mode modes[] = {{"single station", kSingleUserMode, false},
                        {"network", kNetworkMode, true}};
  // Index 1 holds 63 keys in two leaves of 31 under a root; index 2's root leaf is full.
  const Change changes[] = {
      {"add key with a split", [](DataFileHandle h) { AddKey(h, 2, 61, "D1"); },
       kErrAddKeyRolledBack},
      {"add key into a leaf", [](DataFileHandle h) { AddKey(h, 1, 5, "K0999"); },
       kErrAddKeyRolledBack},
      {"delete key with a merge", [](DataFileHandle h) { DeleteKey(h, 1, 1, "K1000"); },
       kErrDeleteKeyRolledBack},
      {"add record",
       [](DataFileHandle h) {
         int32_t reference = 0;
         AddRecord(h, &reference, std::vector<uint8_t>(kLength, 0).data());
       },
       kErrAddRecordRolledBack},
      {"delete record", [](DataFileHandle h) { DeleteRecord(h, 3); }, kErrDeleteRecordRolledBack},
  };
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.what);
    Restart(mode.engine);
    const std::string name = MakeTable(std::string("R") + (mode.network ? "N" : "S"));
    DataFileHandle handle = OpenSaving(name, mode.network);
    AddRows(handle, 0, 62);
    LockFileBlock(handle);
    AddKey(handle, 1, 62, "K1062");
    UnlockFileBlock(handle);
    Close(&handle);
    const std::string backup = name + "_BACKUP";
    for (const char* ext : {".DAT", ".IX", ".DIA"}) {
      std::filesystem::copy_file(name + ext, backup + ext);
    }
    const auto restore = [&] {
      for (const char* ext : {".DAT", ".IX", ".DIA"}) {
        std::filesystem::copy_file(backup + ext, name + ext,
                                   std::filesystem::copy_options::overwrite_existing);
      }
    };
    const auto before_1 = Entries(name, 1);
    const auto before_2 = Entries(name, 2);
    const std::vector<uint8_t> data_before = ReadFileBytes(name + ".DAT");

    for (const Change& change : changes) {
      SCOPED_TRACE(change.what);
      // The writes the change makes when nothing fails.
      restore();
      handle = OpenSaving(name, mode.network);
      LockFileBlock(handle);
      int writes = 0;
      {
        FailNthWrite count(0);
        change.call(handle);
        writes = count.writes();
      }
      ASSERT_TRUE(EngineStatus.ok) << EngineStatus.error;
      Close(&handle);
      ASSERT_GT(writes, 1);
      const auto after_1 = Entries(name, 1);
      const auto after_2 = Entries(name, 2);
      const std::vector<uint8_t> data_changed = ReadFileBytes(name + ".DAT");
      const std::string findings_after = CheckFindings(name);  // a freed record keeps its keys
      for (int n = 1; n <= writes; ++n) {
        SCOPED_TRACE(n);
        restore();
        handle = OpenSaving(name, mode.network);
        LockFileBlock(handle);
        {
          FailNthWrite fail(n);
          change.call(handle);
        }
        EXPECT_EQ(EngineStatus.error, change.error);
        EXPECT_EQ(ErrorClass(), 3);
        UnlockFileBlock(handle);
        Close(&handle);
        EXPECT_EQ(Entries(name, 1), before_1);
        EXPECT_EQ(Entries(name, 2), before_2);
        const std::vector<uint8_t> data_after = ReadFileBytes(name + ".DAT");
        EXPECT_EQ(std::vector<uint8_t>(data_after.begin(), data_after.begin() + 21),
                  std::vector<uint8_t>(data_before.begin(), data_before.begin() + 21));
        // Every record keeps its first four bytes: one whose freeing was taken back reads live.
        for (size_t at = kLength; at + 4 <= data_before.size(); at += kLength) {
          EXPECT_EQ(common::LoadLe32(&data_after[at]), common::LoadLe32(&data_before[at])) << at;
        }
        EXPECT_EQ(CheckFindings(name), "");
      }
      // The block's view after a rollback is the files' own: failing, then trying again in the
      // same session, ends as if nothing had failed.
      for (int n = 1; n <= writes; ++n) {
        SCOPED_TRACE(n);
        restore();
        handle = OpenSaving(name, mode.network);
        LockFileBlock(handle);
        {
          FailNthWrite fail(n);
          change.call(handle);
        }
        change.call(handle);
        EXPECT_TRUE(EngineStatus.ok) << EngineStatus.error;
        UnlockFileBlock(handle);
        Close(&handle);
        EXPECT_EQ(Entries(name, 1), after_1);
        EXPECT_EQ(Entries(name, 2), after_2);
        const std::vector<uint8_t> data_again = ReadFileBytes(name + ".DAT");
        EXPECT_EQ(std::vector<uint8_t>(data_again.begin(), data_again.begin() + 21),
                  std::vector<uint8_t>(data_changed.begin(), data_changed.begin() + 21));
        EXPECT_EQ(CheckFindings(name), findings_after);
      }
    }
  }
}

TEST_F(JournalTest, ASuccessfulChangeInSaveModeLeavesAnEmptyJournal) {
  const std::string name = MakeTable("E");
  DataFileHandle handle = OpenSaving(name, false);
  AddRows(handle, 0, 70);
  EXPECT_EQ(ReadFileBytes(name + ".DIA").size(), 1u);
  for (int i = 0; i < 70; i += 2) {
    DeleteKey(handle, 1, i + 1, "K" + std::to_string(1000 + i));
    DeleteKey(handle, 2, i + 1, "D" + std::to_string(i % 3));
    DeleteRecord(handle, i + 1);
    ASSERT_TRUE(EngineStatus.ok) << EngineStatus.error;
  }
  EXPECT_EQ(ReadFileBytes(name + ".DIA").size(), 1u);
  // Every change reached the disk at once: the files check clean without a close.
  ForgetOpenBlocks();
  EXPECT_EQ(CheckFindings(name), "");
  EXPECT_EQ(Entries(name, 1).size(), 35u);
}

TEST_F(JournalTest, AnyDialogFileGivesAnErrorOrAReplayNeverACrash) {
  const std::string name = MakeTable("G");
  DataFileHandle handle = Open(name);
  AddRows(handle, 0, 5);
  Close(&handle);
  const std::vector<uint8_t> data = ReadFileBytes(name + ".DAT");
  const std::vector<uint8_t> index = ReadFileBytes(name + ".IX");
  std::mt19937 random(20240611);
  const uint16_t words[] = {0, 1, 2, 3, 62, 63, 999, 1000, 2000, 0xFFFF};
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    // Some rounds start with an engine in network mode, some in single-user mode.
    if (round % 100 == 0) Restart(round % 200 == 0 ? kNetworkMode : kSingleUserMode);
    WriteFileBytes(name + ".DAT", data);
    WriteFileBytes(name + ".IX", index);
    std::vector<uint8_t> dialog(random() % 200);
    for (uint8_t& b : dialog) b = static_cast<uint8_t>(random() % 4 == 0 ? random() : random() % 4);
    // Plausible record kinds at plausible places, so replays get past the first word.
    for (size_t at = 1; at + 2 <= dialog.size(); at += 2 + random() % 40) {
      common::StoreLe16(&dialog[at], words[random() % std::size(words)]);
    }
    WriteFileBytes(name + ".DIA", dialog);
    const bool network = random() % 2 == 0;
    const bool save_mode = random() % 2 == 0;
    OpenFileBlock(&handle, name, network, save_mode);
    if (!EngineStatus.ok) {
      // A dialog file cut short in its first word, or a replay that cannot go on.
      EXPECT_THAT(EngineStatus.error, ::testing::AnyOf(kErrRead, kErrRepairFailed));
      continue;
    }
    int32_t reference = 0;
    FindKey(handle, 1, &reference, "K1002");
    LockFileBlock(handle);
    AddKey(handle, 2, 3, "D9");
    UnlockFileBlock(handle);
    Close(&handle);
    EXPECT_TRUE(EngineStatus.ok) << EngineStatus.error;
    EXPECT_EQ(CheckFindings(name), "");
  }
}

// A station in save mode dies in the middle of writing an AddKey back: the survivors' next
// refresh, or the next open, rolls the cut-short AddKey back.
TEST_F(JournalTest, AStationKilledInSaveModeIsRolledBackAtTheNextRefreshOrOpen) {
  for (const bool survivor_present : {true, false}) {
    SCOPED_TRACE(survivor_present ? "refresh" : "open");
    Restart(kNetworkMode);
    SetLockTiming(1, 12);
    const std::string name = MakeTable(survivor_present ? "KR" : "KO");
    DataFileHandle handle = OpenSaving(name, true);
    AddRows(handle, 0, 3);
    Close(&handle);
    Signal ready;
    Signal go;
    const pid_t child = RunChild([&] {
      DataFileHandle block = nullptr;
      OpenFileBlock(&block, name, true, true);
      ready.Send();
      go.Wait();
      LockFileBlock(block);
      const int32_t reference = AddFilled(block, kLength, 7);
      AddKey(block, 1, reference, "K2000");
      // The power goes at the first index write of the next AddKey.
      SetWriteFailure([](const std::string& file, int64_t, uint32_t) {
        if (file.ends_with(".IX")) raise(SIGKILL);
        return false;
      });
      AddKey(block, 2, reference, "D2000");
      return 1;
    });
    ASSERT_TRUE(ready.Wait());
    DataFileHandle survivor = survivor_present ? OpenSaving(name, true) : nullptr;
    go.Send();
    EXPECT_EQ(WaitChild(child), 128 + SIGKILL);
    EXPECT_NE(ReadFileBytes(name + ".DIA")[1], 0xD0);  // the journal, not the station area
    if (!survivor_present) survivor = OpenSaving(name, true);

    int32_t reference = 0;
    FindKey(survivor, 1, &reference, "K2000");
    EXPECT_EQ(reference, 4);  // the record and its first key were committed
    FindKey(survivor, 2, &reference, "D2000");
    EXPECT_EQ(EngineStatus.error, kErrKeyNotFound);  // the cut-short key was rolled back
    EXPECT_EQ(ReadFileBytes(name + ".DIA").size(), 3u + 1001u);
    Close(&survivor);
    EXPECT_EQ(CheckFindings(name), "");
    EXPECT_EQ(Entries(name, 2).size(), 3u);
  }
}

// A station killed in the middle of rewriting a record: the system copies a write that
// straddles a page of the file's cache page by page, and a process killed in between leaves the
// record's first bytes new and its last bytes old. The journal holds no record images, so the
// rewrite must leave the table flagged until the whole record is written; the next open refuses
// it rather than serve a record that is neither version.
TEST_F(JournalTest, ARewriteCutShortInSaveModeLeavesTheTableFlagged) {
  for (const bool network : {true, false}) {
    SCOPED_TRACE(network ? "network block" : "single-station block");
    Restart(network ? kNetworkMode : kSingleUserMode);
    const std::string name = MakeTable(network ? "RN" : "RS");
    const std::string dat = name + ".DAT";
    std::vector<uint8_t> rewritten(kLength, 0x5A);
    std::fill(rewritten.begin(), rewritten.begin() + 4, 0);
    DataFileHandle handle = OpenSaving(name, network);
    AddRows(handle, 0, 3);
    // A rewrite that ends lowers the flag again; one that is a change group's first change
    // leaves it to the group.
    LockFileBlock(handle);
    PutRecord(handle, 1, rewritten.data(), false);
    EXPECT_EQ(ReadFileBytes(dat)[kModifiedFlagOffset], 0);
    BeginChangeGroup(handle);
    PutRecord(handle, 1, rewritten.data(), false);
    EXPECT_EQ(ReadFileBytes(dat)[kModifiedFlagOffset], 1);
    EndChangeGroup(handle, true);
    EXPECT_EQ(ReadFileBytes(dat)[kModifiedFlagOffset], 0);
    UnlockFileBlock(handle);
    Close(&handle);
    const std::vector<uint8_t> before = ReadFileBytes(dat);
    const int64_t at = 2 * kLength;
    const pid_t child = RunChild([&] {
      DataFileHandle block = nullptr;
      OpenFileBlock(&block, name, network, true);
      LockFileBlock(block);
      SetWriteFailure([&](const std::string& file, int64_t position, uint32_t count) {
        if (file == dat && position == at && count == kLength) {
          // The first page's part reaches the file, then the station dies.
          testing::PatchFile(dat, at, {rewritten.begin(), rewritten.begin() + kLength / 2});
          raise(SIGKILL);
        }
        return false;
      });
      PutRecord(block, 2, rewritten.data(), false);
      return 1;
    });
    EXPECT_EQ(WaitChild(child), 128 + SIGKILL);
    const std::vector<uint8_t> after = ReadFileBytes(dat);
    ASSERT_NE(std::vector<uint8_t>(after.begin() + at, after.begin() + at + kLength),
              std::vector<uint8_t>(before.begin() + at, before.begin() + at + kLength));
    DataFileHandle next = nullptr;
    OpenFileBlock(&next, name, network, true);
    EXPECT_EQ(EngineStatus.error, kErrFileDefect);
    if (EngineStatus.ok) Close(&next);
  }
}

// A station killed in the middle of appending a page record that straddles a page of the
// dialog file: the system has written the part before that page's end, nothing after it. The
// journal must still replay, rolling the cut-short AddKey back, and never read as damaged
// (10180 at every open until a repair). A leaf of 60 keys of 100 bytes makes a record of 6554
// bytes.
TEST_F(JournalTest, AJournalRecordCutShortByAKillStillReplays) {
  Restart(kNetworkMode);
  SetLockTiming(1, 12);
  const std::string name = dir_ / "LK";
  Make(name, kLength, {{100, false}});
  DataFileHandle handle = OpenSaving(name, true);
  LockFileBlock(handle);
  for (int i = 0; i < 60; ++i) {
    AddKey(handle, 1, AddFilled(handle, kLength, 1), "K" + std::to_string(1000 + i));
  }
  UnlockFileBlock(handle);
  Close(&handle);
  const auto entries = Entries(name, 1);
  const pid_t child = RunChild([&] {
    DataFileHandle block = nullptr;
    OpenFileBlock(&block, name, true, true);
    LockFileBlock(block);
    SetWriteFailure([](const std::string& file, int64_t position, uint32_t count) {
      if (file.ends_with(".DIA") && position / 4096 != (position + count - 1) / 4096) {
        // The bytes before the page's end reach the file (their values matter not), then the
        // station dies.
        testing::PatchFile(file, position, std::vector<uint8_t>(4096 - position % 4096, 0xA5));
        raise(SIGKILL);
      }
      return false;
    });
    AddKey(block, 1, 1, "K0999");
    return 1;
  });
  EXPECT_EQ(WaitChild(child), 128 + SIGKILL);
  EXPECT_GT(ReadFileBytes(name + ".DIA").size(), 4000u);  // the journal, cut short
  DataFileHandle next = nullptr;
  OpenFileBlock(&next, name, true, true);
  EXPECT_TRUE(EngineStatus.ok) << EngineStatus.error;
  if (EngineStatus.ok) Close(&next);
  EXPECT_EQ(Entries(name, 1), entries);
  EXPECT_EQ(CheckFindings(name), "");
}

}  // namespace
}  // namespace qx::isam
