#include "subledger/posting_record.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/files.h"
#include "support/scratch_directory.h"

namespace qx::subledger {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint64_t kSize = 1234;
constexpr uint64_t kHash = 0xABCDEF;

using qx::testing::ReadFileBytes;
using qx::testing::WriteFileBytes;

class PostingRecordTest : public ::testing::Test {
 protected:
  // What an interrupted pass leaves: row 1 (an add, a totals update from `before`), row 2 (an
  // add), then the crash.
  void Interrupt(const Bytes& before) {
    PostingRecord record(path_, kSize, kHash);
    record.Start(false);
    record.BeginRow(1);
    EXPECT_TRUE(BeginPostingStep({}, {}));
    EXPECT_TRUE(BeginPostingStep(before, {}));
    record.BeginRow(2);
    EXPECT_TRUE(BeginPostingStep({}, {}));
  }

  qx::testing::ScratchDirectory dir_{qx::testing::ScratchDirectory::Enter::kYes};
  std::string path_ = dir_.path() + "/qximport_ap.pst";
};

TEST_F(PostingRecordTest, ResumingPassesOverTheStepsThatTookEffect) {
  const Bytes before(100, 7);
  Interrupt(before);
  PostingRecord record(path_, kSize, kHash);
  std::string why;
  ASSERT_TRUE(record.Load(&why)) << why;
  EXPECT_EQ(record.last_row_begun(), 2);
  record.Start(true);
  record.BeginRow(1);
  EXPECT_FALSE(BeginPostingStep({}, [] { return true; }));   // the document is on file
  EXPECT_FALSE(BeginPostingStep(Bytes(100, 8), {}));          // the account changed: done
  record.BeginRow(2);
  EXPECT_TRUE(BeginPostingStep({}, [] { return false; }));    // the add did not take effect
  record.BeginRow(3);
  EXPECT_TRUE(BeginPostingStep({}, [] { return false; }));
  // An update whose account still reads as before it is made again.
  record.BeginRow(1);
  BeginPostingStep({}, [] { return true; });
  EXPECT_TRUE(BeginPostingStep(before, {}));
  record.Finish();
  EXPECT_FALSE(std::filesystem::exists(path_));
  EXPECT_TRUE(BeginPostingStep({}, [] { return true; }));  // no record: every step runs
}

TEST_F(PostingRecordTest, ARecordThatCannotBeTrustedIsIgnored) {
  Interrupt(Bytes(100, 7));
  const Bytes whole = ReadFileBytes(path_);
  const struct {
    const char* what;
    Bytes bytes;
    uint64_t size;
    const char* why;
  } cases[] = {
      {"another file", whole, kSize + 1, "another file"},
      {"header cut short", Bytes(whole.begin(), whole.begin() + 20), kSize, "damaged"},
      {"damaged entry before others",
       [&] {
         Bytes b = whole;
         b[24 + 12] ^= 1;  // the checksum of row 1's first entry no longer matches
         return b;
       }(),
       kSize, "damaged"},
      {"impossible row", [&] {
         Bytes b = whole;
         b[24] = b[25] = b[26] = b[27] = 0xFF;
         return b;
       }(),
       kSize, "damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(path_, c.bytes);
    PostingRecord record(path_, c.size, kHash);
    std::string why;
    EXPECT_FALSE(record.Load(&why));
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
  // The last entry cut short by the crash: that step had not begun.
  WriteFileBytes(path_, Bytes(whole.begin(), whole.end() - 3));
  PostingRecord record(path_, kSize, kHash);
  std::string why;
  ASSERT_TRUE(record.Load(&why)) << why;
  EXPECT_EQ(record.last_row_begun(), 1);
  std::filesystem::remove(path_);
  EXPECT_FALSE(PostingRecord(path_, kSize, kHash).Load(&why));
}

}  // namespace
}  // namespace qx::subledger
