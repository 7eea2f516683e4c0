/*
 * Checks reading and writing of flat files of fixed-length records, each test in its own
 * TestDirectory where the relative file names are expected to land. ReadFlatFile splits a file
 * into records of the given length and creates a missing file empty. It refuses a length that is
 * not a whole number of records with a FlatFileError and leaves the bytes untouched. WriteFlatFile
 * replaces the whole file and must leave the old file whole, with no NAME.new behind, when any
 * step fails. FillSlots lays records over prepared slots.
 */
#include "datafiles/flat_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/file.h"
#include "support/test_directory.h"

namespace qx::datafiles {
namespace {

using qx::testing::TestDirectory;

// Builds a record from the characters of a literal so expected records can be written as text.
FlatRecord Bytes(std::string_view text) { return FlatRecord(text.begin(), text.end()); }

TEST(FlatFileTest, MissingFileIsCreatedEmpty) {
  TestDirectory dir;
  // The record length does not matter here; existed stays false so a created file can be told
  // apart from an empty existing one, as in the next test but one.
  FlatFileContents contents = ReadFlatFile("GLBOOK.DAT", 270);
  EXPECT_FALSE(contents.existed);
  EXPECT_TRUE(contents.records.empty());
  EXPECT_TRUE(dir.Exists("GLBOOK.DAT"));
  EXPECT_EQ(dir.Read("GLBOOK.DAT"), "");
}

TEST(FlatFileTest, ReadsEveryRecordInFileOrder) {
  TestDirectory dir;
  dir.Write("LIST.DAT", "AAAABBBBCCCC");
  // Twelve bytes at length 4 give exactly 12 / 4 = 3 records, in file order.
  FlatFileContents contents = ReadFlatFile("LIST.DAT", 4);
  EXPECT_TRUE(contents.existed);
  EXPECT_EQ(contents.records,
            (std::vector<FlatRecord>{Bytes("AAAA"), Bytes("BBBB"), Bytes("CCCC")}));
}

TEST(FlatFileTest, EmptyFileHasNoRecords) {
  TestDirectory dir;
  dir.Write("GLINFO.DAT", "");
  FlatFileContents contents = ReadFlatFile("GLINFO.DAT", 3259);
  EXPECT_TRUE(contents.existed);
  EXPECT_TRUE(contents.records.empty());
}

// The first case is shorter than one record (100 < 3259); the second is 5 * 270 + 10 = 1360 bytes,
// which leaves 10 bytes over after five records.
TEST(FlatFileTest, LengthThatIsNotWholeRecordsIsRefusedAndLeftAlone) {
  struct Case {
    const char* name;
    std::string bytes;
    size_t record_length;
  } cases[] = {
      {"truncated single record", std::string(100, 'x'), 3259},
      {"partial record after whole ones", std::string(5 * 270 + 10, 'y'), 270},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDirectory dir;
    dir.Write("FILE.DAT", c.bytes);
    try {
      ReadFlatFile("FILE.DAT", c.record_length);
      ADD_FAILURE() << "no error";
    } catch (const FlatFileError& error) {
      EXPECT_EQ(error.failure(), FlatFileFailure::kLength);
      // The message must name the file, not only the failure kind.
      EXPECT_NE(std::string(error.what()).find("FILE.DAT"), std::string::npos) << error.what();
    }
    // A refused file must not be cut back to its whole records.
    EXPECT_EQ(dir.Read("FILE.DAT"), c.bytes);
  }
}

TEST(FlatFileTest, FileThatExistsButCannotBeOpenedOrCreatedIsAnIoError) {
  TestDirectory dir;
  // A directory under the file's name exists but cannot be opened or created as a file.
  std::filesystem::create_directory(dir.path() + "/APINFO.DAT");
  try {
    ReadFlatFile("APINFO.DAT", 1487);
    ADD_FAILURE() << "no error on read";
  } catch (const FlatFileError& error) {
    EXPECT_EQ(error.failure(), FlatFileFailure::kOpen);
    EXPECT_NE(std::string(error.what()).find("APINFO.DAT"), std::string::npos) << error.what();
  }
  try {
    WriteFlatFile("APINFO.DAT", 4, {Bytes("ABCD")});
    ADD_FAILURE() << "no error on write";
  } catch (const FlatFileError& error) {
    EXPECT_EQ(error.failure(), FlatFileFailure::kCreate);
  }
  // A failed create must leave no temporary file behind.
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/APINFO.DAT.new"));
}

TEST(FlatFileTest, WriteThatFailsHalfWayLeavesTheOldFileWhole) {
  // Without fault hooks no primitive can be made to fail, so the test cannot run.
  if (!platform::FaultInjectionBuilt()) GTEST_SKIP() << "the file primitives carry no fault hooks";
  TestDirectory dir;
  dir.Write("LIST.DAT", "OLD1OLD2");
  const struct {
    platform::FaultCall call;
    FlatFileFailure failure;
  } cases[] = {{platform::FaultCall::kOpen, FlatFileFailure::kCreate},
               {platform::FaultCall::kWrite, FlatFileFailure::kWrite},
               {platform::FaultCall::kFlush, FlatFileFailure::kWrite},
               {platform::FaultCall::kRename, FlatFileFailure::kCreate}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.call));
    // Arms the one primitive of this case to fail with the disk-full code; open and rename
    // failures must report kCreate, and write and flush failures kWrite.
    platform::ArmFault(c.call, 1, platform::kErrorDiskFull);
    try {
      WriteFlatFile("LIST.DAT", 4, {Bytes("NEW1"), Bytes("NEW2"), Bytes("NEW3")});
      ADD_FAILURE() << "no error";
    } catch (const FlatFileError& error) {
      EXPECT_EQ(error.failure(), c.failure);
      // The error must carry the operating-system code the fault gave.
      EXPECT_EQ(error.os_error(), platform::kErrorDiskFull);
    }
    // Disarmed in each case before the next one arms its own fault.
    platform::DisarmFault();
    EXPECT_EQ(dir.Read("LIST.DAT"), "OLD1OLD2");
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/LIST.DAT.new"));
  }
}

TEST(FlatFileTest, WriteReplacesTheWholeFileWithRecordsOfTheirLength) {
  TestDirectory dir;
  dir.Write("LIST.DAT", "OLDOLDOLDOLDOLD");
  // A short record is filled with zeros, a long one cut, to the record length.
  WriteFlatFile("LIST.DAT", 4, {Bytes("AB"), Bytes("CDEFGH")});
  // "AB" is padded with two zero bytes to 4 and "CDEFGH" cut to "CDEF", so 8 bytes replace the 15
  // old ones.
  EXPECT_EQ(dir.Read("LIST.DAT"), std::string("AB\0\0CDEF", 8));
}

TEST(FlatFileTest, SlotsTakeRecordsInOrderAndKeepTheRest) {
  // Three prepared slots: the file's records go over them from the front.
  const std::vector<FlatRecord> prepared = {Bytes("p1"), Bytes("00"), Bytes("00")};
  struct Case {
    const char* name;
    std::vector<FlatRecord> records;
    std::vector<FlatRecord> slots;
    std::vector<FlatRecord> beyond;
    size_t loaded;
  } cases[] = {
      {"none", {}, prepared, {}, 0},
      {"fewer", {Bytes("r1")}, {Bytes("r1"), Bytes("00"), Bytes("00")}, {}, 1},
      {"more",
       {Bytes("r1"), Bytes("r2"), Bytes("r3"), Bytes("r4"), Bytes("r5")},
       {Bytes("r1"), Bytes("r2"), Bytes("r3")},
       {Bytes("r4"), Bytes("r5")},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With five records and three slots, r1 to r3 fill the slots, r4 and r5 go to beyond and
    // loaded is 3; with one record the last two prepared slots stay as they were.
    FlatFileSlots slots = FillSlots(prepared, c.records);
    EXPECT_EQ(slots.slots, c.slots);
    EXPECT_EQ(slots.beyond, c.beyond);
    EXPECT_EQ(slots.loaded, c.loaded);
    // AllRecords must give the slots followed by the records beyond them.
    std::vector<FlatRecord> all = c.slots;
    all.insert(all.end(), c.beyond.begin(), c.beyond.end());
    EXPECT_EQ(slots.AllRecords(), all);
  }
}

}  // namespace
}  // namespace qx::datafiles
