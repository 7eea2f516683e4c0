#include "payables/payables_files.h"

#include <exception>
#include <utility>

#include "common/cp874.h"
#include "common/dates.h"
#include "common/short_string.h"
#include "config/configuration.h"
#include "datafiles/data_access.h"
#include "datafiles/fatal_error.h"
#include "isam/engine.h"
#include "ledger/ledger_files.h"
#include "payables/payables_layout.h"
#include "subledger/held_files.h"
#include "subledger/subledger_files.h"

namespace qx::payables {

namespace {

void WriteInfo() {
  subledger::WriteHeldFlatFile(kPayablesInfoFile, info::kLength, {Payables().info});
}

void LoadInfo() {
  PayablesFiles& files = Payables();
  files.info = DefaultPayablesInfo();
  datafiles::FlatFileContents contents =
      subledger::ReadHeldFlatFile(kPayablesInfoFile, info::kLength);
  if (!contents.records.empty()) files.info = std::move(contents.records.front());
  files.info_loaded = true;
  if (MigratePayablesInfo(files.info)) WriteInfo();
}

void LoadTypes() {
  PayablesFiles& files = Payables();
  files.types = subledger::LoadSlots(kPayablesTypeFile, subledger::kTypeRecordLength, kTypeSlots);
  static const std::string kTradeName = common::Tis("เจ้าหนี้การค้า");
  static const std::string kOtherName = common::Tis("เจ้าหนี้อื่น");
  const bool filled = subledger::FillDefaultTypes(
      files.types, {kTradeName, info::kTradeCreditorsAccount.Load(files.info)},
      {kOtherName, info::kOtherCreditorsAccount.Load(files.info)});
  if (!filled) return;
  datafiles::WriteFlatFile(kPayablesTypeFile, subledger::kTypeRecordLength,
                           files.types.AllRecords());
  if (info::kOtherCreditorsAccount.Load(files.info).empty()) return;
  info::kOtherCreditorsAccount.Store(files.info, "");
  WriteInfo();
}

void LoadBuffer() {
  PayablesFiles& files = Payables();
  files.buffer = subledger::LoadSlots(kPayablesBufferFile, transaction::kLength, kBufferSlots);
  files.buffer_loaded = true;
}

void OpenTable(isam::DataFileHandle* handle, const datafiles::TableDefinition& table) {
  datafiles::OpenDataFile(handle, table.name, table.record_length, table.KeyCount(),
                          table.KeyBlock());
  // OpenDataFile ends the program itself; this guards against a return without a table.
  if (!datafiles::DataOk) datafiles::FatalDataError(isam::EngineStatus.error);
}

void OpenTables() {
  PayablesFiles& files = Payables();
  OpenTable(&files.creditors, Apfile01());
  OpenTable(&files.transactions, Apfile02());
  OpenTable(&files.apfile03, Apfile03());
  OpenTable(&files.payments, Apfile04());
  OpenTable(&files.apfile05, Apfile05());
  OpenTable(&files.purchase_orders, Pofile01());
}

void OpenLedger() {
  ledger::OpenLedgerInfo();
  ledger::OpenAccounts();
  ledger::OpenBooks();
  ledger::OpenInventoryInfo();
  ledger::OpenStores();
}

void CloseTables() {
  PayablesFiles& files = Payables();
  for (isam::DataFileHandle* handle : {&files.creditors, &files.transactions, &files.apfile03,
                                       &files.payments, &files.apfile05, &files.purchase_orders}) {
    if (*handle != nullptr) datafiles::CloseDataFile(handle);
  }
}

}  // namespace

PayablesFiles& Payables() {
  static PayablesFiles files;
  return files;
}

std::string PayablesYearStart() { return info::kYearStart.Load(Payables().info); }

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
  bool moved = false;
  const uint16_t older_rate = common::LoadLe16(record.data() + info::kOlderVatRateOffset);
  if (info::kVatRate.Load(record) == 0 && older_rate != 0) {
    info::kVatRate.Store(record, older_rate);
    moved = true;
  }
  if (info::kOption943.Load(record) == 0 && info::kOlderOption.Load(record) != 0) {
    info::kOption943.Store(record, info::kOlderOption.Load(record));
    moved = true;
  }
  return moved;
}

void StartPayablesData() {
  config::LoadConfiguration();
  if (isam::InitEngine(isam::kNetworkMode, 500) == 0) {
    datafiles::FatalDataError(isam::EngineStatus.error);
  }
  datafiles::SetSaveMode(false);
  datafiles::SetFlushAfterUpdate(false);
  OpenPayablesFiles();
}

void OpenPayablesFiles() {
  Payables() = PayablesFiles();
  LoadInfo();
  LoadTypes();
  LoadBuffer();
  OpenTables();
  OpenLedger();
}

void ClosePayablesFiles() {
  std::exception_ptr first;
  subledger::CloseStep(&first, CloseTables);
  PayablesFiles files = std::exchange(Payables(), PayablesFiles());
  if (files.info_loaded) {
    info::kLastUseDate.Store(files.info, common::TodayText());
    subledger::CloseStep(&first, [&] {
      subledger::WriteHeldFlatFile(kPayablesInfoFile, info::kLength, {files.info});
    });
  }
  if (files.buffer_loaded) {
    subledger::CloseStep(&first, [&] {
      datafiles::WriteFlatFile(kPayablesBufferFile, transaction::kLength,
                               subledger::LoadedRecords(files.buffer));
    });
  }
  subledger::CloseStep(&first, ledger::CloseLedgerFiles);
  if (first) std::rethrow_exception(first);
}

void EndPayablesData() {
  std::exception_ptr failure;
  subledger::CloseStep(&failure, ClosePayablesFiles);
  isam::ExitEngine();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace qx::payables
