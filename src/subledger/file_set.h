// The file set of one subledger import run, payables or receivables, all in the company
// directory (the current directory during the run): three flat files of the kind, its ISAM
// tables, and the ledger and inventory files (ledger/ledger_files.h).
//
//   FILE          KIND        USE BY THE IMPORT
//   information   flat file   one record, the kind's settings; written at close with today's
//                             last-use date. Read and written as a held file (held_files.h)
//   types         flat file   52-byte types, 60 slots; given the two default types when empty
//   buffer        flat file   a transaction per record, 10 slots; written back as loaded
//   tables        ISAM        the kind's tables, each made empty when missing
//
// Type record, 52 bytes, the same for both kinds:
//   OFFSET  SIZE  DESCRIPTION
//   0       31    string[30] type name
//   31      11    string[10] account code
//   42      10    not used by the import
//
// Records of a flat file beyond its slots are kept and written back after them, so a rewrite
// loses no record. One FileSet class serves both kinds; what differs between them (names,
// layouts, defaults, and the order in which the suite's own programs open the files) is the
// data of a FileSetDescriptor.
#ifndef QX_SUBLEDGER_FILE_SET_H_
#define QX_SUBLEDGER_FILE_SET_H_

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "common/short_string.h"
#include "datafiles/flat_file.h"
#include "datafiles/table_definition.h"
#include "isam/file_block.h"

namespace qx::subledger {

inline constexpr size_t kTypeRecordLength = 52;

// One step of opening a file set. The ledger's steps open the file of ledger_files.h.
enum class OpenStep {
  kInfo,           // the information file, over the kind's defaults, earlier layouts moved up
  kTypes,          // the type list; needs the information record for its default accounts
  kBuffer,         // the transaction buffer
  kTables,         // the kind's tables, in the order of FileSetDescriptor::tables
  kLedgerInfo,     // GLINFO.DAT
  kAccounts,       // GLFILE01
  kBooks,          // GLBOOK.DAT
  kInventoryInfo,  // ICINFO.DAT
  kStores,         // ICSUBW.DAT
  kLateTables,     // FileSetDescriptor::late_tables
};

// What a kind's file set is made of. Texts are code page 874 unless said otherwise.
struct FileSetDescriptor {
  // The information file and its one record.
  const char* info_file;
  size_t info_length;
  datafiles::FlatRecord (*default_info)();              // the record of an empty file
  bool (*move_earlier_fields)(datafiles::FlatRecord&);  // true when a field moved
  common::ShortStringField last_use_date;
  common::ShortStringField year_start;
  common::ShortStringField trade_account;  // of the first default type
  common::ShortStringField other_account;  // of the second; cleared once the types take it

  // The type list, and the names (UTF-8) of its two default types.
  const char* type_file;
  size_t type_slots;
  std::string_view trade_type_name;
  std::string_view other_type_name;

  // The transaction buffer.
  const char* buffer_file;
  size_t buffer_record_length;
  size_t buffer_slots;

  // The kind's tables opened at OpenStep::kTables, and those opened at OpenStep::kLateTables,
  // which are closed after the ledger's close too. A table's handle is at its place in `tables`,
  // followed by `late_tables`.
  std::vector<const datafiles::TableDefinition*> tables;
  std::vector<const datafiles::TableDefinition*> late_tables;

  // The order of opening, each step once.
  std::vector<OpenStep> open_order;
};

// A kind's file set while a run holds it: from Open (or Start) to Close (or End).
class FileSet {
 public:
  // `descriptor` must outlive the set.
  explicit FileSet(const FileSetDescriptor& descriptor);
  FileSet(const FileSet&) = delete;
  FileSet& operator=(const FileSet&) = delete;

  const FileSetDescriptor& descriptor() const { return descriptor_; }

  // Reloads the configuration, starts the engine in `engine_mode` (a failure ends the program),
  // switches the access layer's save mode and flush-after-update off, and opens the set.
  void Start(uint8_t engine_mode);

  // Opens the files in the descriptor's order. A table that cannot be opened ends the program;
  // a flat file that cannot be used throws FlatFileError, with the files before it open.
  void Open();

  // Closes the kind's tables, writes the information file with today's last-use date and the
  // buffer as it was loaded, runs the ledger's close, closes the late tables and forgets the
  // flat files. Every step runs even when an earlier one fails; the first failure is then
  // thrown. Only what was loaded is written back.
  void Close();

  // Close, then stops the engine, also when the close throws.
  void End();

  // Makes the next Close write no flat file back (the ledger's books included): for a start
  // that failed half-way, so that a damaged set is left as it was found.
  void ForgetFlatFiles();

  // The loaded information record (the defaults before Open).
  datafiles::FlatRecord& Info() { return info_; }
  const datafiles::FlatRecord& Info() const { return info_; }

  // The year-start date text of the loaded information record.
  std::string YearStart() const;

  // The type list and the buffer as loaded.
  const datafiles::FlatFileSlots& Types() const { return types_; }
  const datafiles::FlatFileSlots& Buffer() const { return buffer_; }

  // The handle of table `index` (see FileSetDescriptor::tables); nullptr while it is closed.
  isam::DataFileHandle Table(size_t index) const { return handles_.at(index); }

  // The handles of the tables that are open, in the order of Table.
  std::vector<isam::DataFileHandle> OpenTables() const;

 private:
  void Run(OpenStep step);
  void LoadInfo();
  void WriteInfo();
  void LoadTypes();
  void LoadBuffer();
  void OpenTables(size_t first, const std::vector<const datafiles::TableDefinition*>& tables);
  void CloseTable(size_t index);

  const FileSetDescriptor& descriptor_;
  datafiles::FlatRecord info_;
  datafiles::FlatFileSlots types_;
  datafiles::FlatFileSlots buffer_;
  bool info_loaded_ = false;
  bool buffer_loaded_ = false;
  std::vector<isam::DataFileHandle> handles_;
};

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

// Moves the value of `earlier`, a field of an earlier layout of information record `info`, into
// `field` when `field` is still 0 and `earlier` is not. True when it moved.
template <typename Field, typename EarlierField>
bool MoveEarlierField(datafiles::FlatRecord& info, Field field, EarlierField earlier) {
  if (field.Load(info) != 0 || earlier.Load(info) == 0) return false;
  field.Store(info, earlier.Load(info));
  return true;
}

// Runs `step` of a close, keeping the first exception in *first instead of letting it stop the
// steps after it.
template <typename Step>
void CloseStep(std::exception_ptr* first, Step step) {
  try {
    step();
  } catch (const std::exception&) {
    if (!*first) *first = std::current_exception();
  }
}

}  // namespace qx::subledger

#endif  // QX_SUBLEDGER_FILE_SET_H_
