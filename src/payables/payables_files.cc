/*
 * Describes the payables file set once and hands out the run's single FileSet built from it. It
 * also supplies the APINFO.DAT defaults and the layout migration that the set's open step calls
 * through the descriptor.
 */
#include "payables/payables_files.h"

#include "payables/payables_layout.h"

namespace qx::payables {

const subledger::FileSetDescriptor& PayablesFileSet() {
  using subledger::OpenStep;
  // Built on first call. The tables listed here sit in PayablesTable order, which is how the enum
  // indexes them.
  static const subledger::FileSetDescriptor kSet{
      .info_file = kPayablesInfoFile,
      .info_length = info::kLength,
      .default_info = DefaultPayablesInfo,
      .move_earlier_fields = MigratePayablesInfo,
      .last_use_date = info::kLastUseDate,
      .year_start = info::kYearStart,
      .trade_account = info::kTradeCreditorsAccount,
      .other_account = info::kOtherCreditorsAccount,
      .type_file = kPayablesTypeFile,
      .type_slots = kTypeSlots,
      .trade_type_name = "เจ้าหนี้การค้า",
      .other_type_name = "เจ้าหนี้อื่น",
      .buffer_file = kPayablesBufferFile,
      .buffer_record_length = transaction::kLength,
      .buffer_slots = kBufferSlots,
      .tables = {&Apfile01(), &Apfile02(), &Apfile03(), &Apfile04(), &Apfile05(), &Pofile01()},
      .late_tables = {},
      // The payables program of the suite opens its files in this order; it decides which
      // file's failure a damaged company reports.
      .open_order = {OpenStep::kInfo, OpenStep::kTypes, OpenStep::kBuffer, OpenStep::kTables,
                     OpenStep::kLedgerInfo, OpenStep::kAccounts, OpenStep::kBooks,
                     OpenStep::kInventoryInfo, OpenStep::kStores},
  };
  return kSet;
}

subledger::FileSet& Payables() {
  // Constructed from the descriptor on first use and shared by every later caller.
  static subledger::FileSet files(PayablesFileSet());
  return files;
}

datafiles::FlatRecord DefaultPayablesInfo() {
  datafiles::FlatRecord record(info::kLength, 0);
  info::kOption482.Store(record, 1);
  info::kOption483.Store(record, 1);
  info::kVatRate.Store(record, 7);
  info::kOption906.Store(record, 1);
  info::kLayoutLevel.Store(record, 2);
  return record;
}

bool MigratePayablesInfo(datafiles::FlatRecord& record) {
  const bool vat_rate_moved =
      subledger::MoveEarlierField(record, info::kVatRate, info::kEarlierVatRate);
  // Both moves are computed before they are combined, so the second still runs when the first
  // moved; a plain || would skip it.
  const bool option_moved =
      subledger::MoveEarlierField(record, info::kOption943, info::kEarlierOption);
  return vat_rate_moved || option_moved;
}

}  // namespace qx::payables
