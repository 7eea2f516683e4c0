// qximport-batch's company list face as a built program: --list-companies and --company-name,
// run in a start folder whose company list names a company that qxdemo makes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/cp874.h"
#include "support/scratch_directory.h"

namespace qx::company {
namespace {

namespace fs = std::filesystem;
using common::Tis;

// The settings file the programs read and write, relative to the scratch folder; Run points
// APPDATA at root_/appdata, so this is where qximport-batch finds it.
constexpr char kSettings[] = "appdata/Tamarind Works/QXACC.CFG";

// Each test gets a scratch folder that is also the current directory, a start folder to run the
// programs in, a settings folder, and a company that qxdemo makes.
class CompanyBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every expected path below is built from root_, so root_ holds the resolved form of the
    // scratch folder.
    root_ = fs::canonical(dir_.path()).string();
    fs::create_directories(root_ + "/start");
    fs::create_directories(root_ + "/appdata/Tamarind Works");
    // The path is single-quoted because Run hands the whole argument string to the shell.
    ASSERT_EQ(Run("qxdemo", "'" + root_ + "/company'"), 0) << Stderr();
  }

  // Runs `program` of the build with `arguments` in the start folder, its settings below the
  // scratch folder; returns its exit status.
  int Run(const std::string& program, const std::string& arguments) {
    // The command runs through the shell: it changes into start so that USERDRV.INI is looked up
    // there, points APPDATA and TEMP into the scratch folder, and sends output to files that
    // Stdout and Stderr read back.
    const std::string line = "cd '" + root_ + "/start' && APPDATA='" + root_ + "/appdata' TEMP='" +
                             root_ + "' '" + QX_BUILD_BIN_DIR + "/" + program + "' " + arguments +
                             " >'" + root_ + "/stdout' 2>'" + root_ + "/stderr'";
    // std::system returns a wait status; a program ended by a signal yields -1, which no exit
    // status can equal.
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Stdout() const { return dir_.Read("stdout"); }
  std::string Stderr() const { return dir_.Read("stderr"); }

  qx::testing::ScratchDirectory dir_{qx::testing::ScratchDirectory::Enter::kYes};
  std::string root_;
};

// Row numbers count every line of the list file, so with the blank row 2 and row 3 (no semicolon)
// left out the printed numbers are 1, 4, 5 and 6. The part after "|" prints as a fourth column,
// and the row whose directory equals OPENCOMPANY_DIR gets "*" in a fifth.
TEST_F(CompanyBatchTest, ListsTheRowsThatAreNotEmptyAndMarksTheRememberedOne) {
  const std::string company = root_ + "/company";
  dir_.Write("start/USERDRV.INI", "Demo;" + company + "\r\n\r\nno semicolon\r\n" +
                                      Tis("บริษัท ไทย") + ";/acc/th|/acc/rept\r\nNew;\r\n" +
                                      ";/acc/unnamed\r\n");
  // LOOKANDFEEL set: reading the settings has nothing to compute and write back.
  const std::string settings =
      "LOOKANDFEEL=0\r\nOPENCOMPANY_DIR=" + company + "\r\nOPENCOMPANY_COMPANY=DEMO\r\n";
  dir_.Write(kSettings, settings);
  ASSERT_EQ(Run("qximport-batch", "--list-companies"), 0) << Stderr();
  // The list file gets the Thai name through Tis, while the printed line expects the plain
  // literal.
  EXPECT_EQ(Stdout(), "1\tDemo\t" + company + "\t\t*\n" +
                          "4\tบริษัท ไทย\t/acc/th\t/acc/rept\n"
                          "5\tNew\n"
                          "6\t\t/acc/unnamed\n");
  EXPECT_EQ(dir_.Read(kSettings), settings);  // listing remembers nothing
}

// With no USERDRV.INI in start, listing first writes a one-row list with an empty name and the
// directory start/DATAFILE, then prints that row.
TEST_F(CompanyBatchTest, ListingMakesTheDefaultListOrFailsWithTheListsMessage) {
  ASSERT_EQ(Run("qximport-batch", "--list-companies"), 0) << Stderr();
  EXPECT_EQ(Stdout(), "1\t\t" + root_ + "/start/DATAFILE\n");
  EXPECT_EQ(dir_.Read("start/USERDRV.INI"), ";" + root_ + "/start/DATAFILE\r\n");

  // A list file that cannot be made: a folder stands in its place.
  fs::remove(root_ + "/start/USERDRV.INI");
  // A directory named USERDRV.INI can be neither read nor made, so listing exits with 2 and prints
  // nothing to stdout.
  fs::create_directory(root_ + "/start/USERDRV.INI");
  EXPECT_EQ(Run("qximport-batch", "--list-companies"), 2);
  EXPECT_EQ(Stdout(), "");
  EXPECT_EQ(Stderr(), "Error: ไม่พบแฟ้ม USERDRV.INI\n");
}

TEST_F(CompanyBatchTest, CompanyNameImportsIntoTheFirstMatchingRowAndRemembersNothing) {
  const std::string company = root_ + "/company";
  fs::create_directory(root_ + "/other");
  // Demo is the first row whose name matches DEMO in any ASCII case; the later "demo" row points
  // elsewhere and must not be chosen.
  dir_.Write("start/USERDRV.INI", "Other;" + root_ + "/other\r\nDemo;" + company +
                                      "\r\ndemo;" + root_ + "/other\r\nBlank;\r\nGone;" + root_ +
                                      "/gone\r\n" + Tis("ไทย") + ";" + company + "\r\n");
  const std::string settings = "LOOKANDFEEL=0\r\nOPENCOMPANY_DIR=" + root_ +
                               "/other\r\nOPENCOMPANY_COMPANY=Other\r\nOPENCOMPANY_SELECT=1\r\n";
  dir_.Write(kSettings, settings);
  const std::string sample = "--ap '" + company + "/samples/ap_clean.csv' --yes";
  struct Case {
    const char* label;
    std::string arguments;
    int status;
    std::string printed;
  };
  // The cases run in order on one company. The first posts the clean sample, so the Thai row,
  // which names the same directory, imports the same documents again and exits with 1 and a log.
  const Case cases[] = {
      {"first match, any ASCII case", "--company-name DEMO " + sample, 0,
       "Information: การทำงานเสร็จเรียบร้อยแล้ว\n"},
      {"thai name; its documents are on file now", "--company-name 'ไทย' " + sample, 1,
       "Import log: "},
      {"no such row", "--company-name Nobody " + sample, 2,
       "Error: No company named \"Nobody\" in the company list USERDRV.INI.\n"},
      {"name outside the code page", "--company-name '会社' " + sample, 2,
       "Error: No company of that name in the company list USERDRV.INI.\n"},
      {"row without a directory", "--company-name blank " + sample, 2,
       "Error: The company \"Blank\" (row 4 of USERDRV.INI) has no data directory.\n"},
      {"deleted directory", "--company-name Gone " + sample, 2,
       "Error: ไม่พบไดเร็คทอรี่ หรือกำหนดไม่ถูกต้อง\n"},
      {"both ways of naming the company", "--company-name Demo --company x " + sample, 2,
       "usage: qximport-batch"},
      {"a list and an import", "--list-companies " + sample, 2, "usage: qximport-batch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Run("qximport-batch", c.arguments), c.status) << Stderr();
    EXPECT_NE(Stderr().find(c.printed), std::string::npos) << Stderr();
  }
  // No case changes the settings file; choosing a company by name leaves OPENCOMPANY_* as they
  // were.
  EXPECT_EQ(dir_.Read(kSettings), settings);
}

}  // namespace
}  // namespace qx::company
