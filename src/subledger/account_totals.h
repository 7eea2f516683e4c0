// The period totals of a subledger account: a creditor (APFILE01, 2322-byte records) or a
// customer (ARFILE01, 2259-byte records). Both records keep their totals at the same places:
//
//   OFFSET       SIZE  DESCRIPTION
//   583          7     date key: latest activity date
//   604 + 40p    10    period p: amount owed (creditor) / debit total (customer)
//   614 + 40p    10    period p: cheques issued / received total
//   624 + 40p    10    period p: net purchases / net sales
//   634 + 40p    10    period p: purchase VAT / VAT total
//
// p is the period number 1..24 of the module's year start; the 40 bytes at 604 are the slot of
// period 0, which no imported row reaches. Every other byte stays as read.
#ifndef QX_SUBLEDGER_ACCOUNT_TOTALS_H_
#define QX_SUBLEDGER_ACCOUNT_TOTALS_H_

#include <cstdint>
#include <span>
#include <string_view>

#include "datafiles/record_fields.h"
#include "isam/file_block.h"

namespace qx::subledger {

namespace account_record {
inline constexpr common::ShortStringField kLatestActivity{583, 6};

// The four amounts of a period, in their order within the period's 40 bytes.
enum class PeriodAmount { kOwed = 0, kSettled = 1, kNet = 2, kVat = 3 };

// The field of `amount` in period `period` (0..24).
constexpr datafiles::AmountField PeriodField(int period, PeriodAmount amount) {
  return datafiles::AmountField{
      static_cast<size_t>(604 + 40 * period + 10 * static_cast<int>(amount))};
}
}  // namespace account_record

// One change to a period amount: `by` is added to the stored value, once, unrounded.
struct PeriodChange {
  account_record::PeriodAmount amount;
  long double by;
};

// An account table as the totals update needs it.
struct AccountTable {
  isam::DataFileHandle handle;
  int32_t record_length;
  std::string_view year_start;  // the module's year-start date text
};

// Finds account `code` by key 1 of `table`, reads its record, applies `changes` to the period
// of `date_key` (a YYMMDD key), with `move_latest` raises the latest activity date to that key,
// and writes the record back. Nothing happens when the account is not found, and nothing is
// written when its record cannot be read. True when the record was written back.
bool AddToAccountTotals(const AccountTable& table, std::string_view code, std::string_view date_key,
                        std::span<const PeriodChange> changes, bool move_latest);

}  // namespace qx::subledger

#endif  // QX_SUBLEDGER_ACCOUNT_TOTALS_H_
