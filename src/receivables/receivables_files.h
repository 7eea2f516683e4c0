// The receivables file set of one import run (subledger/file_set.h), all in the company
// directory:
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
// and the ledger and inventory files (ledger/ledger_files.h).
#ifndef QX_RECEIVABLES_RECEIVABLES_FILES_H_
#define QX_RECEIVABLES_RECEIVABLES_FILES_H_

#include <cstddef>

#include "datafiles/flat_file.h"
#include "subledger/file_set.h"

namespace qx::receivables {

inline constexpr char kReceivablesInfoFile[] = "ARINFO.DAT";
inline constexpr char kReceivablesTypeFile[] = "ARTYPE.DAT";
inline constexpr char kReceivablesBufferFile[] = "ARTBUF.DAT";

// The tables of the set, by their place in the set.
enum ReceivablesTable : size_t {
  kCustomers,     // ARFILE01
  kTransactions,  // ARFILE02
  kArfile03,      // ARFILE03
  kReceipts,      // ARFILE04
  kArfile05,      // ARFILE05
  kBilling,       // BIFILE01, opened after the ledger and closed after it
};

// What the receivables set is made of, in the order it is opened: ARINFO.DAT, ARTBUF.DAT,
// ARTYPE.DAT, ARFILE01 to ARFILE05, then GLINFO.DAT, ICINFO.DAT, ICSUBW.DAT, GLFILE01,
// GLBOOK.DAT, and last BIFILE01, which is also closed last.
const subledger::FileSetDescriptor& ReceivablesFileSet();

// The run's receivables set.
subledger::FileSet& Receivables();

// A ReceivablesInfo of an empty ARINFO.DAT: zeros with the option bytes 482, 483, 905 at 1,
// the VAT rate 7 and the option byte 944 at 2.
datafiles::FlatRecord DefaultReceivablesInfo();

// Moves the earlier layout's fields of ReceivablesInfo `info` into place where that is still 0:
// the VAT rate 918 to 908, then the option byte 928 to 931. True when either moved, after which
// the open writes ARINFO.DAT anew.
bool MigrateReceivablesInfo(datafiles::FlatRecord& info);

}  // namespace qx::receivables

#endif  // QX_RECEIVABLES_RECEIVABLES_FILES_H_
