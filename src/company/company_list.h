// The company list: the suite's text file of company entries, one line per row, kept in the
// CompanyListDirectory under the CompanyListFileName.
//
//   line k          row k (1 to CompanyListCapacity)
//   ""              an empty row
//   name;dir        an entry without a report-template directory
//   name;dir|tmpl   an entry with one; the name ends at the first ";", the directory at the
//                   first "|" after it
//   no ";"          leaves its row empty
//
// The file is code page 874 with CR LF line ends when written; CR LF, CR or LF end a line when
// read. It is written with exactly CompanyListCapacity lines. Lines beyond the capacity (written
// under a larger USERDRV_INI) are not shown but are written back after the capacity's rows, so
// that no company that another setting lists is lost. A save writes a new file beside the list
// and renames it into place, so the list is never left cut short.
//
// Every text here (names, directories) is code page 874 bytes as in the file. A directory text
// used as a path goes through DirectoryPath; a path becomes a directory text through
// DirectoryText.
#ifndef QX_COMPANY_COMPANY_LIST_H_
#define QX_COMPANY_COMPANY_LIST_H_

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace qx::company {

inline constexpr char kOldCompanyListFileName[] = "USERDRV.DEF";
inline constexpr char kDefaultDataFolder[] = "DATAFILE";

// One row of the list.
struct CompanyEntry {
  std::string name;                // never holds ";"
  std::string directory;           // empty: not yet defined
  std::string template_directory;  // empty: the program's default templates

  // True for a row with neither a name nor a directory, whatever its template.
  bool IsEmpty() const { return name.empty() && directory.empty(); }
  friend bool operator==(const CompanyEntry&, const CompanyEntry&) = default;
};

// Prints an entry as its fields, for test failures.
void PrintTo(const CompanyEntry& entry, std::ostream* out);

// The remembered selection that a loaded list is compared with.
struct RememberedSelection {
  std::string directory;     // OPENCOMPANY_DIR
  std::string name;          // OPENCOMPANY_COMPANY
  bool auto_select = false;  // OPENCOMPANY_SELECT
};

// The rows of a list and what loading found in them.
struct CompanyList {
  std::vector<CompanyEntry> rows;  // row k is rows[k - 1]; exactly the capacity
  // The file's lines after the capacity's, unchanged, written back after the rows.
  std::vector<std::string> lines_beyond_capacity;
  int remembered_row = 0;       // the RememberedCompany row; 0 when none
  int rows_with_directory = 0;  // rows whose directory is not empty
  bool auto_select = false;     // the check box: a remembered row was found and auto-select is on
  // The row the view scrolls to the top after loading when it had to scroll to show the
  // remembered row; 0 when it stays as it is (no such row, or one of the last six rows).
  int remembered_row_to_top = 0;
};

// What reading the list file gave.
enum class ListReadResult { kLoaded, kMissing, kUnreadable };

// What opening the list as the company window opens it gave.
enum class ListOpenResult {
  kLoaded,      // the list is loaded
  kNotFound,    // the list file is missing and could not be made; the message was shown
  kUnreadable,  // the list file exists but could not be read; the message was shown, and the
                // list must not be saved over it
};

// The ASCII letters a-z of `text` in upper case, every other byte unchanged.
std::string AsciiUpper(std::string_view text);
char AsciiUpper(char c);

// True when `a` and `b` are equal once their ASCII letters are upper-cased.
bool SameIgnoringAsciiCase(std::string_view a, std::string_view b);

// The entry of one list line, or nullopt for a line without ";" (the row stays as it was).
std::optional<CompanyEntry> ParseCompanyLine(std::string_view line);

// The list line of a row: "" for an empty row, else name;directory with |template when set.
std::string CompanyLine(const CompanyEntry& entry);

// A list of `capacity` rows from the file content `content`, compared with `remembered`.
CompanyList ParseCompanyList(std::string_view content, int capacity,
                             const RememberedSelection& remembered);

// The file content of `list`: one CR LF line per row, then the lines beyond the capacity.
std::string CompanyListContent(const CompanyList& list);

// The directory text of the path `path` (UTF-8), or nullopt when a character of it has no code
// page 874 form.
std::optional<std::string> DirectoryText(std::string_view path);

// The path (UTF-8) of the directory text `text`.
std::string DirectoryPath(std::string_view text);

// The path of the list file: CompanyListFileName in the CompanyListDirectory of config::Config().
std::string CompanyListPath();

// The file-name prompt of the company window: when the list file is not USERDRV.INI and is
// missing, asks whether to copy it from USERDRV.INI, and on yes copies it (a failure is silent).
void OfferCompanyListCopy();

// Makes the CompanyListDirectory current and makes sure the list file exists: an existing file
// is kept; else USERDRV.DEF there is converted (one unnamed entry per non-empty line; none is
// made when it cannot be read); else a
// list of the one unnamed entry CompanyListDirectory/DATAFILE is created and *new_list raised.
// Returns whether the list file exists afterwards.
bool EnsureCompanyList(bool* new_list);

// Makes the CompanyListDirectory current, reads the configuration again and reads the list file
// into *list with the capacity of config::Config(). On kMissing and kUnreadable *list holds empty
// rows; on kUnreadable *error holds the file system's error text.
ListReadResult LoadCompanyList(CompanyList* list, std::string* error);

// Writes `list` as the list file `path` (normally CompanyListPath()), through a new file beside
// it that is then renamed over it. On failure the old file stays whole and *error holds the file
// system's error text.
bool SaveCompanyList(const CompanyList& list, const std::string& path, std::string* error);

// The steps of creating and showing the company window up to a loaded list: the USERDRV.DIR
// check, the configuration, the list-file name prompt, EnsureCompanyList (raising *new_list when
// it made the default list) and LoadCompanyList. Failures are shown through the port; the
// CompanyListDirectory is current afterwards.
ListOpenResult OpenCompanyList(CompanyList* list, bool* new_list);

// The first row (1..) whose name equals `name` (code page 874) with the ASCII letters of both
// upper-cased; 0 when there is none.
int FindCompanyByName(const CompanyList& list, std::string_view name);

}  // namespace qx::company

#endif  // QX_COMPANY_COMPANY_LIST_H_
