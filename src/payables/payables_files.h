// The payables file set of one import run, all in the company directory (the current directory
// during the run):
//
//   FILE        KIND        RECORD  USE BY THE IMPORT
//   APINFO.DAT  flat file   1487    one record, the payables settings; written at close
//   APTYPE.DAT  flat file   52      creditor types, 60 slots; given the two default types when
//                                   empty
//   APTBUF.DAT  flat file   640     10 slots; written back as loaded at close
//   APFILE01    ISAM table  2322    creditors: lookup and period totals
//   APFILE02    ISAM table  640     purchase documents: new documents, duplicate test (key 3)
//   APFILE03    ISAM table  293     opened and closed only
//   APFILE04    ISAM table  525     payments: new payments
//   APFILE05    ISAM table  255     opened and closed only
//   POFILE01    ISAM table  566     purchase orders: duplicate test (key 1)
//
// and the ledger and inventory files (ledger/ledger_files.h). Records of a flat file beyond its
// slots are kept and written back after them, so a rewrite loses no record.
#ifndef QX_PAYABLES_PAYABLES_FILES_H_
#define QX_PAYABLES_PAYABLES_FILES_H_

#include <string>

#include "datafiles/flat_file.h"
#include "isam/file_block.h"

namespace qx::payables {

inline constexpr char kPayablesInfoFile[] = "APINFO.DAT";
inline constexpr char kPayablesTypeFile[] = "APTYPE.DAT";
inline constexpr char kPayablesBufferFile[] = "APTBUF.DAT";

// What a run holds of the payables set between OpenPayablesFiles and ClosePayablesFiles.
struct PayablesFiles {
  datafiles::FlatRecord info;       // PayablesInfo
  datafiles::FlatFileSlots types;   // APTYPE.DAT
  datafiles::FlatFileSlots buffer;  // APTBUF.DAT
  bool info_loaded = false;         // only what was loaded is ever written back
  bool buffer_loaded = false;
  isam::DataFileHandle creditors = nullptr;        // APFILE01
  isam::DataFileHandle transactions = nullptr;     // APFILE02
  isam::DataFileHandle apfile03 = nullptr;         // APFILE03
  isam::DataFileHandle payments = nullptr;         // APFILE04
  isam::DataFileHandle apfile05 = nullptr;         // APFILE05
  isam::DataFileHandle purchase_orders = nullptr;  // POFILE01
};

// The run's payables set.
PayablesFiles& Payables();

// The year-start date text of the loaded PayablesInfo.
std::string PayablesYearStart();

// A PayablesInfo of an empty APINFO.DAT: zeros with the option bytes 482, 483, 906 at 1, the
// VAT rate 7 and the layout level 2.
datafiles::FlatRecord DefaultPayablesInfo();

// Moves the older layout's fields of PayablesInfo `info` into place where that is still 0: the
// 16-bit VAT rate (904) to the VAT rate (894), then the option byte 909 to 943. True when either
// moved, after which the open writes APINFO.DAT anew.
bool MigratePayablesInfo(datafiles::FlatRecord& info);

// Step 6 of the import run: reloads the configuration, starts the engine (a failure ends the
// program), switches the access layer's save mode and flush-after-update off, and opens the set.
void StartPayablesData();

// Opens the set in its order: APINFO.DAT, APTYPE.DAT, APTBUF.DAT, APFILE01 to APFILE05,
// POFILE01, then GLINFO.DAT, GLFILE01, GLBOOK.DAT, ICINFO.DAT, ICSUBW.DAT. A table that cannot
// be opened ends the program; a flat file that cannot be used throws FlatFileError.
void OpenPayablesFiles();

// Closes the tables, writes APINFO.DAT with today's last-use date and APTBUF.DAT as it was
// loaded, runs the ledger's close and releases the slots. Every step runs even when an earlier
// one fails; the first flat-file failure is then thrown.
void ClosePayablesFiles();

// Step 11 of the import run: ClosePayablesFiles, then stops the engine, also when the close
// throws.
void EndPayablesData();

}  // namespace qx::payables

#endif  // QX_PAYABLES_PAYABLES_FILES_H_
