/*
 * Describes the receivables file set once and hands out the run's single FileSet built from it,
 * together with the two hooks the set uses for ARINFO.DAT. ReceivablesFileSet builds its
 * descriptor on the first call as a function-local static. Receivables then constructs its FileSet
 * from that descriptor on its own first call. DefaultReceivablesInfo and MigrateReceivablesInfo
 * reach the set only as function pointers in the descriptor, for the set's code to call on the
 * info record.
 */
#include "receivables/receivables_files.h"

#include "receivables/receivables_layout.h"

namespace qx::receivables {

const subledger::FileSetDescriptor& ReceivablesFileSet() {
  using subledger::OpenStep;
  // Built once, on the first call. The table accessors it calls return statics of their own, so
  // the stored table pointers stay valid for the whole run.
  static const subledger::FileSetDescriptor kSet{
      .info_file = kReceivablesInfoFile,
      .info_length = info::kLength,
      .default_info = DefaultReceivablesInfo,
      .move_earlier_fields = MigrateReceivablesInfo,
      .last_use_date = info::kLastUseDate,
      .year_start = info::kYearStart,
      .trade_account = info::kTradeReceivablesAccount,
      .other_account = info::kOtherReceivablesAccount,
      .type_file = kReceivablesTypeFile,
      .type_slots = kTypeSlots,
      .trade_type_name = "ลูกหนี้การค้า",
      .other_type_name = "ลูกหนี้อื่น",
      .buffer_file = kReceivablesBufferFile,
      .buffer_record_length = transaction::kLength,
      .buffer_slots = kBufferSlots,
      .tables = {&Arfile01(), &Arfile02(), &Arfile03(), &Arfile04(), &Arfile05()},
      .late_tables = {&Bifile01()},
      // The receivables program of the suite opens its files in this order, the billing table
      // (which belongs to its billing part) last of all; the order decides which file's failure
      // a damaged company reports.
      .open_order = {OpenStep::kInfo, OpenStep::kBuffer, OpenStep::kTypes, OpenStep::kTables,
                     OpenStep::kLedgerInfo, OpenStep::kInventoryInfo, OpenStep::kStores,
                     OpenStep::kAccounts, OpenStep::kBooks, OpenStep::kLateTables},
  };
  return kSet;
}

subledger::FileSet& Receivables() {
  // Every caller shares this one object and whatever state it holds.
  static subledger::FileSet files(ReceivablesFileSet());
  return files;
}

datafiles::FlatRecord DefaultReceivablesInfo() {
  // Zero-filled at the full 1444-byte length, so every byte the stores below leave alone is 0.
  datafiles::FlatRecord record(info::kLength, 0);
  info::kOption482.Store(record, 1);
  info::kOption483.Store(record, 1);
  info::kOption905.Store(record, 1);
  info::kVatRate.Store(record, 7);
  info::kOption944.Store(record, 2);
  return record;
}

bool MigrateReceivablesInfo(datafiles::FlatRecord& record) {
  // Both moves are made before the results are combined. Writing the calls inside the || would
  // skip the second move whenever the first one returned true.
  const bool vat_rate_moved =
      subledger::MoveEarlierField(record, info::kVatRate, info::kEarlierVatRate);
  const bool option_moved =
      subledger::MoveEarlierField(record, info::kOption931, info::kEarlierOption);
  return vat_rate_moved || option_moved;
}

}  // namespace qx::receivables
