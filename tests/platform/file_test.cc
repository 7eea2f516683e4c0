/*
 * Tests the Windows-style file layer on POSIX, with each failure reported as a Windows error
 * through LastError. It covers opening with access, sharing and disposition rules; positional and
 * pointer-based reads and writes; byte-range locks; and delete, move, replace and directory flush.
 * Sharing and locks are checked between handles of this process and from a forked child through
 * ErrorInOtherProcess, which returns the child's error or 0. Every FileTest starts with TABLE.DAT
 * holding the ten bytes 0123456789. Locks are taken far past the end of the file and across the
 * 2^31 and 2^32 offset boundaries.
 */
#include "platform/file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

#include "platform/directories.h"
#include "support/files.h"
#include "support/scratch_directory.h"

namespace qx::platform {
namespace {

using qx::testing::RunInChild;
using qx::testing::ScratchDirectory;

// The range starts at 0x7FFF0001 and runs for 0xFFFF bytes. Its last byte is therefore 0x7FFFFFFF,
// and the next byte, 0x80000000, is the first offset past the signed 32-bit limit.
constexpr uint64_t kStationBytes = 0x7FFF0001;
constexpr uint64_t kStationCount = 0xFFFF;

// Opens an existing file for reading and writing while letting other handles read and write it
// too.
Handle OpenShared(const std::string& path) {
  return CreateFile(path, Access::kReadWrite, ShareMode::kReadWrite, Disposition::kOpenExisting);
}

// The same open but sharing nothing, so any other open of the file must fail while this handle
// lives.
Handle OpenExclusive(const std::string& path) {
  return CreateFile(path, Access::kReadWrite, ShareMode::kExclusive, Disposition::kOpenExisting);
}

// The Windows error of `attempt` made in another process, or 0 when it succeeded there.
int ErrorInOtherProcess(const std::function<bool()>& attempt) {
  // The lambda runs in the child, so any handles and locks it takes there belong to a process
  // other than the test's.
  return RunInChild([&] { return attempt() ? 0 : static_cast<int>(LastError()); });
}

class FileTest : public ::testing::Test {
 protected:
  // Runs before each test, so every test starts from the same ten-byte file.
  void SetUp() override { qx::testing::WriteFile(file_, "0123456789"); }

  ScratchDirectory dir_;
  // This is declared after dir_ because members initialize in declaration order, and the path
  // needs the scratch directory to exist already.
  std::string file_ = dir_ / "TABLE.DAT";
};

TEST_F(FileTest, OpenFailuresGiveWindowsErrors) {
  struct Case {
    const char* name;
    std::string path;
    uint32_t error;
  } cases[] = {
      {"missing file", dir_ / "NONE.DAT", kErrorFileNotFound},
      {"missing directory", dir_ / "nodir/NONE.DAT", kErrorPathNotFound},
      {"missing directories", dir_ / "a/b/NONE.DAT", kErrorPathNotFound},
      {"parent is a file", file_ + "/NONE.DAT", kErrorPathNotFound},
      {"a directory", dir_.path(), kErrorAccessDenied},
      {"empty name", "", kErrorPathNotFound},
  };
  // Each case checks that the open fails and that LastError then holds the case's error. A file in
  // the parent position and an empty name both count as a missing path, while a directory is
  // refused with access denied.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OpenShared(c.path), kInvalidHandle);
    EXPECT_EQ(LastError(), c.error);
  }
  // Creating in a missing folder fails the same way as opening there, even with kCreateAlways.
  EXPECT_EQ(CreateFile(dir_ / "nodir/NEW.DAT", Access::kReadWrite, ShareMode::kExclusive,
                       Disposition::kCreateAlways),
            kInvalidHandle);
  EXPECT_EQ(LastError(), kErrorPathNotFound);
}

TEST_F(FileTest, ExclusiveOpenKeepsOtherProcessesOut) {
  Handle handle = OpenExclusive(file_);
  ASSERT_NE(handle, kInvalidHandle);
  // While the exclusive handle lives, the other process is refused both a shared and an exclusive
  // open, with the same code.
  EXPECT_EQ(ErrorInOtherProcess([&] { return OpenShared(file_) != kInvalidHandle; }), 32);
  EXPECT_EQ(ErrorInOtherProcess([&] { return OpenExclusive(file_) != kInvalidHandle; }), 32);
  ASSERT_TRUE(CloseHandle(handle));
  // Closing the handle releases the exclusivity at once.
  EXPECT_EQ(ErrorInOtherProcess([&] { return OpenExclusive(file_) != kInvalidHandle; }), 0);
}

TEST_F(FileTest, SharedOpensCoexistAndKeepExclusiveOut) {
  Handle first = OpenShared(file_);
  Handle second = OpenShared(file_);
  ASSERT_NE(first, kInvalidHandle);
  ASSERT_NE(second, kInvalidHandle);
  // Two shared handles coexist, but an exclusive open needs the file to have no other handle at
  // all, in this process or another.
  EXPECT_EQ(OpenExclusive(file_), kInvalidHandle);
  EXPECT_EQ(LastError(), kErrorSharingViolation);
  EXPECT_EQ(ErrorInOtherProcess([&] { return OpenExclusive(file_) != kInvalidHandle; }), 32);
  EXPECT_EQ(ErrorInOtherProcess([&] { return OpenShared(file_) != kInvalidHandle; }), 0);
  CloseHandle(first);
  CloseHandle(second);
}

TEST_F(FileTest, CreateAlwaysOnFileHeldElsewhereLeavesItWhole) {
  Handle holder =
      CreateFile(file_, Access::kRead, ShareMode::kReadWrite, Disposition::kOpenExisting);
  ASSERT_NE(holder, kInvalidHandle);
  // The child asks for an exclusive open while the holder already has the file open, so the open
  // is refused.
  EXPECT_EQ(ErrorInOtherProcess([&] {
              return CreateFile(file_, Access::kReadWrite, ShareMode::kExclusive,
                                Disposition::kCreateAlways) != kInvalidHandle;
            }),
            32);
  // The unchanged contents show that the refusal came before any truncation.
  EXPECT_EQ(qx::testing::ReadFile(file_), "0123456789");
  CloseHandle(holder);
}

TEST_F(FileTest, DispositionsCreateEmptyOrKeep) {
  Handle kept =
      CreateFile(file_, Access::kReadWrite, ShareMode::kExclusive, Disposition::kOpenAlways);
  // kOpenAlways keeps the existing ten bytes.
  EXPECT_EQ(FileSize(kept), 10);
  CloseHandle(kept);
  Handle emptied =
      CreateFile(file_, Access::kRead, ShareMode::kExclusive, Disposition::kCreateAlways);
  // kCreateAlways empties the file even when the handle is read-only.
  EXPECT_EQ(FileSize(emptied), 0);
  CloseHandle(emptied);
  Handle created = CreateFile(dir_ / "NEW.DAT", Access::kReadWrite, ShareMode::kExclusive,
                              Disposition::kOpenAlways);
  // On a missing file kOpenAlways creates it empty, whereas kOpenExisting below fails.
  EXPECT_EQ(FileSize(created), 0);
  CloseHandle(created);
  EXPECT_EQ(OpenShared(dir_ / "MISSING.DAT"), kInvalidHandle);
}

// A file made without sharing is locked from the moment it has its name, as on Windows: another
// process that finds it gets a sharing violation until it is closed, never the empty file
// before its maker wrote it. Nothing but the file itself is left in the directory.
TEST_F(FileTest, NewUnsharedFileIsNeverSeenBeforeItsMakerLetsGo) {
  const std::string path = dir_ / "MADE.DAT";
  // Repeating the race many times makes a window between the create and the write more likely to
  // show.
  for (int round = 0; round < 20; ++round) {
    // Each round starts without the file, so the watcher cannot find a copy left over from the
    // previous round.
    ASSERT_TRUE(!FileExists(path) || DeleteFile(path));
    const pid_t watcher = ::fork();
    // The watcher exits with 0 if it saw all ten bytes, 1 if it opened the file at any other size,
    // and 2 if it never opened it within ten seconds. _exit skips the exit handlers of the forked
    // copy of the test process.
    if (watcher == 0) {
      // Opens the file as soon as it can and reports how long it found it.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (std::chrono::steady_clock::now() < deadline) {
        Handle handle = OpenShared(path);
        // Any failed open, whether the file is missing or sharing is violated, is retried at once.
        if (handle == kInvalidHandle) continue;
        const int64_t size = FileSize(handle);
        CloseHandle(handle);
        ::_exit(size == 10 ? 0 : 1);
      }
      ::_exit(2);
    }
    // The file is created after the fork, so the watcher is already polling when the name appears.
    Handle maker =
        CreateFile(path, Access::kReadWrite, ShareMode::kExclusive, Disposition::kCreateAlways);
    ASSERT_NE(maker, kInvalidHandle);
    uint32_t done = 0;
    ASSERT_TRUE(WriteFile(maker, "0123456789", 10, &done));
    ASSERT_TRUE(CloseHandle(maker));
    int status = 0;
    // The test waits for the watcher so that each round's result is known before the file is
    // deleted again.
    ASSERT_EQ(::waitpid(watcher, &status, 0), watcher);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "round " << round;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                          std::filesystem::directory_iterator()),
            2);  // TABLE.DAT and MADE.DAT
}

TEST_F(FileTest, ReadsAndWritesAtPositions) {
  Handle handle = OpenExclusive(file_);
  char buffer[16] = {};
  uint32_t done = 0;
  // Trace: seek to 6, then an 8-byte read meets the end after 4 bytes and leaves the pointer at
  // 10.
  ASSERT_EQ(SetFilePointer(handle, 6, Whence::kBegin), 6);
  ASSERT_TRUE(ReadFile(handle, buffer, 8, &done));
  EXPECT_EQ(done, 4u);  // a short read at the end is not a failure
  EXPECT_EQ(std::string(buffer, done), "6789");
  EXPECT_EQ(SetFilePointer(handle, 0, Whence::kCurrent), 10);

  // The positional write puts "ab" at offset 2, giving 01ab456789, so the 4 bytes read from offset
  // 1 are 1ab4.
  ASSERT_TRUE(WriteAt(handle, 2, "ab", 2, &done));
  ASSERT_TRUE(ReadAt(handle, 1, buffer, 4, &done));
  EXPECT_EQ(std::string(buffer, done), "1ab4");
  // A positional read past the end succeeds with zero bytes.
  ASSERT_TRUE(ReadAt(handle, 50, buffer, 4, &done));
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(SetFilePointer(handle, 0, Whence::kCurrent), 10);  // pread/pwrite keep it

  // Three back from the end of ten bytes is offset 7. Writing four bytes there overwrites 789 and
  // grows the file to 11.
  ASSERT_EQ(SetFilePointer(handle, -3, Whence::kEnd), 7);
  ASSERT_TRUE(WriteFile(handle, "XYZW", 4, &done));
  EXPECT_EQ(done, 4u);
  EXPECT_EQ(FileSize(handle), 11);
  // A seek before the start fails and returns -1.
  EXPECT_EQ(SetFilePointer(handle, -1, Whence::kBegin), -1);
  EXPECT_EQ(LastError(), kErrorNegativeSeek);

  // SetEndOfFile cuts or grows the file to the pointer. At 4 only 01ab remains; at 20 the new 16
  // bytes are zeros, which the final read checks.
  SetFilePointer(handle, 4, Whence::kBegin);
  ASSERT_TRUE(SetEndOfFile(handle));
  EXPECT_EQ(FileSize(handle), 4);
  SetFilePointer(handle, 20, Whence::kBegin);
  ASSERT_TRUE(SetEndOfFile(handle));
  EXPECT_EQ(FileSize(handle), 20);
  ASSERT_TRUE(FlushFileBuffers(handle));
  ASSERT_TRUE(CloseHandle(handle));
  EXPECT_EQ(qx::testing::ReadFile(file_), std::string("01ab") + std::string(16, '\0'));
}

TEST_F(FileTest, WritesThroughReadHandleAreDenied) {
  Handle handle =
      CreateFile(file_, Access::kRead, ShareMode::kReadWrite, Disposition::kOpenExisting);
  uint32_t done = 1;
  // Every write path, truncation through SetEndOfFile included, is refused with access denied, and
  // the file keeps its ten bytes.
  EXPECT_FALSE(WriteFile(handle, "x", 1, &done));
  EXPECT_EQ(LastError(), kErrorAccessDenied);
  EXPECT_FALSE(WriteAt(handle, 0, "x", 1, &done));
  EXPECT_EQ(LastError(), kErrorAccessDenied);
  EXPECT_FALSE(SetEndOfFile(handle));
  EXPECT_EQ(LastError(), kErrorAccessDenied);
  CloseHandle(handle);
  EXPECT_EQ(qx::testing::ReadFile(file_), "0123456789");
}

TEST_F(FileTest, ClosedHandleIsInvalid) {
  Handle handle = OpenShared(file_);
  ASSERT_TRUE(CloseHandle(handle));
  char buffer[4];
  uint32_t done = 0;
  // Once closed, the value no longer names a file. A second close and every other call on it
  // report an invalid handle, and FileSize returns -1.
  EXPECT_FALSE(CloseHandle(handle));
  EXPECT_EQ(LastError(), kErrorInvalidHandle);
  EXPECT_FALSE(ReadFile(handle, buffer, 4, &done));
  EXPECT_EQ(LastError(), kErrorInvalidHandle);
  EXPECT_FALSE(ReadAt(handle, 0, buffer, 4, &done));
  EXPECT_EQ(LastError(), kErrorInvalidHandle);
  EXPECT_FALSE(LockFile(handle, 0, 1));
  EXPECT_EQ(LastError(), kErrorInvalidHandle);
  EXPECT_EQ(FileSize(handle), -1);
  EXPECT_EQ(LastError(), kErrorInvalidHandle);
  // kInvalidHandle itself is refused by CloseHandle too.
  EXPECT_FALSE(CloseHandle(kInvalidHandle));
}

TEST_F(FileTest, RangeLockExcludesOtherHandleUntilClosed) {
  Handle first = OpenShared(file_);
  Handle second = OpenShared(file_);
  // This locks bytes 100..103, far past the ten-byte end; a lock does not need the bytes to exist.
  ASSERT_TRUE(LockFile(first, 100, 4));
  // Bytes 102..111 share 102..103 with the first lock, so another handle in the same process is
  // refused. Locks belong to handles, not to processes.
  EXPECT_FALSE(LockFile(second, 102, 10));
  EXPECT_EQ(LastError(), kErrorLockViolation);
  // A handle in another process is refused in the same way.
  EXPECT_EQ(ErrorInOtherProcess([&] {
              Handle other = OpenShared(file_);
              return LockFile(other, 100, 1);
            }),
            33);
  EXPECT_TRUE(LockFile(second, 104, 4));  // adjacent, not overlapping
  // Closing a handle drops its locks, which frees 100..103 for the second handle.
  ASSERT_TRUE(CloseHandle(first));
  EXPECT_TRUE(LockFile(second, 100, 4));
  CloseHandle(second);
}

TEST_F(FileTest, OverlappingRequestOnSameHandleIsRefused) {
  Handle handle = OpenShared(file_);
  ASSERT_TRUE(LockFile(handle, 100, 4));
  // Against the held 100..103, a start of 100 repeats it, 97 covers 97..100 and 103 covers
  // 103..106. Each shares at least one byte with the held range.
  for (uint64_t start : {100, 97, 103}) {
    SCOPED_TRACE(start);
    EXPECT_FALSE(LockFile(handle, start, 4));
    EXPECT_EQ(LastError(), kErrorLockViolation);
  }
  // 96..99 ends just before 100, so it is granted.
  EXPECT_TRUE(LockFile(handle, 96, 4));
  CloseHandle(handle);
}

TEST_F(FileTest, UnlockNeedsTheExactRange) {
  Handle first = OpenShared(file_);
  Handle second = OpenShared(file_);
  ASSERT_TRUE(LockFile(first, 100, 4));
  // An unlock must name exactly the locked start and length. Subranges such as 100..101 or
  // 101..103 were never locked as such.
  EXPECT_FALSE(UnlockFile(first, 100, 2));
  EXPECT_EQ(LastError(), kErrorNotLocked);
  EXPECT_FALSE(UnlockFile(first, 101, 3));
  EXPECT_EQ(LastError(), kErrorNotLocked);
  // Only the handle that took a lock can release it, and the lock still holds afterwards.
  EXPECT_FALSE(UnlockFile(second, 100, 4));
  EXPECT_EQ(LastError(), kErrorNotLocked);
  EXPECT_FALSE(LockFile(second, 100, 4));
  ASSERT_TRUE(UnlockFile(first, 100, 4));
  // A range already released cannot be released again.
  EXPECT_FALSE(UnlockFile(first, 100, 4));
  EXPECT_EQ(LastError(), kErrorNotLocked);
  EXPECT_TRUE(LockFile(second, 100, 4));
  CloseHandle(first);
  CloseHandle(second);
}

TEST_F(FileTest, LocksBeyondTheSignedLimit) {
  Handle first = OpenShared(file_);
  Handle second = OpenShared(file_);
  ASSERT_TRUE(LockFile(first, kStationBytes, kStationCount));
  // kStationBytes + 500 lies inside the held range, and kStationBytes + kStationCount - 1 is its
  // last byte, 0x7FFFFFFF; both conflict.
  EXPECT_FALSE(LockFile(second, kStationBytes + 500, 1));
  EXPECT_FALSE(LockFile(second, kStationBytes + kStationCount - 1, 1));
  // The bytes just before and just after the range, 0x7FFF0000 and 0x80000000, are free.
  EXPECT_TRUE(LockFile(second, kStationBytes - 1, 1));
  EXPECT_TRUE(LockFile(second, kStationBytes + kStationCount, 1));
  ASSERT_TRUE(UnlockFile(first, kStationBytes, kStationCount));
  EXPECT_TRUE(LockFile(second, kStationBytes + 500, 1));
  CloseHandle(second);

  // Closing the second handle dropped its locks. The first handle then locks the single bytes
  // 0x7FFFFFFF, 0x7FFFFFFE, 0x7FFFFFFD and 0x7FFFFC18 without overlap, and each is refused to
  // another process.
  for (uint64_t k : {0, 1, 2, 999}) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(LockFile(first, 0x7FFFFFFF - k, 1));
    EXPECT_EQ(ErrorInOtherProcess([&] { return LockFile(OpenShared(file_), 0x7FFFFFFF - k, 1); }),
              33);
  }
  // Two bytes from 0xFFFFFFFF cover 0xFFFFFFFF and 0x100000000, so the child's one-byte lock at
  // 0x100000000 conflicts.
  EXPECT_TRUE(LockFile(first, 0xFFFFFFFFull, 2));  // past 32 bits
  EXPECT_EQ(ErrorInOtherProcess([&] { return LockFile(OpenShared(file_), 0x100000000ull, 1); }),
            33);
  CloseHandle(first);
}

TEST_F(FileTest, UnaddressableRangesAreInvalid) {
  Handle handle = OpenShared(file_);
  // A zero-length range is refused as an invalid parameter.
  EXPECT_FALSE(LockFile(handle, 10, 0));
  EXPECT_EQ(LastError(), kErrorInvalidParameter);
  // Two bytes from 0x7FFFFFFFFFFFFFFF would end past the largest signed 64-bit offset, so this
  // range is refused too.
  EXPECT_FALSE(LockFile(handle, 0x7FFFFFFFFFFFFFFFull, 2));
  EXPECT_EQ(LastError(), kErrorInvalidParameter);
  CloseHandle(handle);
}

TEST_F(FileTest, DeleteAndMove) {
  EXPECT_FALSE(DeleteFile(dir_ / "NONE.DAT"));
  EXPECT_EQ(LastError(), kErrorFileNotFound);
  EXPECT_FALSE(DeleteFile(dir_ / "nodir/NONE.DAT"));
  EXPECT_EQ(LastError(), kErrorPathNotFound);

  qx::testing::WriteFile(dir_ / "TABLE.SAV", "saved");
  // MoveFile does not replace an existing target: it fails with already-exists.
  EXPECT_FALSE(MoveFile(dir_ / "TABLE.SAV", file_));
  EXPECT_EQ(LastError(), kErrorAlreadyExists);
  EXPECT_FALSE(MoveFile(dir_ / "NONE.SAV", dir_ / "OTHER.DAT"));
  EXPECT_EQ(LastError(), kErrorFileNotFound);
  EXPECT_FALSE(MoveFile(dir_ / "TABLE.SAV", dir_ / "nodir/TABLE.DAT"));
  EXPECT_EQ(LastError(), kErrorPathNotFound);

  // Even a fully shared open keeps the file from being deleted.
  Handle handle = OpenShared(file_);
  EXPECT_FALSE(DeleteFile(file_));
  EXPECT_EQ(LastError(), kErrorSharingViolation);
  CloseHandle(handle);
  ASSERT_TRUE(DeleteFile(file_));
  ASSERT_TRUE(MoveFile(dir_ / "TABLE.SAV", file_));
  EXPECT_EQ(qx::testing::ReadFile(file_), "saved");

  // An open handle blocks a move of the file in the same way.
  handle = OpenShared(file_);
  EXPECT_FALSE(MoveFile(file_, dir_ / "TABLE.OLD"));
  EXPECT_EQ(LastError(), kErrorSharingViolation);
  CloseHandle(handle);
}

TEST_F(FileTest, FlushingADirectoryNeedsTheDirectory) {
  EXPECT_TRUE(FlushDirectoryOf(file_));
  EXPECT_TRUE(FlushDirectoryOf(dir_ / "NEW.DAT"));  // the file itself need not be there
  // A missing parent directory fails with path-not-found.
  EXPECT_FALSE(FlushDirectoryOf(dir_ / "nodir/TABLE.DAT"));
  EXPECT_EQ(LastError(), kErrorPathNotFound);
}

TEST_F(FileTest, ReplaceIsRefusedWhileEitherFileIsOpen) {
  qx::testing::WriteFile(dir_ / "TABLE.NEW", "new");
  Handle handle = OpenShared(file_);
  // An open target refuses the replace.
  EXPECT_FALSE(ReplaceFile(dir_ / "TABLE.NEW", file_));
  EXPECT_EQ(LastError(), kErrorSharingViolation);
  CloseHandle(handle);
  // An open source refuses it as well.
  handle = OpenShared(dir_ / "TABLE.NEW");
  EXPECT_FALSE(ReplaceFile(dir_ / "TABLE.NEW", file_));
  EXPECT_EQ(LastError(), kErrorSharingViolation);
  CloseHandle(handle);

  // With both files closed, the source's contents take the target's name and the source name is
  // gone.
  ASSERT_TRUE(ReplaceFile(dir_ / "TABLE.NEW", file_));
  EXPECT_EQ(qx::testing::ReadFile(file_), "new");
  EXPECT_FALSE(FileExists(dir_ / "TABLE.NEW"));
}

}  // namespace
}  // namespace qx::platform
