// The payables file set of one import run (subledger/file_set.h), all in the company directory:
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
// and the ledger and inventory files (ledger/ledger_files.h).
#ifndef QX_PAYABLES_PAYABLES_FILES_H_
#define QX_PAYABLES_PAYABLES_FILES_H_

#include <cstddef>

#include "datafiles/flat_file.h"
#include "subledger/file_set.h"

namespace qx::payables {

inline constexpr char kPayablesInfoFile[] = "APINFO.DAT";
inline constexpr char kPayablesTypeFile[] = "APTYPE.DAT";
inline constexpr char kPayablesBufferFile[] = "APTBUF.DAT";

// The tables of the set, by their place in the set.
enum PayablesTable : size_t {
  kCreditors,       // APFILE01
  kTransactions,    // APFILE02
  kApfile03,        // APFILE03
  kPayments,        // APFILE04
  kApfile05,        // APFILE05
  kPurchaseOrders,  // POFILE01
};

// What the payables set is made of, in the order it is opened: APINFO.DAT, APTYPE.DAT,
// APTBUF.DAT, APFILE01 to APFILE05, POFILE01, then GLINFO.DAT, GLFILE01, GLBOOK.DAT, ICINFO.DAT,
// ICSUBW.DAT.
const subledger::FileSetDescriptor& PayablesFileSet();

// The run's payables set.
subledger::FileSet& Payables();

// A PayablesInfo of an empty APINFO.DAT: zeros with the option bytes 482, 483, 906 at 1, the
// VAT rate 7 and the layout level 2.
datafiles::FlatRecord DefaultPayablesInfo();

// Moves the earlier layout's fields of PayablesInfo `info` into place where that is still 0: the
// 16-bit VAT rate (904) to the VAT rate (894), then the option byte 909 to 943. True when either
// moved, after which the open writes APINFO.DAT anew.
bool MigratePayablesInfo(datafiles::FlatRecord& info);

}  // namespace qx::payables

#endif  // QX_PAYABLES_PAYABLES_FILES_H_
