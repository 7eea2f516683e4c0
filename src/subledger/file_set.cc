/*
 * Keeps a subledger module's open tables, its settings record, its type slots and its buffer
 * records for the length of a run. Start loads the configuration and starts the engine, then Open
 * runs the descriptor's open_order steps, each of which loads one file or opens a group of tables.
 * Close writes back only the settings and buffer that were loaded, stamping the settings with
 * today's date. It closes the main tables first, then the ledger files, then the late tables. End
 * closes and then exits the engine, and ForgetFlatFiles drops the loaded flags so that Close
 * leaves those files as they are.
 */
#include "subledger/file_set.h"

#include <utility>

#include "common/cp874.h"
#include "common/dates.h"
#include "config/configuration.h"
#include "datafiles/data_access.h"
#include "datafiles/fatal_error.h"
#include "isam/engine.h"
#include "ledger/ledger_files.h"
#include "subledger/held_files.h"

namespace qx::subledger {

namespace {

constexpr common::ShortStringField kTypeName{0, 30};
constexpr common::ShortStringField kTypeAccountCode{31, 10};

bool IsEmptyType(const datafiles::FlatRecord& type) {
  // A slot counts as empty only when both its name and its account code are blank.
  return kTypeName.Load(type).empty() && kTypeAccountCode.Load(type).empty();
}

void SetType(datafiles::FlatRecord& type, const DefaultType& value) {
  kTypeName.Store(type, value.name);
  kTypeAccountCode.Store(type, value.account_code);
}

void OpenTable(isam::DataFileHandle* handle, const datafiles::TableDefinition& table) {
  datafiles::OpenDataFile(handle, table.name, table.record_length, table.KeyCount(),
                          table.KeyBlock());
  // OpenDataFile ends the program itself; this guards against a return without a table.
  if (!datafiles::DataOk) datafiles::FatalDataError(isam::EngineStatus.error);
}

}  // namespace

// Handles of the main tables come first, then those of the late tables, and all stay null until
// opened.
FileSet::FileSet(const FileSetDescriptor& descriptor)
    : descriptor_(descriptor),
      info_(descriptor.default_info()),
      handles_(descriptor.tables.size() + descriptor.late_tables.size(), nullptr) {}

void FileSet::Start(uint8_t engine_mode) {
  config::LoadConfiguration();
  if (isam::InitEngine(engine_mode, 500) == 0) {
    datafiles::FatalDataError(isam::EngineStatus.error);
  }
  datafiles::SetSaveMode(false);
  datafiles::SetFlushAfterUpdate(false);
  Open();
}

void FileSet::Open() {
  // Open resets all state first, so reopening after Close starts from the defaults, and a step
  // missing from open_order leaves its loaded flag false.
  info_ = descriptor_.default_info();
  types_ = {};
  buffer_ = {};
  info_loaded_ = false;
  buffer_loaded_ = false;
  for (OpenStep step : descriptor_.open_order) Run(step);
}

void FileSet::Run(OpenStep step) {
  switch (step) {
    case OpenStep::kInfo:
      return LoadInfo();
    case OpenStep::kTypes:
      return LoadTypes();
    case OpenStep::kBuffer:
      return LoadBuffer();
    case OpenStep::kTables:
      return OpenTables(0, descriptor_.tables);
    case OpenStep::kLedgerInfo:
      return ledger::OpenLedgerInfo();
    case OpenStep::kAccounts:
      return ledger::OpenAccounts();
    case OpenStep::kBooks:
      return ledger::OpenBooks();
    case OpenStep::kInventoryInfo:
      return ledger::OpenInventoryInfo();
    case OpenStep::kStores:
      return ledger::OpenStores();
    case OpenStep::kLateTables:
      return OpenTables(descriptor_.tables.size(), descriptor_.late_tables);
  }
}

void FileSet::LoadInfo() {
  datafiles::FlatFileContents contents =
      ReadHeldFlatFile(descriptor_.info_file, descriptor_.info_length);
  // An empty settings file keeps the default record; only the first record is used.
  if (!contents.records.empty()) info_ = std::move(contents.records.front());
  info_loaded_ = true;
  // When earlier fields were moved, the settings are written back at once.
  if (descriptor_.move_earlier_fields(info_)) WriteInfo();
}

void FileSet::WriteInfo() {
  WriteHeldFlatFile(descriptor_.info_file, descriptor_.info_length, {info_});
}

void FileSet::LoadTypes() {
  types_ = LoadSlots(descriptor_.type_file, kTypeRecordLength, descriptor_.type_slots);
  const bool filled = FillDefaultTypes(
      types_,
      {common::Tis(descriptor_.trade_type_name), descriptor_.trade_account.Load(info_)},
      {common::Tis(descriptor_.other_type_name), descriptor_.other_account.Load(info_)});
  // When types are already set, or there are fewer than two slots, the type file is left
  // untouched.
  if (!filled) return;
  datafiles::WriteFlatFile(descriptor_.type_file, kTypeRecordLength, types_.AllRecords());
  // The second default type now holds the other account; the settings keep it no longer.
  if (descriptor_.other_account.Load(info_).empty()) return;
  // The account is cleared only after the type file has been written with it.
  descriptor_.other_account.Store(info_, "");
  WriteInfo();
}

void FileSet::LoadBuffer() {
  buffer_ =
      LoadSlots(descriptor_.buffer_file, descriptor_.buffer_record_length, descriptor_.buffer_slots);
  buffer_loaded_ = true;
}

void FileSet::OpenTables(size_t first,
                         const std::vector<const datafiles::TableDefinition*>& tables) {
  // Table i of the group goes to handle first + i, which keeps the late tables after the main
  // ones.
  for (size_t i = 0; i < tables.size(); ++i) OpenTable(&handles_[first + i], *tables[i]);
}

void FileSet::CloseTable(size_t index) {
  // A table that was never opened is passed over.
  if (handles_[index] != nullptr) datafiles::CloseDataFile(&handles_[index]);
}

void FileSet::Close() {
  // The first failure is kept and rethrown after every step has run, so one failing close does not
  // leave later files open.
  std::exception_ptr first;
  for (size_t i = 0; i < descriptor_.tables.size(); ++i) {
    CloseStep(&first, [&] { CloseTable(i); });
  }
  // The flags are cleared before writing, so a second Close after a failed write does not write
  // again.
  const bool write_info = std::exchange(info_loaded_, false);
  const bool write_buffer = std::exchange(buffer_loaded_, false);
  if (write_info) {
    descriptor_.last_use_date.Store(info_, common::TodayText());
    CloseStep(&first, [&] { WriteInfo(); });
  }
  if (write_buffer) {
    CloseStep(&first, [&] {
      datafiles::WriteFlatFile(descriptor_.buffer_file, descriptor_.buffer_record_length,
                               LoadedRecords(buffer_));
    });
  }
  CloseStep(&first, ledger::CloseLedgerFiles);
  for (size_t i = descriptor_.tables.size(); i < handles_.size(); ++i) {
    CloseStep(&first, [&] { CloseTable(i); });
  }
  // State goes back to the defaults even when a step failed, before the first failure is rethrown.
  info_ = descriptor_.default_info();
  types_ = {};
  buffer_ = {};
  if (first) std::rethrow_exception(first);
}

void FileSet::End() {
  std::exception_ptr failure;
  // Close is wrapped so that ExitEngine runs even when Close throws.
  CloseStep(&failure, [this] { Close(); });
  isam::ExitEngine();
  if (failure) std::rethrow_exception(failure);
}

void FileSet::ForgetFlatFiles() {
  info_loaded_ = false;
  buffer_loaded_ = false;
  ledger::Ledger().books_loaded = false;
}

std::string FileSet::YearStart() const { return descriptor_.year_start.Load(info_); }

datafiles::FlatFileSlots LoadSlots(const std::string& path, size_t record_length,
                                   size_t slot_count) {
  datafiles::FlatFileContents contents = datafiles::ReadFlatFile(path, record_length);
  std::vector<datafiles::FlatRecord> slots(slot_count, datafiles::FlatRecord(record_length, 0));
  return datafiles::FillSlots(std::move(slots), std::move(contents.records));
}

std::vector<datafiles::FlatRecord> LoadedRecords(const datafiles::FlatFileSlots& slots) {
  // Example: 10 slots with 3 loaded and 2 records beyond them give 5 records, and the unused slots
  // are left out.
  std::vector<datafiles::FlatRecord> records(
      slots.slots.begin(), slots.slots.begin() + static_cast<ptrdiff_t>(slots.loaded));
  records.insert(records.end(), slots.beyond.begin(), slots.beyond.end());
  return records;
}

bool FillDefaultTypes(datafiles::FlatFileSlots& types, const DefaultType& first,
                      const DefaultType& second) {
  if (types.slots.size() < 2 || !IsEmptyType(types.slots[0]) || !IsEmptyType(types.slots[1])) {
    return false;
  }
  SetType(types.slots[0], first);
  SetType(types.slots[1], second);
  return true;
}

std::vector<isam::DataFileHandle> FileSet::OpenTables() const {
  std::vector<isam::DataFileHandle> open;
  // Null handles, which belong to tables that are not open, are left out.
  for (const isam::DataFileHandle handle : handles_) {
    if (handle != nullptr) open.push_back(handle);
  }
  return open;
}

}  // namespace qx::subledger
