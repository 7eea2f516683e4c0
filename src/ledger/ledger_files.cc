/*
 * Holds the run's general-ledger and inventory file state in one function-local LedgerFiles, which
 * separate open steps fill and CloseLedgerFiles empties. Single-record flat files keep only their
 * first record. Slotted files start from zeroed or prepared records, and FillSlots loads the
 * file's records into them. GLFILE01 is opened through the data-access layer, and its DataOk flag
 * is checked after each call.
 */
#include "ledger/ledger_files.h"

#include <string>
#include <utility>
#include <vector>

#include "common/cp874.h"
#include "common/short_string.h"
#include "datafiles/data_access.h"
#include "datafiles/fatal_error.h"

namespace qx::ledger {
namespace {

using datafiles::FlatRecord;

// The store name fills the whole record: one length byte plus up to 140 text bytes, so 1 + 140 =
// 141 = kStoreLength.
constexpr common::ShortStringField kStoreName{0, kStoreLength - 1};

std::vector<FlatRecord> ZeroSlots(size_t count, size_t length) {
  return std::vector<FlatRecord>(count, FlatRecord(length, 0));
}

FlatRecord InventoryInfoDefaults() {
  FlatRecord record(kInventoryInfoLength, 0);
  inventory_info::kOption474.Store(record, 1);
  inventory_info::kOption475.Store(record, 1);
  inventory_info::kOption485.Store(record, 1);
  inventory_info::kStockOption.Store(record, 2);
  return record;
}

std::vector<FlatRecord> PreparedStores() {
  std::vector<FlatRecord> slots = ZeroSlots(kStoreSlots, kStoreLength);
  kStoreName.Store(slots[0], common::Tis("คลังสินค้าหลัก"));
  return slots;
}

}  // namespace

LedgerFiles& Ledger() {
  static LedgerFiles files;
  return files;
}

const datafiles::TableDefinition& Glfile01() {
  static const datafiles::TableDefinition kTable{
      "GLFILE01", kAccountLength, {{10, false}, {11, false}, {21, false}}};
  return kTable;
}

void OpenLedgerInfo() {
  datafiles::FlatFileContents contents =
      datafiles::ReadFlatFile(kLedgerInfoFile, kLedgerInfoLength);
  Ledger().ledger_info = contents.records.empty() ? FlatRecord(kLedgerInfoLength, 0)
                                                  : std::move(contents.records.front());
}

void OpenAccounts() {
  const datafiles::TableDefinition& table = Glfile01();
  datafiles::OpenDataFile(&Ledger().accounts, table.name, table.record_length, table.KeyCount(),
                          table.KeyBlock());
  if (!datafiles::DataOk) datafiles::EndProgramFromData(datafiles::kExitFatalDataError);
}

void OpenBooks() {
  datafiles::FlatFileContents contents = datafiles::ReadFlatFile(kBooksFile, kBookLength);
  Ledger().books =
      datafiles::FillSlots(ZeroSlots(kBookSlots, kBookLength), std::move(contents.records));
  // This is set only after the read succeeded, so a throwing read leaves it false and the close
  // does not overwrite GLBOOK.DAT with zeroed slots.
  Ledger().books_loaded = true;
}

void OpenInventoryInfo() {
  datafiles::FlatFileContents contents =
      datafiles::ReadFlatFile(kInventoryInfoFile, kInventoryInfoLength);
  FlatRecord record = InventoryInfoDefaults();
  if (!contents.records.empty()) record = contents.records.front();
  // The defaults already hold 2 at byte 482, so this branch runs only when a record was read, and
  // records.front() therefore exists.
  if (inventory_info::kStockOption.Load(record) == 0) {
    inventory_info::kStockOption.Store(record, 2);
    // Only record 1 is the settings record; any after it are written back as they were.
    contents.records.front() = record;
    datafiles::WriteFlatFile(kInventoryInfoFile, kInventoryInfoLength, contents.records);
  }
  Ledger().inventory_info = std::move(record);
}

void OpenStores() {
  datafiles::FlatFileContents contents = datafiles::ReadFlatFile(kStoresFile, kStoreLength);
  Ledger().stores = datafiles::FillSlots(PreparedStores(), std::move(contents.records));
  if (!contents.existed) {
    datafiles::WriteFlatFile(kStoresFile, kStoreLength, Ledger().stores.AllRecords());
  }
}

bool AccountExists(std::string_view code) {
  int32_t reference = 0;
  datafiles::FindDataKey(Ledger().accounts, 1, &reference, code);
  // A reference of 0 means no record matched, even when the lookup call itself succeeded.
  return datafiles::DataOk && reference != 0;
}

void CloseLedgerFiles() {
  datafiles::CloseDataFile(&Ledger().accounts);
  // The run's state is reset before the write, so a throwing write still leaves Ledger() released
  // and empty.
  const LedgerFiles files = std::exchange(Ledger(), LedgerFiles());
  if (files.books_loaded) {
    try {
      datafiles::WriteFlatFile(kBooksFile, kBookLength, files.books.AllRecords());
    } catch (const datafiles::FlatFileError& error) {
      // Only a failure to create the file is swallowed; any other flat-file failure still reaches
      // the caller.
      if (error.failure() != datafiles::FlatFileFailure::kCreate) throw;
    }
  }
}

}  // namespace qx::ledger
