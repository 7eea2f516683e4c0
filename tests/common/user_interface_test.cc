/*
 * Checks the user interface port. This covers QuestionText, a scripted interface that records
 * calls and answers from a queue, a console interface that prints prefixed lines, and EndProgram
 * with its cleanup hooks. ScopedUserInterface installs an interface for the calls made through
 * Ui() and the free helpers, and restores the earlier one when it leaves scope. EndProgram runs
 * the registered hooks newest first, reports the end through the interface, and throws ProgramEnd,
 * which is not a std::exception.
 */
#include "common/user_interface.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "common/cp874.h"

namespace qx::common {
namespace {

using Kind = ScriptedUserInterface::Kind;
using Call = ScriptedUserInterface::Call;

TEST(QuestionTextTest, AppendsQuestionMarkUnlessTheTextEndsASentence) {
  struct Case {
    std::string text;
    std::string shown;
  } cases[] = {
      {Tis("คุณต้องการนำเข้าข้อมูล"), Tis("คุณต้องการนำเข้าข้อมูล?")},
      {"Continue?", "Continue?"},
      {"Stop here.", "Stop here."},
      {"Really?!", "Really?!?"},
      {"", "?"},
  };
  // A question mark is added unless the text already ends in '?' or '.'. A '!' does not count, so
  // "Really?!" gains one, and empty text becomes "?".
  for (const Case& c : cases) EXPECT_EQ(QuestionText(c.text), c.shown) << c.text;
}

TEST(ScriptedUserInterfaceTest, RecordsCallsAndAnswersFromQueue) {
  ScriptedUserInterface ui;
  ScopedUserInterface scope(&ui);
  ui.QueueAnswer(true);
  Ui().SetBusyCursor(true);
  ShowInformation("done");
  EXPECT_TRUE(AskYesNo("Import"));
  // The text ends in '.', so it is recorded as given.
  EXPECT_FALSE(AskYesNo("Again."));  // queue empty: no
  ShowError("failed");
  Ui().OpenImportLog("/data/qximport_ap.log");
  // Here the answer is false, and the three parts are recorded joined by newlines.
  EXPECT_FALSE(Ui().AskRestoreTemporaryFile({"APFILE01.SAV", "100,000 byte(s)", "50 byte(s)"}));
  Ui().SetBusyCursor(false);
  std::vector<Call> expected = {
      {Kind::kBusyCursorOn, ""},
      {Kind::kInformation, "done"},
      {Kind::kQuestion, "Import?"},
      {Kind::kQuestion, "Again."},
      {Kind::kError, "failed"},
      {Kind::kImportLogOpened, "/data/qximport_ap.log"},
      {Kind::kRestoreQuestion, "APFILE01.SAV\n100,000 byte(s)\n50 byte(s)"},
      {Kind::kBusyCursorOff, ""},
  };
  EXPECT_EQ(ui.calls(), expected);
  EXPECT_EQ(ui.Texts(Kind::kQuestion), (std::vector<std::string>{"Import?", "Again."}));
}

TEST(ScriptedUserInterfaceTest, ScopeRestoresThePreviousPort) {
  ScriptedUserInterface outer;
  ScopedUserInterface outer_scope(&outer);
  {
    ScriptedUserInterface inner;
    ScopedUserInterface inner_scope(&inner);
    ShowInformation("inner");
    EXPECT_EQ(inner.calls().size(), 1u);
  }
  ShowInformation("outer");
  EXPECT_EQ(outer.Texts(Kind::kInformation), std::vector<std::string>{"outer"});
}

TEST(ConsoleUserInterfaceTest, PrintsPrefixedUtf8Lines) {
  std::ostringstream out;
  // Each message prints one prefixed line per text line, with CRLF and LF both ending a line. The
  // yes/no question here is answered false.
  ConsoleUserInterface ui(false, out);
  ui.ShowInformation(Tis("นำเข้าข้อมูลเรียบร้อย"));
  ui.ShowError("line one\r\nline two\nline three");
  EXPECT_FALSE(ui.AskYesNo("Continue?"));
  ui.OpenImportLog("/data/qximport_ar.log");
  EXPECT_EQ(out.str(),
            "Information: นำเข้าข้อมูลเรียบร้อย\n"
            "Error: line one\nline two\nline three\n"
            "Question: Continue?\n"
            "Import log: /data/qximport_ar.log\n");
}

TEST(ConsoleUserInterfaceTest, AnswersTheRestoreQuestionWithItsFlag) {
  std::ostringstream out;
  ConsoleUserInterface ui(true, out);
  // The restore question prints its three parts into a fixed template and returns the flag given
  // to the constructor.
  EXPECT_TRUE(ui.AskRestoreTemporaryFile({"GLFILE01.IX~", "2,048", "0"}));
  EXPECT_EQ(out.str(),
            "Question: แฟ้มข้อมูลที่ตรวจพบ: GLFILE01.IX~\n"
            "ขนาดของ .SAV หรือ .IX~: 2,048\n"
            "ขนาดของ .DAT หรือ .IX: 0\n"
            "ท่านต้องการเปลี่ยนแฟ้มชั่วคราวกลับมาเป็นแฟ้มข้อมูลปกติ?\n");
}

TEST(EndProgramTest, RunsCleanupNewestFirstThenThrowsWithCode) {
  ScriptedUserInterface ui;
  ScopedUserInterface scope(&ui);
  std::string order;
  ScopedCleanupHook first([&] { order += "1"; });
  ScopedCleanupHook second([&] { order += "2"; });
  try {
    EndProgram(3);
    FAIL() << "EndProgram returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code(), 3);
  }
  // Hooks run newest first, so the second one registered runs before the first.
  EXPECT_EQ(order, "21");
  // The end is recorded in the interface with the exit code as text.
  EXPECT_EQ(ui.calls(), (std::vector<Call>{{Kind::kProgramEnd, "3"}}));
}

TEST(EndProgramTest, IsNotCaughtAsAStandardException) {
  bool caught_as_standard = false;
  auto run = [&] {
    try {
      EndProgram(1);
    } catch (const std::exception&) {
      caught_as_standard = true;
    }
  };
  EXPECT_THROW(run(), ProgramEnd);
  EXPECT_FALSE(caught_as_standard);
}

TEST(EndProgramTest, FailingOrReentrantHooksDoNotStopTheEnd) {
  int closed = 0;
  ScopedCleanupHook closes([&] { ++closed; });
  // A hook that throws, or one that calls EndProgram again, is passed over, and the other hooks
  // still run.
  ScopedCleanupHook throws([] { throw std::runtime_error("close failed"); });
  ScopedCleanupHook ends_again([] { EndProgram(9); });
  EXPECT_THROW(EndProgram(2), ProgramEnd);
  EXPECT_EQ(closed, 1);
  EXPECT_THROW(EndProgram(2), ProgramEnd);  // hooks stay registered for a later end
  EXPECT_EQ(closed, 2);
}

TEST(EndProgramTest, RemovedHookDoesNotRun) {
  bool ran = false;
  {
    // Leaving this scope removes the hook, so the later EndProgram does not run it.
    ScopedCleanupHook hook([&] { ran = true; });
  }
  RemoveCleanupHook(-1);  // unknown: ignored
  EXPECT_THROW(EndProgram(1), ProgramEnd);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace qx::common
