#include "receivables/receivables_files.h"

#include <exception>
#include <utility>

#include "common/cp874.h"
#include "common/dates.h"
#include "config/configuration.h"
#include "datafiles/data_access.h"
#include "datafiles/fatal_error.h"
#include "isam/engine.h"
#include "ledger/ledger_files.h"
#include "receivables/receivables_layout.h"
#include "subledger/held_files.h"
#include "subledger/subledger_files.h"

namespace qx::receivables {

namespace {

void WriteInfo(const datafiles::FlatRecord& record) {
  subledger::WriteHeldFlatFile(kReceivablesInfoFile, info::kLength, {record});
}

void LoadInfo() {
  ReceivablesFiles& files = Receivables();
  files.info = DefaultReceivablesInfo();
  datafiles::FlatFileContents contents =
      subledger::ReadHeldFlatFile(kReceivablesInfoFile, info::kLength);
  if (!contents.records.empty()) files.info = std::move(contents.records.front());
  files.info_loaded = true;
  if (MigrateReceivablesInfo(files.info)) WriteInfo(files.info);
}

void LoadBuffer() {
  ReceivablesFiles& files = Receivables();
  files.buffer = subledger::LoadSlots(kReceivablesBufferFile, transaction::kLength, kBufferSlots);
  files.buffer_loaded = true;
}

void LoadTypes() {
  ReceivablesFiles& files = Receivables();
  files.types =
      subledger::LoadSlots(kReceivablesTypeFile, subledger::kTypeRecordLength, kTypeSlots);
  static const std::string kTradeName = common::Tis("ลูกหนี้การค้า");
  static const std::string kOtherName = common::Tis("ลูกหนี้อื่น");
  const bool filled = subledger::FillDefaultTypes(
      files.types, {kTradeName, info::kTradeReceivablesAccount.Load(files.info)},
      {kOtherName, info::kOtherReceivablesAccount.Load(files.info)});
  if (!filled) return;
  datafiles::WriteFlatFile(kReceivablesTypeFile, subledger::kTypeRecordLength,
                           files.types.AllRecords());
  if (info::kOtherReceivablesAccount.Load(files.info).empty()) return;
  info::kOtherReceivablesAccount.Store(files.info, "");
  WriteInfo(files.info);
}

void OpenTable(isam::DataFileHandle* handle, const TableDefinition& table) {
  datafiles::OpenDataFile(handle, table.name, table.record_length, table.KeyCount(),
                          table.KeyBlock());
  // OpenDataFile ends the program itself; this guards against a return without a table.
  if (!datafiles::DataOk) datafiles::FatalDataError(isam::EngineStatus.error);
}

void OpenLedger() {
  ledger::OpenLedgerInfo();
  ledger::OpenInventoryInfo();
  ledger::OpenStores();
  ledger::OpenAccounts();
  ledger::OpenBooks();
}

void CloseTable(isam::DataFileHandle* handle) {
  if (*handle != nullptr) datafiles::CloseDataFile(handle);
}

}  // namespace

ReceivablesFiles& Receivables() {
  static ReceivablesFiles files;
  return files;
}

std::string ReceivablesYearStart() { return info::kYearStart.Load(Receivables().info); }

datafiles::FlatRecord DefaultReceivablesInfo() {
  datafiles::FlatRecord record(info::kLength, 0);
  info::kOption482.Store(record, 1);
  info::kOption483.Store(record, 1);
  info::kOption905.Store(record, 1);
  info::kVatRate.Store(record, 7);
  info::kOption944.Store(record, 2);
  return record;
}

bool MigrateReceivablesInfo(datafiles::FlatRecord& record) {
  bool moved = false;
  if (info::kVatRate.Load(record) == 0 && info::kEarlierVatRate.Load(record) != 0) {
    info::kVatRate.Store(record, info::kEarlierVatRate.Load(record));
    moved = true;
  }
  if (info::kOption931.Load(record) == 0 && info::kEarlierOption.Load(record) != 0) {
    info::kOption931.Store(record, info::kEarlierOption.Load(record));
    moved = true;
  }
  return moved;
}

void StartReceivablesData() {
  config::LoadConfiguration();
  if (isam::InitEngine(isam::kNetworkMode, 500) == 0) {
    datafiles::FatalDataError(isam::EngineStatus.error);
  }
  datafiles::SetSaveMode(false);
  datafiles::SetFlushAfterUpdate(false);
  OpenReceivablesFiles();
}

void OpenReceivablesFiles() {
  Receivables() = ReceivablesFiles();
  LoadInfo();
  LoadBuffer();
  LoadTypes();
  ReceivablesFiles& files = Receivables();
  OpenTable(&files.customers, Arfile01());
  OpenTable(&files.transactions, Arfile02());
  OpenTable(&files.arfile03, Arfile03());
  OpenTable(&files.receipts, Arfile04());
  OpenTable(&files.arfile05, Arfile05());
  OpenLedger();
  OpenTable(&files.billing, Bifile01());
}

void CloseReceivablesFiles() {
  std::exception_ptr first;
  ReceivablesFiles& open = Receivables();
  for (isam::DataFileHandle* handle :
       {&open.customers, &open.transactions, &open.arfile03, &open.receipts, &open.arfile05}) {
    subledger::CloseStep(&first, [&] { CloseTable(handle); });
  }
  ReceivablesFiles files = std::exchange(Receivables(), ReceivablesFiles());
  if (files.info_loaded) {
    info::kLastUseDate.Store(files.info, common::TodayText());
    subledger::CloseStep(&first, [&] { WriteInfo(files.info); });
  }
  if (files.buffer_loaded) {
    subledger::CloseStep(&first, [&] {
      datafiles::WriteFlatFile(kReceivablesBufferFile, transaction::kLength,
                               subledger::LoadedRecords(files.buffer));
    });
  }
  subledger::CloseStep(&first, ledger::CloseLedgerFiles);
  subledger::CloseStep(&first, [&] { CloseTable(&files.billing); });
  if (first) std::rethrow_exception(first);
}

void EndReceivablesData() {
  std::exception_ptr failure;
  subledger::CloseStep(&failure, CloseReceivablesFiles);
  isam::ExitEngine();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace qx::receivables
