// The batch front end and the demo maker as built programs: their exit statuses and what they
// print, run from a scratch folder on a company that qxdemo makes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "demo/demo_company.h"
#include "support/import_company.h"

namespace qx::app {
namespace {

using testing::ReadFile;
using testing::WriteFile;

// The folder of the built programs of this build.
std::string BinDirectory() { return std::string(QX_BUILD_BIN_DIR) + "/"; }

// Each test starts from a fresh scratch folder holding a company that qxdemo made in its subfolder
// company.
class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(Run("qxdemo", "company"), 0) << Stderr(); }

  // Runs `program` of the build with `arguments` in the scratch folder, its settings kept there
  // too; returns its exit status.
  int Run(const std::string& program, const std::string& arguments = "") {
    // The programs run in the scratch folder itself, so relative paths such as
    // company/samples/ap_clean.csv resolve inside it, and the settings go to its appdata.
    const std::string folder = (temp_.path() + "/");
    const std::string line = "cd '" + folder + "' && APPDATA='" + folder + "appdata' TEMP='" +
                             folder + "' '" + BinDirectory() + program + "' " + arguments + " >'" +
                             folder + "stdout' 2>'" + folder + "stderr'";
    // A program ended by a signal yields -1 rather than any exit status.
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Only stderr is checked; everything the tests expect is printed there.
  std::string Stderr() const { return temp_.Read("stderr"); }

  qx::testing::ScratchDirectory temp_;
};

// SetUp's qxdemo run already wrote the four samples; a second run on the same folder exits with 2
// and an error, and so does a run without a folder.
TEST_F(BatchTest, DemoMakesTheCompanyAndItsSamplesOnce) {
  for (const char* sample : {demo::kPayablesCleanSample, demo::kPayablesFailingSample,
                             demo::kReceivablesCleanSample, demo::kReceivablesFailingSample}) {
    EXPECT_FALSE(temp_.Read(std::string("company/samples/") + sample).empty()) << sample;
  }
  EXPECT_EQ(Run("qxdemo", "company"), 2);
  EXPECT_NE(Stderr().find("Error: "), std::string::npos);
  EXPECT_EQ(Run("qxdemo"), 2);
}

// Every case must stop before importing: no input given, both inputs given, a missing file, a CSV
// without a header the import accepts, or a company folder that does not exist, whose name is
// printed as given.
TEST_F(BatchTest, RunsThatCannotStartExitWithTwo) {
  temp_.Write("junk.csv", "no,header,here\r\n1,2,3\r\n");
  struct Case {
    const char* arguments;
    std::string printed;
  };
  const Case cases[] = {
      {"--company company", "usage: qximport-batch"},
      {"--company company --ap a.csv --ar b.csv", "usage: qximport-batch"},
      {"--company company --ap missing.csv", "Error: File not found.\n"},
      {"--company company --ap junk.csv", "Error: Can not load file.\n"},
      {"--company nowhere --ap junk.csv", "Error: nowhere: cannot be entered (I/O error 3).\n"},
      {"--company ไม่มีบริษัท --ap junk.csv", "Error: ไม่มีบริษัท: cannot be entered (I/O error 3).\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(Run("qximport-batch", c.arguments), 2);
    EXPECT_NE(Stderr().find(c.printed), std::string::npos) << Stderr();
  }
}

TEST_F(BatchTest, RunOutcomesExitWithTheirStatus) {
  struct Case {
    const char* arguments;
    int status;
    std::string printed;
  };
  // The cases run in order on one company. Without --yes the run stops at the question and exits
  // with 3, importing nothing, so the clean AP run with --timings still posts and exits with 0.
  // The second clean AR run finds its documents on file and exits with 1.
  const Case cases[] = {
      {"--company company --ap company/samples/ap_clean.csv", 3, "Question: คุณต้องการนำเข้าข้อมูล?\n"},
      {"--company company --ap company/samples/ap_failing.csv --yes", 1,
       "Import log: " + temp_.path() + "/company/samples/qximport_ap.log\n"},
      {"--company company --ar company/samples/ar_clean.csv --yes", 0,
       "Information: การทำงานเสร็จเรียบร้อยแล้ว\n"},
      {"--company company --ap company/samples/ap_clean.csv --yes --timings", 0, "Timing: post"},
      // Its documents are on file now.
      {"--company company --ar company/samples/ar_clean.csv --yes", 1,
       "Import log: " + temp_.path() + "/company/samples/qximport_ar.log\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(Run("qximport-batch", c.arguments), c.status) << Stderr();
    EXPECT_NE(Stderr().find(c.printed), std::string::npos) << Stderr();
  }
  // The log of the failing AP run is still in place after the later runs.
  EXPECT_FALSE(temp_.Read("company/samples/qximport_ap.log").empty());
}

TEST_F(BatchTest, DamagedTableExitsWithFour) {
  // Filling APFILE02.DAT with 64 bytes of 0xFF damages it, so the import exits with 4 and leaves
  // APINFO.DAT byte for byte as it was.
  WriteFile(temp_.path() + "/company/APFILE02.DAT", std::string(64, '\xFF'));
  const std::string info = ReadFile(temp_.path() + "/company/APINFO.DAT");

  EXPECT_EQ(Run("qximport-batch", "--company company --ap company/samples/ap_clean.csv --yes"), 4);
  EXPECT_NE(Stderr().find("Error: "), std::string::npos);
  EXPECT_EQ(ReadFile(temp_.path() + "/company/APINFO.DAT"), info);
}

}  // namespace
}  // namespace qx::app
