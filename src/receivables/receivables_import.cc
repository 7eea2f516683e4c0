/*
 * Assembles the receivables ImportKind for the import run: the file set to open, the message for a
 * missing info file, the header cells to check, the log name, and the validation and posting
 * hooks. MakeReceivablesImport builds it once, and ReceivablesImport keeps it in a static.
 */
#include "receivables/receivables_import.h"

#include "common/cp874.h"
#include "csv/import_log.h"
#include "receivables/receivables_columns.h"
#include "receivables/receivables_files.h"
#include "receivables/receivables_posting.h"
#include "receivables/receivables_validation.h"

namespace qx::receivables {

namespace {

subledger::ImportKind MakeReceivablesImport() {
  using common::Tis;
  subledger::ImportKind kind;
  kind.files = &Receivables();
  kind.missing_info_message = Tis("ไม่พบแฟ้มข้อมูลของโปรแกรมลูกหนี้และรายได้");
  kind.minimum_columns = column::kMinimumCount;
  // Each pair is a column and the heading its row-0 cell is checked against: columns 4, 8 and 11.
  kind.header = {{column::kCustomer, Tis("รหัสลูกค้า")},
                 {column::kVat, Tis("ภาษีขาย")},
                 {column::kRemark, Tis("หมายเหตุ")}};
  kind.log_name = csv::kReceivablesLogName;
  kind.refusal_message = subledger::RefusalMessage(csv::kReceivablesLogName);
  // The validation is prepared from the receivables descriptor once, when this kind is made, not
  // on each run.
  kind.prepare_validation = subledger::PrepareValidation(ReceivablesValidationDescriptor());
  kind.post_row = PostReceivablesRow;
  return kind;
}

}  // namespace

const subledger::ImportKind& ReceivablesImport() {
  static const subledger::ImportKind kind = MakeReceivablesImport();
  return kind;
}

}  // namespace qx::receivables
