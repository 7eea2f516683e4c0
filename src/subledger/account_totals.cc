#include "subledger/account_totals.h"

#include <array>
#include <string>

#include "common/dates.h"
#include "datafiles/data_access.h"
#include "ledger/periods.h"
#include "subledger/posting_record.h"

namespace qx::subledger {

bool AddToAccountTotals(const AccountTable& table, std::string_view code, std::string_view date_key,
                        std::span<const PeriodChange> changes, bool move_latest) {
  const std::string date_text = common::KeyToDateText(date_key);
  int32_t reference = 0;
  datafiles::FindDataKey(table.handle, 1, &reference, code);
  if (!datafiles::DataOk) return false;
  std::array<uint8_t, datafiles::kMaxRecordLength> buffer{};
  const std::span<uint8_t> record(buffer.data(), static_cast<size_t>(table.record_length));
  datafiles::ReadDataRecord(table.handle, reference, record);
  // A record that could not be read is never written back: it would overwrite the account
  // with whatever the buffer held.
  if (!datafiles::DataOk) return false;
  // The record as it stands is kept in the posting record first: a pass finishing an
  // interrupted one can then tell whether this update took effect.
  if (!BeginPostingStep(record, {})) return true;
  const int period = ledger::PeriodOfDate(table.year_start, date_text);
  for (const PeriodChange& change : changes) {
    const datafiles::AmountField field = account_record::PeriodField(period, change.amount);
    field.Store(record, field.Load(record) + change.by);
  }
  const std::string key = common::DateKey(date_text);
  if (move_latest && account_record::kLatestActivity.Load(record) < key) {
    account_record::kLatestActivity.Store(record, key);
  }
  datafiles::UpdateDataRecord(table.handle, reference, record);

  return datafiles::DataOk;
}

}  // namespace qx::subledger
