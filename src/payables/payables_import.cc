/*
 * Assembles the payables ImportKind that the shared import run uses: the file set, the three
 * header cells to check, the log name and refusal text, the validation setup and the per-row
 * posting function.
 */
#include "payables/payables_import.h"

#include "common/cp874.h"
#include "csv/import_log.h"
#include "payables/payables_columns.h"
#include "payables/payables_files.h"
#include "payables/payables_posting.h"
#include "payables/payables_validation.h"

namespace qx::payables {

namespace {

subledger::ImportKind MakePayablesImport() {
  using common::Tis;
  subledger::ImportKind kind;
  kind.files = &Payables();
  kind.missing_info_message = Tis("ไม่พบแฟ้มข้อมูลของโปรแกรมเจ้าหนี้และค่าใช้จ่าย");
  kind.header = {{column::kCreditor, Tis("รหัสเจ้าหนี้")},
                 {column::kVat, Tis("ภาษีซื้อ")},
                 {column::kTaxSequenceNumber, Tis("เลขที่จัดลำดับภาษี")}};
  kind.log_name = csv::kPayablesLogName;
  kind.refusal_message = subledger::RefusalMessage(csv::kPayablesLogName);
  kind.prepare_validation = subledger::PrepareValidation(PayablesValidationDescriptor());
  kind.post_row = PostPayablesRow;
  return kind;
}

}  // namespace

const subledger::ImportKind& PayablesImport() {
  // Made once on first call. It holds a pointer to the Payables() set, so both live for the whole
  // run.
  static const subledger::ImportKind kind = MakePayablesImport();
  return kind;
}

}  // namespace qx::payables
