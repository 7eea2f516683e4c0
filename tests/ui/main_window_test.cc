/*
 * Drives the main import window through its real widgets: the fixture builds a MainWindow for a
 * company folder inside a scratch directory, finds the path field, the AP and AR options and the
 * Next button by object name, and shows the window active before each test. Messages and questions
 * go to a ScriptedUserInterface installed for the fixture's life, so a test queues answers first
 * and then reads back the recorded calls by kind. One test lays the Qt dialogs over it and answers
 * them by key through WhenModalShown. Configuration is reset around each test so settings do not
 * leak between tests.
 */
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <map>

#include "app/import_run.h"
#include "common/cp874.h"
#include "common/user_interface.h"
#include "config/configuration.h"
#include "demo/demo_company.h"
#include "payables/payables_posting.h"
#include "qt_test_support.h"
#include "support/import_company.h"
#include "support/scratch_directory.h"
#include "ui/qt_user_interface.h"

namespace qx::ui {
namespace {

using common::ScriptedUserInterface;
using Kind = common::ScriptedUserInterface::Kind;
using testing::Child;
using testing::WhenModalShown;

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resets shared configuration so that settings left by an earlier test do not carry into this
    // one; TearDown does the same on the way out.
    config::ResetConfiguration();
    field_ = Child<QLineEdit>(&window_, "Inp_1");
    ap_ = Child<QRadioButton>(&window_, "cxRadioButton_AP");
    ar_ = Child<QRadioButton>(&window_, "cxRadioButton_AR");
    next_ = Child<QPushButton>(&window_, "cxButton1");
    // Focus and key checks only mean what a user would see once the window is active, and
    // ShowActive waits for that.
    testing::ShowActive(&window_);
  }
  void TearDown() override { config::ResetConfiguration(); }

  // Members are built in declaration order: the scratch directory first, because the window's
  // company path comes from it, and the scripted interface is installed before the window exists.
  // They are destroyed in reverse, so the window goes before the interface is restored.
  qx::testing::ScratchDirectory dir_{qx::testing::ScratchDirectory::Enter::kYes};
  ScriptedUserInterface ui_;
  common::ScopedUserInterface scoped_ui_{&ui_};
  MainWindow window_{dir_.path() + "/company"};
  QLineEdit* field_ = nullptr;
  QRadioButton* ap_ = nullptr;
  QRadioButton* ar_ = nullptr;
  QPushButton* next_ = nullptr;
};

TEST_F(MainWindowTest, ShowsTheCompanyAndItsControlsAsDesigned) {
  EXPECT_EQ(window_.windowTitle().toStdString(), dir_.path() + "/company");
  EXPECT_EQ(window_.size(), QSize(537, 120));
  // Equal minimum and maximum sizes make the window fixed, so the user cannot resize it.
  EXPECT_EQ(window_.minimumSize(), window_.maximumSize());
  EXPECT_TRUE(ap_->isChecked());
  EXPECT_FALSE(next_->isEnabled());
  EXPECT_EQ(next_->text(), QStringLiteral("&Next >"));
  EXPECT_EQ(Child<QPushButton>(&window_, "cxButton2")->text(), QStringLiteral("&Close"));
  EXPECT_EQ(QApplication::focusWidget(), field_);
  // Saved for people to look at, not compared.
  testing::Screenshot(&window_, "main_window");
}

// "&Next >" is enabled exactly while the field holds text, whichever option is checked.
TEST_F(MainWindowTest, NextIsEnabledExactlyWhileTheFieldHoldsText) {
  QTest::keyClicks(field_, "a");
  EXPECT_TRUE(next_->isEnabled());
  QTest::mouseClick(ar_, Qt::LeftButton);
  EXPECT_TRUE(ar_->isChecked());
  EXPECT_TRUE(next_->isEnabled());
  QTest::keyClick(field_, Qt::Key_Backspace);
  EXPECT_FALSE(next_->isEnabled());
  QTest::mouseClick(ap_, Qt::LeftButton);
  EXPECT_FALSE(next_->isEnabled());
}

TEST_F(MainWindowTest, EnterPressesNextOnlyWhenEnabledAndAMissingFileLeavesTheFieldAlone) {
  // With the field empty, Next is disabled, so Return does nothing and no message is recorded.
  QTest::keyClick(field_, Qt::Key_Return);
  EXPECT_TRUE(ui_.calls().empty());
  // The missing name mixes non-Latin letters and a blank, so the not-found path is exercised with
  // a name like a user's.
  const QString missing = QString::fromStdString(dir_.path()) + QStringLiteral("/ไม่มี file.csv");
  field_->setText(missing);
  QTest::keyClick(field_, Qt::Key_Return);
  EXPECT_EQ(ui_.calls(), (std::vector<ScriptedUserInterface::Call>{{Kind::kError, "File not found."}}));
  // The error leaves the path, the Next button and the window as they were, so the user can
  // correct the name in place.
  EXPECT_EQ(field_->text(), missing);
  EXPECT_TRUE(next_->isEnabled());
  EXPECT_TRUE(window_.isVisible());
}

// A file imported, then the same file again at once: the window keeps the name and the option,
// and the second run refuses the rows whose documents are now on file, showing its log. The file
// lies in a folder with Thai letters and blanks in its name, as a user's often does.
TEST_F(MainWindowTest, TheSameFileCanBeImportedTwiceInARow) {
  const std::string company = dir_.path() + "/company";
  demo::DemoCompanyOptions options;
  options.year = "69";
  demo::MakeDemoCompany(company, options);
  const std::string folder = dir_.path() + "/แฟ้ม นำเข้า";
  std::filesystem::create_directory(folder);
  std::filesystem::copy_file(company + "/" + demo::kSamplesFolder + "/ap_clean.csv",
                             folder + "/ap clean.csv");
  const QString sample = QString::fromStdString(folder + "/ap clean.csv");
  field_->setText(sample);
  // Two yes answers are queued for the first import; the second import is expected to ask nothing.
  ui_.QueueAnswer(true);
  ui_.QueueAnswer(true);
  QTest::mouseClick(next_, Qt::LeftButton);
  EXPECT_EQ(ui_.Texts(Kind::kInformation), (std::vector<std::string>{common::Tis("การทำงานเสร็จเรียบร้อยแล้ว")}));
  EXPECT_TRUE(ui_.Texts(Kind::kError).empty());
  // Cleared so that the checks below see only the second import's calls.
  ui_.ClearCalls();
  // Return in the field starts the second import just as the Next click started the first.
  QTest::keyClick(field_, Qt::Key_Return);
  EXPECT_TRUE(ui_.Texts(Kind::kQuestion).empty());
  EXPECT_EQ(ui_.Texts(Kind::kError),
            (std::vector<std::string>{common::Tis("ไม่สามารถนำเข้าได้. โปรดดูรายละเอียดใน qximport_ap.log")}));
  // The log is written beside the imported file, not in the company folder, and its opening is
  // recorded as a call of its own kind.
  EXPECT_EQ(ui_.Texts(Kind::kImportLogOpened),
            (std::vector<std::string>{folder + "/qximport_ap.log"}));
  EXPECT_EQ(field_->text(), sample);
  EXPECT_TRUE(ap_->isChecked());
  EXPECT_TRUE(next_->isEnabled());
  // A refused import does not end the program.
  EXPECT_FALSE(window_.program_end());
}

// An import cut short leaves its posting record beside the file. The same file imported again
// through the window asks first, in the Qt port's yes/no dialog: "no" changes nothing and keeps
// the record; "yes" posts the rest, ends with the completion message and removes the record,
// leaving as many documents and payments as an import that was never cut short.
TEST_F(MainWindowTest, AnImportCutShortIsFinishedOnlyWhenTheUserSaysYes) {
  demo::DemoCompanyOptions options;
  options.year = "69";
  const std::string company = dir_.path() + "/company";
  // A second demo company gets the same file imported in one uninterrupted run, giving the counts
  // that an interrupted-then-resumed import must match.
  const std::string reference = dir_.path() + "/reference";
  demo::MakeDemoCompany(company, options);
  demo::MakeDemoCompany(reference, options);
  // Each folder gets its own copy of the sample, so the cut-short run's posting record and log
  // cannot mix with the whole run's.
  for (const std::string folder : {"/cut short", "/whole"}) {
    std::filesystem::create_directory(dir_.path() + folder);
    std::filesystem::copy_file(company + "/" + demo::kSamplesFolder + "/ap_clean.csv",
                               dir_.path() + folder + "/ap.csv");
  }
  const std::string csv = dir_.path() + "/cut short/ap.csv";
  const std::string posting_record = dir_.path() + "/cut short/qximport_ap.pst";
  ui_.QueueAnswer(true);
  // ASSERT, because every later comparison relies on the reference import having posted.
  ASSERT_EQ(app::ImportFile(payables::PayablesImport(), reference, dir_.path() + "/whole/ap.csv")
                .outcome,
            app::ImportOutcome::kPosted);
  // The first pass stops at its third row, as one whose document cannot be added does.
  app::ImportKind stopping = payables::PayablesImport();
  // Every row other than the third still goes through the normal payables posting, so the rows
  // before the stop are really on file.
  stopping.post_row = [](const csv::ImportGrid& grid, int r, subledger::PostingReport& report) {
    if (r == 3) return report.Note(r, subledger::PostOutcome::kNotAdded);
    return payables::PostPayablesRow(grid, r, report);
  };
  ui_.QueueAnswer(true);
  ASSERT_EQ(app::ImportFile(stopping, company, csv).outcome, app::ImportOutcome::kDataError);
  // The record left beside the file is what makes the next import of it ask whether to resume.
  ASSERT_TRUE(std::filesystem::exists(posting_record));
  // Snapshot of the bytes of every regular file in the company folder, keyed by name, used to
  // prove that a "no" answer writes nothing.
  const auto files = [&] {
    std::map<std::string, std::string> bytes;
    for (const auto& entry : std::filesystem::directory_iterator(company)) {
      if (entry.is_regular_file()) bytes[entry.path().filename()] = qx::testing::ReadFile(entry.path());
    }
    return bytes;
  };
  // Opens the given company and returns the record counts of its payables documents and payments.
  const auto counts = [](const std::string& directory) {
    app::testing::OpenedCompany opened(directory, false);
    return std::make_pair(qx::testing::RecordCount(payables::Payables().Table(payables::kTransactions)),
                          qx::testing::RecordCount(payables::Payables().Table(payables::kPayments)));
  };
  const auto cut_short = files();
  ui_.ClearCalls();

  // Installed over the scripted interface for the rest of the test, so questions and messages
  // appear as Qt dialogs answered by key.
  QtUserInterface screen;
  common::ScopedUserInterface on_screen(&screen);
  field_->setText(QString::fromStdString(csv));
  // "No" runs first: it must leave the posting record in place, or the "yes" pass would have
  // nothing to resume.
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    QString asked;
    QString told;
    // For "yes", the completion message's handler is registered before Y is pressed, because that
    // key lets the import run on and block in the message.
    WhenModalShown([&](QWidget* question) {
      asked = Child<QLabel>(question, "Label1")->text();
      if (yes) {
        WhenModalShown([&](QWidget* message) {
          told = Child<QLabel>(message, "Label1")->text();
          QTest::keyClick(message, Qt::Key_Return);
        });
      }
      QTest::keyClick(question->focusWidget(), yes ? Qt::Key_Y : Qt::Key_N);
    });
    QTest::mouseClick(next_, Qt::LeftButton);
    EXPECT_EQ(asked.toStdString(),
              common::Cp874ToUtf8(common::QuestionText(app::ResumeQuestion(2))));
    // "Yes" removes the posting record; "no" keeps it.
    EXPECT_EQ(std::filesystem::exists(posting_record), !yes);
    if (!yes) {
      EXPECT_EQ(files(), cut_short);
    } else {
      EXPECT_EQ(told.toStdString(), common::Cp874ToUtf8(app::CompletionMessage()));
      EXPECT_EQ(counts(company), counts(reference));
    }
  }
  EXPECT_TRUE(ui_.Texts(Kind::kQuestion).empty());  // every question went to the screen
}

TEST_F(MainWindowTest, TheFileDialogAsksForAnExistingCsvOrTextFile) {
  std::unique_ptr<QFileDialog> dialog = window_.MakeFileDialog();
  EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
  EXPECT_EQ(dialog->nameFilters(),
            (QStringList{QStringLiteral("*.csv;*.txt (*.csv *.txt)"), QStringLiteral("*.* (*)")}));
}

TEST_F(MainWindowTest, ABrowsedFileFillsTheFieldWithItsFullPathAndFocusesNext) {
  dir_.Write("chosen file.csv", "x");
  const QString chosen = QString::fromStdString(dir_.path()) + QStringLiteral("/chosen file.csv");
  // Browsing must leave the process's working directory unchanged.
  const std::filesystem::path before = std::filesystem::current_path();
  testing::WhenModalShown([&](QWidget* dialog) {
    auto* file_dialog = static_cast<QFileDialog*>(dialog);
    file_dialog->selectFile(chosen);
    // Accepting the dialog ends its modal loop, so Browse returns with the chosen path.
    QMetaObject::invokeMethod(file_dialog, "accept");
  });
  window_.Browse();
  EXPECT_EQ(field_->text(), chosen);
  EXPECT_EQ(window_.focusWidget(), next_);
  EXPECT_EQ(std::filesystem::current_path(), before);
}

}  // namespace
}  // namespace qx::ui
