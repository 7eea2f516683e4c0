#include "ui/company_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <filesystem>

#include "common/cp874.h"
#include "common/user_interface.h"
#include "config/configuration.h"
#include "qt_test_support.h"
#include "support/scratch_directory.h"
#include "ui/company_dialogs.h"

namespace qx::ui {
namespace {

namespace fs = std::filesystem;
using common::ScriptedUserInterface;
using Kind = common::ScriptedUserInterface::Kind;
using testing::Child;
using testing::WhenModalShown;

// A company list directory with the per-user settings beside it, as the company window model's
// own tests set it up; the window is shown without being modal so that keys can be sent.
class CompanyWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config::ResetConfiguration();
    root_ = fs::canonical(dir_.path()).string();
    list_directory_ = root_ + "/list";
    fs::create_directories(list_directory_);
    fs::create_directories(root_ + "/start");
    fs::current_path(root_ + "/start");
    config::Configuration& config = config::Config();
    config.paths.start_directory = root_ + "/start";
    config.paths.company_list_directory = list_directory_;
    config.paths.shared_settings_file = list_directory_ + "/QXACC.INI";
    config.paths.configuration_file = root_ + "/QXACC.CFG";
  }
  void TearDown() override {
    window_.reset();
    config::ResetConfiguration();
  }

  std::string Folder(const std::string& name) {
    fs::create_directories(root_ + "/" + name);
    return root_ + "/" + name;
  }
  // Lists Shop A, Shop B and Other in rows 1 to 3, with folders that exist.
  void WriteThreeCompanies(const std::string& settings = {}) {
    dir_.Write("list/USERDRV.INI", "Shop A;" + Folder("a") + "\r\nShop B;" + Folder("b") +
                                       "\r\nOther;" + Folder("o") + "\r\n");
    dir_.Write("QXACC.CFG", settings);
  }
  // Opens the window over the list and shows it.
  void OpenWindow() {
    window_ = std::make_unique<CompanyWindow>(model_);
    ASSERT_TRUE(window_->Open());
    testing::ShowActive(window_.get());
    grid_ = window_->grid();
  }
  QString Cell(int row, int column) const { return grid_->item(row - 1, column)->text(); }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(grid_, key, modifiers);
  }

  qx::testing::ScratchDirectory dir_{qx::testing::ScratchDirectory::Enter::kYes};
  std::string root_;
  std::string list_directory_;
  ScriptedUserInterface ui_;
  common::ScopedUserInterface scoped_ui_{&ui_};
  company::CompanyWindowModel model_;
  std::unique_ptr<CompanyWindow> window_;
  QTableWidget* grid_ = nullptr;
};

TEST_F(CompanyWindowTest, TheGridShowsTheListInTheThemesBandsWithTheRememberedRowInBold) {
  WriteThreeCompanies("USER_COLOR_TYPE=3\r\nOPENCOMPANY_DIR=" + root_ + "/b\r\n" +
                      "OPENCOMPANY_COMPANY=Shop B\r\nOPENCOMPANY_SELECT=1\r\n");
  OpenWindow();
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Select Directory"));
  ASSERT_EQ(grid_->rowCount(), 90);
  EXPECT_EQ(grid_->columnCount(), 3);
  EXPECT_TRUE(grid_->isColumnHidden(2));
  EXPECT_EQ(grid_->horizontalHeader()->sectionResizeMode(2), QHeaderView::Fixed);
  EXPECT_EQ(grid_->columnWidth(0), 335);
  EXPECT_EQ(grid_->rowHeight(0), 26);
  EXPECT_EQ(grid_->horizontalHeaderItem(0)->text(), QStringLiteral("ชื่อกิจการ"));
  EXPECT_EQ(grid_->horizontalHeaderItem(1)->text(), QStringLiteral("แฟ้มข้อมูล"));
  EXPECT_EQ(grid_->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(Cell(2, 0), QStringLiteral("Shop B"));
  EXPECT_EQ(Cell(2, 1).toStdString(), root_ + "/b");
  // Theme 3's band on the first data row and every second one, the window colour between.
  EXPECT_TRUE(grid_->alternatingRowColors());
  EXPECT_EQ(grid_->palette().color(QPalette::Base), QColor(0xE3, 0xEA, 0xED));
  EXPECT_EQ(grid_->palette().color(QPalette::AlternateBase),
            QApplication::palette().color(QPalette::Base));
  EXPECT_FALSE(grid_->item(0, 0)->font().bold());
  EXPECT_TRUE(grid_->item(1, 0)->font().bold());
  EXPECT_TRUE(grid_->item(1, 1)->font().bold());
  EXPECT_EQ(grid_->currentRow(), 1);
  EXPECT_TRUE(Child<QCheckBox>(window_.get(), "cxCheckBox1")->isChecked());
  testing::Screenshot(window_.get(), "company_window");
}

TEST_F(CompanyWindowTest, ThePopupMenuListsItsItemsInOrderWithTheHiddenOnesStillThere) {
  WriteThreeCompanies("OPENCOMPANY_DIR=" + root_ + "/a\r\nOPENCOMPANY_COMPANY=Shop A\r\n");
  OpenWindow();
  std::unique_ptr<QMenu> menu = window_->BuildPopupMenu();
  QStringList items;
  for (QAction* action : menu->actions()) {
    items << (action->isSeparator() ? QStringLiteral("-")
                                    : action->objectName() + (action->isVisible() ? "" : "(hidden)"));
  }
  EXPECT_EQ(items, (QStringList{"N9", "-", "USERDRVINI1(hidden)", "N5", "-", "N3", "N2", "-", "N1",
                                "N7", "-", "N11", "-", "ReportTemplate1", "F101(hidden)",
                                "ESC1(hidden)"}));
  auto caption = [&](const char* name) {
    return menu->findChild<QAction*>(name)->text().section(u'\t', 0, 0);
  };
  EXPECT_EQ(menu->defaultAction()->objectName(), QStringLiteral("N9"));
  EXPECT_EQ(caption("N2"), QStringLiteral("นำออก..."));
  EXPECT_FALSE(menu->findChild<QAction*>("ReportTemplate1")->isChecked());
  EXPECT_TRUE(menu->findChild<QAction*>("N9")->isEnabled());
  menu->popup(grid_->mapToGlobal(QPoint(40, 60)));
  testing::Screenshot(menu.get(), "company_popup_menu");
  menu->close();

  // An empty row: the remove item reads "ลบ", and neither choosing nor templates are offered.
  QTest::keyClick(grid_, Qt::Key_Down);
  QTest::keyClick(grid_, Qt::Key_Down);
  QTest::keyClick(grid_, Qt::Key_Down);
  ASSERT_EQ(model_.current_row(), 4);
  menu = window_->BuildPopupMenu();
  EXPECT_EQ(caption("N2"), QStringLiteral("ลบ"));
  EXPECT_FALSE(menu->findChild<QAction*>("N9")->isEnabled());
  EXPECT_FALSE(menu->findChild<QAction*>("ReportTemplate1")->isEnabled());
  EXPECT_FALSE(Child<QPushButton>(window_.get(), "Btn_Select")->isEnabled());
}

TEST_F(CompanyWindowTest, ACustomTemplateShowsTheCheckMark) {
  dir_.Write("list/USERDRV.INI", "Shop A;" + Folder("a") + "|" + Folder("t") + "\r\n");
  OpenWindow();
  std::unique_ptr<QMenu> menu = window_->BuildPopupMenu();
  QAction* report = menu->findChild<QAction*>("ReportTemplate1");
  EXPECT_TRUE(report->isCheckable());
  EXPECT_TRUE(report->isChecked());
}

// The moving keys at the ends of the list move nothing; inside it the entry and the remembered
// marker move together.
TEST_F(CompanyWindowTest, CtrlUpAndDownMoveTheEntryButNotPastTheEnds) {
  WriteThreeCompanies("OPENCOMPANY_DIR=" + root_ + "/a\r\nOPENCOMPANY_COMPANY=Shop A\r\n");
  OpenWindow();
  Key(Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(Cell(1, 0), QStringLiteral("Shop A"));
  EXPECT_EQ(grid_->currentRow(), 0);
  Key(Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(Cell(1, 0), QStringLiteral("Shop B"));
  EXPECT_EQ(Cell(2, 0), QStringLiteral("Shop A"));
  EXPECT_EQ(grid_->currentRow(), 1);
  EXPECT_TRUE(grid_->item(1, 0)->font().bold());
  EXPECT_FALSE(grid_->item(0, 0)->font().bold());
  grid_->setCurrentCell(89, 0);
  Key(Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(grid_->currentRow(), 89);
  EXPECT_TRUE(model_.list_changed());
}

TEST_F(CompanyWindowTest, DelAsksForAnEntryAndRemovesAnEmptyRowWithoutAsking) {
  WriteThreeCompanies();
  OpenWindow();
  ui_.QueueAnswer(true);
  Key(Qt::Key_Delete);
  EXPECT_EQ(ui_.Texts(Kind::kQuestion).size(), 1u);
  EXPECT_EQ(Cell(1, 0), QStringLiteral("Shop B"));
  EXPECT_EQ(Cell(3, 0), QString());
  grid_->setCurrentCell(4, 0);
  Key(Qt::Key_Delete);
  EXPECT_EQ(ui_.Texts(Kind::kQuestion).size(), 1u);
  grid_->setCurrentCell(0, 0);
  Key(Qt::Key_Insert);
  EXPECT_EQ(Cell(1, 0), QString());
  EXPECT_EQ(Cell(2, 0), QStringLiteral("Shop B"));
}

// A typed letter opens the search box holding it; Enter finds the first name that starts with
// it in any letter case, else the first that contains it.
TEST_F(CompanyWindowTest, ATypedCharacterOpensTheSearchBoxHoldingIt) {
  WriteThreeCompanies();
  OpenWindow();
  QString held;
  WhenModalShown([&](QWidget* box) {
    auto* field = Child<QLineEdit>(box, "Edit1");
    held = field->text();
    EXPECT_EQ(field->cursorPosition(), 1);
    testing::Screenshot(box, "company_search_box");
    QTest::keyClicks(field, "hop b");
    QTest::keyClick(field, Qt::Key_Return);
  });
  QTest::keyClicks(grid_, "s");
  EXPECT_EQ(held, QStringLiteral("s"));
  EXPECT_EQ(grid_->currentRow(), 1);

  WhenModalShown([&](QWidget* box) {
    QTest::keyClicks(Child<QLineEdit>(box, "Edit1"), "the");
    QTest::keyClick(Child<QLineEdit>(box, "Edit1"), Qt::Key_Return);
  });
  Key(Qt::Key_F8);
  EXPECT_EQ(grid_->currentRow(), 2);  // "Other" contains "THE"

  WhenModalShown([&](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
  QTest::keyClicks(grid_, "x");
  EXPECT_EQ(grid_->currentRow(), 2);
}

TEST_F(CompanyWindowTest, F10ChoosesTheCurrentRowAndEscCancels) {
  WriteThreeCompanies();
  OpenWindow();
  Key(Qt::Key_Down);
  Key(Qt::Key_F10);
  EXPECT_EQ(window_->result(), QDialog::Accepted);
  EXPECT_EQ(model_.company_directory(), root_ + "/b");
  EXPECT_EQ(fs::current_path(), root_ + "/start");  // the window's directory given back

  company::CompanyWindowModel other;
  CompanyWindow again(other);
  ASSERT_TRUE(again.Open());
  testing::ShowActive(&again);
  QTest::keyClick(again.grid(), Qt::Key_Escape);
  EXPECT_EQ(again.result(), QDialog::Rejected);
  EXPECT_FALSE(again.isVisible());
}

// A double click on a data row chooses that row; one on the header row does nothing.
TEST_F(CompanyWindowTest, ADoubleClickChoosesADataRowAndOnTheHeaderDoesNothing) {
  WriteThreeCompanies();
  OpenWindow();
  QHeaderView* header = grid_->horizontalHeader();
  const QPoint on_header(header->sectionPosition(0) + 20, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, on_header);
  QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, on_header);
  EXPECT_TRUE(window_->isVisible());
  EXPECT_EQ(window_->result(), QDialog::Rejected);  // nothing answered yet
  const QRect third = grid_->visualRect(grid_->model()->index(2, 0));
  // As a mouse sends it: the first click presses the row, the second is the double click.
  QTest::mouseClick(grid_->viewport(), Qt::LeftButton, Qt::NoModifier, third.center());
  QTest::mouseDClick(grid_->viewport(), Qt::LeftButton, Qt::NoModifier, third.center());
  EXPECT_EQ(window_->result(), QDialog::Accepted);
  EXPECT_EQ(model_.company_directory(), root_ + "/o");
}

// The editor on an empty row of a list with other entries: the directory follows the typed
// name until the user changes it by hand.
TEST_F(CompanyWindowTest, TheEditorsDirectoryFollowsTheNameUntilChangedByHand) {
  WriteThreeCompanies();
  OpenWindow();
  grid_->setCurrentCell(3, 0);
  WhenModalShown([&](QWidget* editor) {
    auto* name = Child<QLineEdit>(editor, "Edit1");
    auto* directory = Child<QLineEdit>(editor, "Edit2");
    auto* ok = Child<QPushButton>(editor, "cxButton1");
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Edit Company"));
    EXPECT_TRUE(directory->text().isEmpty());
    EXPECT_FALSE(directory->isEnabled());
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClicks(name, "Shop 2");
    EXPECT_EQ(directory->text().toStdString(), list_directory_ + "/Shop 2");
    EXPECT_TRUE(directory->isEnabled());
    EXPECT_TRUE(ok->isEnabled());
    testing::Screenshot(editor, "company_entry_editor");
    directory->setFocus();
    QTest::keyClicks(directory, "x");
    // The editor decides whether the directory still follows when the name field takes the
    // focus; a loaded machine can hand it over late, so the name is typed only once it has it.
    name->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return name->hasFocus(); }, 10000));
    QTest::keyClicks(name, "2");
    EXPECT_EQ(directory->text().toStdString(), list_directory_ + "/Shop 2x");
    QTest::keyClick(editor, Qt::Key_Escape);
  });
  Key(Qt::Key_F5);
  EXPECT_EQ(Cell(4, 0), QString());
  EXPECT_EQ(window_->focusWidget(), grid_);
}

TEST_F(CompanyWindowTest, F10InTheEditorAcceptsAndTheRowTakesTheEntry) {
  WriteThreeCompanies();
  OpenWindow();
  grid_->setCurrentCell(3, 0);
  const std::string folder = Folder("new shop");
  WhenModalShown([&](QWidget* editor) {
    testing::TypeText(Child<QLineEdit>(editor, "Edit1"), QStringLiteral("ร้านใหม่"));
    auto* directory = Child<QLineEdit>(editor, "Edit2");
    directory->setFocus();
    directory->selectAll();
    QTest::keyClicks(directory, QString::fromStdString(folder));
    QTest::keyClick(editor, Qt::Key_F10);
  });
  Key(Qt::Key_F5);
  EXPECT_EQ(Cell(4, 0), QStringLiteral("ร้านใหม่"));
  EXPECT_EQ(Cell(4, 1).toStdString(), folder);
  EXPECT_TRUE(Child<QPushButton>(window_.get(), "Btn_Select")->isEnabled());
}

TEST_F(CompanyWindowTest, TheReportTemplateDialogEnablesThePathOnlyForACustomChoice) {
  WriteThreeCompanies();
  OpenWindow();
  WhenModalShown([&](QWidget* dialog) {
    auto* path = Child<QLineEdit>(dialog, "Edit1");
    EXPECT_EQ(path->text().toStdString(), list_directory_ + "/Template");
    EXPECT_FALSE(path->isEnabled());
    testing::Screenshot(dialog, "company_report_template");
    QTest::mouseClick(Child<QWidget>(dialog, "cxRadioButton2"), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(path->isEnabled());
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  Key(Qt::Key_F9);
  EXPECT_FALSE(model_.list_changed());
}

TEST_F(CompanyWindowTest, AnEmptyListOpensTheEditorOnRowOneAtOnce) {
  dir_.Write("list/USERDRV.INI", "");
  window_ = std::make_unique<CompanyWindow>(model_);
  ASSERT_TRUE(window_->Open());
  EXPECT_TRUE(window_->edit_first_row());
  EXPECT_FALSE(Child<QPushButton>(window_.get(), "Btn_Select")->isEnabled());
}

// A list of arbitrary bytes (a damaged file) and a 300-character directory are shown as they
// are, and the window still works.
TEST_F(CompanyWindowTest, ABinaryListAndALongDirectoryAreShownWithoutHarm) {
  std::string bytes;
  for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 7919 + 13) % 256);
  const std::string long_directory = "/" + std::string(300, 'd');
  dir_.Write("list/USERDRV.INI", "Long;" + long_directory + "\r\n" + bytes);
  OpenWindow();
  EXPECT_EQ(grid_->rowCount(), 90);
  EXPECT_EQ(Cell(1, 1).toStdString(), long_directory);
  for (int row = 1; row <= 5; ++row) {
    grid_->setCurrentCell(row - 1, 0);
    std::unique_ptr<QMenu> menu = window_->BuildPopupMenu();
    EXPECT_EQ(menu->actions().size(), 16);
  }
  QTest::keyClick(grid_, Qt::Key_Escape);
  EXPECT_FALSE(window_->isVisible());
}

}  // namespace
}  // namespace qx::ui
