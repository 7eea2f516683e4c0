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

constexpr common::ShortStringField kStoreName{0, kStoreLength - 1};

std::vector<FlatRecord> ZeroSlots(size_t count, size_t length) {
  return std::vector<FlatRecord>(count, FlatRecord(length, 0));
}

FlatRecord InventoryInfoDefaults() {
  FlatRecord record(kInventoryInfoLength, 0);
  record[474] = 1;
  record[475] = 1;
  record[485] = 1;
  record[kStockOptionOffset] = 2;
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

isam::KeyBlock AccountKeyBlock() {
  isam::KeyBlock block{};
  block[0] = 10;  // account code
  block[2] = 11;
  block[4] = 21;
  return block;
}

void OpenLedgerInfo() {
  datafiles::FlatFileContents contents =
      datafiles::ReadFlatFile(kLedgerInfoFile, kLedgerInfoLength);
  Ledger().ledger_info = contents.records.empty() ? FlatRecord(kLedgerInfoLength, 0)
                                                  : std::move(contents.records.front());
}

void OpenAccounts() {
  datafiles::OpenDataFile(&Ledger().accounts, kAccountsTable, kAccountLength, kAccountKeyCount,
                          AccountKeyBlock());
  if (!datafiles::DataOk) datafiles::EndProgramFromData(datafiles::kExitFatalDataError);
}

void OpenBooks() {
  datafiles::FlatFileContents contents = datafiles::ReadFlatFile(kBooksFile, kBookLength);
  Ledger().books =
      datafiles::FillSlots(ZeroSlots(kBookSlots, kBookLength), std::move(contents.records));
  Ledger().books_loaded = true;
}

void OpenInventoryInfo() {
  datafiles::FlatFileContents contents =
      datafiles::ReadFlatFile(kInventoryInfoFile, kInventoryInfoLength);
  FlatRecord record = InventoryInfoDefaults();
  if (!contents.records.empty()) record = contents.records.front();
  if (record[kStockOptionOffset] == 0) {
    record[kStockOptionOffset] = 2;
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
  return datafiles::DataOk && reference != 0;
}

void CloseLedgerFiles() {
  datafiles::CloseDataFile(&Ledger().accounts);
  const LedgerFiles files = std::exchange(Ledger(), LedgerFiles());
  if (files.books_loaded) {
    try {
      datafiles::WriteFlatFile(kBooksFile, kBookLength, files.books.AllRecords());
    } catch (const datafiles::FlatFileError& error) {
      if (error.failure() != datafiles::FlatFileFailure::kCreate) throw;
    }
  }
}

}  // namespace qx::ledger
