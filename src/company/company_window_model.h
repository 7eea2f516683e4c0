// The company window without its drawing: the rows of the company list, the current row, the
// RememberedCompany row, the CompanyListChanged and new-list flags, and every command of the
// window, its entry editor, its report-template dialog and its search box. A view (the Qt
// window, or a test) shows what the getters give and calls the commands; questions and messages
// go through the user-interface port (common::Ui()).
//
// Texts. The rows hold code page 874 as the list file does (entry()). Every text a view shows
// or the user types is UTF-8: row texts for display (Name(), Directory()), captions, and the
// fields of the editor and the dialogs. A typed text without a code page 874 form is refused
// with a message when the dialog is accepted, never stored mangled.
//
// Rows are numbered 1 to capacity(). While the window is open the CompanyListDirectory is the
// current directory; Close() restores the one that was current at Open().
//
// A view runs the window like this:
//   CompanyWindowModel model;
//   switch (model.Open()) { kCancelled: close; kEditFirstRow: run the editor; kReady: show }
//   ... commands ...; a command returning kOpenEditor means: run the editor on the current row:
//       EntryEditor editor = model.BeginEdit();  // drive it from the dialog's widgets
//       if (dialog accepted through editor.Accept()) model.ApplyEdit(editor); else
//       model.CancelEdit();
//   Choose() == kChosen closes the window with OK; every other way out is a cancel.
//   model.Close() runs on every way out.
#ifndef QX_COMPANY_COMPANY_WINDOW_MODEL_H_
#define QX_COMPANY_COMPANY_WINDOW_MODEL_H_

#include <string>
#include <string_view>

#include "company/company_list.h"

namespace qx::company {

// The name column's width when OPENCOMPANY_COLPOSITION holds none.
inline constexpr int kDefaultNameColumnWidth = 335;
// The longest company name the editor takes, in characters.
inline constexpr int kMaxCompanyNameLength = 50;
// The longest text the search box takes, in characters.
inline constexpr int kMaxSearchTextLength = 50;

// Where the keyboard focus goes after an editor or dialog button.
enum class DialogFocus { kNone, kName, kDirectory, kGroupBox, kPath };

// The entry editor (caption "Edit Company"): a name field and a data-directory field, OK and
// Cancel. Made by CompanyWindowModel::BeginEdit with its fields filled and its state settled as
// the editor is shown; the view mirrors it in its widgets and reports every change.
class EntryEditor {
 public:
  // The name field (UTF-8).
  const std::string& name() const { return name_; }
  // The directory field (UTF-8).
  const std::string& directory() const { return directory_; }
  // Whether the directory field can be edited.
  bool directory_enabled() const { return directory_enabled_; }
  // Whether OK (and F10) can be used.
  bool ok_enabled() const { return ok_enabled_; }
  // The base directory B: the directory current when the editor was shown (UTF-8).
  const std::string& base_directory() const { return base_; }
  // Raised when the directory field held B on opening.
  bool directory_was_base() const { return directory_was_base_; }
  // Raised while the directory field follows the typed name.
  bool directory_follows_name() const { return directory_follows_name_; }
  // Where the focus goes: the name field on opening, then as the last Accept() said.
  DialogFocus focus() const { return focus_; }

  // The name field's content changed to `name` (UTF-8): the directory follows it while both
  // flags are raised, and OK and the directory field are enabled.
  void SetName(std::string name);
  // The directory field's content changed to `directory` (typed or browsed, UTF-8).
  void SetDirectory(std::string directory);
  // The name field got the focus: while DirectoryWasBase is raised and the name is not empty,
  // DirectoryFollowsName is raised only if the directory still is B/FolderNameFromCompany(name).
  void NameFocused();
  // OK or F10: refuses a name holding ";" and texts without a code page 874 form (focus back on
  // the field), then validates the directory (focus on it when refused). True when the editor
  // closes with OK; messages and questions go through the port.
  bool Accept();

  // The accepted name and directory in code page 874; set by a successful Accept().
  const CompanyEntry& accepted() const { return accepted_; }

 private:
  friend class CompanyWindowModel;
  EntryEditor(int row, std::string name, std::string directory, std::string base);
  std::string FollowedDirectory() const;

  int row_;
  std::string name_;
  std::string directory_;
  std::string base_;
  bool directory_enabled_ = true;
  bool ok_enabled_ = false;
  bool was_accepted_ = false;
  bool directory_was_base_ = false;
  bool directory_follows_name_ = false;
  DialogFocus focus_ = DialogFocus::kName;
  CompanyEntry accepted_;
};

// The report-template dialog (caption "Report Template"): the program's default templates, or a
// custom directory in a path field. Made by CompanyWindowModel::BeginReportTemplate.
class ReportTemplateDialog {
 public:
  // True while "กำหนดเอง:" (custom) is selected, false for the program's default.
  bool custom() const { return custom_; }
  // The path field (UTF-8); with the default choice it shows CompanyListDirectory/Template.
  const std::string& path() const { return path_; }
  // Whether the path field can be edited: exactly when custom() is.
  bool path_enabled() const { return custom_; }
  // The base directory: the directory current when the dialog was shown (UTF-8).
  const std::string& base_directory() const { return base_; }
  // Where the focus goes: the group box for the default choice, the path field for a custom one.
  DialogFocus focus() const { return custom_ ? DialogFocus::kPath : DialogFocus::kGroupBox; }

  // A radio button was clicked: true for custom.
  void SetCustom(bool custom) { custom_ = custom; }
  // The path field's content changed (UTF-8).
  void SetPath(std::string path) { path_ = std::move(path); }
  // OK or F10: true for the default choice; for a custom one, true when the path has a code page
  // 874 form and ValidateTemplateDirectory accepts it. Messages go through the port.
  bool Accept();

  // The accepted template directory in code page 874 ("" for the default).
  const std::string& accepted() const { return accepted_; }

 private:
  friend class CompanyWindowModel;
  ReportTemplateDialog(int row, bool custom, std::string path, std::string base);

  int row_;
  bool custom_;
  std::string path_;
  std::string base_;
  std::string accepted_;
  bool was_accepted_ = false;
};

class CompanyWindowModel {
 public:
  // How showing the window went.
  enum class OpenResult {
    kCancelled,     // the list could not be had; the message was shown; close with cancel
    kReady,         // show the window
    kEditFirstRow,  // show it, with row 1 current, and run the entry editor on it at once
  };
  // What the choice command did.
  enum class ChooseResult {
    kChosen,      // the company is chosen: close the window with OK
    kNotChosen,   // nothing chosen; the window stays open (messages were shown)
    kOpenEditor,  // the row had no directory and the user wants to define it: run the editor
  };

  CompanyWindowModel();
  CompanyWindowModel(const CompanyWindowModel&) = delete;
  CompanyWindowModel& operator=(const CompanyWindowModel&) = delete;

  // Creates and shows the window: the USERDRV.DIR check, the configuration, the list-file name
  // prompt, the capacity, then EnsureCompanyList and LoadCompanyList with the current directory
  // remembered. Call once, before anything else.
  OpenResult Open();
  // Leaves the window by any way: saves a changed list, stores a changed name-column width
  // through SaveCompanySelection, and restores the directory that was current at Open(). Call
  // once; failures are shown through the port.
  void Close();

  // --- What the view shows ---
  // The window caption: "Select Directory", with the list file's name when the capacity is over
  // 100.
  std::string Caption() const;
  // The number of data rows.
  int capacity() const { return static_cast<int>(list_.rows.size()); }
  // Row `row` (1..capacity()) in code page 874.
  const CompanyEntry& entry(int row) const { return list_.rows[row - 1]; }
  // Row `row`'s name, directory and template directory in UTF-8, for display.
  std::string Name(int row) const;
  std::string Directory(int row) const;
  std::string TemplateDirectory(int row) const;
  // The current row, which the commands act on.
  int current_row() const { return current_row_; }
  // The RememberedCompany row, drawn in bold; 0 when there is none.
  int remembered_row() const { return list_.remembered_row; }
  // After Open(): the row to scroll to the top when the view had to scroll to show the
  // remembered row; 0 for none.
  int remembered_row_to_top() const { return list_.remembered_row_to_top; }
  // After a successful Search(): the row to make the top row of the view.
  int top_row_request() const { return top_row_request_; }
  // The check box "choose this company automatically every time".
  bool auto_select() const { return list_.auto_select; }
  // The name column's width in pixels.
  int name_column_width() const { return name_column_width_; }
  // Raised by every change of the list (and the check box); the list is saved on Close().
  bool list_changed() const { return list_changed_; }
  // Raised when EnsureCompanyList created the default list, until the editor ran on row 1.
  bool new_list() const { return new_list_; }

  // "เลือก" (the button and the menu item): enabled when the current row has a directory.
  bool ChooseEnabled() const;
  // "Custom Report Template...": enabled when the current row has a directory.
  bool ReportTemplateEnabled() const { return ChooseEnabled(); }
  // "Custom Report Template..." carries a check mark when the row has a template directory.
  bool ReportTemplateChecked() const;
  // The remove item: "นำออก..." for a row with a name or a directory, "ลบ" for an empty one.
  std::string RemoveCaption() const;

  // --- Commands ---
  // Makes `row` current (a click, the keys, a right click before the menu); out of range is
  // ignored.
  void SetCurrentRow(int row);
  // The user resized the name column.
  void SetNameColumnWidth(int width) { name_column_width_ = width; }
  // The check box was clicked and now reads `checked`; raises CompanyListChanged.
  void SetAutoSelect(bool checked);

  // Chooses the current row (the button, "เลือก", Enter, F10, a double click on a data row).
  ChooseResult Choose();
  // The chosen company after kChosen: CompanyDirectory as a path (UTF-8), and the chosen name and
  // template directory in code page 874.
  const std::string& company_directory() const { return company_directory_; }
  const std::string& chosen_name() const { return chosen_name_; }
  const std::string& chosen_template_directory() const { return chosen_template_; }

  // The entry editor for the current row, shown (edit button, "แก้ไข...", F5, a choice of a row
  // without a directory, and kEditFirstRow).
  EntryEditor BeginEdit();
  // The editor closed with OK (its Accept() returned true): its row takes the accepted name and
  // directory, and CompanyListChanged is raised. The new-list flag is lowered.
  void ApplyEdit(const EntryEditor& editor);
  // The editor closed with cancel. The new-list flag is lowered.
  void CancelEdit() { new_list_ = false; }

  // The report-template dialog for the current row ("Custom Report Template...", F9).
  ReportTemplateDialog BeginReportTemplate() const;
  // The dialog closed with OK (its Accept() returned true): its row takes the template directory,
  // and CompanyListChanged is raised.
  void ApplyReportTemplate(const ReportTemplateDialog& dialog);

  // True when typing `typed` in the window opens the search box with it (a character whose code
  // page 874 byte lies between 32 and 254).
  static bool OpensSearch(char32_t typed);
  // The search box was accepted with `text` (UTF-8; Esc gives ""). Finds the first row whose
  // name, ASCII letters upper-cased, begins with the upper-cased text, else the first that
  // contains it; that row becomes current and top_row_request(). False when nothing is found
  // (nothing changes).
  bool Search(std::string_view text);

  // "เลื่อนขึ้น" (Ctrl+Up): exchanges the current row with the one above, the remembered marker
  // following its entry, and makes that row current. Raises CompanyListChanged, also on row 1
  // where nothing moves. True when something moved.
  bool MoveUp();
  // "เลื่อนลง" (Ctrl+Down): the same towards the bottom.
  bool MoveDown();
  // "แทรก" (Ins): moves the rows from the current one down by one and empties the current row.
  // Refused with a message when the last row holds an entry, which would leave the list. The
  // remembered marker keeps its row number. True when inserted.
  bool Insert();
  // "นำออก..." / "ลบ" (Del): removes the current row after asking (an empty row without asking);
  // the rows below move up and the last row becomes empty. The remembered marker keeps its row
  // number. True when removed.
  bool Remove();
  // "แก้ไข USERDRV.INI" (Ctrl+Shift+F5): opens the list file with the system's default action.
  void OpenListFile() const;

 private:
  void Exchange(int row, int other);
  bool SelectionMustBeWritten(const CompanyEntry& entry) const;

  CompanyList list_;
  int current_row_ = 1;
  int top_row_request_ = 0;
  int name_column_width_ = kDefaultNameColumnWidth;
  bool list_changed_ = false;
  bool new_list_ = false;
  bool list_unreadable_ = false;
  std::string list_file_name_;
  std::string list_directory_;       // UTF-8
  std::string previous_directory_;  // current at Open()
  std::string company_directory_;
  std::string chosen_name_;
  std::string chosen_template_;
};

}  // namespace qx::company

#endif  // QX_COMPANY_COMPANY_WINDOW_MODEL_H_
