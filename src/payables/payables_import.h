// The payables kind of the import run: APINFO.DAT, the payables header cells, qximport_ap.log,
// the payables file set and row code.
#ifndef QX_PAYABLES_PAYABLES_IMPORT_H_
#define QX_PAYABLES_PAYABLES_IMPORT_H_

#include "subledger/import_kind.h"

namespace qx::payables {

// What the payables import plugs into the import run.
const subledger::ImportKind& PayablesImport();

}  // namespace qx::payables

#endif  // QX_PAYABLES_PAYABLES_IMPORT_H_
