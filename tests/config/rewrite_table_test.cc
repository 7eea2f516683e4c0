/*
 * Checks the line table that edits the key=value configuration file, and the helper that rewrites
 * the configured file. Each table test writes a file into a scratch directory and loads it. It
 * then edits the table with SetLine, RemoveLine or Apply, and inspects either lines() or the bytes
 * that Write produced. The fixture tests set Config().paths.configuration_file to a scratch path,
 * because RewriteConfigurationFile works on that global path. They reset the configuration before
 * and after each test.
 */
#include "config/rewrite_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/configuration.h"
#include "platform/file.h"
#include "support/files.h"
#include "support/scratch_directory.h"

namespace qx::config {

using testing::CurrentDirectoryGuard;
using testing::ScratchDirectory;
namespace {

using Lines = std::vector<std::string>;

// Builds a table through a real file because Load takes a path; EXPECT is used instead of ASSERT
// since ASSERT cannot return from a function that returns a value.
RewriteTable TableOf(const std::string& content) {
  // The directory is deleted when the helper returns, so the tests can only rely on lines() held
  // in memory.
  ScratchDirectory dir;
  testing::WriteFile(dir / "QXACC.CFG", content);
  RewriteTable table;
  EXPECT_EQ(table.Load(dir / "QXACC.CFG"), RewriteTable::LoadResult::kLoaded);
  return table;
}

// Matching ignores case but needs the whole key, so the _PR line is skipped and the lowercase line
// is the first match; it is rewritten with the key as passed, and the later duplicate is left
// alone, all without their CR LF.
TEST(RewriteTableTest, SetLineReplacesTheFirstLineOfTheKeyOnly) {
  RewriteTable table = TableOf(
      "OPENCOMPANY_DIR_PR=/pr\r\n;comment\r\nopencompany_dir=/old\r\nOPENCOMPANY_DIR=/x\r\n");
  table.SetLine("OPENCOMPANY_DIR", "/new");
  EXPECT_EQ(table.lines(), (Lines{"OPENCOMPANY_DIR_PR=/pr", ";comment", "OPENCOMPANY_DIR=/new",
                                  "OPENCOMPANY_DIR=/x"}));
}

// A line with leading blanks does not count as the key, so the value is appended as a new last
// line and the existing lines, the empty one included, stay as they are.
TEST(RewriteTableTest, SetLineAppendsAMissingKey) {
  RewriteTable table = TableOf("A=1\r\n\r\n  OPENCOMPANY_DIR=/indented\r\n");
  table.SetLine("OPENCOMPANY_DIR", "/new");
  EXPECT_EQ(table.lines(),
            (Lines{"A=1", "", "  OPENCOMPANY_DIR=/indented", "OPENCOMPANY_DIR=/new"}));
}

// Removal leaves an empty string in the slot instead of erasing it, and ignores case; a key that
// is absent changes nothing.
TEST(RewriteTableTest, RemoveLineEmptiesTheSlot) {
  RewriteTable table = TableOf("USER_SCREEN_SIZE=3\r\nB=2\r\n");
  table.RemoveLine("user_screen_size");
  table.RemoveLine("ABSENT");
  EXPECT_EQ(table.lines(), (Lines{"", "B=2"}));
}

// The file mixes CR LF, LF, a lone CR and a missing final line end; in Apply a value sets or
// appends a key and nullopt removes it.
TEST(RewriteTableTest, WriteDropsBlankLinesAndKeepsTheRestInPlace) {
  ScratchDirectory dir;
  testing::WriteFile(dir / "QXACC.CFG", "A=1\r\n\r\n   \r\n;note\nB=2\rC=3");
  RewriteTable table;
  ASSERT_EQ(table.Load(dir / "QXACC.CFG"), RewriteTable::LoadResult::kLoaded);
  table.Apply({{"B", "9"}, {"A", std::nullopt}, {"D", "4"}});
  std::string error;
  ASSERT_TRUE(table.Write(dir / "QXACC.CFG", &error)) << error;
  // Write leaves out empty and blank-only lines, including the slot emptied by removing A, and
  // ends every kept line with CR LF.
  EXPECT_EQ(testing::ReadFile(dir / "QXACC.CFG"), ";note\r\nB=9\r\nC=3\r\nD=4\r\n");
}

// The rewrite table has no fixed number of slots: every line of a long file survives.
TEST(RewriteTableTest, KeepsEveryLineOfALongFile) {
  ScratchDirectory dir;
  std::string content;
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    // The input uses LF and the expected output CR LF, because Write converts every line end.
    content += "KEY" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    expected += "KEY" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  }
  testing::WriteFile(dir / "QXACC.CFG", content);
  RewriteTable table;
  ASSERT_EQ(table.Load(dir / "QXACC.CFG"), RewriteTable::LoadResult::kLoaded);
  table.SetLine("KEY2999", "last");
  table.SetLine("NEW", "appended");
  std::string error;
  ASSERT_TRUE(table.Write(dir / "QXACC.CFG", &error)) << error;
  // The 12 characters of "KEY2999=2999" are replaced by the 12 of "KEY2999=last", so only that
  // value changes.
  expected.replace(expected.rfind("KEY2999=2999"), 12, "KEY2999=last");
  EXPECT_EQ(testing::ReadFile(dir / "QXACC.CFG"), expected + "NEW=appended\r\n");
}

class RewriteConfigurationFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConfiguration();
    Config().paths.configuration_file = dir_ / "QXACC.CFG";
  }
  void TearDown() override { ResetConfiguration(); }

  ScratchDirectory dir_;
};

// With no file at the path, the set lines are written in the order given, and removing an absent
// key writes nothing.
TEST_F(RewriteConfigurationFileTest, CreatesAMissingFileWithTheChangedLines) {
  std::string error;
  ASSERT_TRUE(RewriteConfigurationFile({{"OPENCOMPANY_DIR", "/data"},
                                        {"OPENCOMPANY_COMPANY", "Branch"},
                                        {"OPENCOMPANY_SELECT", "1"},
                                        {"OPENCOMPANY_COLPOSITION", "120"},
                                        {"GONE", std::nullopt}},
                                       &error))
      << error;
  EXPECT_EQ(testing::ReadFile(dir_ / "QXACC.CFG"),
            "OPENCOMPANY_DIR=/data\r\nOPENCOMPANY_COMPANY=Branch\r\nOPENCOMPANY_SELECT=1\r\n"
            "OPENCOMPANY_COLPOSITION=120\r\n");
}

TEST_F(RewriteConfigurationFileTest, LeavesAFileItCannotReadUntouched) {
  testing::WriteFile(dir_ / "QXACC.CFG", "KEEP=1\r\n");
  // The exclusive handle makes the helper's own open fail; the file is checked only after the
  // handle is closed, to show it was not replaced.
  platform::Handle holder =
      platform::CreateFile(dir_ / "QXACC.CFG", platform::Access::kReadWrite,
                           platform::ShareMode::kExclusive, platform::Disposition::kOpenExisting);
  ASSERT_NE(holder, platform::kInvalidHandle);
  std::string error;
  EXPECT_FALSE(RewriteConfigurationFile({{"OPENCOMPANY_DIR", "/data"}}, &error));
  EXPECT_FALSE(error.empty());
  platform::CloseHandle(holder);
  EXPECT_EQ(testing::ReadFile(dir_ / "QXACC.CFG"), "KEEP=1\r\n");
}

TEST_F(RewriteConfigurationFileTest, ReportsAFailedWrite) {
  // The parent directory does not exist, so the write fails and the error string carries the
  // platform's message text.
  Config().paths.configuration_file = dir_ / "missing/QXACC.CFG";
  std::string error;
  EXPECT_FALSE(RewriteConfigurationFile({{"OPENCOMPANY_DIR", "/data"}}, &error));
  EXPECT_EQ(error, "The system cannot find the path specified.");
}

}  // namespace
}  // namespace qx::config
