/*
 * Tests the opening and closing of the ledger's flat files (GLINFO, GLBOOK, ICINFO, ICSUBW) and
 * its indexed chart of accounts, all kept in the shared state that Ledger() returns. Each test
 * writes files into the fixture's directory, calls the open functions, and checks both Ledger()
 * and the bytes left on disk, some of them again after CloseLedgerFiles. A file of a length the
 * open refuses must raise FlatFileError or end the program, and must be left unchanged.
 */
#include "ledger/ledger_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/cp874.h"
#include "datafiles/fatal_error.h"
#include "support/data_test_support.h"

namespace qx::ledger {
namespace {

using datafiles::FlatFileError;
using datafiles::FlatRecord;
using qx::testing::ExitCodeOf;
using qx::testing::PutLe16;
using qx::testing::PutLe32;
using qx::testing::PutShortString;

// `count` records of `length` bytes, record n filled with the byte 'a' + n - 1.
std::string Records(size_t count, size_t length) {
  // Record n is filled with 'a' + n % 26, so a record read back at the wrong offset shows up as a
  // byte mismatch.
  std::string bytes;
  for (size_t n = 0; n < count; ++n) bytes += std::string(length, static_cast<char>('a' + n % 26));
  return bytes;
}

// Ledger() is shared by every test, so it is reset on teardown before the directory goes.
class LedgerFilesTest : public qx::testing::DataTest {
 protected:
  void TearDown() override {
    Ledger() = LedgerFiles();
    DataTest::TearDown();
  }

  // The order in which the payables import opens the five files.
  void OpenAll() {
    OpenLedgerInfo();
    OpenAccounts();
    OpenBooks();
    OpenInventoryInfo();
    OpenStores();
  }

  // A chart of accounts as the ledger program leaves it: accounts 1100 and 2100 in GLFILE01,
  // with index 1 holding both codes and indexes 2 and 3 empty.
  void WriteChartOfAccounts() {
    // Each size is 6 + 62 * (key length + 9): 6 + 62 * 19 = 1184, 6 + 62 * 20 = 1246, 6 + 62 * 30
    // = 1866, so the three headers fit in one 4296-byte section.
    constexpr size_t kSectionSize = 1184 + 1246 + 1866;  // key lengths 10, 11 and 21
    // Record 0 is the file header and records 1 and 2 hold the accounts; each code is a short
    // string 4 bytes into its record.
    std::string dat(3 * kAccountLength, '\0');
    PutLe32(dat, 0, -1);               // FirstFree
    PutLe32(dat, 8, 2);                // RecordsAllocated
    PutLe32(dat, 12, kAccountLength);  // RecordLength
    PutLe32(dat, 16, 3);               // KeyCount
    PutShortString(dat, 1 * kAccountLength + 4, "1100");
    PutShortString(dat, 2 * kAccountLength + 4, "2100");
    dir_.Write("GLFILE01.DAT", dat);

    // The first section holds the three index headers one after another. The second holds page 1
    // of index 1. Only index 1 gets pages, a root and entries, so indexes 2 and 3 stay empty.
    std::string ix(2 * kSectionSize, '\0');
    const size_t headers[] = {0, 1184, 1184 + 1246};
    const int32_t page_bytes[] = {1184, 1246, 1866};
    for (int i = 0; i < 3; ++i) {
      PutLe32(ix, headers[i] + 0, -1);              // FirstFree
      PutLe32(ix, headers[i] + 12, page_bytes[i]);  // PageByteSize = 6 + 62 * (KeyLen + 9)
      PutLe16(ix, headers[i] + 26, 62);             // PageSize
    }
    PutLe32(ix, 8, 1);             // index 1: PagesAllocated
    PutLe32(ix, 16, 1);            // RootPage
    PutLe32(ix, 22, 2);            // EntryCount
    PutLe16(ix, kSectionSize, 2);  // page 1 of index 1: two entries of 19 bytes, a leaf
    // Each entry starts with the reference of its record, and its key string sits 8 bytes in. The
    // second entry starts 19 bytes after the first.
    PutLe32(ix, kSectionSize + 6, 1);
    PutShortString(ix, kSectionSize + 6 + 8, "1100");
    PutLe32(ix, kSectionSize + 6 + 19, 2);
    PutShortString(ix, kSectionSize + 6 + 19 + 8, "2100");
    dir_.Write("GLFILE01.IX", ix);
  }

  static std::string MainStoreRecord() {
    std::string record(kStoreLength, '\0');
    // The slot that the open fills with the main store when it creates ICSUBW; the name is stored
    // in TIS-620.
    PutShortString(record, 0, common::Tis("คลังสินค้าหลัก"));
    return record;
  }
};

TEST_F(LedgerFilesTest, EmptyCompanyDirectoryGetsEveryFile) {
  OpenAll();

  EXPECT_EQ(dir_.Read("GLINFO.DAT"), "");
  EXPECT_EQ(dir_.Read("GLBOOK.DAT"), "");
  EXPECT_EQ(dir_.Read("ICINFO.DAT"), "");  // created empty and left so
  // The new store file has 150 records: the main store, then 149 zeroed slots.
  EXPECT_EQ(dir_.Read("ICSUBW.DAT"), MainStoreRecord() + std::string(149 * kStoreLength, '\0'));
  EXPECT_TRUE(dir_.Exists("GLFILE01.DAT"));
  EXPECT_TRUE(dir_.Exists("GLFILE01.IX"));
  EXPECT_FALSE(AccountExists("1100"));
  const FlatRecord& info = Ledger().inventory_info;
  // A new ICINFO gets these option bytes in memory only; the file itself stays empty, even after
  // the close.
  EXPECT_EQ(info[474], 1);
  EXPECT_EQ(info[475], 1);
  EXPECT_EQ(info[482], 2);
  EXPECT_EQ(info[485], 1);

  CloseLedgerFiles();

  // The books are written back only at the close, as 30 zeroed records.
  EXPECT_EQ(dir_.Read("GLBOOK.DAT"), std::string(30 * kBookLength, '\0'));
  EXPECT_EQ(dir_.Read("GLINFO.DAT"), "");
  EXPECT_EQ(dir_.Read("ICINFO.DAT"), "");
  EXPECT_EQ(Ledger().accounts, nullptr);
}

TEST_F(LedgerFilesTest, AccountExistsOnlyForExactlyTheStoredCode) {
  WriteChartOfAccounts();
  OpenAccounts();
  struct Case {
    const char* code;
    bool exists;
  } cases[] = {{"1100", true}, {"2100", true}, {"1100 ", false},
               {"110", false}, {"", false},    {"9999", false}};
  // The lookup finds only the exact stored code: a trailing space, a prefix or an empty string
  // does not match.
  for (const Case& c : cases) EXPECT_EQ(AccountExists(c.code), c.exists) << c.code;
}

TEST_F(LedgerFilesTest, BooksAreWrittenBackAsThirtyRecordsAndNoneIsLost) {
  struct Case {
    const char* name;
    size_t records;
    std::string after;
  } cases[] = {
      {"five become thirty", 5, Records(5, kBookLength) + std::string(25 * kBookLength, '\0')},
      {"thirty stay", 30, Records(30, kBookLength)},
      {"records beyond thirty are kept", 32, Records(32, kBookLength)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.Write("GLBOOK.DAT", Records(c.records, kBookLength));
    OpenBooks();
    CloseLedgerFiles();
    EXPECT_EQ(dir_.Read("GLBOOK.DAT"), c.after);
  }
}

// The close writes the books only when they were loaded, and a failed write of them throws no
// exception.
TEST_F(LedgerFilesTest, BooksNotLoadedOrNotCreatableAreNotWritten) {
  dir_.Write("GLBOOK.DAT", Records(5, kBookLength));
  CloseLedgerFiles();  // a run that stopped before the books were loaded
  EXPECT_EQ(dir_.Read("GLBOOK.DAT"), Records(5, kBookLength));

  OpenBooks();
  std::filesystem::remove(dir_.path() + "/GLBOOK.DAT");
  std::filesystem::create_directory(dir_.path() + "/GLBOOK.DAT");
  EXPECT_NO_THROW(CloseLedgerFiles());
}

TEST_F(LedgerFilesTest, InventoryInfoGetsItsOptionByteAndKeepsTheRest) {
  std::string zero_option = Records(1, kInventoryInfoLength);
  zero_option[482] = 0;
  std::string made_two = zero_option;
  made_two[482] = 2;
  std::string other_option = Records(1, kInventoryInfoLength);
  other_option[482] = 7;
  const std::string second = Records(2, kInventoryInfoLength).substr(kInventoryInfoLength);
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"option 0 becomes 2", zero_option, made_two},
      {"a second record is written back", zero_option + second, made_two + second},
      {"another option is left", other_option, other_option},
      {"an empty file stays empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.Write("ICINFO.DAT", c.before);
    OpenInventoryInfo();
    EXPECT_EQ(dir_.Read("ICINFO.DAT"), c.after);
    // With an empty file, only the in-memory record gets option 2; otherwise memory matches what
    // was written.
    EXPECT_EQ(Ledger().inventory_info[482], c.before.empty() ? 2 : c.after[482]);
  }
}

TEST_F(LedgerFilesTest, ExistingStoresAreReadAndNotWritten) {
  const std::string stores = Records(152, kStoreLength);
  dir_.Write("ICSUBW.DAT", stores);

  OpenStores();

  const FlatRecord first(stores.begin(), stores.begin() + kStoreLength);
  // Slots hold the first 150 records; the two beyond them are kept apart, and the open writes
  // nothing back.
  EXPECT_EQ(Ledger().stores.slots.front(), first);  // record 1 replaces the main store
  EXPECT_EQ(Ledger().stores.slots.size(), kStoreSlots);
  EXPECT_EQ(Ledger().stores.beyond.size(), 2u);
  EXPECT_EQ(dir_.Read("ICSUBW.DAT"), stores);
}

TEST_F(LedgerFilesTest, FlatFileOfDamagedLengthStopsTheRunAndIsLeftAlone) {
  struct Case {
    const char* file;
    std::string bytes;
    void (*open)();
  } cases[] = {
      {"GLINFO.DAT", std::string(100, 'g'), OpenLedgerInfo},
      {"GLBOOK.DAT", Records(5, kBookLength) + "cut", OpenBooks},
      {"ICINFO.DAT", std::string(kInventoryInfoLength + 1, '\0'), OpenInventoryInfo},
      {"ICSUBW.DAT", Records(3, kStoreLength).substr(0, 300), OpenStores},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    dir_.Write(c.file, c.bytes);
    try {
      c.open();
      ADD_FAILURE() << "no error";
    } catch (const FlatFileError& error) {
      // The error names the damaged file, and the close that follows must not rewrite it.
      EXPECT_NE(std::string(error.what()).find(c.file), std::string::npos) << error.what();
    }
    CloseLedgerFiles();
    EXPECT_EQ(dir_.Read(c.file), c.bytes);
  }
}

TEST_F(LedgerFilesTest, AccountsThatCannotBeOpenedEndTheProgram) {
  WriteChartOfAccounts();
  std::string dat = dir_.Read("GLFILE01.DAT");
  dat[20] = 1;  // left marked modified by a program that crashed
  dir_.Write("GLFILE01.DAT", dat);

  // A header left marked as modified makes the open end the program with the fatal data-error
  // code. It logs the message that GLFILE01 cannot be opened and leaves the file's bytes as they
  // were.
  EXPECT_EQ(ExitCodeOf(OpenAccounts), datafiles::kExitFatalDataError);
  EXPECT_EQ(Errors().back(), common::Tis("ไม่สามารถเปิดแฟ้มข้อมูล GLFILE01 ได้."));
  EXPECT_EQ(dir_.Read("GLFILE01.DAT"), dat);
}

}  // namespace
}  // namespace qx::ledger
