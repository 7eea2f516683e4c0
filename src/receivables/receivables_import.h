// The receivables kind of the import run: ARINFO.DAT, the receivables header cells,
// qximport_ar.log, the receivables file set and row code.
#ifndef QX_RECEIVABLES_RECEIVABLES_IMPORT_H_
#define QX_RECEIVABLES_RECEIVABLES_IMPORT_H_

#include "subledger/import_kind.h"

namespace qx::receivables {

// What the receivables import plugs into the import run.
const subledger::ImportKind& ReceivablesImport();

}  // namespace qx::receivables

#endif  // QX_RECEIVABLES_RECEIVABLES_IMPORT_H_
