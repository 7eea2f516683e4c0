// The receivables file set of one import run, all in the company directory (the current
// directory during the run):
//
//   FILE        KIND        RECORD  USE BY THE IMPORT
//   ARINFO.DAT  flat file   1444    one record, the receivables settings; written at close
//   ARTBUF.DAT  flat file   582     10 slots; written back as loaded at close
//   ARTYPE.DAT  flat file   52      receivable types, 60 slots; given the two default types
//                                   when empty
//   ARFILE01    ISAM table  2259    customers: lookup and period totals
//   ARFILE02    ISAM table  582     sales documents: new documents, duplicate test (key 3)
//   ARFILE03    ISAM table  193     opened and closed only
//   ARFILE04    ISAM table  325     receipts: new receipts
//   ARFILE05    ISAM table  155     opened and closed only
//   BIFILE01    ISAM table  1071    billing documents: duplicate test (key 1)
//
// and the ledger and inventory files (ledger/ledger_files.h). Records of a flat file beyond its
// slots are kept and written back after them, so a rewrite loses no record. ARINFO.DAT, which
// the suite's programs may hold for a moment, is waited for (payables/held_files.h).
#ifndef QX_RECEIVABLES_RECEIVABLES_FILES_H_
#define QX_RECEIVABLES_RECEIVABLES_FILES_H_

#include <string>

#include "datafiles/flat_file.h"
#include "isam/file_block.h"

namespace qx::receivables {

inline constexpr char kReceivablesInfoFile[] = "ARINFO.DAT";
inline constexpr char kReceivablesTypeFile[] = "ARTYPE.DAT";
inline constexpr char kReceivablesBufferFile[] = "ARTBUF.DAT";

// What a run holds of the receivables set between OpenReceivablesFiles and
// CloseReceivablesFiles.
struct ReceivablesFiles {
  datafiles::FlatRecord info;       // ReceivablesInfo
  datafiles::FlatFileSlots buffer;  // ARTBUF.DAT
  datafiles::FlatFileSlots types;   // ARTYPE.DAT
  bool info_loaded = false;         // only what was loaded is ever written back
  bool buffer_loaded = false;
  isam::DataFileHandle customers = nullptr;     // ARFILE01
  isam::DataFileHandle transactions = nullptr;  // ARFILE02
  isam::DataFileHandle arfile03 = nullptr;      // ARFILE03
  isam::DataFileHandle receipts = nullptr;      // ARFILE04
  isam::DataFileHandle arfile05 = nullptr;      // ARFILE05
  isam::DataFileHandle billing = nullptr;       // BIFILE01
};

// The run's receivables set.
ReceivablesFiles& Receivables();

// The year-start date text of the loaded ReceivablesInfo.
std::string ReceivablesYearStart();

// A ReceivablesInfo of an empty ARINFO.DAT: zeros with the option bytes 482, 483, 905 at 1,
// the VAT rate 7 and the option byte 944 at 2.
datafiles::FlatRecord DefaultReceivablesInfo();

// Moves the earlier layout's fields of ReceivablesInfo `info` into place where that is still 0:
// the VAT rate 918 to 908, then the option byte 928 to 931. True when either moved, after which
// the load writes ARINFO.DAT anew.
bool MigrateReceivablesInfo(datafiles::FlatRecord& info);

// Step 6 of the import run: reloads the configuration, starts the engine (a failure ends the
// program), switches the access layer's save mode and flush-after-update off, and opens the set.
void StartReceivablesData();

// Opens the set in its order: ARINFO.DAT, ARTBUF.DAT, ARTYPE.DAT, ARFILE01 to ARFILE05, then
// GLINFO.DAT, ICINFO.DAT, ICSUBW.DAT, GLFILE01, GLBOOK.DAT, and last BIFILE01. A table that
// cannot be opened ends the program; a flat file that cannot be used throws FlatFileError.
void OpenReceivablesFiles();

// Closes ARFILE01 to ARFILE05, writes ARINFO.DAT with today's last-use date and ARTBUF.DAT as it
// was loaded, runs the ledger's close, releases the slots and closes BIFILE01. Every step runs
// even when an earlier one fails; the first flat-file failure is then thrown.
void CloseReceivablesFiles();

// Step 11 of the import run: CloseReceivablesFiles, then stops the engine, also when the close
// throws.
void EndReceivablesData();

}  // namespace qx::receivables

#endif  // QX_RECEIVABLES_RECEIVABLES_FILES_H_
