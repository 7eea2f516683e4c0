// The flat-file mechanics that the payables and receivables file sets share: a flat file loaded
// into a fixed number of zeroed slots (the records beyond the slots kept, so that writing back
// loses none), the two default types of an empty type list, and the close that runs every step.
//
// Type record, 52 bytes, the same in APTYPE.DAT and ARTYPE.DAT:
//   OFFSET  SIZE  DESCRIPTION
//   0       31    string[30] type name
//   31      11    string[10] account code
//   42      10    not used by the import
#ifndef QX_SUBLEDGER_SUBLEDGER_FILES_H_
#define QX_SUBLEDGER_SUBLEDGER_FILES_H_

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/flat_file.h"

namespace qx::subledger {

inline constexpr size_t kTypeRecordLength = 52;

// The records of `path` in `slot_count` zeroed slots of `record_length` bytes, with the records
// beyond them kept; a missing file is created empty. Throws FlatFileError.
datafiles::FlatFileSlots LoadSlots(const std::string& path, size_t record_length,
                                   size_t slot_count);

// The records the file held when it was loaded: the filled slots, then the records beyond.
std::vector<datafiles::FlatRecord> LoadedRecords(const datafiles::FlatFileSlots& slots);

// One default type: its name (code page 874) and account code.
struct DefaultType {
  std::string name;
  std::string account_code;
};

// When type slots 1 and 2 both have an empty name and an empty account code, puts `first` and
// `second` into them and returns true; otherwise changes nothing and returns false.
bool FillDefaultTypes(datafiles::FlatFileSlots& types, const DefaultType& first,
                      const DefaultType& second);

// Runs `step` of a file set's close, keeping the first exception in *first instead of letting it
// stop the steps after it.
template <typename Step>
void CloseStep(std::exception_ptr* first, Step step) {
  try {
    step();
  } catch (const std::exception&) {
    if (!*first) *first = std::current_exception();
  }
}

}  // namespace qx::subledger

#endif  // QX_SUBLEDGER_SUBLEDGER_FILES_H_
