/*
 * Tests the data file of a table. It is a file of fixed-length slots whose slot 0 is a header
 * holding the free-chain head, the free count, the allocated count, the record length, the key
 * count and a modified flag at byte 20. The fixture makes a fresh two-key table in the scratch
 * directory before each test. The tests drive it through the engine's block calls, then read the
 * raw bytes on disk. Freed records are chained through their first four bytes, so the tests follow
 * the chain slot by slot.
 */
#include "isam/data_file.h"

#include <gtest/gtest.h>

#include "support/isam_test_util.h"

namespace qx::isam {
namespace {

using testing::EngineTest;
using testing::Patch32;
using testing::PatchFile;
using testing::ReadFileBytes;
using testing::TruncateFile;

// Slot n starts at n * kLength, so the header slot 0 spans the first 640 bytes.
constexpr int32_t kLength = 640;

class DataFileTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    name_ = dir_ / "APFILE02";
    data_path_ = name_ + ".DAT";
    Make(name_, kLength, {{10, false}, {20, true}});
  }

  // Reads the file afresh on each call, so header changes show only after a flush; n must lie
  // inside the file.
  std::vector<uint8_t> Slot(int32_t n) {
    const std::vector<uint8_t> bytes = ReadFileBytes(data_path_);
    return std::vector<uint8_t>(bytes.begin() + n * kLength, bytes.begin() + n * kLength + 4);
  }

  std::string name_;
  std::string data_path_;
};

TEST_F(DataFileTest, NewFileIsOneZeroedHeaderSlot) {
  const std::vector<uint8_t> bytes = ReadFileBytes(data_path_);
  ASSERT_EQ(bytes.size(), static_cast<size_t>(kLength));
  // By the offsets the other tests patch: FirstFree -1, FreeCount 0, RecordsAllocated 0, record
  // length 0x0280 = 640 at byte 12, key count 2 at byte 16, modified flag 0 at byte 20.
  const std::vector<uint8_t> header = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0,
                                       0,    0x80, 0x02, 0,    0, 2, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 21), header);
  for (size_t i = 21; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0) << i;
}

TEST_F(DataFileTest, FreedRecordsAreReusedLastInFirstOut) {
  DataFileHandle handle = Open(name_);
  EXPECT_EQ(AddFilled(handle, kLength, 1), 1);
  EXPECT_EQ(AddFilled(handle, kLength, 2), 2);
  EXPECT_EQ(AddFilled(handle, kLength, 3), 3);
  EXPECT_EQ(ReadFileBytes(data_path_).size(), 4u * kLength);

  // Each delete pushes onto the chain head: after 2 then 3, FirstFree is 3, slot 3 links to 2, and
  // slot 2 holds -1 as the chain's end.
  DeleteRecord(handle, 2);
  DeleteRecord(handle, 3);
  ASSERT_TRUE(EngineStatus.ok);
  FlushFileBlock(handle);
  const std::vector<uint8_t> bytes = ReadFileBytes(data_path_);
  EXPECT_EQ(common::LoadLe32(&bytes[0]), 3);  // FirstFree
  EXPECT_EQ(common::LoadLe32(&bytes[4]), 2);  // FreeCount
  // Freeing never lowers the allocated count or shrinks the file.
  EXPECT_EQ(common::LoadLe32(&bytes[8]), 3);  // RecordsAllocated
  EXPECT_EQ(Slot(3), (std::vector<uint8_t>{2, 0, 0, 0}));
  EXPECT_EQ(Slot(2), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(bytes[2 * kLength + 4], 2);  // the rest of a freed record keeps its bytes

  // Adds pop the head first (3, then 2); only with the chain empty is record 4 appended.
  EXPECT_EQ(AddFilled(handle, kLength, 9), 3);
  EXPECT_EQ(AddFilled(handle, kLength, 9), 2);
  EXPECT_EQ(AddFilled(handle, kLength, 9), 4);
  std::vector<uint8_t> record(kLength);
  GetRecord(handle, 2, record.data(), false);
  ASSERT_TRUE(EngineStatus.ok);
  EXPECT_EQ(record[100], 9);
  Close(&handle);
}

TEST_F(DataFileTest, ReferenceBoundariesGiveTheirErrors) {
  DataFileHandle handle = Open(name_);
  AddFilled(handle, kLength, 1);
  AddFilled(handle, kLength, 2);
  std::vector<uint8_t> record(kLength, 5);
  const struct {
    const char* what;
    std::function<void()> call;
    int32_t error;
  } cases[] = {
      {"delete 0", [&] { DeleteRecord(handle, 0); }, kErrRecordOutOfRange},
      {"delete past", [&] { DeleteRecord(handle, 3); }, kErrRecordOutOfRange},
      {"delete negative", [&] { DeleteRecord(handle, -1); }, kErrRecordOutOfRange},
      {"put 0", [&] { PutRecord(handle, 0, record.data(), false); }, kErrRecordZero},
      {"get past", [&] { GetRecord(handle, 3, record.data(), false); }, kErrRead},
  };
  for (const auto& c : cases) {
    c.call();
    EXPECT_FALSE(EngineStatus.ok) << c.what;
    EXPECT_EQ(EngineStatus.error, c.error) << c.what;
  }
  FlushFileBlock(handle);
  // Reference 0 is refused for writes but readable, giving the header image; its count at byte 8
  // is 2 after two adds.
  GetRecord(handle, 0, record.data(), false);  // slot 0 is the header
  ASSERT_TRUE(EngineStatus.ok);
  EXPECT_EQ(common::LoadLe32(record.data() + 8), 2);
  PutRecord(handle, 2, record.data(), false);
  EXPECT_TRUE(EngineStatus.ok);
  Close(&handle);
}

TEST_F(DataFileTest, ModifiedFlagIsSetBeforeTheFirstChangeAndClearedOnCommit) {
  DataFileHandle handle = Open(name_);
  EXPECT_EQ(ReadFileBytes(data_path_)[20], 0);
  int32_t reference = 0;
  FindKey(handle, 1, &reference, "X");  // reads change nothing
  EXPECT_EQ(ReadFileBytes(data_path_)[20], 0);
  // The flag is already on disk after the first change, before any flush.
  AddFilled(handle, kLength, 1);
  EXPECT_EQ(ReadFileBytes(data_path_)[20], 1);
  FlushFileBlock(handle);
  ASSERT_TRUE(EngineStatus.ok);
  EXPECT_EQ(ReadFileBytes(data_path_)[20], 0);
  // A key change raises the flag in the data file too.
  AddKey(handle, 1, 1, "K");
  EXPECT_EQ(ReadFileBytes(data_path_)[20], 1);
  Close(&handle);
  EXPECT_EQ(ReadFileBytes(data_path_)[20], 0);
}

TEST_F(DataFileTest, DamagedHeaderOrChainIsRefused) {
  {
    DataFileHandle handle = Open(name_);
    for (uint8_t i = 1; i <= 3; ++i) AddFilled(handle, kLength, i);
    DeleteRecord(handle, 2);
    Close(&handle);
  }
  // Records 1 and 3 live and 2 freed: FirstFree is 2 and slot 2 holds -1.
  const std::vector<uint8_t> sound = ReadFileBytes(data_path_);
  const struct {
    const char* what;
    int64_t offset;
    int32_t value;
    int32_t open_error;  // 0: the open succeeds and AddRecord fails instead
    int32_t add_error;
  } cases[] = {
      {"modified flag", 20, 1, kErrFileDefect, 0},
      {"200 keys", 16, 200, kErrTooManyKeys, 0},
      {"link 0", 2 * kLength, 0, 0, kErrConsistency},
      {"link past allocated", 2 * kLength, 4, 0, kErrConsistency},
      {"link below -1", 2 * kLength, -5, 0, kErrConsistency},
      {"FirstFree 0", 0, 0, 0, kErrConsistency},
      {"FirstFree past allocated", 0, 9, 0, kErrConsistency},
      {"record length 0", 12, 0, kErrConsistency, 0},
  };
  for (const auto& c : cases) {
    testing::WriteFileBytes(data_path_, sound);
    if (c.offset == 20) {
      PatchFile(data_path_, 20, {1});
    } else {
      Patch32(data_path_, c.offset, c.value);
    }
    DataFileHandle handle = nullptr;
    OpenFileBlock(&handle, name_, false, false);
    if (c.open_error != 0) {
      EXPECT_EQ(EngineStatus.error, c.open_error) << c.what;
      EXPECT_EQ(handle, nullptr) << c.what;
      continue;
    }
    ASSERT_TRUE(EngineStatus.ok) << c.what << " " << EngineStatus.error;
    std::vector<uint8_t> record(kLength, 0);
    int32_t reference = 0;
    // AddRecord pops the chain head and reads its link, which is where a damaged link or FirstFree
    // is met.
    AddRecord(handle, &reference, record.data());
    EXPECT_EQ(EngineStatus.error, c.add_error) << c.what;
    CloseFileBlock(&handle);
  }
  testing::WriteFileBytes(data_path_, sound);
  // 15 bytes cut the 21-byte header short.
  TruncateFile(data_path_, 15);
  DataFileHandle handle = nullptr;
  OpenFileBlock(&handle, name_, false, false);
  EXPECT_EQ(EngineStatus.error, kErrRead);
}

TEST_F(DataFileTest, FailedRecordWriteUndoesTheAllocation) {
  EngineFile file;
  file.name = dir_ / "direct.DAT";
  ASSERT_TRUE(MakeDataFile(file, 32, 0));
  DataHeader header;
  ASSERT_TRUE(ReadDataHeader(file, &header));
  ASSERT_TRUE(CloseEngineFile(file));
  int32_t n = 0;
  // A closed handle makes every write fail.
  EXPECT_FALSE(AddDataRecord(file, header, std::vector<uint8_t>(32).data(), &n));
  // The allocated count is put back when the record write fails, so the header is as before.
  EXPECT_EQ(header.chain.allocated, 0);
}

}  // namespace
}  // namespace qx::isam
