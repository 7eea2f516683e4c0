/*
 * Tests for the Qt user interface. The wait window is checked for how often it repaints during
 * long posting progress and for its final row count. The import log window is checked for reading
 * a code page 874 log, reusing one window when a second log is opened, copying to the clipboard
 * and saving a UTF-8 copy. The repair dialog's layout and its Enter/Esc answers are checked, with
 * each modal handled by a WhenModalShown callback that is registered before the call that opens
 * it.
 */
#include "ui/qt_user_interface.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "common/cp874.h"
#include "qt_test_support.h"
#include "support/scratch_directory.h"
#include "ui/import_log_window.h"
#include "ui/repair_dialog.h"
#include "ui/wait_window.h"

namespace qx::ui {
namespace {

using testing::Child;
using testing::WhenModalShown;

TEST(WaitWindowTest, ProgressIsPaintedAtMostTenTimesASecondAndAtTheLastRow) {
  QtUserInterface ui;
  ui.ShowWaitWindow();
  WaitWindow* wait = ui.wait_window();
  ASSERT_NE(wait, nullptr);
  EXPECT_TRUE(wait->isVisible());
  EXPECT_EQ(Child<QLabel>(wait, "Label_Wait")->text(), QStringLiteral("รอสักครู่..."));
  EXPECT_TRUE(Child<QLabel>(wait, "Label_Wait")->font().bold());
  QElapsedTimer clock;
  clock.start();
  constexpr int kRows = 300000;
  for (int row = 1; row <= kRows; ++row) ui.ShowPostingProgress(row, kRows);
  const qint64 elapsed = clock.elapsed();
  // elapsed / kProgressIntervalMs counts the paints the throttle allows by time; the +2 allows for
  // the first row and the last row, which are painted whatever the timing.
  EXPECT_LE(ui.progress_paints(), elapsed / QtUserInterface::kProgressIntervalMs + 2);
  EXPECT_GE(ui.progress_paints(), 2);  // the first row and the last
  EXPECT_EQ(Child<QLabel>(wait, "Label_Rows")->text(), QStringLiteral("รายการที่ 300,000 จาก 300,000"));
  EXPECT_EQ(Child<QProgressBar>(wait, "ProgressBar1")->value(), kRows);
  // Sets a mid-run value directly so the screenshot shows a partly filled bar rather than a full
  // one.
  wait->SetProgress(1234, 100000);
  testing::Screenshot(wait, "wait_window");
  ui.CloseWaitWindow();
  EXPECT_EQ(ui.wait_window(), nullptr);
  // Once the wait window has closed, progress calls must return quietly instead of touching a
  // deleted widget.
  ui.ShowPostingProgress(1, 1);  // no window: nothing to do
}

class ImportLogWindowTest : public ::testing::Test {
 protected:
  // A log of two lines in code page 874 with CR LF, beside a CSV path with Thai letters and a
  // blank in its folder.
  std::string WriteLog(const std::string& name, const std::string& utf8_lines) {
    std::filesystem::create_directories(dir_.path() + "/นำเข้า ข้อมูล");
    const std::string path = dir_.path() + "/นำเข้า ข้อมูล/" + name;
    std::string bytes;
    // Converts the text to code page 874 with common::Tis and turns each LF into CR LF, so the
    // window must decode the bytes and drop the CRs to match the expected text.
    for (char c : common::Tis(utf8_lines)) bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
    dir_.Write("นำเข้า ข้อมูล/" + name, bytes);
    return path;
  }

  qx::testing::ScratchDirectory dir_{qx::testing::ScratchDirectory::Enter::kYes};
};

TEST_F(ImportLogWindowTest, ShowsTheDecodedLinesAndARefusedImportRefreshesTheSameWindow) {
  const std::string first = WriteLog("qximport_ap.log", "#1|A|I|V001| -> รหัสเจ้าหนี้ไม่ถูกต้อง\n#2|B|C|V002| -> วันที่ไม่ถูกต้อง\n");
  QtUserInterface ui;
  ui.OpenImportLog(first);
  ImportLogWindow* window = ui.log_window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  // The shown text has no trailing newline even though the file ends with one.
  EXPECT_EQ(window->Text(), QStringLiteral("#1|A|I|V001| -> รหัสเจ้าหนี้ไม่ถูกต้อง\n#2|B|C|V002| -> วันที่ไม่ถูกต้อง"));
  EXPECT_EQ(Child<QLabel>(window, "Label_Path")->text().toStdString(), first);
  EXPECT_TRUE(Child<QPlainTextEdit>(window, "Memo_Log")->isReadOnly());
  testing::Screenshot(window, "import_log_window");

  const std::string second = WriteLog("qximport_ar.log", "#7|X|I|C01| -> ข้อความ\n");
  ui.OpenImportLog(second);
  // A second OpenImportLog reloads the existing window instead of opening another.
  EXPECT_EQ(ui.log_window(), window);
  EXPECT_EQ(window->Text(), QStringLiteral("#7|X|I|C01| -> ข้อความ"));

  // A log that cannot be read changes nothing and says nothing.
  ui.OpenImportLog(dir_.path() + "/missing.log");
  EXPECT_EQ(window->Text(), QStringLiteral("#7|X|I|C01| -> ข้อความ"));
}

TEST_F(ImportLogWindowTest, AnUnreadableLogOpensNoWindow) {
  QtUserInterface ui;
  ui.OpenImportLog(dir_.path() + "/missing.log");
  EXPECT_EQ(ui.log_window(), nullptr);
}

TEST_F(ImportLogWindowTest, CopiesAllAndSavesAUtf8Copy) {
  ImportLogWindow window;
  ASSERT_TRUE(window.Load(WriteLog("qximport_ap.log", "#1|ก|I|V| -> ผิด\n#2|ข|I|V| -> ผิด\n")));
  QTest::mouseClick(Child<QPushButton>(&window, "Btn_CopyAll"), Qt::LeftButton);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("#1|ก|I|V| -> ผิด\n#2|ข|I|V| -> ผิด"));
  const QString target = QString::fromStdString(dir_.path()) + QStringLiteral("/สำเนา.txt");
  ASSERT_TRUE(window.SaveUtf8Copy(target));
  QFile saved(target);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // Unlike the clipboard text, the saved copy ends with a newline and uses plain LF line ends.
  EXPECT_EQ(QString::fromUtf8(saved.readAll()), QStringLiteral("#1|ก|I|V| -> ผิด\n#2|ข|I|V| -> ผิด\n"));

  // A folder that does not exist: a clear message, nothing written.
  WhenModalShown([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Return); });
  // The Return key press registered above dismisses the error message, which would otherwise block
  // the test as a modal.
  EXPECT_FALSE(window.SaveUtf8Copy(QString::fromStdString(dir_.path()) + QStringLiteral("/no/such/x.txt")));
}

TEST(RepairDialogTest, ShowsTheFileAndSizesInBoldWithYesFocused) {
  common::TemporaryFileFacts facts{"APFILE01.SAV", "100,000 byte(s)", "50,000 byte(s)"};
  struct Case {
    const char* name;
    Qt::Key key;
    bool yes;
  };
  // Enter must answer yes and Esc no, because focus starts on Btn_Yes.
  for (const Case& c : {Case{"Enter", Qt::Key_Return, true}, Case{"Esc", Qt::Key_Escape, false}}) {
    SCOPED_TRACE(c.name);
    bool checked = false;
    // Registered before AskRestoreTemporaryFile because that call blocks in the modal dialog until
    // the key press closes it.
    WhenModalShown([&](QWidget* dialog) {
      EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Attention!"));
      EXPECT_EQ(dialog->size(), QSize(496, 345));
      for (const char* value : {"Label_FName", "Label_Sav", "Label_Dat"}) {
        EXPECT_TRUE(Child<QLabel>(dialog, value)->font().bold()) << value;
      }
      EXPECT_EQ(Child<QLabel>(dialog, "Label_FName")->text(), QStringLiteral("APFILE01.SAV"));
      EXPECT_EQ(Child<QLabel>(dialog, "Label_Sav")->text(), QStringLiteral("100,000 byte(s)"));
      EXPECT_EQ(Child<QLabel>(dialog, "Label_Dat")->text(), QStringLiteral("50,000 byte(s)"));
      EXPECT_EQ(dialog->focusWidget(), Child<QPushButton>(dialog, "Btn_Yes"));
      if (c.yes) testing::Screenshot(dialog, "repair_dialog");
      checked = true;
      QTest::keyClick(dialog->focusWidget(), c.key);
    });
    QtUserInterface ui;
    EXPECT_EQ(ui.AskRestoreTemporaryFile(facts), c.yes);
    // Confirms the callback ran, so the checks inside it actually happened.
    EXPECT_TRUE(checked);
  }
}

}  // namespace
}  // namespace qx::ui
