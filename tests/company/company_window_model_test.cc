/*
 * Checks CompanyWindowModel, the logic behind the company selection window, with its entry editor
 * and report-template dialog. Open reads or makes the list, makes the list directory current, and
 * reports whether the window is ready, should edit the first row, or is cancelled. Close saves a
 * changed list, stores changed settings, and returns to the earlier directory. Between them the
 * model moves, inserts, removes and edits rows, searches names, and chooses a row, writing the
 * selection to the settings file. Each editor or dialog starts from the model, is checked by
 * Accept, and is applied with ApplyEdit or ApplyReportTemplate.
 */
#include "company/company_window_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/cp874.h"
#include "common/user_interface.h"
#include "company/directory_rules.h"
#include "config/configuration.h"
#include "platform/file.h"
#include "support/test_directory.h"

namespace qx::company {
namespace {

namespace fs = std::filesystem;
using common::ScriptedUserInterface;
using common::Tis;
using Kind = common::ScriptedUserInterface::Kind;

// A company list directory with the per-user settings beside it; the window opens from another
// directory, which it must restore.
class CompanyWindowModelTest : public ::testing::Test {
 protected:
  // The settings file sits in the root, apart from the list directory, and the window opens from
  // "start", which Close must make current again.
  void SetUp() override {
    config::ResetConfiguration();
    root_ = fs::canonical(dir_.path()).string();
    list_directory_ = root_ + "/list";
    fs::create_directory(list_directory_);
    fs::create_directory(root_ + "/start");
    fs::current_path(root_ + "/start");
    config::Configuration& config = config::Config();
    config.paths.start_directory = root_ + "/start";
    config.paths.company_list_directory = list_directory_;
    config.paths.shared_settings_file = list_directory_ + "/QXACC.INI";
    config.paths.configuration_file = root_ + "/QXACC.CFG";
  }
  void TearDown() override { config::ResetConfiguration(); }

  // Makes `name` below the root and returns its path.
  std::string Folder(const std::string& name) {
    fs::create_directories(root_ + "/" + name);
    return root_ + "/" + name;
  }
  void WriteList(const std::string& content) { dir_.Write("list/USERDRV.INI", content); }
  std::string List() const { return dir_.Read("list/USERDRV.INI"); }
  std::string Settings() const { return dir_.Read("QXACC.CFG"); }
  std::vector<std::string> Errors() const { return ui_.Texts(Kind::kError); }
  std::vector<std::string> Questions() const { return ui_.Texts(Kind::kQuestion); }

  qx::testing::TestDirectory dir_;
  std::string root_;
  std::string list_directory_;
  ScriptedUserInterface ui_;
  common::ScopedUserInterface scoped_ui_{&ui_};
};

TEST_F(CompanyWindowModelTest, FirstRunMakesTheDefaultListAndEditsRowOne) {
  CompanyWindowModel model;
  // With no list file, Open makes the default list and asks for row 1 to be edited.
  ASSERT_EQ(model.Open(), CompanyWindowModel::OpenResult::kEditFirstRow);
  // Open makes the list directory current.
  EXPECT_EQ(fs::current_path(), list_directory_);
  EXPECT_EQ(List(), ";" + list_directory_ + "/DATAFILE\r\n");
  EXPECT_TRUE(model.new_list());
  EXPECT_EQ(model.current_row(), 1);
  EXPECT_EQ(model.capacity(), 90);
  EXPECT_EQ(model.Caption(), "Select Directory");

  EntryEditor editor = model.BeginEdit();
  EXPECT_EQ(editor.directory(), list_directory_ + "/DATAFILE");
  EXPECT_TRUE(editor.directory_enabled());
  // OK starts disabled even though the directory is already filled in.
  EXPECT_FALSE(editor.ok_enabled());
  // Cancelling the first edit ends the new-list state. Choose is then enabled for the row that has
  // a directory.
  model.CancelEdit();
  EXPECT_FALSE(model.new_list());
  EXPECT_TRUE(model.ChooseEnabled());

  model.Close();
  EXPECT_EQ(fs::current_path(), root_ + "/start");
  EXPECT_EQ(List(), ";" + list_directory_ + "/DATAFILE\r\n");  // unchanged: not written
  // The first closing stores the default width of the name column.
  EXPECT_EQ(Settings(),
            "OPENCOMPANY_DIR=\r\nOPENCOMPANY_COMPANY=\r\nOPENCOMPANY_SELECT=0\r\n"
            "OPENCOMPANY_COLPOSITION=335\r\n");
}

TEST_F(CompanyWindowModelTest, EditorDirectoryFollowsTheNameUntilChangedByHand) {
  WriteList("Head;" + Folder("head") + "\r\nBranch;" + Folder("branch") + "\r\n");
  CompanyWindowModel model;
  ASSERT_EQ(model.Open(), CompanyWindowModel::OpenResult::kReady);
  // Row 3 lies past the two entries, so it is empty: Choose is off and the remove caption is the
  // short one used for empty rows.
  model.SetCurrentRow(3);
  EXPECT_FALSE(model.ChooseEnabled());
  EXPECT_EQ(model.RemoveCaption(), "ลบ");

  EntryEditor editor = model.BeginEdit();
  // An empty row starts with the directory following the name under the list directory. The
  // directory box stays disabled until a name is typed.
  EXPECT_EQ(editor.base_directory(), list_directory_);
  EXPECT_TRUE(editor.directory_was_base());
  EXPECT_TRUE(editor.directory_follows_name());
  EXPECT_EQ(editor.directory(), "");
  EXPECT_FALSE(editor.directory_enabled());
  EXPECT_FALSE(editor.ok_enabled());

  editor.SetName("Shop 2");
  EXPECT_EQ(editor.directory(), list_directory_ + "/Shop 2");
  EXPECT_TRUE(editor.directory_enabled());
  EXPECT_TRUE(editor.ok_enabled());
  // Characters a directory name cannot hold ('/', ':', '*') are dropped when the name becomes the
  // directory, so "A/B: X*" gives "AB X".
  editor.SetName("A/B: X*");
  EXPECT_EQ(editor.directory(), list_directory_ + "/AB X");
  // NameFocused checks whether the directory is still the one made from the name. A hand-typed
  // directory ends that link, so later names leave it alone.
  editor.NameFocused();
  EXPECT_TRUE(editor.directory_follows_name());

  editor.SetDirectory(root_ + "/elsewhere");
  editor.NameFocused();
  EXPECT_FALSE(editor.directory_follows_name());
  editor.SetName("Shop 3");
  EXPECT_EQ(editor.directory(), root_ + "/elsewhere");

  // Accept asks before creating a directory that does not exist, and the queued yes lets it create
  // the directory.
  ui_.QueueAnswer(true);  // create the missing directory
  ASSERT_TRUE(editor.Accept());
  model.ApplyEdit(editor);
  EXPECT_TRUE(fs::is_directory(root_ + "/elsewhere"));
  EXPECT_EQ(model.entry(3), (CompanyEntry{"Shop 3", root_ + "/elsewhere", ""}));
  EXPECT_TRUE(model.list_changed());
  // A row that holds an entry gets the longer remove caption.
  EXPECT_EQ(model.RemoveCaption(), "นำออก...");
}

TEST_F(CompanyWindowModelTest, EditorRefusesWhatTheListCannotHold) {
  WriteList("Head;" + Folder("head") + "\r\n");
  CompanyWindowModel model;
  ASSERT_EQ(model.Open(), CompanyWindowModel::OpenResult::kReady);
  struct Case {
    const char* label;
    std::string name;
    std::string directory;
    std::string error;
    DialogFocus focus;
  };
  // Each refusal shows exactly one error and puts focus in the box at fault. A ';' cannot be in a
  // name because it splits the line. Text the code page cannot encode is refused. The list
  // directory itself, even written with "/.", and the root are refused as company directories.
  const Case cases[] = {
      {"semicolon in the name", "A;B", root_ + "/head", Tis("ชื่อกิจการต้องไม่มีเครื่องหมาย \";\""),
       DialogFocus::kName},
      {"name outside the code page", "会社", root_ + "/head",
       Tis("ชื่อกิจการมีตัวอักษรที่ไม่สามารถใช้ได้"), DialogFocus::kName},
      {"directory outside the code page", "A", root_ + "/会社",
       Tis("ไดเร็คทอรี่มีตัวอักษรที่ไม่สามารถใช้ได้"), DialogFocus::kDirectory},
      {"the base itself", "A", list_directory_ + "/.", Tis("กำหนดไดเร็คทอรี่ไม่ถูกต้อง"),
       DialogFocus::kDirectory},
      {"the root", "A", "/", Tis("กำหนดไดเร็คทอรี่ไม่ถูกต้อง"), DialogFocus::kDirectory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ui_.ClearCalls();
    EntryEditor editor = model.BeginEdit();
    editor.SetName(c.name);
    editor.SetDirectory(c.directory);
    EXPECT_FALSE(editor.Accept());
    EXPECT_EQ(Errors(), std::vector<std::string>{c.error});
    EXPECT_EQ(editor.focus(), c.focus);
    model.ApplyEdit(editor);  // not accepted: nothing changes
    EXPECT_EQ(model.entry(1).name, "Head");
  }
  EXPECT_FALSE(model.list_changed());
}

TEST_F(CompanyWindowModelTest, MovesExchangeRowsAndTheMarkerFollowsItsEntry) {
  config::Configuration& config = config::Config();
  // The settings name /b and B, so row 2 is the remembered row and the current one.
  dir_.Write("QXACC.CFG", "OPENCOMPANY_DIR=/b\r\nOPENCOMPANY_COMPANY=B\r\n");
  WriteList("A;/a\r\nB;/b\r\n");
  CompanyWindowModel model;
  ASSERT_EQ(model.Open(), CompanyWindowModel::OpenResult::kReady);
  EXPECT_EQ(config.open_company_dir, "/b");
  EXPECT_EQ(model.remembered_row(), 2);
  EXPECT_EQ(model.current_row(), 2);

  // A move swaps the current row with its neighbour, and the current row goes with it. The
  // remembered row follows the entry it marks, wherever that entry goes.
  EXPECT_TRUE(model.MoveUp());
  EXPECT_EQ(model.current_row(), 1);
  EXPECT_EQ(model.remembered_row(), 1);
  EXPECT_EQ(model.entry(1).name, "B");
  EXPECT_FALSE(model.MoveUp());  // row 1: nothing moves
  EXPECT_EQ(model.current_row(), 1);

  EXPECT_TRUE(model.MoveDown());  // the marked entry goes down again
  EXPECT_EQ(model.remembered_row(), 2);
  model.SetCurrentRow(1);
  EXPECT_TRUE(model.MoveDown());  // A passes the marked entry, which follows to row 1
  EXPECT_EQ(model.remembered_row(), 1);

  // Row 90 is the last of the 90 rows, so nothing moves down.
  model.SetCurrentRow(90);
  EXPECT_FALSE(model.MoveDown());
  EXPECT_EQ(model.current_row(), 90);
  model.Close();
  // Close saves the rows in their new order.
  EXPECT_EQ(List().substr(0, 12), "B;/b\r\nA;/a\r\n");
}

TEST_F(CompanyWindowModelTest, NothingMovedStillCountsAsAChange) {
  WriteList("A;/a\r\n");
  CompanyWindowModel model;
  model.Open();
  // A move at row 1 moves nothing but still marks the list changed, so Close writes all 90 rows,
  // the 89 empty ones as bare CRLF.
  model.MoveUp();
  EXPECT_TRUE(model.list_changed());
  model.Close();
  std::string expected = "A;/a\r\n";
  for (int i = 1; i < 90; ++i) expected += "\r\n";
  EXPECT_EQ(List(), expected);
}

TEST_F(CompanyWindowModelTest, AResizedNameColumnIsStoredOnClosingAndShownNextTime) {
  WriteList("A;/a\r\n");
  // LOOKANDFEEL set: reading the settings has nothing to compute and write back.
  const std::string settings = "LOOKANDFEEL=0\r\nOPENCOMPANY_COLPOSITION=335\r\n";
  dir_.Write("QXACC.CFG", settings);
  {
    CompanyWindowModel model;
    model.Open();
    model.Close();
    EXPECT_EQ(Settings(), settings);  // nothing changed: no write
  }
  {
    CompanyWindowModel model;
    model.Open();
    // The new width is written on Close and read back by the next Open.
    model.SetNameColumnWidth(280);
    model.Close();
  }
  EXPECT_NE(Settings().find("OPENCOMPANY_COLPOSITION=280\r\n"), std::string::npos);
  EXPECT_EQ(List(), "A;/a\r\n");  // a width is no change of the list
  CompanyWindowModel model;
  model.Open();
  EXPECT_EQ(model.name_column_width(), 280);
}

TEST_F(CompanyWindowModelTest, InsertAndRemoveKeepEveryEntryOfAFullList) {
  std::string full;
  for (int i = 1; i <= 90; ++i) full += "C" + std::to_string(i) + ";/c" + std::to_string(i) + "\r\n";
  WriteList(full);
  CompanyWindowModel model;
  ASSERT_EQ(model.Open(), CompanyWindowModel::OpenResult::kReady);
  // A full list has no empty last row, so Insert refuses with an error and changes nothing.
  model.SetCurrentRow(5);
  EXPECT_FALSE(model.Insert());
  EXPECT_EQ(Errors(), std::vector<std::string>{Tis("รายการกิจการเต็มแล้ว ไม่สามารถแทรกรายการใหม่ได้")});
  EXPECT_EQ(model.entry(5).name, "C5");
  EXPECT_FALSE(model.list_changed());

  model.SetCurrentRow(90);
  ui_.QueueAnswer(true);
  EXPECT_TRUE(model.Remove());  // the entry of the last row goes, the row stays empty
  EXPECT_TRUE(model.entry(90).IsEmpty());
  EXPECT_EQ(model.entry(89).name, "C89");

  // Insert pushes the current row and the rows below it down into the freed last row, and leaves
  // the current row empty.
  model.SetCurrentRow(5);
  EXPECT_TRUE(model.Insert());  // the last row is free now
  EXPECT_TRUE(model.entry(5).IsEmpty());
  EXPECT_EQ(model.entry(6).name, "C5");
  EXPECT_EQ(model.entry(90).name, "C89");
  EXPECT_TRUE(model.Remove());  // an empty row goes without a question
  EXPECT_EQ(model.entry(5).name, "C5");
  EXPECT_EQ(Questions().size(), 1u);

  EXPECT_FALSE(model.Remove());  // unanswered: no
  EXPECT_EQ(model.entry(5).name, "C5");
  ui_.QueueAnswer(true);
  // Removing a row shifts the later rows up and leaves the last row empty. Each remove of a filled
  // row asked a question, three in all.
  EXPECT_TRUE(model.Remove());
  EXPECT_EQ(model.entry(5).name, "C6");
  EXPECT_TRUE(model.entry(90).IsEmpty());
  EXPECT_EQ(Questions(),
            std::vector<std::string>(
                3, Tis("คุณต้องการนำแฟ้มข้อมูลนี้ออกจากรายการ (แฟ้มข้อมูลจะไม่ถูกลบ)?")));
  model.Close();
  const std::string saved = List();
  // C5 and C90 were removed and every other entry is saved exactly once. The ';' in the pattern
  // keeps "C1;" from matching "C11;", and matching after "\n" keeps "C1;" from matching inside
  // "C11;".
  for (int i = 1; i <= 90; ++i) {
    const std::string line = "C" + std::to_string(i) + ";";
    const size_t count = [&] {
      size_t n = 0;
      for (size_t at = saved.find("\n" + line); at != std::string::npos;
           at = saved.find("\n" + line, at + 1)) {
        ++n;
      }
      return n + (saved.starts_with(line) ? 1 : 0);
    }();
    EXPECT_EQ(count, i == 5 || i == 90 ? 0u : 1u) << line;
  }
}

TEST_F(CompanyWindowModelTest, SearchFindsBeginningThenContainingIgnoringAsciiCase) {
  WriteList("Apex;/a\r\nmy shop;/m\r\nShop;/s\r\n" + Tis("ร้านสมใจ") + ";/t\r\n");
  CompanyWindowModel model;
  model.Open();
  // Search opens on a printable ASCII or Thai character. It does not open on a control key or a
  // character outside the code page.
  EXPECT_TRUE(CompanyWindowModel::OpensSearch(U's'));
  EXPECT_TRUE(CompanyWindowModel::OpensSearch(U'ร'));
  EXPECT_FALSE(CompanyWindowModel::OpensSearch(U'\x1b'));
  EXPECT_FALSE(CompanyWindowModel::OpensSearch(U'会'));
  struct Case {
    std::string text;
    int row;
  };
  // A match at the start of a name wins over one inside it, so "s" finds Shop at row 3 rather than
  // "my shop" at row 2. "y s" and "pe" occur only inside names. The found row becomes current and
  // is also asked to be shown at the top.
  const Case cases[] = {{"s", 3}, {"SHO", 3}, {"y s", 2}, {"pe", 1}, {"สม", 4}, {"ร้าน", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    model.SetCurrentRow(10);
    EXPECT_TRUE(model.Search(c.text));
    EXPECT_EQ(model.current_row(), c.row);
    EXPECT_EQ(model.top_row_request(), c.row);
  }
  model.SetCurrentRow(10);
  // A failed or empty search leaves the current row where it was.
  EXPECT_FALSE(model.Search("zz"));
  EXPECT_FALSE(model.Search(""));
  EXPECT_EQ(model.current_row(), 10);
}

TEST_F(CompanyWindowModelTest, ChoosingWritesTheSelectionOnlyWhenSomethingDiffers) {
  const std::string head = Folder("head");
  WriteList("Head;" + head + "\r\nGone;" + root_ + "/gone\r\nNew;\r\n");
  dir_.Write("QXACC.CFG", "OPENCOMPANY_DIR=" + head + "\r\nOPENCOMPANY_COMPANY=HEAD\r\n" +
                              "OPENCOMPANY_SELECT=1\r\nOPENCOMPANY_COLPOSITION=240\r\n");
  {
    CompanyWindowModel model;
    ASSERT_EQ(model.Open(), CompanyWindowModel::OpenResult::kReady);
    // The remembered name HEAD matches Head with ASCII case folded, SELECT=1 sets auto_select, and
    // the stored column width is read.
    EXPECT_EQ(model.remembered_row(), 1);
    EXPECT_TRUE(model.auto_select());
    EXPECT_EQ(model.name_column_width(), 240);
    const std::string before = Settings();
    // Choosing the remembered row with unchanged settings writes nothing and leaves the list
    // unchanged.
    ASSERT_EQ(model.Choose(), CompanyWindowModel::ChooseResult::kChosen);
    EXPECT_EQ(model.company_directory(), head);
    EXPECT_EQ(Settings(), before);
    EXPECT_FALSE(model.list_changed());
    model.Close();
    EXPECT_EQ(Settings(), before);
  }
  {
    CompanyWindowModel model;
    model.Open();
    model.SetCurrentRow(2);
    // Row 2's directory does not exist, so Choose refuses with an error shown under the busy
    // cursor.
    EXPECT_EQ(model.Choose(), CompanyWindowModel::ChooseResult::kNotChosen);
    EXPECT_EQ(Errors(), std::vector<std::string>{Tis("ไม่พบไดเร็คทอรี่ หรือกำหนดไม่ถูกต้อง")});
    EXPECT_EQ(ui_.calls().front().kind, Kind::kBusyCursorOn);
    EXPECT_EQ(ui_.calls().back().kind, Kind::kBusyCursorOff);

    model.SetCurrentRow(3);
    // Row 3 has a name but no directory. Unanswered, Choose does nothing; with a yes it asks for
    // the editor to be opened.
    EXPECT_EQ(model.Choose(), CompanyWindowModel::ChooseResult::kNotChosen);
    ui_.QueueAnswer(true);
    EXPECT_EQ(model.Choose(), CompanyWindowModel::ChooseResult::kOpenEditor);
    EXPECT_EQ(Questions(), std::vector<std::string>(2, Tis("ยังไม่ได้กำหนด. ต้องการสร้างใหม่?")));

    model.SetCurrentRow(1);
    // A changed auto_select alone makes Choose rewrite the settings.
    model.SetAutoSelect(false);
    ASSERT_EQ(model.Choose(), CompanyWindowModel::ChooseResult::kChosen);
    EXPECT_NE(Settings().find("OPENCOMPANY_SELECT=0\r\n"), std::string::npos);
  }
}

TEST_F(CompanyWindowModelTest, ChoosingAnotherRowMarksTheListChangedAndAWiderColumnIsStored) {
  const std::string head = Folder("head");
  const std::string branch = Folder("branch");
  WriteList("Head;" + head + "\r\nBranch;" + branch + "\r\n");
  CompanyWindowModel model;
  model.Open();
  model.SetCurrentRow(2);
  model.SetNameColumnWidth(400);
  // Choosing a row other than the remembered one marks the list changed and writes the new
  // selection with the wider column.
  ASSERT_EQ(model.Choose(), CompanyWindowModel::ChooseResult::kChosen);
  EXPECT_TRUE(model.list_changed());
  EXPECT_EQ(Settings(), "OPENCOMPANY_DIR=" + branch +
                            "\r\nOPENCOMPANY_COMPANY=Branch\r\nOPENCOMPANY_SELECT=0\r\n"
                            "OPENCOMPANY_COLPOSITION=400\r\n");
  model.Close();
  // Close then writes all 90 rows: the two entries plus 88 bare CRLF lines.
  EXPECT_EQ(List().size(), ("Head;" + head + "\r\nBranch;" + branch + "\r\n").size() + 88 * 2);
}

TEST_F(CompanyWindowModelTest, AChoiceWhoseSelectionCannotBeWrittenEndsWithoutChoosing) {
  WriteList("Head;" + Folder("head") + "\r\n");
  // A settings file in a missing directory cannot be written. The choice then fails with the
  // system message, no directory is chosen, and the busy cursor is turned off.
  config::Config().paths.configuration_file = root_ + "/missing/QXACC.CFG";
  CompanyWindowModel model;
  ASSERT_EQ(model.Open(), CompanyWindowModel::OpenResult::kReady);
  EXPECT_EQ(model.Choose(), CompanyWindowModel::ChooseResult::kNotChosen);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("The system cannot find the path specified."), std::string::npos);
  EXPECT_EQ(model.company_directory(), "");
  EXPECT_EQ(ui_.calls().back().kind, Kind::kBusyCursorOff);

  // Once the file can be written, the same choice writes it: nothing counts as remembered yet.
  fs::create_directory(root_ + "/missing");
  ASSERT_EQ(model.Choose(), CompanyWindowModel::ChooseResult::kChosen);
  EXPECT_NE(dir_.Read("missing/QXACC.CFG").find("OPENCOMPANY_COMPANY=Head\r\n"), std::string::npos);
}

TEST_F(CompanyWindowModelTest, ALongerListNamesItsFileInTheCaption) {
  // USERDRV_INI=3 in the shared settings picks USERDRV3.INI with 300 rows, and the caption names
  // that file.
  dir_.Write("list/QXACC.INI", "USERDRV_INI=3\r\n");
  dir_.Write("list/USERDRV3.INI", "A;/a\r\n");
  CompanyWindowModel model;
  ASSERT_EQ(model.Open(), CompanyWindowModel::OpenResult::kReady);
  EXPECT_EQ(model.capacity(), 300);
  EXPECT_EQ(model.Caption(), "Select Directory (USERDRV3.INI)");
}

TEST_F(CompanyWindowModelTest, AListThatCannotBeReadClosesTheWindowAndIsNeverWritten) {
  namespace pf = qx::platform;
  WriteList("A;/a\r\n");
  pf::Handle held = pf::CreateFile(list_directory_ + "/USERDRV.INI", pf::Access::kReadWrite,
                                   pf::ShareMode::kExclusive, pf::Disposition::kOpenExisting);
  ASSERT_NE(held, pf::kInvalidHandle);
  CompanyWindowModel model;
  // An exclusively held list cannot be read, so Open cancels, and the error begins with the
  // message naming the file.
  EXPECT_EQ(model.Open(), CompanyWindowModel::OpenResult::kCancelled);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0].find(Tis("ไม่สามารถอ่านแฟ้ม USERDRV.INI ได้.")), 0u);
  pf::CloseHandle(held);
  model.SetAutoSelect(true);  // a change all the same
  model.Close();
  // Close writes nothing for a list that was never read, and still restores the start directory.
  EXPECT_EQ(List(), "A;/a\r\n");
  EXPECT_EQ(fs::current_path(), root_ + "/start");
}

TEST_F(CompanyWindowModelTest, SuggestedDirectoryIsDatafileOnlyForAnEmptyOrDemoOnlyList) {
  struct Case {
    const char* label;
    std::vector<std::string> directories;
    std::string suggestion;
  };
  // DATAFILE under the base is suggested only when no row has a directory other than
  // /acc/DATADEMO. The demo name is compared with case, so "datademo" counts as a real company.
  const Case cases[] = {
      {"no directory", {"", ""}, "/b/DATAFILE"},
      {"only the demo", {"", "/acc/DATADEMO"}, "/b/DATAFILE"},
      {"demo in lower case is another company", {"/acc/datademo"}, "/b"},
      {"one other company", {"/acc/shop"}, "/b"},
      {"the demo and another", {"/acc/DATADEMO", "/acc/shop"}, "/b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<CompanyEntry> rows;
    for (const std::string& directory : c.directories) rows.push_back({"", directory, ""});
    EXPECT_EQ(SuggestedDirectory(rows, "/b"), c.suggestion);
  }
}

TEST_F(CompanyWindowModelTest, ReportTemplateIsTheDefaultOrAValidatedCustomDirectory) {
  const std::string rept = Folder("rept");
  WriteList("Head;" + Folder("head") + "\r\n");
  CompanyWindowModel model;
  ASSERT_EQ(model.Open(), CompanyWindowModel::OpenResult::kReady);
  EXPECT_TRUE(model.ReportTemplateEnabled());
  EXPECT_FALSE(model.ReportTemplateChecked());

  // The dialog starts on the default Template folder under the list directory, with the path box
  // off and focus on the group box until custom is chosen.
  ReportTemplateDialog dialog = model.BeginReportTemplate();
  EXPECT_FALSE(dialog.custom());
  EXPECT_FALSE(dialog.path_enabled());
  EXPECT_EQ(dialog.path(), list_directory_ + "/Template");
  EXPECT_EQ(dialog.focus(), DialogFocus::kGroupBox);
  dialog.SetCustom(true);
  EXPECT_TRUE(dialog.path_enabled());

  struct Case {
    const char* label;
    std::string path;
    std::string error;
  };
  // _Default is refused in any letter case, even with a trailing slash and when the folder exists.
  fs::create_directories(rept + "/_DeFault");
  const Case refused[] = {
      {"_default in any case", rept + "/_DeFault/", Tis("ไม่อนุญาตให้กำหนดชื่อ _Default")},
      {"the base", list_directory_, Tis("กำหนดไดเร็คทอรี่ไม่ถูกต้อง")},
      {"the root", "/", Tis("กำหนดไดเร็คทอรี่ไม่ถูกต้อง")},
      {"outside the code page", rept + "/会社", Tis("ไดเร็คทอรี่มีตัวอักษรที่ไม่สามารถใช้ได้")},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.label);
    ui_.ClearCalls();
    dialog.SetPath(c.path);
    EXPECT_FALSE(dialog.Accept());
    EXPECT_EQ(Errors(), std::vector<std::string>{c.error});
    model.ApplyReportTemplate(dialog);  // not accepted: nothing changes
    EXPECT_FALSE(model.list_changed());
  }

  dialog.SetPath(rept);
  ASSERT_TRUE(dialog.Accept());
  model.ApplyReportTemplate(dialog);
  EXPECT_EQ(model.entry(1).template_directory, rept);
  EXPECT_TRUE(model.ReportTemplateChecked());
  EXPECT_TRUE(model.list_changed());

  // Reopening shows the stored custom path with focus on it. Turning custom off clears the
  // template.
  ReportTemplateDialog again = model.BeginReportTemplate();
  EXPECT_TRUE(again.custom());
  EXPECT_EQ(again.path(), rept);
  EXPECT_EQ(again.focus(), DialogFocus::kPath);
  again.SetCustom(false);
  ASSERT_TRUE(again.Accept());
  model.ApplyReportTemplate(again);
  EXPECT_EQ(model.entry(1).template_directory, "");
  model.Close();
  // Once the template is cleared, the saved line has no '|'.
  EXPECT_EQ(List().substr(0, List().find('\r')), "Head;" + root_ + "/head");
}

}  // namespace
}  // namespace qx::company
