/*
 * Checks that PrintErrorText finds one numbered section in QXERROR.MSG and prints its lines. The
 * fixture points the message directory at a scratch directory before each test and clears it
 * afterwards. Printed captures what PrintErrorText writes for one number as a string. The tests
 * cover exact marker matching, CRLF and LF line ends, a last section that runs to the end of the
 * file, a missing file, and which directory the file is read from.
 */
#include "common/error_messages.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "common/cp874.h"
#include "platform/directories.h"
#include "support/files.h"
#include "support/scratch_directory.h"

namespace qx::common {
namespace {

using qx::testing::ScratchDirectory;

class ErrorMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override { SetErrorMessageDirectory(dir_.path()); }
  void TearDown() override { SetErrorMessageDirectory(""); }

  std::string Printed(int number) {
    std::ostringstream out;
    PrintErrorText(number, out);
    return out.str();
  }

  ScratchDirectory dir_;
};

TEST_F(ErrorMessagesTest, PrintsTheLinesOfOneSection) {
  qx::testing::WriteFile(dir_ / "QXERROR.MSG",
            "Lines before the first marker\r\n"
            "%ERROR%9903 \r\n"
            "not this section\r\n"
            "%ERROR%9903\r\n" +
                Tis("ไม่พบแฟ้มข้อมูล") +
                "\r\n"
                "\r\n"
                "check the path\n"
                "%ERROR%9904\n"
                "invalid handle\r\n"
                "%ERROR%\n"
                "last line without an end");
  // The first 9903 marker has a trailing space, so it does not match and its section is skipped.
  // CRLF becomes "\n", the empty line is kept, and the section stops at the 9904 marker.
  EXPECT_EQ(Printed(9903), "ไม่พบแฟ้มข้อมูล\n\ncheck the path\n");
  EXPECT_EQ(Printed(9904), "invalid handle\n");
  EXPECT_EQ(Printed(990), "");    // a prefix of a number is not a marker
  EXPECT_EQ(Printed(10140), "");  // no such section
}

TEST_F(ErrorMessagesTest, LastSectionRunsToTheEndOfTheFile) {
  qx::testing::WriteFile(dir_ / "QXERROR.MSG", "%ERROR%9903\r\na\r\n%ERROR%9904\r\nb\r\nc\r\n");
  EXPECT_EQ(Printed(9904), "b\nc\n");
  EXPECT_EQ(Printed(9903), "a\n");
}

// With no QXERROR.MSG in the directory, nothing is printed and no error is raised.
TEST_F(ErrorMessagesTest, MissingFileIsSilent) { EXPECT_EQ(Printed(9903), ""); }

TEST_F(ErrorMessagesTest, ReadsFromStartDirectoryNotTheCurrentOne) {
  ScratchDirectory company;
  qx::testing::WriteFile(dir_ / "QXERROR.MSG", "%ERROR%10010\nstart\n");
  qx::testing::WriteFile(company / "QXERROR.MSG", "%ERROR%10010\ncompany\n");
  std::string previous = platform::CurrentDirectory();
  ASSERT_TRUE(platform::SetCurrentDirectory(company.path()));
  std::string printed = Printed(10010);
  // This is read before the directory is cleared, to check that printing left the current
  // directory on company.
  std::string during = platform::CurrentDirectory();
  SetErrorMessageDirectory("");
  // With the message directory cleared, the file is looked up in the current directory, so the
  // company copy is printed.
  std::string unknown_start = Printed(10010);
  platform::SetCurrentDirectory(previous);
  EXPECT_EQ(printed, "start\n");
  EXPECT_EQ(during, platform::FullPath(company.path()));
  EXPECT_EQ(unknown_start, "company\n");
}

}  // namespace
}  // namespace qx::common
