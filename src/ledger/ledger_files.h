// The general-ledger and inventory files that both imports open as part of their file sets, all
// in the company directory (the current directory during a run):
//
//   FILE        KIND        RECORD  RECORDS  USED BY THE IMPORTS
//   GLINFO.DAT  flat file   3259    1        read only
//   GLFILE01    ISAM table  1398    any      index 1, the account code
//   GLBOOK.DAT  flat file    270    30       kept in 30 slots and written back at close
//   ICINFO.DAT  flat file   1499    1        byte 482
//   ICSUBW.DAT  flat file    141    150      kept in 150 slots; made with the main store
//
// GLFILE01's indexes, none allowing duplicates:
//   INDEX  KEY LENGTH  KEY
//   1      10          account code
//   2      11          not used by the imports
//   3      21          not used by the imports
//
// ICINFO.DAT record, as far as the imports set it when the file has none:
//   OFFSET  SIZE  DESCRIPTION
//   474     1     option byte, 1
//   475     1     option byte, 1
//   482     1     option byte, 2; a stored 0 is made 2 and the file written back
//   485     1     option byte, 1
//   (every other byte zero)
//
// ICSUBW.DAT record:
//   OFFSET  SIZE  DESCRIPTION
//   0       1+n   store name, a length byte and n bytes of text; slot 1 starts as the main store
//   (the rest belongs to the inventory program)
//
// Records past the 30 (or 150) slots are outside the suite's layout; they are kept as they were
// read and written back after the slots, so that no record is lost. Flat-file failures are
// FlatFileError (the run's I/O error); a GLFILE01 that cannot be opened ends the program.
#ifndef QX_LEDGER_LEDGER_FILES_H_
#define QX_LEDGER_LEDGER_FILES_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "datafiles/flat_file.h"
#include "datafiles/record_fields.h"
#include "datafiles/table_definition.h"
#include "isam/file_block.h"

namespace qx::ledger {

inline constexpr char kLedgerInfoFile[] = "GLINFO.DAT";
inline constexpr size_t kLedgerInfoLength = 3259;
inline constexpr int32_t kAccountLength = 1398;
inline constexpr char kBooksFile[] = "GLBOOK.DAT";
inline constexpr size_t kBookLength = 270;
inline constexpr size_t kBookSlots = 30;
inline constexpr char kInventoryInfoFile[] = "ICINFO.DAT";
inline constexpr size_t kInventoryInfoLength = 1499;
inline constexpr char kStoresFile[] = "ICSUBW.DAT";
inline constexpr size_t kStoreLength = 141;
inline constexpr size_t kStoreSlots = 150;

// The ICINFO.DAT fields the imports set.
namespace inventory_info {
inline constexpr datafiles::ByteField kOption474{474};
inline constexpr datafiles::ByteField kOption475{475};
inline constexpr datafiles::ByteField kStockOption{482};
inline constexpr datafiles::ByteField kOption485{485};
}  // namespace inventory_info

// What a run holds of the five files between their open steps and the close.
struct LedgerFiles {
  datafiles::FlatRecord ledger_info;        // GLINFO.DAT record 1 (zeros when it has none)
  isam::DataFileHandle accounts = nullptr;  // GLFILE01
  datafiles::FlatFileSlots books;           // GLBOOK.DAT
  bool books_loaded = false;                // only loaded slots are ever written back
  datafiles::FlatRecord inventory_info;     // ICINFO.DAT record 1 over its defaults
  datafiles::FlatFileSlots stores;          // ICSUBW.DAT
};

// The run's ledger files.
LedgerFiles& Ledger();

// GLFILE01, the chart of accounts.
const datafiles::TableDefinition& Glfile01();

// Reads GLINFO.DAT's record, creating the file empty when it is missing.
void OpenLedgerInfo();

// Opens GLFILE01 through the access layer (made empty when missing); a table that cannot be
// opened ends the program.
void OpenAccounts();

// Loads GLBOOK.DAT into its 30 zeroed slots, creating the file empty when it is missing.
void OpenBooks();

// Loads ICINFO.DAT over its defaults; a stored 0 at byte 482 becomes 2 and is written back. A
// missing file is created empty, and an empty one stays empty.
void OpenInventoryInfo();

// Loads ICSUBW.DAT into its 150 slots; a missing file is made with the main store in record 1
// and 149 zero records.
void OpenStores();

// True when GLFILE01's index 1 holds exactly `code` (cut to 100 bytes).
bool AccountExists(std::string_view code);

// Closes GLFILE01, writes GLBOOK.DAT anew from its slots (exactly 30 records, then any records
// that were beyond them; a file that cannot be created is skipped silently), and releases the
// slots. GLINFO.DAT and ICINFO.DAT are not written.
void CloseLedgerFiles();

}  // namespace qx::ledger

#endif  // QX_LEDGER_LEDGER_FILES_H_
