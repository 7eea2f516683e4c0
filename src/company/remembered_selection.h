// The remembered company choice: four keys of the ConfigurationFile that tell the company window
// which entry was chosen last and whether it is to be chosen again automatically.
//
//   OPENCOMPANY_DIR          data directory of the last chosen entry
//   OPENCOMPANY_COMPANY      company name of the last chosen entry
//   OPENCOMPANY_SELECT       "1" when the entry is to be chosen automatically, else "0"
//   OPENCOMPANY_COLPOSITION  width of the company window's name column; 0 when not stored
//
// The values live in the process-wide configuration (config::Config()); these routines write
// them back to the file, keeping every other line of it in place.
#ifndef QX_COMPANY_REMEMBERED_SELECTION_H_
#define QX_COMPANY_REMEMBERED_SELECTION_H_

namespace qx::company {

// Writes the four remembered-selection lines, in the order above, into the ConfigurationFile of
// config::Config(), creating the file with just these lines when it is missing. When the file
// cannot be written, shows the file system's error text and returns false: the caller ends the
// command that wrote it.
[[nodiscard]] bool SaveCompanySelection();

// Switches the automatic choice off (OPENCOMPANY_SELECT) and saves the selection, so that a
// company whose data cannot be opened is not chosen again without asking. False, after the
// message, when the file could not be written.
[[nodiscard]] bool ClearCompanyAutoSelect();

}  // namespace qx::company

#endif  // QX_COMPANY_REMEMBERED_SELECTION_H_
