/*
 * Checks recovery after an interrupted repair has left a saved data file (NAME.SAV) or saved index
 * (NAME.IX~) beside a table. When one is found, a restore question is asked through the current
 * user interface. A yes moves the saved file back over NAME.DAT or NAME.IX; a no ends the program
 * with kExitRepairDeclined before any file of the table is changed. ScriptedUserInterface records
 * each question and hands out queued answers, and the last test runs the same question through
 * ConsoleUserInterface.
 */
#include "datafiles/repair_recovery.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "common/cp874.h"
#include "common/user_interface.h"
#include "datafiles/data_access.h"
#include "datafiles/fatal_error.h"
#include "support/data_test_support.h"

namespace qx::datafiles {
namespace {

using common::ScriptedUserInterface;
using Kind = ScriptedUserInterface::Kind;
using qx::testing::ExitCodeOf;

// Gives files a known size so the sizes shown in questions can be checked.
std::string Filled(size_t size, char c) { return std::string(size, c); }

class RepairRecoveryTest : public qx::testing::DataTest {
 protected:
  // Texts of the restore questions the scripted interface recorded, in the order they were asked.
  std::vector<std::string> RestoreQuestions() const { return ui_.Texts(Kind::kRestoreQuestion); }
};

TEST(FileSizeTextTest, WholeNumberWithThousandsSeparators) {
  struct Case {
    int64_t size;
    const char* text;
  } cases[] = {{0, "0"},          {999, "999"},           {1000, "1,000"},
               {50000, "50,000"}, {1234567, "1,234,567"}, {2147483647, "2,147,483,647"}};
  // Separators go every three digits from the right: 1234567 gives "1,234,567"; numbers below 1000
  // get none.
  for (const Case& c : cases) EXPECT_EQ(FileSizeText(c.size), c.text) << c.size;
}

TEST_F(RepairRecoveryTest, RegularFilesAloneAskNothing) {
  dir_.Write("APFILE01.DAT", "data");
  dir_.Write("APFILE01.IX", "index");
  RecoverInterruptedRepair("APFILE01");
  // With no temporary file present, no question is asked at all.
  EXPECT_TRUE(ui_.calls().empty());
}

TEST_F(RepairRecoveryTest, SavedDataFileWithoutDataFileIsLeftAlone) {
  dir_.Write("APFILE01.SAV", "saved");
  // A saved data file with no data file beside it asks nothing and stays where it is.
  CheckSavedDataFile("APFILE01");
  EXPECT_TRUE(ui_.calls().empty());
  EXPECT_EQ(dir_.Read("APFILE01.SAV"), "saved");
}

TEST_F(RepairRecoveryTest, YesPutsTheSavedDataFileAndALeftoverIndexBack) {
  const std::string saved = Filled(100000, 's');
  dir_.Write("APFILE01.SAV", saved);
  dir_.Write("APFILE01.DAT", Filled(50000, 'd'));
  dir_.Write("APFILE01.IX~", "new index");
  dir_.Write("APFILE01.IX", "old index");
  ui_.QueueAnswer(true);

  RecoverInterruptedRepair("APFILE01");

  // The question gives the saved file's name, its size and the current data file's size: 100,000
  // and 50,000 bytes here. After yes the .IX~ also replaces the old index.
  EXPECT_EQ(RestoreQuestions(),
            std::vector<std::string>{"APFILE01.SAV\n100,000 byte(s)\n50,000 byte(s)"});
  EXPECT_EQ(dir_.Read("APFILE01.DAT"), saved);
  EXPECT_FALSE(dir_.Exists("APFILE01.SAV"));
  EXPECT_EQ(dir_.Read("APFILE01.IX"), "new index");
  EXPECT_FALSE(dir_.Exists("APFILE01.IX~"));
}

TEST_F(RepairRecoveryTest, YesPutsTheSavedIndexBackWhenThereIsNoIndex) {
  dir_.Write("APFILE01.IX~", Filled(4792, 'i'));
  ui_.QueueAnswer(true);

  RecoverInterruptedRepair("APFILE01");

  // Index sizes appear without "byte(s)", and a missing index counts as 0.
  EXPECT_EQ(RestoreQuestions(), std::vector<std::string>{"APFILE01.IX~\n4,792\n0"});
  EXPECT_EQ(dir_.Read("APFILE01.IX"), Filled(4792, 'i'));
  EXPECT_FALSE(dir_.Exists("APFILE01.IX~"));
}

TEST_F(RepairRecoveryTest, NoEndsTheProgramBeforeAnyFileOfTheTableIsTouched) {
  struct Case {
    const char* name;
    const char* temporary;
    const char* regular;
  } cases[] = {{".SAV", "APFILE01.SAV", "APFILE01.DAT"}, {".IX~", "APFILE01.IX~", "APFILE01.IX"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A declined case ends with the engine shut down, so each case starts it again if needed.
    if (!isam::EngineInitialised()) qx::testing::StartEngine();
    qx::testing::ScratchDirectory dir{qx::testing::ScratchDirectory::Enter::kYes};
    dir.Write(c.temporary, "temporary");
    dir.Write(c.regular, "regular");
    const auto before = dir.Snapshot();
    isam::DataFileHandle handle = nullptr;

    // OpenDataFile reaches the recovery check; ExitCodeOf catches the program's end and returns
    // its exit code.
    EXPECT_EQ(ExitCodeOf([&] {
                OpenDataFile(&handle, "APFILE01", 2322, 1, qx::testing::Keys({{10, 0}}));
              }),
              kExitRepairDeclined);

    EXPECT_EQ(dir.Snapshot(), before);  // no NAME.DIA either: the table was not opened
    // Ending the program must also have shut the engine down.
    EXPECT_FALSE(isam::EngineInitialised());
  }
}

TEST_F(RepairRecoveryTest, ConsolePortShowsTheFactsAndAnswersNoByDefault) {
  dir_.Write("GLFILE01.SAV", Filled(100000, 's'));
  dir_.Write("GLFILE01.DAT", Filled(1398, 'd'));
  std::ostringstream out;
  common::ConsoleUserInterface console(false, out);
  common::ScopedUserInterface scope(&console);

  // With no answer given, the console treats the reply as no and ends the program.
  EXPECT_EQ(ExitCodeOf([] { CheckSavedDataFile("GLFILE01"); }), kExitRepairDeclined);

  const std::string shown = out.str();
  for (const char* fact : {"GLFILE01.SAV", "100,000 byte(s)", "1,398 byte(s)"}) {
    EXPECT_NE(shown.find(fact), std::string::npos) << fact << " in " << shown;
  }
  EXPECT_TRUE(dir_.Exists("GLFILE01.SAV"));
}

}  // namespace
}  // namespace qx::datafiles
