/*
 * Checks that the remembered company choice is saved to the configuration file. Keys already in
 * the file are rewritten where they stand, and missing keys are appended. Every other line is
 * kept, and a failed write is reported through the user interface. Each test works on the
 * process-wide configuration, which the fixture points at a file in a scratch directory.
 */
#include "company/remembered_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cp874.h"
#include "common/user_interface.h"
#include "config/configuration.h"
#include "support/scratch_directory.h"

namespace qx::company {
namespace {

class RememberedSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The configuration is global, so it is reset before the path is set. TearDown resets it again
    // so the scratch path does not reach later tests.
    config::ResetConfiguration();
    config::Config().paths.configuration_file = dir_.path() + "/QXACC.CFG";
  }
  void TearDown() override { config::ResetConfiguration(); }

  qx::testing::ScratchDirectory dir_{qx::testing::ScratchDirectory::Enter::kYes};
};

TEST_F(RememberedSelectionTest, SaveReplacesTheFourLinesAndKeepsEveryOtherLine) {
  dir_.Write("QXACC.CFG",
             "LOOKANDFEEL=2\r\n"
             "OPENCOMPANY_SELECT_PR=1\r\n"
             "OPENCOMPANY_DIR=/old\r\n"
             "OPENCOMPANY_SELECT=0\r\n"
             "CUSTOMFONTNAME=Tahoma\r\n");
  config::Configuration& config = config::Config();
  config.open_company_dir = "/acc/DATA02";
  config.open_company_company = "Branch";
  config.open_company_select = true;
  config.open_company_col_position = 240;

  // OPENCOMPANY_SELECT_PR differs from OPENCOMPANY_SELECT only by its suffix and stays untouched.
  // The two keys absent from the file are appended, COMPANY before COLPOSITION, and true is
  // written as 1.
  EXPECT_TRUE(SaveCompanySelection());

  EXPECT_EQ(dir_.Read("QXACC.CFG"),
            "LOOKANDFEEL=2\r\n"
            "OPENCOMPANY_SELECT_PR=1\r\n"
            "OPENCOMPANY_DIR=/acc/DATA02\r\n"
            "OPENCOMPANY_SELECT=1\r\n"
            "CUSTOMFONTNAME=Tahoma\r\n"
            "OPENCOMPANY_COMPANY=Branch\r\n"
            "OPENCOMPANY_COLPOSITION=240\r\n");
}

TEST_F(RememberedSelectionTest, ClearAutoSelectTurnsTheChoiceOffAndCreatesAMissingFile) {
  config::Configuration& config = config::Config();
  config.open_company_dir = "/acc/DATA01";
  config.open_company_company = "Head office";
  config.open_company_select = true;

  // With no file the save creates one holding only the four keys, and the column position left at
  // its default is written as 0.
  EXPECT_TRUE(ClearCompanyAutoSelect());

  EXPECT_FALSE(config.open_company_select);
  EXPECT_EQ(dir_.Read("QXACC.CFG"),
            "OPENCOMPANY_DIR=/acc/DATA01\r\n"
            "OPENCOMPANY_COMPANY=Head office\r\n"
            "OPENCOMPANY_SELECT=0\r\n"
            "OPENCOMPANY_COLPOSITION=0\r\n");
}

TEST_F(RememberedSelectionTest, AFailedWriteIsShownWithTheFileSystemsText) {
  common::ScriptedUserInterface ui;
  common::ScopedUserInterface scoped_ui(&ui);
  // A parent directory that does not exist makes the write fail. The expected error is the encoded
  // message around the path, then a newline and the operating system's text.
  config::Config().paths.configuration_file = dir_.path() + "/missing/QXACC.CFG";
  EXPECT_FALSE(SaveCompanySelection());
  EXPECT_EQ(ui.Texts(common::ScriptedUserInterface::Kind::kError),
            std::vector<std::string>{common::Tis("ไม่สามารถบันทึกแฟ้ม ") + dir_.path() +
                                     "/missing/QXACC.CFG" + common::Tis(" ได้.") +
                                     "\nThe system cannot find the path specified."});
}

}  // namespace
}  // namespace qx::company
