// The rules a company data directory and a report-template directory must satisfy, and the
// directory suggested for a new entry. Paths here are UTF-8, as the file system has them;
// messages go through the user-interface port.
#ifndef QX_COMPANY_DIRECTORY_RULES_H_
#define QX_COMPANY_DIRECTORY_RULES_H_

#include <string>
#include <string_view>
#include <vector>

#include "company/company_list.h"

namespace qx::company {

// The demonstration company's folder, recognised in a directory text (case-sensitive).
inline constexpr char kDemoDataMarker[] = "DATADEMO";
// The last path component a template directory may not have, in any letter case.
inline constexpr char kDefaultTemplateFolder[] = "_DEFAULT";

// The directory suggested for a row without one, given the CompanyListDirectory `base` (UTF-8):
// base/DATAFILE when no row has a directory, or only one does and it names the DATADEMO folder;
// otherwise `base` itself, which the entry editor treats as no suggestion.
std::string SuggestedDirectory(const std::vector<CompanyEntry>& rows, const std::string& base);

// The company name without the characters a folder name may not hold: " * / : ; < > ? \ |.
std::string FolderNameFromCompany(std::string_view name);

// Accepts the data directory `directory` against the base `base` (the directory current when the
// editor was shown): refuses the base itself and the root; offers to create a missing directory
// with its parents. Shows its messages; true when accepted.
bool ValidateCompanyDirectory(const std::string& directory, const std::string& base);

// As ValidateCompanyDirectory, and also refuses a directory whose last component is _DEFAULT in
// any letter case.
bool ValidateTemplateDirectory(const std::string& directory, const std::string& base);

// True when `directory` is an existing directory; otherwise shows "directory not found or not
// valid". The busy cursor is on while it looks.
bool CheckCompanyDirectory(const std::string& directory);

}  // namespace qx::company

#endif  // QX_COMPANY_DIRECTORY_RULES_H_
