/*
 * Builds a kind's refusal message: the fixed code page 874 text, then the log name appended as
 * given.
 */
#include "subledger/import_kind.h"

#include "common/cp874.h"

namespace qx::subledger {

std::string RefusalMessage(std::string_view log_name) {
  std::string message = common::Tis("ไม่สามารถนำเข้าได้. โปรดดูรายละเอียดใน ");
  message += log_name;
  return message;
}

}  // namespace qx::subledger
