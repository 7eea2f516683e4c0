/*
 * Reads, writes and opens the company list, a text file with one "name;directory|template" line
 * per row, cut to a configured number of rows. OpenCompanyList works in a fixed order: it checks
 * the redirect and loads the settings, offers the copy, and makes the file when it is missing
 * (from the old list or with one default row). It then loads the file and parses it against the
 * selection remembered in the settings. Lines past the capacity are kept so that a save writes
 * them back. A save writes the whole content to a file beside the list, then replaces the list
 * with it.
 */
#include "company/company_list.h"

#include <algorithm>

#include "common/cp874.h"
#include "common/user_interface.h"
#include "config/configuration.h"
#include "config/startup.h"
#include "config/text_file.h"
#include "platform/directories.h"
#include "platform/file.h"

namespace qx::company {

namespace {

namespace pf = qx::platform;

// The scroll-to-top rule leaves the view alone for the last six rows, which a view of the
// window's height shows without scrolling them to the top.
constexpr int kRowsShownBelowTop = 6;

// Beside the list, so that the rename stays within one directory and is one step.
constexpr char kNewListSuffix[] = ".new";

// A separator is added only when the directory does not already end in one. An empty directory
// gives the separator followed by the name.
std::string Join(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() == pf::kPathSeparator) return directory + name;
  return directory + pf::kPathSeparator + name;
}

std::string FileMessage(const char* utf8_prefix, const std::string& file_name,
                        const std::string& error) {
  // The message is the converted prefix, the path and the closing words on one line, with the
  // system error text on the next line.
  return common::Tis(utf8_prefix) + common::PathForMessage(file_name) + common::Tis(" ได้.") +
         "\n" + error;
}

int RowToTop(int row, int capacity) {
  // Example with capacity 20: row 14 gives 14 + 6 = 20, which is below 21, so it returns 14. Row
  // 15 gives 21, so it returns 0. Row 0 (nothing remembered) always gives 0.
  if (row == 0 || row + kRowsShownBelowTop >= capacity + 1) return 0;
  return row;
}

// Writes `content` to `path` and forces it to the disk; false with *error on failure.
bool WriteWholeFile(const std::string& path, const std::string& content, std::string* error) {
  // kCreateAlways starts from an empty file, so nothing of an earlier ".new" file survives.
  pf::Handle handle = pf::CreateFile(path, pf::Access::kReadWrite, pf::ShareMode::kReadWrite,
                                     pf::Disposition::kCreateAlways);
  if (handle == pf::kInvalidHandle) {
    *error = config::SystemErrorText(pf::LastError());
    return false;
  }
  bool ok = true;
  for (size_t written = 0; ok && written < content.size();) {
    // Writes at most 1 MiB per call. A call that reports 0 bytes ends the loop as a failure, so
    // the loop cannot spin forever.
    const uint32_t count =
        static_cast<uint32_t>(std::min<size_t>(content.size() - written, 1u << 20));
    uint32_t done = 0;
    ok = pf::WriteFile(handle, content.data() + written, count, &done) && done > 0;
    written += done;
  }
  // Flushed before the handle is closed, so the data is on disk before SaveCompanyList puts it in
  // place of the list.
  ok = ok && pf::FlushFileBuffers(handle);
  if (!ok) *error = config::SystemErrorText(pf::LastError());
  // A close failure replaces *error only when nothing failed before, so the first error text is
  // the one kept.
  if (!pf::CloseHandle(handle) && ok) {
    *error = config::SystemErrorText(pf::LastError());
    ok = false;
  }
  return ok;
}

}  // namespace

void PrintTo(const CompanyEntry& entry, std::ostream* out) {
  *out << "{\"" << entry.name << "\", \"" << entry.directory << "\", \""
       << entry.template_directory << "\"}";
}

// Only a-z change. Code page 874 bytes above 127, such as Thai letters, compare exactly.
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

std::string AsciiUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = AsciiUpper(c);
  return upper;
}

std::optional<CompanyEntry> ParseCompanyLine(std::string_view line) {
  // A line with no ';' is no row. For "ACME;D:\X|D:\T" the name is "ACME", the directory "D:\X"
  // and the template "D:\T". With no '|', the whole rest is the directory and the template stays
  // empty.
  const size_t semicolon = line.find(';');
  if (semicolon == std::string_view::npos) return std::nullopt;
  CompanyEntry entry;
  entry.name = std::string(line.substr(0, semicolon));
  const std::string_view rest = line.substr(semicolon + 1);
  const size_t bar = rest.find('|');
  entry.directory = std::string(rest.substr(0, bar));
  if (bar != std::string_view::npos) entry.template_directory = std::string(rest.substr(bar + 1));
  return entry;
}

std::string CompanyLine(const CompanyEntry& entry) {
  // An empty entry still gives a line, an empty one, so the rows after it keep their positions.
  if (entry.IsEmpty()) return "";
  std::string line = entry.name + ";" + entry.directory;
  if (!entry.template_directory.empty()) line += "|" + entry.template_directory;
  return line;
}

CompanyList ParseCompanyList(std::string_view content, int capacity,
                             const RememberedSelection& remembered) {
  CompanyList list;
  // A negative capacity gives no rows at all, and every line then goes to lines_beyond_capacity.
  list.rows.resize(std::max(capacity, 0));
  const std::vector<std::string_view> lines = config::SplitLineViews(content);
  const size_t used = std::min(lines.size(), list.rows.size());
  for (size_t i = 0; i < used; ++i) {
    std::optional<CompanyEntry> entry = ParseCompanyLine(lines[i]);
    // A line with no ';' leaves its row default-constructed at that position.
    if (!entry) continue;
    list.rows[i] = std::move(*entry);
    // remembered_row is 1-based, and 0 means no row matched. When several rows match, the last one
    // wins.
    if (SameIgnoringAsciiCase(list.rows[i].name, remembered.name) &&
        SameIgnoringAsciiCase(list.rows[i].directory, remembered.directory)) {
      list.remembered_row = static_cast<int>(i) + 1;
    }
  }
  // The lines past the capacity are kept word for word, so that CompanyListContent writes them
  // back.
  list.lines_beyond_capacity.assign(lines.begin() + used, lines.end());
  list.rows_with_directory = static_cast<int>(std::count_if(
      list.rows.begin(), list.rows.end(), [](const CompanyEntry& e) { return !e.directory.empty(); }));
  list.auto_select = list.remembered_row != 0 && remembered.auto_select;
  list.remembered_row_to_top = RowToTop(list.remembered_row, capacity);
  return list;
}

std::string CompanyListContent(const CompanyList& list) {
  std::string content;
  // Every row, empty ones too, ends with CR LF, so each row keeps its line number on the next
  // read.
  for (const CompanyEntry& entry : list.rows) content.append(CompanyLine(entry)).append("\r\n");
  for (const std::string& line : list.lines_beyond_capacity) content.append(line).append("\r\n");
  return content;
}

std::optional<std::string> DirectoryText(std::string_view path) {
  return common::Utf8ToCp874(path);
}

std::string DirectoryPath(std::string_view text) { return common::Cp874ToUtf8(text); }

std::string CompanyListPath() {
  const config::Configuration& config = config::Config();
  return Join(config.paths.company_list_directory, config.company_list_file_name);
}

void OfferCompanyListCopy() {
  const config::Configuration& config = config::Config();
  // Only a list name other than the default gets the offer. An existing target or a "no" leaves
  // everything as it is.
  if (config.company_list_file_name == config::kDefaultCompanyListFileName) return;
  const std::string target = CompanyListPath();
  if (pf::FileExists(target)) return;
  if (!common::AskYesNo(common::Tis("ไม่พบ ") + config.company_list_file_name +
                        common::Tis(". ต้องการคัดลอกจาก ") + config::kDefaultCompanyListFileName +
                        "?")) {
    return;
  }
  // The copy's result is not checked. EnsureCompanyList later finds out whether the target exists.
  pf::CopyFile(Join(config.paths.company_list_directory, config::kDefaultCompanyListFileName),
               target, false);
}

bool EnsureCompanyList(bool* new_list) {
  const config::Configuration& config = config::Config();
  // The bare file names below rely on this current directory.
  pf::SetCurrentDirectory(config.paths.company_list_directory);
  const std::string& file_name = config.company_list_file_name;
  if (pf::FileExists(file_name)) return true;
  std::vector<std::string> lines;
  if (pf::FileExists(kOldCompanyListFileName)) {
    // An old list that cannot be read makes no list: an empty one made now would stand in the
    // way of the conversion once the old list can be read again.
    std::optional<std::string> old = config::ReadTextFile(kOldCompanyListFileName, 1);
    if (!old) return false;
    for (const std::string& line : config::SplitLines(*old)) {
      // Each non-empty old line becomes a directory with an empty name. Empty old lines are
      // dropped.
      if (!line.empty()) lines.push_back(";" + line);
    }
    std::string ignored;
    // The write error is ignored: success is judged by whether the file now exists. This path
    // never sets *new_list.
    config::WriteTextFile(file_name, lines, &ignored);
    return pf::FileExists(file_name);
  }
  // A directory without a code page 874 form cannot be written into the list; the default list
  // then holds an empty row and the editor that opens on it suggests the directory again.
  std::optional<std::string> directory =
      DirectoryText(Join(pf::CurrentDirectory(), kDefaultDataFolder));
  lines.push_back(directory ? ";" + *directory : "");
  std::string ignored;
  config::WriteTextFile(file_name, lines, &ignored);
  if (new_list != nullptr) *new_list = true;
  return pf::FileExists(file_name);
}

ListReadResult LoadCompanyList(CompanyList* list, std::string* error) {
  config::Configuration& config = config::Config();
  pf::SetCurrentDirectory(config.paths.company_list_directory);
  // The list keeps the name and the row count it had when the window was made, whatever the
  // settings read again below say.
  const int capacity = config.company_list_capacity;
  const std::string file_name = config.company_list_file_name;
  if (!pf::FileExists(file_name)) {
    *list = ParseCompanyList("", capacity, {});
    return ListReadResult::kMissing;
  }
  // config is a reference, so the remembered selection read next comes from the settings just
  // reloaded.
  config::LoadConfiguration();
  const RememberedSelection remembered{config.open_company_dir, config.open_company_company,
                                       config.open_company_select};
  uint32_t read_error = 0;
  std::optional<std::string> content =
      config::ReadTextFile(file_name, 1, &read_error);
  if (!content) {
    *list = ParseCompanyList("", capacity, {});
    // The error text is filled in only when the caller passed a place for it.
    if (error != nullptr) *error = config::SystemErrorText(read_error);
    return ListReadResult::kUnreadable;
  }
  *list = ParseCompanyList(*content, capacity, remembered);
  return ListReadResult::kLoaded;
}

bool SaveCompanyList(const CompanyList& list, const std::string& path, std::string* error) {
  std::string ignored;
  if (error == nullptr) error = &ignored;
  // The list's own name plus ".new", in the same directory as the list.
  const std::string beside = path + kNewListSuffix;
  if (!WriteWholeFile(beside, CompanyListContent(list), error)) {
    // A partly written ".new" file is deleted, and the list itself is left untouched.
    pf::DeleteFile(beside);
    return false;
  }
  // The list is replaced only after the full content has been written and flushed. If this fails,
  // the old list stays in place.
  if (!pf::ReplaceFile(beside, path)) {
    *error = config::SystemErrorText(pf::LastError());
    pf::DeleteFile(beside);
    return false;
  }
  return true;
}

ListOpenResult OpenCompanyList(CompanyList* list, bool* new_list) {
  config::CheckCompanyListRedirect();
  config::LoadConfiguration();
  OfferCompanyListCopy();
  const std::string file_name = config::Config().company_list_file_name;
  const std::string not_found = common::Tis("ไม่พบแฟ้ม ") + file_name;
  // A false result means the file could neither be found nor made, which the user sees as "not
  // found".
  if (!EnsureCompanyList(new_list)) {
    common::ShowError(not_found);
    return ListOpenResult::kNotFound;
  }
  std::string error;
  switch (LoadCompanyList(list, &error)) {
    case ListReadResult::kLoaded:
      return ListOpenResult::kLoaded;
    // The file is missing here even though EnsureCompanyList just found or made it.
    case ListReadResult::kMissing:
      common::ShowError(not_found);
      return ListOpenResult::kNotFound;
    case ListReadResult::kUnreadable:
      break;
  }
  common::ShowError(FileMessage("ไม่สามารถอ่านแฟ้ม ", file_name, error));
  return ListOpenResult::kUnreadable;
}

// Returns the 1-based row of the first name that matches, ignoring ASCII case, or 0 when none
// does. Searching for "" finds the first row with an empty name.
int FindCompanyByName(const CompanyList& list, std::string_view name) {
  for (size_t i = 0; i < list.rows.size(); ++i) {
    if (SameIgnoringAsciiCase(list.rows[i].name, name)) return static_cast<int>(i) + 1;
  }
  return 0;
}

}  // namespace qx::company
