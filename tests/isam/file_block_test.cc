/*
 * Tests file blocks, the engine's open tables. A table is made of a data file, an index file when
 * it has keys, and a dialog file. The tests cover MakeFileBlock's argument checks and the mapping
 * from a table name to its three file names. They also cover key-number and key-length checks,
 * FindKey on duplicates, the refusal of stale handles, lock calls on a block without network use,
 * and what an open does with a leftover dialog file.
 */
#include "isam/file_block.h"

#include <gtest/gtest.h>

#include "support/isam_test_util.h"

namespace qx::isam {
namespace {

using testing::EngineTest;
using testing::FileExists;
using testing::Keys;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

using FileBlockTest = EngineTest;

TEST_F(FileBlockTest, MakeChecksItsArgumentsAndLeavesNothingBehindOnFailure) {
  const std::string name = dir_ / "M";
  const struct {
    const char* what;
    int32_t record_length;
    int key_count;
    KeyBlock keys;
    int32_t error;
  } cases[] = {
      {"record length 20", 20, 0, Keys({}), kErrRecordLength},
      {"101 keys", 32, 101, Keys({}), kErrInvalidKeyCount},
      {"both: the last check wins", 20, 101, Keys({}), kErrInvalidKeyCount},
      {"key length 0", 32, 2, Keys({{10, false}, {0, false}}), kErrKeyLengthInBlock},
      {"key length 101", 32, 1, Keys({{101, false}}), kErrKeyLengthInBlock},
      {"record length 21", 21, 0, Keys({}), 0},
      {"100 keys of 100 bytes", 21, 100,
       [] {
         // All 100 keys at length 100, with record length 21, the least the cases accept.
         KeyBlock k;
         k.fill(100);
         return k;
       }(),
       0},
  };
  for (const auto& c : cases) {
    // The same name serves each case and both files are removed after it, so any file left by a
    // failed make would show in the next checks.
    MakeFileBlock(name, c.record_length, c.key_count, c.keys);
    EXPECT_EQ(EngineStatus.error, c.error) << c.what;
    EXPECT_EQ(FileExists(name + ".DAT"), c.error == 0) << c.what;
    // An index file exists only when there are keys.
    EXPECT_EQ(FileExists(name + ".IX"), c.error == 0 && c.key_count > 0) << c.what;
    std::filesystem::remove(name + ".DAT");
    std::filesystem::remove(name + ".IX");
  }
}

TEST_F(FileBlockTest, MakeWritesDataAndIndexButNoDialogFile) {
  const std::string name = dir_ / "APFILE01";
  WriteFileBytes(name + ".DIA", {1, 2, 3});  // an older table's files are replaced
  WriteFileBytes(name + ".IX", {1, 2, 3});
  Make(name, 2322, {{20, false}, {30, true}});
  // A new data file is just its header slot, one record length long.
  EXPECT_EQ(ReadFileBytes(name + ".DAT").size(), 2322u);
  // One section holds both index headers, each a page long, at 6 + 62 * (KeyLen + 9) bytes: 1804
  // for KeyLen 20 and 2424 for KeyLen 30.
  EXPECT_EQ(ReadFileBytes(name + ".IX").size(), static_cast<size_t>(1804 + 2424));
  EXPECT_FALSE(FileExists(name + ".DIA"));
  DataFileHandle handle = Open(name);
  FileBlockInfo info;
  GetFileBlockInfo(handle, &info);
  EXPECT_EQ(info.record_length, 2322);
  EXPECT_EQ(info.key_count, 2);
  Close(&handle);
  // Close clears the caller's handle.
  EXPECT_EQ(handle, nullptr);
  EXPECT_FALSE(FileExists(name + ".DIA"));  // a block without network use needs none
}

TEST_F(FileBlockTest, TableNamesGiveTheirThreeFiles) {
  const struct {
    std::string name;
    std::string data, index, dialog;
  } cases[] = {
      {"DATA;IDX", "DATA.DAT", "IDX.IX", "DATA.DIA"},
      {"A.B", "A.DAT", "A.IX", "A.DIA"},
      {"dir.d/T", "dir.d/T.DAT", "dir.d/T.IX", "dir.d/T.DIA"},
      {"dir.d/T.X;i/J;rest", "dir.d/T.DAT", "i/J.IX", "dir.d/T.DIA"},
      {std::string(192, 'n'), std::string(192, 'n') + ".DAT", std::string(192, 'n') + ".IX",
       std::string(192, 'n') + ".DIA"},
  };
  // A ';' splits the name: the first part names the data and dialog files, the second the index
  // file. An extension is dropped only from the last path part, as "dir.d" shows, and text after a
  // second ';' is ignored.
  for (const auto& c : cases) {
    TableFileNames names;
    ASSERT_TRUE(TableFileNamesFor(c.name, &names)) << c.name;
    EXPECT_EQ(names.data, c.data);
    EXPECT_EQ(names.index, c.index);
    EXPECT_EQ(names.dialog, c.dialog);
  }
  TableFileNames names;
  // 192 characters is accepted and 193 refused; opening a name that long gives the invalid-path
  // error.
  EXPECT_FALSE(TableFileNamesFor(std::string(193, 'n'), &names));
  DataFileHandle handle = nullptr;
  OpenFileBlock(&handle, std::string(193, 'n'), false, false);
  EXPECT_EQ(EngineStatus.error, kErrInvalidPathName);

  // The split name opens exactly those files.
  Make((dir_ / "DATA") + ";" + (dir_ / "IDX"), 32, {{4, false}});
  EXPECT_TRUE(FileExists(dir_ / "DATA.DAT"));
  EXPECT_TRUE(FileExists(dir_ / "IDX.IX"));
  // The ".X" is dropped, so this opens DATA.DAT with IDX.IX.
  handle = Open((dir_ / "DATA.X") + ";" + (dir_ / "IDX"));
  Close(&handle);
}

TEST_F(FileBlockTest, KeyArgumentsAreChecked) {
  const std::string name = dir_ / "K";
  Make(name, 32, {{10, false}, {10, true}});
  DataFileHandle handle = Open(name);
  int32_t reference = 0;
  const struct {
    const char* what;
    std::function<void()> call;
    int32_t error;
  } cases[] = {
      {"find key 0", [&] { FindKey(handle, 0, &reference, "A"); }, kErrInvalidKeyNumber},
      {"find key 3", [&] { FindKey(handle, 3, &reference, "A"); }, kErrInvalidKeyNumber},
      {"find key 257", [&] { FindKey(handle, 257, &reference, "A"); }, kErrInvalidKeyNumber},
      {"add key 3", [&] { AddKey(handle, 3, 1, "A"); }, kErrInvalidKeyNumber},
      {"delete key -1", [&] { DeleteKey(handle, -1, 1, "A"); }, kErrInvalidKeyNumber},
      {"11 bytes in KeyLen 10", [&] { AddKey(handle, 1, 1, "ABCDEFGHIJK"); }, kErrKeyTooLong},
      {"find missing", [&] { FindKey(handle, 1, &reference, "A"); }, kErrKeyNotFound},
      {"delete missing", [&] { DeleteKey(handle, 2, 1, "A"); }, kErrDeleteKeyNotFound},
  };
  // Key numbers run from 1 to the key count, here 2; a key is refused when it exceeds its KeyLen.
  for (const auto& c : cases) {
    reference = 77;
    c.call();
    EXPECT_FALSE(EngineStatus.ok) << c.what;
    EXPECT_EQ(EngineStatus.error, c.error) << c.what;
  }
  reference = 77;
  FindKey(handle, 1, &reference, "A");
  EXPECT_EQ(reference, 0);             // a failed find clears the reference
  AddKey(handle, 1, 1, "ABCDEFGHIJ");  // exactly KeyLen
  EXPECT_TRUE(EngineStatus.ok);
  Close(&handle);
}

TEST_F(FileBlockTest, FindKeyOnDuplicatesGivesTheSmallestReference) {
  const std::string name = dir_ / "D";
  Make(name, 32, {{10, true}});
  DataFileHandle handle = Open(name);
  // Three references under "A" out of order, plus the empty key and "AB", which shares its prefix.
  const std::pair<const char*, int32_t> entries[] = {{"A", 9}, {"A", 4}, {"A", 7}, {"AB", 1},
                                                     {"", 5},  {"B", 2}, {"B", 3}};
  for (const auto& [key, reference] : entries) {
    AddKey(handle, 1, reference, key);
    ASSERT_TRUE(EngineStatus.ok);
  }
  // Lookups are exact, not by prefix: "AA", "ABC" and "C" find nothing and leave 0.
  const struct {
    const char* key;
    int32_t reference;
  } cases[] = {{"A", 4}, {"AB", 1}, {"", 5}, {"B", 2}, {"AA", 0}, {"C", 0}, {"ABC", 0}};
  for (const auto& c : cases) {
    int32_t reference = -1;
    FindKey(handle, 1, &reference, c.key);
    EXPECT_EQ(reference, c.reference) << c.key;
    EXPECT_EQ(EngineStatus.error, c.reference == 0 ? kErrKeyNotFound : 0) << c.key;
  }
  // The delete picks the entry by its reference as well as its key, leaving 7 the smallest under
  // "A".
  DeleteKey(handle, 1, 4, "A");
  int32_t reference = 0;
  FindKey(handle, 1, &reference, "A");
  EXPECT_EQ(reference, 7);
  Close(&handle);
}

TEST_F(FileBlockTest, StaleAndForeignHandlesAreRefused) {
  const std::string name = dir_ / "S";
  Make(name, 32, {});
  DataFileHandle handle = Open(name);
  DataFileHandle copy = handle;
  Close(&handle);
  // Bears the right marker but was never opened, so a marker alone must not pass the check.
  FileBlock never_opened;
  never_opened.marker = kFileBlockMarker;
  uint8_t record[32];
  const struct {
    const char* what;
    DataFileHandle handle;
  } cases[] = {{"closed", copy}, {"null", nullptr}, {"never opened", &never_opened}};
  for (const auto& c : cases) {
    DataFileHandle h = c.handle;
    // A copy is closed so that clearing it leaves c.handle intact for the calls below.
    CloseFileBlock(&h);
    EXPECT_EQ(EngineStatus.error, kErrInvalidFileBlock) << c.what;
    GetRecord(c.handle, 1, record, false);
    EXPECT_EQ(EngineStatus.error, kErrInvalidFileBlock) << c.what;
    FlushFileBlock(c.handle);
    EXPECT_EQ(EngineStatus.error, kErrInvalidFileBlock) << c.what;
  }
}

TEST_F(FileBlockTest, LockOperationsDoNothingWithoutANetworkRecord) {
  const std::string name = dir_ / "L";
  Make(name, 32, {{4, false}});
  DataFileHandle handle = Open(name);
  // Without network use, locking reports success but the block does not count as locked.
  LockFileBlock(handle);
  EXPECT_TRUE(EngineStatus.ok);
  EXPECT_FALSE(IsFileBlockLocked(handle));
  LockRecord(handle, 5);
  EXPECT_TRUE(EngineStatus.ok);
  UnlockRecord(handle, 5);
  EXPECT_TRUE(EngineStatus.ok);
  // Changes still go through while the block reads as unlocked.
  const int32_t reference = AddFilled(handle, 32, 3);
  AddKey(handle, 1, reference, "X");
  EXPECT_TRUE(EngineStatus.ok);
  UnlockFileBlock(handle);
  EXPECT_TRUE(EngineStatus.ok);
  Close(&handle);
}

TEST_F(FileBlockTest, LeftoverDialogFileIsClearedAndDeletedJournalIsKept) {
  const std::string name = dir_ / "J";
  Make(name, 32, {{4, false}});
  // Byte 0, then the word 2000 at byte 1 as a station area starts, then 1001 slot bytes; the next
  // case has one slot byte.
  std::vector<uint8_t> station_area(3 + 1001, 0);
  common::StoreLe16(&station_area[1], 2000);
  std::vector<uint8_t> single_slot(3 + 1, 0);
  common::StoreLe16(&single_slot[1], 2000);
  std::vector<uint8_t> journal = {0, 0xE8, 0x03, 0, 0};  // a header record (1000)
  const struct {
    const char* what;
    std::vector<uint8_t> dialog;
    int32_t error;
  } cases[] = {
      {"one byte", {7}, 0},
      {"station area of 1000 stations", station_area, 0},
      {"station area of one slot", single_slot, 0},
      {"journal with a record", journal, kErrRepairFailed},
      {"two bytes", {0, 0}, kErrRead},
  };
  // Sound leftovers are cleared and the file removed. A header record with no image after it, or a
  // file cut short in its first word, is refused; the file is left as it was and no block stays
  // open.
  for (const auto& c : cases) {
    WriteFileBytes(name + ".DIA", c.dialog);
    DataFileHandle handle = nullptr;
    OpenFileBlock(&handle, name, false, false);
    EXPECT_EQ(EngineStatus.error, c.error) << c.what;
    EXPECT_EQ(FileExists(name + ".DIA"), c.error != 0) << c.what;
    if (c.error != 0) {
      EXPECT_EQ(ReadFileBytes(name + ".DIA"), c.dialog) << c.what;
      EXPECT_EQ(Engine().open_blocks.size(), 0u) << c.what;
      continue;
    }
    Close(&handle);
  }
}

}  // namespace
}  // namespace qx::isam
