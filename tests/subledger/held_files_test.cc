/*
 * Checks how the held-file wrappers treat a data file another program keeps open. When the holder
 * stays past the ScopedHeldFilePatience, both the write and the read end in FlatFileError, and the
 * file is left as it was. A holder that lets go within the patience is waited out. Any other open
 * failure keeps its own code and wording. Holder supplies the exclusive open that each test works
 * against.
 */
#include "subledger/held_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/file.h"
#include "support/company_fixture.h"
#include "support/patience.h"

namespace qx::subledger {
namespace {

using namespace std::chrono_literals;
using qx::testing::Bytes;

// Holds a file open without sharing, as another program rewriting it does.
class Holder {
 public:
  // holding() reports whether this exclusive open succeeded, and the first test asserts it before
  // trying to write.
  explicit Holder(const std::string& path)
      : handle_(platform::CreateFile(path, platform::Access::kReadWrite,
                                     platform::ShareMode::kExclusive,
                                     platform::Disposition::kOpenAlways)) {}
  ~Holder() { Release(); }
  // Can run more than once: the handle is reset after closing, so the destructor after an explicit
  // Release closes nothing.
  void Release() {
    if (handle_ != platform::kInvalidHandle) platform::CloseHandle(handle_);
    handle_ = platform::kInvalidHandle;
  }
  bool holding() const { return handle_ != platform::kInvalidHandle; }

 private:
  platform::Handle handle_;
};

TEST(HeldFilesTest, GivesUpNamingTheFileWhenTheHolderStays) {
  qx::testing::ScratchDirectory directory{qx::testing::ScratchDirectory::Enter::kYes};
  qx::testing::ScopedHeldFilePatience patience(200ms);
  qx::testing::WriteFileBytes("ARINFO.DAT", Bytes(4, 1));
  Holder holder("ARINFO.DAT");
  ASSERT_TRUE(holder.holding());
  try {
    // The holder stays past the 200ms patience, so this throws, naming the file and carrying the
    // sharing-violation code.
    subledger::WriteHeldFlatFile("ARINFO.DAT", 4, {Bytes(4, 2)});
    FAIL() << "the write went through a held file";
  } catch (const datafiles::FlatFileError& error) {
    EXPECT_NE(std::string(error.what()).find("ARINFO.DAT"), std::string::npos);
    EXPECT_EQ(error.os_error(), platform::kErrorSharingViolation);
  }
  EXPECT_THROW(subledger::ReadHeldFlatFile("ARINFO.DAT", 4), datafiles::FlatFileError);
  holder.Release();
  // The failed write changed nothing; the bytes written first remain.
  EXPECT_EQ(qx::testing::ReadFileBytes("ARINFO.DAT"), Bytes(4, 1));
}

TEST(HeldFilesTest, WaitsForAHolderThatLetsGo) {
  qx::testing::ScratchDirectory directory{qx::testing::ScratchDirectory::Enter::kYes};
  qx::testing::ScopedHeldFilePatience patience(3000ms);
  qx::testing::WriteFileBytes("ARINFO.DAT", Bytes(4, 1));
  Holder holder("ARINFO.DAT");
  std::thread release([&holder] {
    std::this_thread::sleep_for(250ms);
    holder.Release();
  });
  // Blocks until the other thread releases the file 250ms in, well within the 3000ms patience, and
  // then writes.
  subledger::WriteHeldFlatFile("ARINFO.DAT", 4, {Bytes(4, 2)});
  release.join();
  EXPECT_EQ(qx::testing::ReadFileBytes("ARINFO.DAT"), Bytes(4, 2));
  EXPECT_EQ(subledger::ReadHeldFlatFile("ARINFO.DAT", 4).records.size(), 1u);
}

TEST(HeldFilesTest, OtherFailuresAreReportedAsTheyAre) {
  qx::testing::ScratchDirectory directory{qx::testing::ScratchDirectory::Enter::kYes};
  try {
    subledger::WriteHeldFlatFile("missing/ARINFO.DAT", 4, {Bytes(4, 2)});
    FAIL() << "a file in a missing directory was written";
  } catch (const datafiles::FlatFileError& error) {
    EXPECT_EQ(error.os_error(), platform::kErrorPathNotFound);
    // The wording about another program is kept for sharing violations only.
    EXPECT_EQ(std::string(error.what()).find("another program"), std::string::npos);
  }
}

}  // namespace
}  // namespace qx::subledger
