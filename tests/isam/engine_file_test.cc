/*
 * Tests the file layer beneath the engine: open, create and delete with failures mapped to engine
 * error numbers, positioned reads and writes that must move exact byte counts, zero filling, and
 * the release of lock regions on close. Each test works in an in-memory scratch directory and
 * checks both the return value and the global EngineStatus.
 */
#include "isam/engine_file.h"

#include <gtest/gtest.h>

#include "isam/engine_status.h"
#include "isam/lock_registry.h"
#include "support/isam_test_util.h"

namespace qx::isam {
namespace {

using testing::ReadFileBytes;
using testing::ScratchDirectory;
using testing::WriteFileBytes;

TEST(EngineFileTest, OpenFailuresMapToEngineNumbers) {
  ScratchDirectory dir{ScratchDirectory::Place::kMemory};
  const struct {
    std::string name;
    int32_t error;
  } cases[] = {
      {dir / "missing.dat", kErrFileNotFound},
      {dir / "no/such/dir/missing.dat", kErrInvalidPathName},
  };
  for (const auto& c : cases) {
    EngineFile file;
    file.name = c.name;
    // A missing file and a missing directory give different numbers; either way the file stays
    // closed.
    EXPECT_FALSE(OpenEngineFile(file, false)) << c.name;
    EXPECT_FALSE(EngineStatus.ok);
    EXPECT_EQ(EngineStatus.error, c.error) << c.name;
    EXPECT_FALSE(file.is_open());
  }
  EngineFile create;
  create.name = dir / "no/such/dir/new.dat";
  EXPECT_FALSE(CreateEngineFile(create));
  EXPECT_EQ(EngineStatus.error, kErrInvalidPathName);
  EXPECT_FALSE(DeleteEngineFile(dir / "missing.dat"));
  EXPECT_EQ(EngineStatus.error, kErrFileNotFound);
}

TEST(EngineFileTest, ReadsAndWritesExactCountsAndTruncatesOnZero) {
  ScratchDirectory dir{ScratchDirectory::Place::kMemory};
  EngineFile file;
  file.name = dir / "f.bin";
  WriteFileBytes(file.name, std::vector<uint8_t>(100, 0xAB));
  // Create opens exclusively and cuts the 100 existing bytes to none.
  ASSERT_TRUE(CreateEngineFile(file));  // empties the existing file
  EXPECT_TRUE(file.exclusive);
  EXPECT_EQ(FileLength(file), 0);

  const uint8_t bytes[] = {1, 2, 3, 4, 5};
  ASSERT_TRUE(WriteAt(file, 10, 5, bytes));
  uint8_t back[5] = {};
  ASSERT_TRUE(ReadAt(file, 10, 5, back));
  EXPECT_EQ(std::vector<uint8_t>(back, back + 5), std::vector<uint8_t>(bytes, bytes + 5));

  ResetStatus();
  // A short read is a failure with kErrRead, never a partial result.
  EXPECT_FALSE(ReadAt(file, 12, 5, back));  // only 3 bytes left
  EXPECT_FALSE(EngineStatus.ok);
  EXPECT_EQ(EngineStatus.error, kErrRead);

  ResetStatus();
  // A zero-byte write truncates at the offset: 15 bytes become 12.
  ASSERT_TRUE(WriteAt(file, 12, 0, nullptr));
  EXPECT_EQ(FileLength(file), 12);
  ASSERT_TRUE(WriteHere(file, 2, bytes));  // the position stays at the end
  EXPECT_EQ(FileLength(file), 14);
  ASSERT_TRUE(CloseEngineFile(file));
  EXPECT_FALSE(file.is_open());
}

TEST(EngineFileTest, WriteZerosCoversTheRangeInOneBlockOrPieces) {
  // Counts on each side of 1024; starting at 7, the bytes before 7 and from 7 + count on must stay
  // 0xFF.
  for (const int64_t count : {int64_t{1}, int64_t{1024}, int64_t{1025}, int64_t{5000}}) {
    ScratchDirectory dir{ScratchDirectory::Place::kMemory};
    EngineFile file;
    file.name = dir / "z.bin";
    WriteFileBytes(file.name, std::vector<uint8_t>(6000, 0xFF));
    ASSERT_TRUE(OpenEngineFile(file, true));
    EXPECT_FALSE(file.exclusive);
    ASSERT_TRUE(WriteZeros(file, 7, count));
    ASSERT_TRUE(CloseEngineFile(file));
    const std::vector<uint8_t> bytes = ReadFileBytes(file.name);
    ASSERT_EQ(bytes.size(), 6000u);
    for (int64_t i = 0; i < 6000; ++i) {
      const bool zeroed = i >= 7 && i < 7 + count;
      ASSERT_EQ(bytes[i], zeroed ? 0 : 0xFF) << "count " << count << " byte " << i;
    }
  }
}

TEST(EngineFileTest, CloseReleasesTheRegionsHeldOnTheHandle) {
  ScratchDirectory dir{ScratchDirectory::Place::kMemory};
  EngineFile file;
  file.name = dir / "l.bin";
  ASSERT_TRUE(CreateEngineFile(file));
  SetLockMode(LockMode::kSingleUser);
  // The same region twice on one handle; the close still removes exactly one registry handle.
  ASSERT_TRUE(LockRegion(file.handle, 5, 1, 0, 0));
  ASSERT_TRUE(LockRegion(file.handle, 5, 1, 0, 0));
  const int handles = RegistryHandleCount();
  ASSERT_TRUE(CloseEngineFile(file));
  EXPECT_EQ(RegistryHandleCount(), handles - 1);
}

}  // namespace
}  // namespace qx::isam
