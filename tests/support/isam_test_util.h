// Shared helpers of the engine's tests: a scratch directory, whole-file reads and writes (from
// support/files.h) and patches, key blocks, and a fixture that starts and stops the engine around each test.
#ifndef QX_TESTS_SUPPORT_ISAM_TEST_UTIL_H_
#define QX_TESTS_SUPPORT_ISAM_TEST_UTIL_H_

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "common/byte_order.h"
#include "isam/engine.h"
#include "isam/engine_state.h"
#include "isam/lock_registry.h"
#include "support/files.h"
#include "support/scratch_directory.h"

namespace qx::isam::testing {

using qx::testing::ScratchDirectory;

inline bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

using qx::testing::ReadFileBytes;
using qx::testing::WriteFileBytes;

// Overwrites bytes of a file in place.
inline void PatchFile(const std::string& path, int64_t offset, const std::vector<uint8_t>& bytes) {
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(offset);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void Patch32(const std::string& path, int64_t offset, int32_t value) {
  std::vector<uint8_t> bytes(4);
  common::StoreLe32(bytes.data(), value);
  PatchFile(path, offset, bytes);
}

inline void Patch16(const std::string& path, int64_t offset, uint16_t value) {
  std::vector<uint8_t> bytes(2);
  common::StoreLe16(bytes.data(), value);
  PatchFile(path, offset, bytes);
}

inline void TruncateFile(const std::string& path, int64_t length) {
  std::filesystem::resize_file(path, length);
}

// A key block from (KeyLen, AllowDuplicates) pairs.
inline KeyBlock Keys(std::initializer_list<std::pair<int, bool>> keys) {
  KeyBlock block{};
  int i = 0;
  for (const auto& [length, duplicates] : keys) {
    block[2 * i] = static_cast<uint8_t>(length);
    block[2 * i + 1] = duplicates ? 1 : 0;
    ++i;
  }
  return block;
}

// One page of an index file as a test reads it back from the bytes.
struct PageImage {
  int count = 0;
  int32_t child0 = 0;
  struct Entry {
    int32_t reference;
    int32_t child;
    std::string key;
  };
  std::vector<Entry> entries;
};

// Decodes page p of the index at `section_offset` with entries of key_len + 9 bytes.
inline PageImage ReadPageImage(const std::vector<uint8_t>& ix, int64_t section_size,
                               int64_t section_offset, int key_len, int32_t page) {
  const uint8_t* p = ix.data() + page * section_size + section_offset;
  PageImage image;
  image.count = common::LoadLe16(p);
  image.child0 = common::LoadLe32(p + 2);
  for (int i = 0; i < image.count; ++i) {
    const uint8_t* e = p + 6 + i * (key_len + 9);
    image.entries.push_back({common::LoadLe32(e), common::LoadLe32(e + 4),
                             std::string(reinterpret_cast<const char*>(e + 9), e[8])});
  }
  return image;
}

// Forgets every open block without committing it (for blocks a test damaged on purpose): their
// pages leave the pool and their files are closed.
inline void ForgetOpenBlocks() {
  for (auto& block : Engine().open_blocks) {
    if (Engine().pool) Engine().pool->DropPages(block->index);
    if (block->index.file.is_open()) CloseEngineFile(block->index.file);
    if (block->data_file.is_open()) CloseEngineFile(block->data_file);
    if (block->dialog_file.is_open()) CloseEngineFile(block->dialog_file);
  }
  Engine().open_blocks.clear();
}

// Starts the engine (single user unless asked otherwise) before each test and stops it after,
// whatever the test left. Network tests shorten the lock waits to 1 ms between attempts, keeping
// the attempt counts of the retry rule (12 for a slot or record, 48 for the file-block lock).
class EngineTest : public ::testing::Test {
 protected:
  explicit EngineTest(int buffers = 500, uint8_t mode = kSingleUserMode)
      : buffers_(buffers), mode_(mode) {}

  void SetUp() override {
    if (mode_ == kNetworkMode) SetLockTiming(1, 12);
    ASSERT_GE(InitEngine(mode_, buffers_), 8);
  }

  void TearDown() override {
    SetWriteFailure(nullptr);
    SetLockTiming(kDefaultRetryDelay, kDefaultRetryTotal);
    if (!EngineInitialised()) return;
    ExitEngine();
    if (EngineInitialised()) {
      // A block a test damaged on purpose may refuse to close; forget it.
      ForgetOpenBlocks();
      Engine().pool.reset();
      Engine().initialised = false;
    }
  }

  // Makes a table and expects success.
  void Make(const std::string& name, int32_t record_length,
            std::initializer_list<std::pair<int, bool>> keys) {
    MakeFileBlock(name, record_length, static_cast<int>(keys.size()), Keys(keys));
    ASSERT_TRUE(EngineStatus.ok) << EngineStatus.error;
  }

  // Opens a table (network false, save mode off) and expects success.
  DataFileHandle Open(const std::string& name) {
    DataFileHandle handle = nullptr;
    OpenFileBlock(&handle, name, false, false);
    EXPECT_TRUE(EngineStatus.ok) << EngineStatus.error;
    return handle;
  }

  // Closes a table and expects success.
  void Close(DataFileHandle* handle) {
    CloseFileBlock(handle);
    EXPECT_TRUE(EngineStatus.ok) << EngineStatus.error;
  }

  // Adds a record whose bytes are all `fill` (its first four bytes zero) and returns its slot.
  int32_t AddFilled(DataFileHandle handle, int32_t record_length, uint8_t fill) {
    std::vector<uint8_t> record(record_length, fill);
    std::fill(record.begin(), record.begin() + 4, 0);
    int32_t reference = 0;
    AddRecord(handle, &reference, record.data());
    EXPECT_TRUE(EngineStatus.ok) << EngineStatus.error;
    return reference;
  }

  ScratchDirectory dir_{ScratchDirectory::Place::kMemory};
  int buffers_;
  uint8_t mode_;
};

// An engine test in network mode, as the import runs.
class NetworkEngineTest : public EngineTest {
 protected:
  NetworkEngineTest() : EngineTest(500, kNetworkMode) {}

  // Opens a table for network use (save mode as asked) and expects success.
  DataFileHandle OpenShared(const std::string& name, bool save_mode = false) {
    DataFileHandle handle = nullptr;
    OpenFileBlock(&handle, name, true, save_mode);
    EXPECT_TRUE(EngineStatus.ok) << EngineStatus.error;
    return handle;
  }
};

// Runs `body` in a child process that ends with body's result as its exit status and never
// returns into the test (failures are told through the status, not through the test's checks).
// The parent must have no file block open: the child shares the parent's open files and locks.
template <typename Body>
pid_t RunChild(Body body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  return pid;
}

// Waits for a child: its exit status, or 128 + the signal that ended it.
inline int WaitChild(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A one-way signal between two processes: one side sends bytes, the other waits for them.
class Signal {
 public:
  Signal() {
    if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
  }
  ~Signal() {
    close(fds_[0]);
    close(fds_[1]);
  }
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  // Sends one byte.
  void Send(char c = 1) { [[maybe_unused]] const ssize_t n = write(fds_[1], &c, 1); }
  // Waits up to ten seconds for one byte; false when none came.
  bool Wait() {
    pollfd ready{fds_[0], POLLIN, 0};
    char c = 0;
    return poll(&ready, 1, 10000) == 1 && read(fds_[0], &c, 1) == 1;
  }

 private:
  int fds_[2];
};

}  // namespace qx::isam::testing

#endif  // QX_TESTS_SUPPORT_ISAM_TEST_UTIL_H_
