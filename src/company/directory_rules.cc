/*
 * Applies the rules for company and template data directories and picks the directory to suggest
 * for a new company entry. SuggestedDirectory counts the rows that already hold a directory. The
 * validators either resolve an existing directory and compare it with the base and its root, or
 * offer to create a missing one. ValidateTemplateDirectory runs the company check first and tests
 * the folder name only after it passes. Each validator shows its own message through the common
 * user-interface calls before it returns false.
 */
#include "company/directory_rules.h"

#include "common/cp874.h"
#include "common/user_interface.h"
#include "platform/directories.h"

namespace qx::company {

namespace {

namespace pf = qx::platform;

// FolderNameFromCompany compares these characters one byte at a time, so the other bytes of a
// multibyte UTF-8 name are kept unchanged.
constexpr std::string_view kCharactersNotInFolderNames = "\"*/:;<>?\\|";

// The directory as the file system resolves it: entered, read back, and left again.
std::string ResolvedDirectory(const std::string& directory) {
  // Resolving changes the process-wide current directory, so the previous one is saved here and
  // set again before returning.
  const std::string previous = pf::CurrentDirectory();
  // A directory that cannot be entered falls back to FullPath of its text, so the caller still
  // gets a string to compare.
  if (!pf::SetCurrentDirectory(directory)) return pf::FullPath(directory);
  std::string resolved = pf::CurrentDirectory();
  pf::SetCurrentDirectory(previous);
  return resolved;
}

// The root of the drive holding `base`: its first three characters on a drive-letter system;
// here every path lies below the one root.
std::string DriveRoot(const std::string& base) {
  // A base that starts with the separator gives the one-character root. Any other base gives its
  // first three characters: "C:\QX" gives "C:\", and a base shorter than three characters is
  // returned whole.
  return !base.empty() && base.front() == pf::kPathSeparator ? std::string(1, pf::kPathSeparator)
                                                             : base.substr(0, 3);
}

std::string LastComponent(std::string path) {
  while (path.size() > 1 && path.back() == pf::kPathSeparator) path.pop_back();
  const size_t slash = path.rfind(pf::kPathSeparator);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Only rows with a non-empty directory are counted. One such row naming DATADEMO gives base plus
// separator plus kDefaultDataFolder. Two rows, even if one is the demo, give base unchanged.
std::string SuggestedDirectory(const std::vector<CompanyEntry>& rows, const std::string& base) {
  int with_directory = 0;
  bool demo_listed = false;
  for (const CompanyEntry& row : rows) {
    if (row.directory.empty()) continue;
    ++with_directory;
    if (row.directory.find(kDemoDataMarker) != std::string::npos) demo_listed = true;
  }
  if (with_directory == 0 || (with_directory == 1 && demo_listed)) {
    return base + pf::kPathSeparator + kDefaultDataFolder;
  }
  return base;
}

std::string FolderNameFromCompany(std::string_view name) {
  std::string folder;
  for (char c : name) {
    if (kCharactersNotInFolderNames.find(c) == std::string_view::npos) folder.push_back(c);
  }
  return folder;
}

bool ValidateCompanyDirectory(const std::string& directory, const std::string& base) {
  // An existing directory is resolved before it is compared, so a relative path or one with a
  // trailing separator that lands on the base or its root is still refused. The comparison is
  // exact text.
  if (pf::DirectoryExists(directory)) {
    const std::string resolved = ResolvedDirectory(directory);
    if (resolved == base || resolved == DriveRoot(base)) {
      common::ShowError(common::Tis("กำหนดไดเร็คทอรี่ไม่ถูกต้อง"));
      return false;
    }
    return true;
  }
  // A missing directory is created only after the user agrees; declining returns false with no
  // further message.
  if (!common::AskYesNo(common::Tis("ไม่พบไดเร็คทอรี่ที่กำหนด. ต้องการสร้างใหม่?"))) return false;
  // An empty directory text is refused here with the same "cannot create" message, without calling
  // ForceDirectories.
  if (directory.empty() || !pf::ForceDirectories(directory)) {
    common::ShowError(common::Tis("ไม่สามารถสร้างไดเร็คทอรี่ที่กำหนดได้"));
    return false;
  }
  return true;
}

bool ValidateTemplateDirectory(const std::string& directory, const std::string& base) {
  // The company check runs first, so a directory the user agreed to create already exists before
  // the _DEFAULT test below can refuse it.
  if (!ValidateCompanyDirectory(directory, base)) return false;
  // LastComponent drops trailing separators and AsciiUpper ignores letter case, so ".../_default/"
  // is refused too.
  if (AsciiUpper(LastComponent(directory)) == kDefaultTemplateFolder) {
    common::ShowError(common::Tis("ไม่อนุญาตให้กำหนดชื่อ _Default"));
    return false;
  }
  return true;
}

bool CheckCompanyDirectory(const std::string& directory) {
  // The busy cursor is switched off on both outcomes, after any error message has been shown.
  common::Ui().SetBusyCursor(true);
  const bool exists = pf::DirectoryExists(directory);
  if (!exists) common::ShowError(common::Tis("ไม่พบไดเร็คทอรี่ หรือกำหนดไม่ถูกต้อง"));
  common::Ui().SetBusyCursor(false);
  return exists;
}

}  // namespace qx::company
