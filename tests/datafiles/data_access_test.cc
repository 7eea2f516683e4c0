/*
 * Tests the data-access layer that creates, opens, searches, reads, adds to and updates ISAM
 * tables through a DataFileHandle, and reports each outcome in the global DataOk. The DataTest
 * fixture supplies a scratch directory (dir_), a scripted user interface (ui_) and the Errors and
 * Questions it records; ExitCodeOf runs a call that may end the program and returns its exit code.
 * Cases cover making a missing table, fatal endings on damaged or unmakeable tables, the undo of a
 * failed multi-key add, the lock-conflict retry counter, and tables written byte by byte.
 * Conflicts between stations are tested only when two handles exclude each other.
 */
#include "datafiles/data_access.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "common/cp874.h"
#include "common/short_string.h"
#include "datafiles/fatal_error.h"
#include "isam/engine_status.h"
#include "support/data_test_support.h"

namespace qx::datafiles {
namespace {

using common::Tis;
using isam::DataFileHandle;
using isam::EngineStatus;
using qx::testing::ExitCodeOf;
using qx::testing::GetLe32;
using qx::testing::Keys;
using qx::testing::PutLe16;
using qx::testing::PutLe32;
using qx::testing::PutShortString;

// A small table of three unique keys of 10: record bytes 4.., three string[10] fields, key i
// being field i.
constexpr int32_t kRecordLength = 64;
// Offsets 4, 15 and 26 are 11 bytes apart, one string[10] with its length byte each, so the three
// fields sit side by side within 64 bytes.
const common::ShortStringField kKeyFields[] = {{4, 10}, {15, 10}, {26, 10}};

// A zeroed record holding k1 to k3 in key fields 1 to 3.
std::vector<uint8_t> ThreeKeyRecord(const std::string& k1, const std::string& k2,
                                    const std::string& k3) {
  std::vector<uint8_t> record(kRecordLength, 0);
  kKeyFields[0].Store(record, k1);
  kKeyFields[1].Store(record, k2);
  kKeyFields[2].Store(record, k3);
  return record;
}

// Key builder for AddDataRecord; key numbers start at 1, so key 1 reads field 0.
std::string FieldKey(std::span<const uint8_t> record, int key) {
  return kKeyFields[key - 1].Load(record);
}

class DataAccessTest : public qx::testing::DataTest {
 protected:
  // Opens TRANS, creating it when absent. The 0 in each key pair makes the key unique, which the
  // duplicate test below relies on.
  DataFileHandle OpenThreeKeyTable() {
    DataFileHandle handle = nullptr;
    OpenDataFile(&handle, "TRANS", kRecordLength, 3, Keys({{10, 0}, {10, 0}, {10, 0}}));
    EXPECT_TRUE(DataOk);
    return handle;
  }

  // Gives 0 whenever DataOk is false, so "not found" can be compared against 0.
  int32_t Find(DataFileHandle handle, int key, const std::string& text) {
    int32_t reference = -1;
    FindDataKey(handle, key, &reference, text);
    return DataOk ? reference : 0;
  }

  // Reads the table header straight from the engine, bypassing the layer.
  isam::FileBlockInfo Info(DataFileHandle handle) {
    isam::FileBlockInfo info;
    isam::GetFileBlockInfo(handle, &info);
    return info;
  }

  // Every file of the company directory.
  std::map<std::string, std::string> TableFiles() const { return dir_.Snapshot(); }

  // Counts the runs of the open-failure hook for the life of the test.
  void CountOpenFailures() {
    // The lambda captures this, so the hook is valid only while the fixture lives.
    SetOpenFailureHook([this] { ++open_failures_; });
  }

  int open_failures_ = 0;
};

// PadText cuts longer text to width and pads shorter text with spaces; width 0 gives an empty
// string. AppendPadded must add exactly the same bytes after what the key already holds.
TEST(PadTextTest, CutsOrFillsToWidthAlsoWhenAppended) {
  struct Case {
    std::string text;
    int width;
    std::string padded;
  } cases[] = {{"AB", 4, "AB  "}, {"ABCDEF", 4, "ABCD"},     {"ABCD", 4, "ABCD"},
               {"", 3, "   "},    {"A01", 10, "A01       "}, {"AB", 0, ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(PadText(c.text, c.width), c.padded) << c.text;
    // The same text appended behind what a key already holds.
    std::string key = "K";
    AppendPadded(&key, c.text, c.width);
    EXPECT_EQ(key, "K" + c.padded) << c.text;
  }
}

// Opening a table with no files creates .DAT, .IX and .DIA with the caller's record length and key
// count and leaves it open. The status text for a name starting with ~ speaks of a temporary file
// instead of the .DAT name.
TEST_F(DataAccessTest, MissingTableIsMadeWithTheCallersLayoutAndOpened) {
  struct Case {
    std::string name;
    std::string status;
  } cases[] = {{"APFILE01", Tis("กำลังเปิดแฟ้มข้อมูล APFILE01.DAT")},
               {"~TMP0001", Tis("กำลังเปิดแฟ้มข้อมูล Temporary File")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> status;
    SetStatusTextHook([&](const std::string& text) { status.push_back(text); });
    DataFileHandle handle = nullptr;

    OpenDataFile(&handle, c.name, 2322, 2, Keys({{10, 0}, {30, 1}}));

    ASSERT_TRUE(DataOk);
    EXPECT_EQ(Info(handle).record_length, 2322);
    EXPECT_EQ(Info(handle).key_count, 2);
    for (const char* extension : {".DAT", ".IX", ".DIA"}) {
      EXPECT_TRUE(dir_.Exists(c.name + extension)) << extension;
    }
    // Once for the open that found nothing, once for the open of the new table.
    EXPECT_EQ(status, (std::vector<std::string>{c.status, c.status}));
    CloseDataFile(&handle);
    EXPECT_TRUE(DataOk);
    // CloseDataFile also clears the caller's handle.
    EXPECT_EQ(handle, nullptr);
  }
  EXPECT_TRUE(Errors().empty());
}

// 6000 is the largest record length accepted. 6001 ends the program before any file is made, and
// the engine must be started again afterwards.
TEST_F(DataAccessTest, RecordLengthOver6000IsRefusedAnd6000Accepted) {
  DataFileHandle handle = nullptr;
  EXPECT_EQ(ExitCodeOf([&] {
              OpenDataFile(&handle, "BIG", 6001, 1, Keys({{10, 0}}));
            }),
            kExitFatalDataError);
  EXPECT_EQ(Errors(),
            std::vector<std::string>{"BIG: Record size too big.! (Size = 6001, Max = 6000)"});
  EXPECT_FALSE(dir_.Exists("BIG.DAT"));

  ASSERT_GT(qx::testing::StartEngine(), 0);
  OpenDataFile(&handle, "BIG", 6000, 1, Keys({{10, 0}}));
  EXPECT_TRUE(DataOk);
  EXPECT_EQ(Info(handle).record_length, 6000);
}

// Each damage is applied to a freshly made, closed APFILE01, and then the table is reopened. The
// reopen must end the program and show the engine's message and the could-not-open message. It
// must print the matching QXERROR.MSG section, run the failure hook once, leave every file as
// found and shut the engine down.
TEST_F(DataAccessTest, DamagedTableEndsTheProgramWithItsMessagesAndIsLeftAsItWas) {
  struct Case {
    const char* name;
    void (*damage)(qx::testing::ScratchDirectory&);
    std::vector<std::string> errors;
    int32_t printed_code;  // 0: no error-message section
  } cases[] = {
      {"data file marked modified",
       [](auto& dir) {
         std::string dat = dir.Read("APFILE01.DAT");
         // Byte 20 of the .DAT header is the modified flag; 1 marks a change that was never
         // committed.
         dat[20] = 1;
         dir.Write("APFILE01.DAT", dat);
       },
       {"10010: File defect, that can be corrected by reindexing",
        Tis("ไม่สามารถเปิดแฟ้มข้อมูล APFILE01 ได้.")},
       10010},
      {"index file missing",
       [](auto& dir) { std::filesystem::remove(dir.path() + "/APFILE01.IX"); },
       {"10010: File defect, that can be corrected by reindexing",
        Tis("ไม่สามารถเปิดแฟ้มข้อมูล APFILE01 ได้.")},
       10010},
      {"data file shorter than its header",
       [](auto& dir) { dir.Write("APFILE01.DAT", dir.Read("APFILE01.DAT").substr(0, 10)); },
       {"10070: File read error", Tis("ไม่สามารถเปิดแฟ้มข้อมูล APFILE01 ได้.")},
       10070},
      {"index page size over 62",
       [](auto& dir) {
         std::string ix = dir.Read("APFILE01.IX");
         // PageSize at offset 26 of the first index header; 63 is one more than the engine
         // accepts.
         PutLe16(ix, 26, 63);
         dir.Write("APFILE01.IX", ix);
       },
       {"10122: MaxPageSize too small", Tis("ไม่สามารถเปิดแฟ้มข้อมูล APFILE01 ได้.")},
       10122},
      {"record length not the caller's",
       [](auto& dir) {
         std::string dat = dir.Read("APFILE01.DAT");
         // RecordLength at offset 12 of the .DAT header. 640 differs from the caller's 2322, and
         // the layer reports this with no engine code, so nothing is printed.
         PutLe32(dat, 12, 640);
         dir.Write("APFILE01.DAT", dat);
       },
       {"APFILE01.DAT: Record size mismatch.! (Size = 640, Expected = 2322)",
        Tis("ไม่สามารถเปิดแฟ้มข้อมูล APFILE01 ได้.")},
       0},
  };
  // Each section starts with %ERROR% and its code. Only the body of the matching section is
  // expected on stdout, with CR LF turned into LF.
  dir_.Write("QXERROR.MSG",
             "%ERROR%10010\r\nRun the repair program.\r\n%ERROR%10070\r\nThe file is short.\r\n"
             "%ERROR%10122\r\nThe index is damaged.\r\n");
  const std::map<int32_t, std::string> sections = {{10010, "Run the repair program.\n"},
                                                   {10070, "The file is short.\n"},
                                                   {10122, "The index is damaged.\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case's fatal ending shut the engine down.
    if (!isam::EngineInitialised()) {
      ASSERT_GT(qx::testing::StartEngine(), 0);
    }
    DataFileHandle handle = nullptr;
    OpenDataFile(&handle, "APFILE01", 2322, 2, Keys({{10, 0}, {30, 1}}));
    CloseDataFile(&handle);
    c.damage(dir_);
    const auto before = TableFiles();
    ui_.ClearCalls();
    open_failures_ = 0;
    // The counter is reset because the hook is installed again each round.
    CountOpenFailures();

    ::testing::internal::CaptureStdout();
    const int exit_code = ExitCodeOf([&] {
      OpenDataFile(&handle, "APFILE01", 2322, 2, Keys({{10, 0}, {30, 1}}));
    });
    const std::string printed = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(exit_code, kExitFatalDataError);
    EXPECT_EQ(Errors(), c.errors);
    EXPECT_EQ(printed, c.printed_code == 0 ? "" : sections.at(c.printed_code));
    EXPECT_EQ(open_failures_, 1);
    // The failed open must neither repair nor recreate the damaged files.
    EXPECT_EQ(TableFiles(), before);
    EXPECT_FALSE(isam::EngineInitialised());
    // Lets the next case build a fresh table under the same name.
    std::filesystem::remove(dir_.path() + "/APFILE01.DAT");
    std::filesystem::remove(dir_.path() + "/APFILE01.IX");
    std::filesystem::remove(dir_.path() + "/APFILE01.DIA");
  }
}

// A key length of 0 makes the engine refuse the create with 10055. The layer then shows its create
// message, runs the failure hook once, and leaves the directory empty.
TEST_F(DataAccessTest, TableThatCannotBeMadeEndsTheProgramAndLeavesNothing) {
  CountOpenFailures();
  DataFileHandle handle = nullptr;
  EXPECT_EQ(ExitCodeOf([&] {
              OpenDataFile(&handle, "APFILE09", 100, 1, Keys({{0, 0}}));
            }),
            kExitFatalDataError);
  EXPECT_EQ(Errors(),
            (std::vector<std::string>{"10055: Key too long", Tis("ไม่สามารถสร้างแฟ้มข้อมูล APFILE09")}));
  EXPECT_EQ(open_failures_, 1);
  EXPECT_TRUE(TableFiles().empty());
}

// A code with no text of the layer's own still gives two messages, the second empty, before the
// program ends.
TEST_F(DataAccessTest, FatalDataErrorWithoutTextShowsAnEmptySecondMessage) {
  EXPECT_EQ(ExitCodeOf([] { FatalDataError(10170); }), kExitFatalDataError);
  EXPECT_EQ(Errors(), (std::vector<std::string>{"10170: Consistency of Fileblock endangered", ""}));
  EXPECT_EQ(ui_.calls().back().kind, common::ScriptedUserInterface::Kind::kProgramEnd);
}

// Keys are cut to 100 bytes on add, and FindDataKey cuts its search text the same way. So both the
// 120-byte text and its first 100 bytes find reference 1, the first slot of the new table.
TEST_F(DataAccessTest, AddStoresTheRecordWithEveryKeyCutTo100) {
  DataFileHandle handle = nullptr;
  OpenDataFile(&handle, "LONGKEY", 32, 1, Keys({{100, 0}}));
  const std::string long_key(120, 'K');
  std::vector<uint8_t> record(32, 0);
  int32_t reference = 0;

  AddDataRecord(
      handle, [&](std::span<const uint8_t>, int) { return long_key; }, 1, &reference, record);

  ASSERT_TRUE(DataOk);
  EXPECT_EQ(reference, 1);
  EXPECT_EQ(Find(handle, 1, long_key), 1);  // the search key is cut the same way
  EXPECT_EQ(Find(handle, 1, long_key.substr(0, 100)), 1);
}

// Key 3 duplicates A3, so keys 1 and 2 already added for the second record are taken back and its
// slot returns to the free chain. The next add reuses that reference, and no question is asked.
TEST_F(DataAccessTest, AddWhoseThirdKeyIsADuplicateLeavesNoTrace) {
  DataFileHandle handle = OpenThreeKeyTable();
  int32_t first = 0;
  AddDataRecord(handle, FieldKey, 3, &first, ThreeKeyRecord("A1", "A2", "A3"));
  ASSERT_TRUE(DataOk);

  int32_t second = 0;
  AddDataRecord(handle, FieldKey, 3, &second, ThreeKeyRecord("B1", "B2", "A3"));

  EXPECT_FALSE(DataOk);
  EXPECT_EQ(Find(handle, 1, "B1"), 0);
  EXPECT_EQ(Find(handle, 2, "B2"), 0);
  EXPECT_EQ(Find(handle, 3, "A3"), first);
  EXPECT_EQ(Info(handle).free_count, 1);  // the record's slot is back in the free chain
  int32_t third = 0;
  AddDataRecord(handle, FieldKey, 3, &third, ThreeKeyRecord("C1", "C2", "C3"));
  EXPECT_TRUE(DataOk);
  EXPECT_EQ(third, second);
  EXPECT_TRUE(Questions().empty());
}

// If the undo of a failed add cannot find a key it added, the program ends with 10220 before
// committing, so the modified flag stays 1.
TEST_F(DataAccessTest, KeyThatCannotBeTakenBackEndsTheProgramWithoutCommitting) {
  DataFileHandle handle = OpenThreeKeyTable();
  int32_t first = 0;
  AddDataRecord(handle, FieldKey, 3, &first, ThreeKeyRecord("A1", "A2", "A3"));
  ASSERT_TRUE(DataOk);
  isam::FlushFileBlock(handle);
  // Flushed first so the check starts from a committed file whose flag is 0.
  ASSERT_EQ(dir_.Read("TRANS.DAT")[20], 0);
  // A key builder that gives key 1 another text when it is asked again during the undo, so the
  // key added first cannot be found to be removed.
  int calls = 0;
  auto unsteady = [&](std::span<const uint8_t> record, int key) {
    return key == 1 && ++calls > 1 ? std::string("CHANGED") : FieldKey(record, key);
  };
  int32_t second = 0;

  // B1 is stored under key 1, then key 2 fails because A2 already exists. The undo asks for key 1
  // again and gets CHANGED, which is not in the index.
  const int exit_code = ExitCodeOf(
      [&] { AddDataRecord(handle, unsteady, 3, &second, ThreeKeyRecord("B1", "A2", "B3")); });

  EXPECT_EQ(exit_code, kExitFatalDataError);
  EXPECT_EQ(Errors(), (std::vector<std::string>{"10220: Key to delete was not found", ""}));
  // The half-made change is not committed: the data file still says it is being changed.
  EXPECT_EQ(dir_.Read("TRANS.DAT")[20], 1);
}

// The header on disk shows one record and a cleared flag straight after the add, with no close or
// flush.
TEST_F(DataAccessTest, FlushAfterUpdateCommitsTheAddAtOnce) {
  SetFlushAfterUpdate(true);
  DataFileHandle handle = OpenThreeKeyTable();
  int32_t reference = 0;
  AddDataRecord(handle, FieldKey, 3, &reference, ThreeKeyRecord("A1", "A2", "A3"));
  ASSERT_TRUE(DataOk);
  const std::string dat = dir_.Read("TRANS.DAT");
  EXPECT_EQ(GetLe32(dat, 8), 1);  // RecordsAllocated
  EXPECT_EQ(dat[20], 0);          // ModifiedFlag: committed
}

TEST_F(DataAccessTest, MissingKeyIsNotRetried) {
  DataFileHandle handle = OpenThreeKeyTable();
  // Seeds one counted conflict so that its reset can be seen.
  EngineStatus = {false, isam::kErrFileBlockLock};
  ASSERT_TRUE(RetryPrompt(true));  // one conflict counted before
  int32_t reference = -1;

  // A key that is not there is not treated as a conflict: the count drops to 0, reference is set
  // to 0 and no question is asked.
  FindDataKey(handle, 1, &reference, "NOWHERE");

  EXPECT_FALSE(DataOk);
  EXPECT_EQ(reference, 0);
  EXPECT_EQ(EngineStatus.error, isam::kErrKeyNotFound);
  EXPECT_EQ(ConflictCount(), 0);
  EXPECT_TRUE(Questions().empty());
}

// RetryPrompt returns true for each of 900 conflicts in a row. The 901st asks when ask is true;
// yes retries and restarts the count at 0. With ask false the 901st returns false and resets the
// count. With no yes queued, the question ends the program with kExitLockConflictDeclined.
TEST_F(DataAccessTest, RetryPromptRetries900ConflictsThenAsks) {
  const std::string question = "(10330) " + Tis("มีการล็อคข้อมูลซ้อนกัน. โปรดลองใหม่อีกครั้ง?");
  auto conflicts = [](int count, bool ask) {
    int retried = 0;
    for (int i = 0; i < count; ++i) {
      EngineStatus = {false, isam::kErrFileBlockLock};
      if (RetryPrompt(ask)) ++retried;
    }
    return retried;
  };
  EXPECT_EQ(conflicts(900, true), 900);
  EXPECT_TRUE(Questions().empty());

  ui_.QueueAnswer(true);
  EXPECT_EQ(conflicts(1, true), 1);  // yes: go on, counting from 0 again
  EXPECT_EQ(Questions(), std::vector<std::string>{question});
  EXPECT_EQ(ConflictCount(), 0);

  EXPECT_EQ(conflicts(901, false), 900);  // without asking it gives up on the 901st
  EXPECT_EQ(ConflictCount(), 0);
  EXPECT_EQ(Questions().size(), 1u);

  EXPECT_EQ(conflicts(900, true), 900);
  EXPECT_EQ(ExitCodeOf([&] { conflicts(1, true); }), kExitLockConflictDeclined);
  EXPECT_EQ(Questions(), (std::vector<std::string>{question, question}));
}

// Every status other than a lock conflict, success included, returns false and clears the count.
TEST_F(DataAccessTest, RetryPromptResetsOnAnythingButAConflict) {
  struct Case {
    const char* name;
    isam::EngineStatusPair status;
  } cases[] = {{"success", {true, 0}},
               {"not found", {false, isam::kErrKeyNotFound}},
               {"fatal", {false, isam::kErrFileDefect}},
               {"rolled back", {false, isam::kErrAddRecordRolledBack}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineStatus = {false, isam::kErrRecordLock};
    ASSERT_TRUE(RetryPrompt(true));
    EngineStatus = c.status;
    EXPECT_FALSE(RetryPrompt(true));
    EXPECT_EQ(ConflictCount(), 0);
  }
}

// The update leaves no file-block lock behind. A read then returns the changed bytes, replacing
// all of the 0xEE fill.
TEST_F(DataAccessTest, ReadAndUpdateALiveRecord) {
  DataFileHandle handle = OpenThreeKeyTable();
  int32_t reference = 0;
  AddDataRecord(handle, FieldKey, 3, &reference, ThreeKeyRecord("A1", "A2", "A3"));
  std::vector<uint8_t> changed = ThreeKeyRecord("A1", "A2", "A3");
  changed[60] = 0x5A;

  UpdateDataRecord(handle, reference, changed);
  ASSERT_TRUE(DataOk);
  EXPECT_FALSE(isam::IsFileBlockLocked(handle));

  std::vector<uint8_t> read(kRecordLength, 0xEE);
  ReadDataRecord(handle, reference, read);
  EXPECT_TRUE(DataOk);
  EXPECT_EQ(read, changed);

}

TEST_F(DataAccessTest, ReadOrUpdateThatFailsWithAFatalErrorEndsTheProgram) {
  // A reference past the end of the file is what a damaged index gives: the read fails with
  // 10070, which no caller can go on from; a plain DataOk false would be taken for "not there".
  DataFileHandle handle = OpenThreeKeyTable();
  int32_t reference = 0;
  AddDataRecord(handle, FieldKey, 3, &reference, ThreeKeyRecord("A1", "A2", "A3"));
  std::vector<uint8_t> record(kRecordLength, 0);

  // reference + 1 is past the only allocated record.
  EXPECT_EQ(ExitCodeOf([&] { ReadDataRecord(handle, reference + 1, record); }),
            kExitFatalDataError);
  EXPECT_EQ(Errors(), (std::vector<std::string>{"10070: File read error", ""}));
}

// The update reads the record first, so a reference past the end fails with the same read error.
TEST_F(DataAccessTest, UpdateThatFailsWithAFatalErrorEndsTheProgram) {
  DataFileHandle handle = OpenThreeKeyTable();
  int32_t reference = 0;
  AddDataRecord(handle, FieldKey, 3, &reference, ThreeKeyRecord("A1", "A2", "A3"));

  EXPECT_EQ(ExitCodeOf([&] {
              UpdateDataRecord(handle, reference + 1, ThreeKeyRecord("A1", "A2", "A3"));
            }),
            kExitFatalDataError);
  EXPECT_EQ(Errors().front(), "10070: File read error");
}

// A record freed after it was added is not rewritten. DataOk goes false, the slot keeps its freed
// bytes with -1 as the free-chain end in its first four bytes, and the block is unlocked.
TEST_F(DataAccessTest, UpdateOfARecordFreedMeanwhileWritesNothing) {
  DataFileHandle handle = OpenThreeKeyTable();
  int32_t reference = 0;
  AddDataRecord(handle, FieldKey, 3, &reference, ThreeKeyRecord("A1", "A2", "A3"));
  // Freed behind the layer's back, as another station would free it: the update reads the
  // record from the file under its locks, so who freed it makes no difference.
  isam::LockFileBlock(handle);
  isam::DeleteRecord(handle, reference);
  isam::UnlockFileBlock(handle);
  ASSERT_TRUE(EngineStatus.ok);
  std::vector<uint8_t> freed(kRecordLength);
  // The freed bytes are the baseline the update must leave alone.
  ReadDataRecord(handle, reference, freed);

  UpdateDataRecord(handle, reference, ThreeKeyRecord("Z1", "Z2", "Z3"));

  EXPECT_FALSE(DataOk);
  std::vector<uint8_t> after(kRecordLength);
  ReadDataRecord(handle, reference, after);
  EXPECT_EQ(after, freed);
  EXPECT_EQ(GetLe32(std::string(after.begin(), after.end()), 0), -1);  // still the free link
  EXPECT_FALSE(isam::IsFileBlockLocked(handle));
}

// Tables of the suite's own programs: the bytes below are what another program leaves on disk,
// spelled out field by field, not made by this engine.
class HandBuiltTableTest : public DataAccessTest {
 protected:
  static constexpr int32_t kCreditorLength = 2322;
  // The .IX holds two sections of this size: the first holds both index headers, at 0 and 1184,
  // and the second holds page 1 of each index at the same offsets.
  static constexpr int32_t kSectionSize = 1184 + 2424;  // index 1 KeyLen 10, index 2 KeyLen 30

  // A creditor file, APFILE01: creditors A01 and B02, both named SIAM, and a freed slot 3.
  // Records keep the creditor code as a string[10] at 4 and the name as a string[30] at 15.
  void WriteCreditorFile() {
    // Four slots of 2322 bytes: slot 0 is the header and slots 1 to 3 are records.
    std::string dat(4 * kCreditorLength, '\0');
    PutLe32(dat, 0, 3);                 // FirstFree: slot 3
    PutLe32(dat, 4, 1);                 // FreeCount
    PutLe32(dat, 8, 3);                 // RecordsAllocated
    PutLe32(dat, 12, kCreditorLength);  // RecordLength
    PutLe32(dat, 16, 2);                // KeyCount; byte 20, ModifiedFlag, stays 0
    PutShortString(dat, 1 * kCreditorLength + 4, "A01");
    PutShortString(dat, 1 * kCreditorLength + 15, "SIAM");
    PutShortString(dat, 2 * kCreditorLength + 4, "B02");
    PutShortString(dat, 2 * kCreditorLength + 15, "SIAM");
    PutLe32(dat, 3 * kCreditorLength, -1);                // slot 3: end of the free chain,
    PutShortString(dat, 3 * kCreditorLength + 4, "OLD");  // over what it held before
    dir_.Write("APFILE01.DAT", dat);

    std::string ix(2 * kSectionSize, '\0');
    // Index 1 header at 0: unique creditor codes, one page.
    PutLe32(ix, 0, -1);     // FirstFree
    PutLe32(ix, 8, 1);      // PagesAllocated
    PutLe32(ix, 12, 1184);  // PageByteSize = 6 + 62 * (10 + 9)
    PutLe32(ix, 16, 1);     // RootPage
    PutLe32(ix, 22, 2);     // EntryCount
    PutLe16(ix, 26, 62);    // PageSize
    // Index 2 header at 1184: names, duplicates allowed; PageSize stored as 0 (read as 62).
    PutLe32(ix, 1184 + 0, -1);
    PutLe32(ix, 1184 + 8, 1);
    PutLe32(ix, 1184 + 12, 2424);  // 6 + 62 * (30 + 9)
    PutLe32(ix, 1184 + 16, 1);
    ix[1184 + 20] = 1;  // AllowDuplicates
    PutLe32(ix, 1184 + 22, 2);
    // Page 1 of index 1 at SectionSize: count 2, child 0 = 0, entries of 19 bytes.
    PutLe16(ix, kSectionSize, 2);
    PutLe32(ix, kSectionSize + 6, 1);  // reference 1; child 0
    PutShortString(ix, kSectionSize + 6 + 8, "A01");
    PutLe32(ix, kSectionSize + 6 + 19, 2);
    PutShortString(ix, kSectionSize + 6 + 19 + 8, "B02");
    // Page 1 of index 2 at SectionSize + 1184: equal keys ordered by reference, 39-byte entries.
    PutLe16(ix, kSectionSize + 1184, 2);
    PutLe32(ix, kSectionSize + 1184 + 6, 1);
    PutShortString(ix, kSectionSize + 1184 + 6 + 8, "SIAM");
    PutLe32(ix, kSectionSize + 1184 + 6 + 39, 2);
    PutShortString(ix, kSectionSize + 1184 + 6 + 39 + 8, "SIAM");
    dir_.Write("APFILE01.IX", ix);
  }

  // Opens with the layout the hand-built files declare; any other record length would end the
  // program, as in the damage test.
  DataFileHandle OpenCreditors() {
    DataFileHandle handle = nullptr;
    OpenDataFile(&handle, "APFILE01", kCreditorLength, 2, Keys({{10, 0}, {30, 1}}));
    EXPECT_TRUE(DataOk);
    return handle;
  }

  // Matches the hand-built index: key 1 is the code at 4 and key 2 the name at 15.
  static std::string CreditorKey(std::span<const uint8_t> record, int key) {
    return key == 1 ? common::ShortStringField{4, 10}.Load(record)
                    : common::ShortStringField{15, 30}.Load(record);
  }
};

// Searches, reads, updates and adds through the layer on the hand-built files, then checks the
// bytes on disk. The freed slot 3 is reused, both EntryCounts rise to 3, record 1 stays unchanged,
// and a reopen finds the new keys.
TEST_F(HandBuiltTableTest, CreditorFileIsSearchedUpdatedAndAddedTo) {
  WriteCreditorFile();
  const std::string original = dir_.Read("APFILE01.DAT");
  DataFileHandle handle = OpenCreditors();

  EXPECT_EQ(Find(handle, 1, "B02"), 2);
  EXPECT_EQ(Find(handle, 2, "SIAM"), 1);  // the smallest reference among equal names
  EXPECT_EQ(Find(handle, 1, "C03"), 0);
  std::vector<uint8_t> creditor(kCreditorLength);
  ReadDataRecord(handle, 2, creditor);
  ASSERT_TRUE(DataOk);
  EXPECT_EQ(std::string(creditor.begin(), creditor.end()),
            original.substr(2 * kCreditorLength, kCreditorLength));

  // Stores the amount at offset 604 + 40 * 13 = 1124 within record 2.
  common::StoreAmount(&creditor[604 + 40 * 13], 1016.50L);  // period 13: amount owed
  UpdateDataRecord(handle, 2, creditor);
  ASSERT_TRUE(DataOk);
  std::vector<uint8_t> added(kCreditorLength, 0);
  common::ShortStringField{4, 10}.Store(added, "C03");
  common::ShortStringField{15, 30}.Store(added, "TRANG");
  int32_t reference = 0;
  AddDataRecord(handle, CreditorKey, 2, &reference, added);
  ASSERT_TRUE(DataOk);
  EXPECT_EQ(reference, 3);  // the freed slot is taken again
  CloseDataFile(&handle);
  ASSERT_TRUE(DataOk);

  const std::string dat = dir_.Read("APFILE01.DAT");
  EXPECT_EQ(GetLe32(dat, 0), -1);  // FirstFree
  EXPECT_EQ(GetLe32(dat, 4), 0);   // FreeCount
  EXPECT_EQ(GetLe32(dat, 8), 3);   // RecordsAllocated
  EXPECT_EQ(dat[20], 0);           // ModifiedFlag
  EXPECT_EQ(common::LoadAmount(reinterpret_cast<const uint8_t*>(dat.data()) + 2 * kCreditorLength +
                               604 + 40 * 13),
            1016.50L);
  // Record 1 must be unchanged byte for byte.
  EXPECT_EQ(dat.substr(1 * kCreditorLength, kCreditorLength),
            original.substr(1 * kCreditorLength, kCreditorLength));
  const std::string ix = dir_.Read("APFILE01.IX");
  EXPECT_EQ(GetLe32(ix, 22), 3);         // EntryCount of index 1
  EXPECT_EQ(GetLe32(ix, 1184 + 22), 3);  // EntryCount of index 2

  handle = OpenCreditors();
  EXPECT_EQ(Find(handle, 1, "C03"), 3);
  EXPECT_EQ(Find(handle, 1, "A01"), 1);
  EXPECT_EQ(Find(handle, 2, "TRANG"), 3);
}

// Lock conflicts need a second station: two file blocks of one process on the same table, in
// network mode, are two stations once the engine's station protocol is in. Until then these
// tests skip, and they take effect by themselves when it lands.
class StationConflictTest : public DataAccessTest {
 protected:
  // Restarts the engine in network mode and opens TRANS twice. It skips if the opens end the
  // program, or if handle_ can still lock the file block while other_ holds it.
  void SetUp() override {
    DataAccessTest::SetUp();
    isam::ExitEngine();
    ASSERT_GT(isam::InitEngine(isam::kNetworkMode, 500), 0);
    if (ExitCodeOf([&] {
          handle_ = OpenThreeKeyTable();
          other_ = OpenThreeKeyTable();
        }) != -1) {
      GTEST_SKIP() << "a table cannot yet be opened by two stations of one process";
    }
    isam::LockFileBlock(other_);
    isam::LockFileBlock(handle_);
    // If handle_ got the lock too, the two handles do not exclude each other.
    const bool excluded = !EngineStatus.ok;
    // handle_ has something to release only when its lock succeeded.
    if (!excluded) isam::UnlockFileBlock(handle_);
    isam::UnlockFileBlock(other_);
    if (!excluded) GTEST_SKIP() << "file blocks of one process are not separate stations yet";
  }

  DataFileHandle handle_ = nullptr;
  DataFileHandle other_ = nullptr;
};

// other_ holds the file block for the whole add, so the question comes after 900 conflicts. With
// no yes the program ends and closes every block, and a reopen shows that no record was allocated.
TEST_F(StationConflictTest, AddAsksAfter900ConflictsAndNoEndsTheProgram) {
  isam::LockFileBlock(other_);
  ASSERT_TRUE(EngineStatus.ok);
  int32_t reference = 0;

  EXPECT_EQ(ExitCodeOf([&] {
              AddDataRecord(handle_, FieldKey, 3, &reference, ThreeKeyRecord("A1", "A2", "A3"));
            }),
            kExitLockConflictDeclined);

  EXPECT_EQ(Questions(),
            std::vector<std::string>{"(10330) " + Tis("มีการล็อคข้อมูลซ้อนกัน. โปรดลองใหม่อีกครั้ง?")});
  EXPECT_FALSE(isam::EngineInitialised());  // every block closed: locks and stations released
  ASSERT_GT(qx::testing::StartEngine(), 0);
  DataFileHandle reopened = OpenThreeKeyTable();
  EXPECT_EQ(Info(reopened).records_allocated, 0);
}

// Answers the lock-conflict question after releasing the other station's lock, as a user who
// waits for a colleague before pressing "Yes".
class ReleasingUserInterface : public common::ScriptedUserInterface {
 public:
  explicit ReleasingUserInterface(std::function<void()> release) : release_(std::move(release)) {}
  // Records the question through the base class, then releases the other lock before answering
  // yes, so the next retry can succeed.
  bool AskYesNo(const std::string& text) override {
    ScriptedUserInterface::AskYesNo(text);
    release_();
    return true;
  }

 private:
  std::function<void()> release_;
};

// For a record lock and for a file-block lock held by other_, the update retries until the single
// question. The answer frees the lock, the update goes through, and other_ reads back the new
// bytes. The question carries the conflict's own code.
TEST_F(StationConflictTest, UpdateRetriesItsConflictsInsteadOfDroppingTheUpdate) {
  int32_t reference = 0;
  AddDataRecord(handle_, FieldKey, 3, &reference, ThreeKeyRecord("A1", "A2", "A3"));
  ASSERT_TRUE(DataOk);
  struct Case {
    const char* name;
    void (*hold)(DataFileHandle, int32_t);
    void (*release)(DataFileHandle, int32_t);
    int32_t error;
  } cases[] = {
      {"record lock", [](DataFileHandle h, int32_t r) { isam::LockRecord(h, r); },
       [](DataFileHandle h, int32_t r) { isam::UnlockRecord(h, r); }, isam::kErrRecordLock},
      {"file-block lock", [](DataFileHandle h, int32_t) { isam::LockFileBlock(h); },
       [](DataFileHandle h, int32_t) { isam::UnlockFileBlock(h); }, isam::kErrFileBlockLock},
  };
  // Byte 60 gets a new value in each case, so each update differs from the last.
  uint8_t mark = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReleasingUserInterface ui([&] { c.release(other_, reference); });
    common::ScopedUserInterface scope(&ui);
    // Taken through other_ so that handle_'s update meets the conflict.
    c.hold(other_, reference);
    ASSERT_TRUE(EngineStatus.ok);
    std::vector<uint8_t> changed = ThreeKeyRecord("A1", "A2", "A3");
    changed[60] = ++mark;

    UpdateDataRecord(handle_, reference, changed);

    EXPECT_TRUE(DataOk);
    EXPECT_EQ(ui.Texts(common::ScriptedUserInterface::Kind::kQuestion),
              std::vector<std::string>{"(" + std::to_string(c.error) + ") " +
                                       Tis("มีการล็อคข้อมูลซ้อนกัน. โปรดลองใหม่อีกครั้ง?")});
    std::vector<uint8_t> read(kRecordLength);
    ReadDataRecord(other_, reference, read);
    EXPECT_EQ(read, changed);
  }
}

}  // namespace
}  // namespace qx::datafiles
