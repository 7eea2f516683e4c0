// Recovery after an interrupted repair. The suite's repair function rebuilds a damaged table
// through two temporary files beside it, which are gone when it finishes:
//
//   NAME.SAV  the data file NAME.DAT while it is rebuilt
//   NAME.IX~  the index file NAME.IX while it is rebuilt
//
// When the repair was cancelled, or the machine went down, they stay behind and may hold the
// only good copy. Before a table is opened both checks run; each one that finds its file asks
// the user, showing both sizes, whether to put the temporary file back in place of the regular
// one. "No" ends the program before any file of the table is opened.
#ifndef QX_DATAFILES_REPAIR_RECOVERY_H_
#define QX_DATAFILES_REPAIR_RECOVERY_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace qx::datafiles {

// A file size as the question shows it: a whole number with "," between thousands.
std::string FileSizeText(int64_t size);

// The .SAV check of table `name` (base name without extension): when NAME.SAV and NAME.DAT can
// both be opened, asks whether NAME.SAV is to replace NAME.DAT; on yes puts it back (and a
// leftover NAME.IX~ as well), on no ends the program. Failed deletions and renames are silent.
void CheckSavedDataFile(std::string_view name);

// The .IX~ check of table `name`: when NAME.IX~ can be opened, asks whether it is to replace
// NAME.IX (size 0 when that cannot be opened); on yes puts it back, on no ends the program.
void CheckSavedIndexFile(std::string_view name);

// Both checks, the .SAV check first, as every open of a table runs them.
void RecoverInterruptedRepair(std::string_view name);

}  // namespace qx::datafiles

#endif  // QX_DATAFILES_REPAIR_RECOVERY_H_
