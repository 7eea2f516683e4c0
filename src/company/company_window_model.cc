/*
 * The company window's commands run on a CompanyList that Open() loads through OpenCompanyList and
 * Close() saves only when list_changed_ is raised and the list was readable. BeginEdit and
 * BeginReportTemplate build an EntryEditor or ReportTemplateDialog from the current row, with
 * UTF-8 fields and the current directory as base. The view drives those fields, and their Accept()
 * converts the texts to code page 874 and validates them. ApplyEdit and ApplyReportTemplate then
 * copy the accepted values into the dialog's row and raise list_changed_. Choose() stores the
 * chosen row as the remembered selection in config::Config() and writes it only when it differs.
 */
#include "company/company_window_model.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "common/cp874.h"
#include "common/user_interface.h"
#include "company/directory_rules.h"
#include "company/remembered_selection.h"
#include "config/configuration.h"
#include "platform/directories.h"
#include "platform/process.h"

namespace qx::company {

namespace {

namespace pf = qx::platform;

constexpr char kTemplateFolder[] = "Template";
// Caption() adds the list file's name only above this capacity: with 100 rows the caption is
// plain, with 101 it shows the name.
constexpr int kCaptionNamesFileAbove = 100;

// Plain concatenation with the platform separator, e.g. "D:\ACC" and "Template" give
// "D:\ACC\Template".
std::string Join(const std::string& directory, const std::string& name) {
  return directory + pf::kPathSeparator + name;
}

// True picks the name-field message; false the directory message, which the template dialog also
// uses.
void ShowNotConvertible(bool name) {
  common::ShowError(name ? common::Tis("ชื่อกิจการมีตัวอักษรที่ไม่สามารถใช้ได้")
                         : common::Tis("ไดเร็คทอรี่มีตัวอักษรที่ไม่สามารถใช้ได้"));
}

std::string SaveFailedMessage(const std::string& file_name, const std::string& error) {
  return common::Tis("ไม่สามารถบันทึกแฟ้ม ") + common::PathForMessage(file_name) +
         common::Tis(" ได้.") + "\n" + error;
}

}  // namespace

// --- EntryEditor ---

EntryEditor::EntryEditor(int row, std::string name, std::string directory, std::string base)
    : row_(row), name_(std::move(name)), directory_(std::move(directory)), base_(std::move(base)) {
  // Exact text comparison. A field holding B starts empty and disabled, with both flags raised, so
  // the first typed name fills it with B/FolderNameFromCompany(name).
  if (directory_ == base_) {
    directory_was_base_ = true;
    directory_follows_name_ = true;
    directory_.clear();
    directory_enabled_ = false;
  }
  // Runs SetName for a prefilled name, which derives the followed directory and enables OK and the
  // directory field; with an empty name OK stays disabled.
  if (!name_.empty()) SetName(name_);
}

std::string EntryEditor::FollowedDirectory() const {
  return Join(base_, FolderNameFromCompany(name_));
}

void EntryEditor::SetName(std::string name) {
  name_ = std::move(name);
  // Every name change, even to an empty name, enables OK. The directory is rewritten only while
  // both flags are raised, so a directory the user typed is kept.
  if (directory_was_base_ && directory_follows_name_) directory_ = FollowedDirectory();
  ok_enabled_ = true;
  directory_enabled_ = true;
}

void EntryEditor::SetDirectory(std::string directory) { directory_ = std::move(directory); }

void EntryEditor::NameFocused() {
  // Recomputed on each focus, so following stops once the directory was edited away from the
  // derived one and resumes if it matches again.
  if (directory_was_base_ && !name_.empty()) {
    directory_follows_name_ = directory_ == FollowedDirectory();
  }
}

bool EntryEditor::Accept() {
  // Cleared first so that a refused Accept after an earlier success leaves ApplyEdit nothing stale
  // to apply.
  was_accepted_ = false;
  // A ";" would end the name early in the name;dir line. The byte is the same in UTF-8 and code
  // page 874, so it is checked before conversion.
  if (name_.find(';') != std::string::npos) {
    common::ShowError(common::Tis("ชื่อกิจการต้องไม่มีเครื่องหมาย ") + "\";\"");
    focus_ = DialogFocus::kName;
    return false;
  }
  std::optional<std::string> name = common::Utf8ToCp874(name_);
  if (!name) {
    ShowNotConvertible(true);
    focus_ = DialogFocus::kName;
    return false;
  }
  // Checks run name first, then the directory. The first refusal sets the focus and returns, so at
  // most one message is shown.
  std::optional<std::string> directory = DirectoryText(directory_);
  if (!directory) {
    ShowNotConvertible(false);
    focus_ = DialogFocus::kDirectory;
    return false;
  }
  // Validation gets the UTF-8 path, not the converted text.
  if (!ValidateCompanyDirectory(directory_, base_)) {
    focus_ = DialogFocus::kDirectory;
    return false;
  }
  // accepted_.template_directory stays empty, and ApplyEdit copies only name and directory, so the
  // row keeps its template.
  accepted_.name = std::move(*name);
  accepted_.directory = std::move(*directory);
  was_accepted_ = true;
  return true;
}

// --- ReportTemplateDialog ---

ReportTemplateDialog::ReportTemplateDialog(int row, bool custom, std::string path,
                                           std::string base)
    : row_(row), custom_(custom), path_(std::move(path)), base_(std::move(base)) {}

bool ReportTemplateDialog::Accept() {
  was_accepted_ = false;
  if (!custom_) {
    // The default choice is accepted as "", which CompanyLine writes without a |template part.
    accepted_.clear();
    was_accepted_ = true;
    return true;
  }
  std::optional<std::string> text = DirectoryText(path_);
  if (!text) {
    ShowNotConvertible(false);
    return false;
  }
  if (!ValidateTemplateDirectory(path_, base_)) return false;
  accepted_ = std::move(*text);
  was_accepted_ = true;
  return true;
}

// --- CompanyWindowModel ---

CompanyWindowModel::CompanyWindowModel() {
  // At least one row, so entry(1) is valid before Open(). A capacity of 0 or below still gives one
  // row.
  list_.rows.resize(std::max(config::Config().company_list_capacity, 1));
}

CompanyWindowModel::OpenResult CompanyWindowModel::Open() {
  list_changed_ = false;
  new_list_ = false;
  // Taken before OpenCompanyList changes the current directory, so that Close() can restore it.
  previous_directory_ = pf::CurrentDirectory();
  const ListOpenResult opened = OpenCompanyList(&list_, &new_list_);
  const config::Configuration& config = config::Config();
  // Read after OpenCompanyList because it reads the configuration again.
  list_file_name_ = config.company_list_file_name;
  list_directory_ = config.paths.company_list_directory;
  if (opened != ListOpenResult::kLoaded) {
    // Working on would save an empty list over the one that could not be read.
    list_unreadable_ = opened == ListOpenResult::kUnreadable;
    // The capacity of the reloaded configuration; list_changed_ stays lowered.
    list_.rows.assign(std::max(config.company_list_capacity, 1), CompanyEntry{});
    return OpenResult::kCancelled;
  }
  // The remembered row is current when there is one, else row 1.
  current_row_ = list_.remembered_row != 0 ? list_.remembered_row : 1;
  // Zero means no width was stored, so the default of 335 stays.
  if (config.open_company_col_position != 0) {
    name_column_width_ = config.open_company_col_position;
  }
  // For example, a list with every directory empty, or the default list just created, opens the
  // editor on row 1.
  if (list_.rows_with_directory == 0 || new_list_) {
    current_row_ = 1;
    return OpenResult::kEditFirstRow;
  }
  return OpenResult::kReady;
}

void CompanyWindowModel::Close() {
  // The path is the directory and file name taken at Open(), so a later configuration change does
  // not redirect the save.
  if (list_changed_ && !list_unreadable_ && !list_file_name_.empty()) {
    std::string error;
    if (!SaveCompanyList(list_, Join(list_directory_, list_file_name_), &error)) {
      common::ShowError(SaveFailedMessage(list_file_name_, error));
    }
  }
  config::Configuration& config = config::Config();
  // With 0 stored and the default width 335 kept, the values differ, so 335 is written.
  if (name_column_width_ != config.open_company_col_position) {
    config.open_company_col_position = name_column_width_;
    // A failure has been shown; the window closes all the same.
    [[maybe_unused]] const bool written = SaveCompanySelection();
  }
  // Empty when Open() never ran, so no directory is changed.
  if (!previous_directory_.empty()) pf::SetCurrentDirectory(previous_directory_);
}

std::string CompanyWindowModel::Caption() const {
  if (capacity() > kCaptionNamesFileAbove) return "Select Directory (" + list_file_name_ + ")";
  return "Select Directory";
}

std::string CompanyWindowModel::Name(int row) const { return common::Cp874ToUtf8(entry(row).name); }

std::string CompanyWindowModel::Directory(int row) const {
  return DirectoryPath(entry(row).directory);
}

std::string CompanyWindowModel::TemplateDirectory(int row) const {
  return DirectoryPath(entry(row).template_directory);
}

bool CompanyWindowModel::ChooseEnabled() const { return !entry(current_row_).directory.empty(); }

bool CompanyWindowModel::ReportTemplateChecked() const {
  return !entry(current_row_).template_directory.empty();
}

std::string CompanyWindowModel::RemoveCaption() const {
  return entry(current_row_).IsEmpty() ? "ลบ" : "นำออก...";
}

void CompanyWindowModel::SetCurrentRow(int row) {
  // For example, row 0 or capacity()+1 leaves the current row as it is.
  if (row >= 1 && row <= capacity()) current_row_ = row;
}

void CompanyWindowModel::SetAutoSelect(bool checked) {
  // Raised even when the box returns to its earlier value.
  list_.auto_select = checked;
  list_changed_ = true;
}

bool CompanyWindowModel::SelectionMustBeWritten(const CompanyEntry& entry) const {
  const config::Configuration& config = config::Config();
  // Directory and name are compared ignoring ASCII case, so a case-only difference alone writes
  // nothing.
  return !(SameIgnoringAsciiCase(entry.directory, config.open_company_dir) &&
           SameIgnoringAsciiCase(entry.name, config.open_company_company) &&
           name_column_width_ == config.open_company_col_position &&
           list_.auto_select == config.open_company_select);
}

CompanyWindowModel::ChooseResult CompanyWindowModel::Choose() {
  const CompanyEntry& chosen = entry(current_row_);
  if (chosen.directory.empty()) {
    return common::AskYesNo(common::Tis("ยังไม่ได้กำหนด. ต้องการสร้างใหม่?"))
               ? ChooseResult::kOpenEditor
               : ChooseResult::kNotChosen;
  }
  const std::string path = DirectoryPath(chosen.directory);
  if (!CheckCompanyDirectory(path)) return ChooseResult::kNotChosen;
  common::Ui().SetBusyCursor(true);
  // Decided before the configuration is overwritten; afterwards the values would always match.
  const bool write_selection = SelectionMustBeWritten(chosen);
  config::Configuration& config = config::Config();
  // A full copy, from which only the four selection fields are restored on failure.
  const config::Configuration before = config;
  config.open_company_select = list_.auto_select;
  config.open_company_dir = chosen.directory;
  config.open_company_company = chosen.name;
  config.open_company_col_position = name_column_width_;
  // A selection that could not be written ends the choice: the window stays open, and the
  // remembered values are again those of the file, so that the next choice writes them again.
  if (write_selection && !SaveCompanySelection()) {
    config.open_company_select = before.open_company_select;
    config.open_company_dir = before.open_company_dir;
    config.open_company_company = before.open_company_company;
    config.open_company_col_position = before.open_company_col_position;
    common::Ui().SetBusyCursor(false);
    return ChooseResult::kNotChosen;
  }
  // The chosen values are set only once the selection is settled.
  company_directory_ = path;
  chosen_name_ = chosen.name;
  chosen_template_ = chosen.template_directory;
  // Choosing any row but the remembered one makes Close() rewrite the list file.
  if (current_row_ != list_.remembered_row) list_changed_ = true;
  common::Ui().SetBusyCursor(false);
  return ChooseResult::kChosen;
}

EntryEditor CompanyWindowModel::BeginEdit() {
  const CompanyEntry& row = entry(current_row_);
  // B is the directory current when the editor is shown; the suggestion is measured against the
  // same text, so that a suggestion of the base itself is recognised as none.
  const std::string base = pf::CurrentDirectory();
  // An empty row gets a suggestion from the other rows and B. A suggestion equal to B makes the
  // editor treat the directory as base.
  std::string directory =
      row.directory.empty() ? SuggestedDirectory(list_.rows, base) : DirectoryPath(row.directory);
  return EntryEditor(current_row_, common::Cp874ToUtf8(row.name), std::move(directory), base);
}

void CompanyWindowModel::ApplyEdit(const EntryEditor& editor) {
  // Lowered whether or not the editor was accepted.
  new_list_ = false;
  // A refused editor, or a row out of range, changes nothing.
  if (!editor.was_accepted_ || editor.row_ < 1 || editor.row_ > capacity()) return;
  CompanyEntry& row = list_.rows[editor.row_ - 1];
  row.name = editor.accepted_.name;
  row.directory = editor.accepted_.directory;
  list_changed_ = true;
}

ReportTemplateDialog CompanyWindowModel::BeginReportTemplate() const {
  const CompanyEntry& row = entry(current_row_);
  const std::string base = pf::CurrentDirectory();
  if (!row.template_directory.empty()) {
    return ReportTemplateDialog(current_row_, true, DirectoryPath(row.template_directory), base);
  }
  // Without a template the dialog opens on the default choice, showing
  // CompanyListDirectory/Template.
  return ReportTemplateDialog(current_row_, false, Join(list_directory_, kTemplateFolder), base);
}

void CompanyWindowModel::ApplyReportTemplate(const ReportTemplateDialog& dialog) {
  if (!dialog.was_accepted_ || dialog.row_ < 1 || dialog.row_ > capacity()) return;
  list_.rows[dialog.row_ - 1].template_directory = dialog.accepted_;
  list_changed_ = true;
}

bool CompanyWindowModel::OpensSearch(char32_t typed) {
  std::optional<uint8_t> byte = common::CodePointToCp874(typed);
  // Control characters below 32, byte 255 and characters without a code page 874 form do not open
  // the search.
  return byte && *byte >= 32 && *byte <= 254;
}

bool CompanyWindowModel::Search(std::string_view text) {
  std::optional<std::string> cp874 = common::Utf8ToCp874(text);
  // Esc gives "", which finds nothing and changes nothing.
  if (!cp874 || cp874->empty()) return false;
  const std::string wanted = AsciiUpper(*cp874);
  int found = 0;
  // Two passes, so a prefix anywhere beats an earlier substring: for "AB", rows 1 "XAB" and 3
  // "ABC" give row 3.
  for (int row = 1; row <= capacity() && found == 0; ++row) {
    if (AsciiUpper(entry(row).name).starts_with(wanted)) found = row;
  }
  for (int row = 1; row <= capacity() && found == 0; ++row) {
    if (AsciiUpper(entry(row).name).find(wanted) != std::string::npos) found = row;
  }
  if (found == 0) return false;
  current_row_ = found;
  top_row_request_ = found;
  return true;
}

void CompanyWindowModel::Exchange(int row, int other) {
  // Whole entries swap, templates included; the remembered marker follows its entry.
  std::swap(list_.rows[row - 1], list_.rows[other - 1]);
  if (list_.remembered_row == row) {
    list_.remembered_row = other;
  } else if (list_.remembered_row == other) {
    list_.remembered_row = row;
  }
}

bool CompanyWindowModel::MoveUp() {
  // Raised before the bounds check, so also when nothing moves.
  list_changed_ = true;
  if (current_row_ <= 1) return false;
  Exchange(current_row_ - 1, current_row_);
  --current_row_;
  return true;
}

bool CompanyWindowModel::MoveDown() {
  list_changed_ = true;
  if (current_row_ >= capacity()) return false;
  Exchange(current_row_, current_row_ + 1);
  ++current_row_;
  return true;
}

bool CompanyWindowModel::Insert() {
  // The rotation drops the last row, so it must hold no name or directory.
  if (!entry(capacity()).IsEmpty()) {
    common::ShowError(common::Tis("รายการกิจการเต็มแล้ว ไม่สามารถแทรกรายการใหม่ได้"));
    return false;
  }
  auto first = list_.rows.begin() + (current_row_ - 1);
  // The empty last row moves to the current position and the rows below shift down: A,B,C,"" with
  // row 2 current give A,"",B,C. The following line also clears any template the moved row kept.
  std::rotate(first, list_.rows.end() - 1, list_.rows.end());
  *first = CompanyEntry{};
  list_changed_ = true;
  return true;
}

bool CompanyWindowModel::Remove() {
  // An empty row is removed without asking.
  if (!entry(current_row_).IsEmpty() &&
      !common::AskYesNo(
          common::Tis("คุณต้องการนำแฟ้มข้อมูลนี้ออกจากรายการ (แฟ้มข้อมูลจะไม่ถูกลบ)?"))) {
    return false;
  }
  // Erase and append keep exactly capacity() rows; remembered_row is not adjusted.
  list_.rows.erase(list_.rows.begin() + (current_row_ - 1));
  list_.rows.emplace_back();
  list_changed_ = true;
  return true;
}

void CompanyWindowModel::OpenListFile() const {
  pf::OpenWithDefaultViewer(Join(list_directory_, list_file_name_));
}

}  // namespace qx::company
