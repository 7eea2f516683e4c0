/*
 * Builds deterministic benchmark rows and keys and times the engine adding them, then finding
 * them. RunEngineWorkload makes and opens the table, computes every record and all seven keys up
 * front, adds them through AddRows (one lock, add, keys and unlock per row), flushes, then times
 * lookups of index-3 keys drawn by WorkloadLookups. For network use without save mode, the same
 * adds are repeated into the twin table named by BatchedTwin inside one write-batch scope. Each
 * engine call reports through the global EngineStatus, which is checked after each step; Failed
 * turns a failure into the error text.
 */
#include "qxisam/workload.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <random>

#include "isam/engine.h"
#include "platform/file.h"

namespace qx::isam {
namespace {

// Modulo bounds for the vendor and account numbers in the keys, so keys 4 and 5 repeat across
// rows.
constexpr int kVendors = 500;
constexpr int kAccounts = 200;

using Clock = std::chrono::steady_clock;

// resize both pads with spaces and cuts longer text, so the key always has exactly the key's
// length.
std::string Padded(std::string text, int length) {
  text.resize(static_cast<size_t>(length), ' ');
  return text;
}

std::string Format(const char* format, int64_t a, int64_t b = 0, int64_t c = 0) {
  char text[64];
  std::snprintf(text, sizeof text, format, static_cast<long long>(a), static_cast<long long>(b),
                static_cast<long long>(c));
  return text;
}

// A date key YYMMDD of the Buddhist era, about sixty documents a day.
std::string DateOf(int64_t row) {
  // Day runs 0..335 (twelve months of 28 days), sixty rows per day: row 1700 gives day 28, month
  // 2, day 1, so "670201".
  const int64_t day = (row / 60) % 336;
  return Format("67%02lld%02lld", day / 28 + 1, day % 28 + 1);
}

// Row 1 gives 7919 % 500 = 419, so "V00419".
std::string VendorOf(int64_t row) { return Format("V%05lld", (row * 7919) % kVendors); }

std::string DocumentOf(int64_t row) { return Format("PV%08lld", row); }

double Rate(int64_t count, Clock::duration elapsed) {
  const double seconds = std::chrono::duration<double>(elapsed).count();
  // Zero or negative elapsed time yields 0.
  return seconds > 0 ? static_cast<double>(count) / seconds : 0;
}

bool Failed(const char* what, std::string* error) {
  *error = std::string(what) + ": engine error " + std::to_string(EngineStatus.error) + " " +
           std::string(EngineErrorText(EngineStatus.error));
  // Always true, so callers write return !Failed(...) to return false with *error set.
  return true;
}

using Rows = std::vector<std::vector<uint8_t>>;
using RowKeys = std::vector<std::array<std::string, kWorkloadKeyCount>>;

std::string BatchedTwin(const std::string& table) { return table + "B"; }

// Adds every row with its keys as the import adds a transaction, then flushes the table when
// asked; the rate, 0 on failure.
double AddRows(DataFileHandle handle, const Rows& rows, const RowKeys& keys, bool flush,
               bool change_groups, std::string* error) {
  const Clock::time_point start = Clock::now();
  for (size_t row = 0; row < rows.size(); ++row) {
    int32_t reference = 0;
    // Every later step runs only while EngineStatus.ok holds, so the first failing call ends the
    // row and the table is unlocked only on success.
    LockFileBlock(handle);
    if (EngineStatus.ok && change_groups) BeginChangeGroup(handle);
    if (EngineStatus.ok) AddRecord(handle, &reference, rows[row].data());
    for (int k = 1; k <= kWorkloadKeyCount && EngineStatus.ok; ++k) {
      // Each key is tied to the record by the reference AddRecord returned.
      AddKey(handle, k, reference, keys[row][k - 1]);
    }
    if (EngineStatus.ok && change_groups) EndChangeGroup(handle, true);
    if (EngineStatus.ok) UnlockFileBlock(handle);
    if (!EngineStatus.ok) {
      Failed("adding a row", error);
      return 0;
    }
  }
  if (flush) FlushFileBlock(handle);
  // Without a flush, EngineStatus still holds the last unlock's success.
  if (!EngineStatus.ok) return !Failed("FlushFileBlock", error);
  return Rate(static_cast<int64_t>(rows.size()), Clock::now() - start);
}

// The same adds into the batched twin of the table, in one write-batch scope; the rate
// includes the commit of the last batch.
bool AddRowsBatched(const std::string& table, const Rows& rows, const RowKeys& keys,
                    bool change_groups, WorkloadResult* result, std::string* error) {
  const std::string twin = BatchedTwin(table);
  MakeFileBlock(twin, kWorkloadRecordLength, kWorkloadKeyCount, WorkloadKeyBlock());
  if (!EngineStatus.ok) return !Failed("MakeFileBlock", error);
  DataFileHandle handle = nullptr;
  OpenFileBlock(&handle, twin, true, false);
  if (!EngineStatus.ok) return !Failed("OpenFileBlock", error);
  const Clock::time_point start = Clock::now();
  BeginWriteBatch(handle);
  // No flush here: the commit at EndWriteBatch is what the batched rate times.
  const bool added = AddRows(handle, rows, keys, false, change_groups, error) > 0;
  EndWriteBatch(handle);
  // Only when the adds succeeded, so an add failure's message is kept.
  if (added && !EngineStatus.ok) Failed("EndWriteBatch", error);
  const bool ok = added && EngineStatus.ok;
  if (ok) {
    result->batched_add_per_second =
        Rate(static_cast<int64_t>(rows.size()), Clock::now() - start);
  }
  CloseFileBlock(&handle);
  if (ok && !EngineStatus.ok) return !Failed("CloseFileBlock", error);
  return ok;
}

}  // namespace

KeyBlock WorkloadKeyBlock() {
  KeyBlock block{};
  for (int k = 0; k < kWorkloadKeyCount; ++k) {
    // Two bytes per key: its length, then 1 when it allows duplicates.
    block[2 * k] = static_cast<uint8_t>(kWorkloadKeyLengths[k]);
    block[2 * k + 1] = kWorkloadDuplicates[k] ? 1 : 0;
  }
  return block;
}

std::string WorkloadKey(int64_t row, int key) {
  std::string text;
  switch (key) {
    case 1:
      // DocumentOf already begins with "PV", so row 5 gives "PVPV00000005" padded to 46 bytes.
      text = "PV" + DocumentOf(row);
      break;
    case 2:
      text = VendorOf(row) + DateOf(row) + DocumentOf(row);
      break;
    case 3:
      text = DateOf(row) + VendorOf(row);
      break;
    case 4:
      text = VendorOf(row);
      break;
    case 5:
      // Row 1 gives account 31, so "50031" followed by the date.
      text = Format("5%04lld", (row * 31) % kAccounts) + DateOf(row);
      break;
    case 6:
      // Row 1 gives 2654435761, so "R2654435761" followed by the document number.
      text = Format("R%010lld", (row * 2654435761LL) % 9999999967LL) + DocumentOf(row);
      break;
    default:
      text = DateOf(row) + DocumentOf(row);
      break;
  }
  // key must be 1..7 for this index; the default case makes key 7.
  return Padded(text, kWorkloadKeyLengths[key - 1]);
}

std::vector<uint8_t> WorkloadRecord(int64_t row) {
  std::vector<uint8_t> record(kWorkloadRecordLength, 0);
  const std::string fields = DocumentOf(row) + VendorOf(row) + DateOf(row);
  // Starting at byte 4 leaves the first four zero; adding (i / fields.size()) % 7 makes each
  // repeat of the field text differ from the last.
  for (size_t i = 4; i < record.size(); ++i) {
    record[i] = static_cast<uint8_t>(fields[i % fields.size()] + (i / fields.size()) % 7);
  }
  return record;
}

std::vector<int64_t> WorkloadLookups(int64_t records, int64_t count) {
  // A fixed seed, so every run looks up the same rows.
  std::mt19937_64 rng(0x5EED);
  std::vector<int64_t> rows(static_cast<size_t>(count));
  for (int64_t& row : rows) row = static_cast<int64_t>(rng() % static_cast<uint64_t>(records));
  return rows;
}

bool RunEngineWorkload(const std::string& table, int64_t records, const WorkloadMode& mode,
                       WorkloadResult* result, std::string* error) {
  MakeFileBlock(table, kWorkloadRecordLength, kWorkloadKeyCount, WorkloadKeyBlock());
  if (!EngineStatus.ok) return !Failed("MakeFileBlock", error);
  DataFileHandle handle = nullptr;
  OpenFileBlock(&handle, table, mode.network, mode.save_mode);
  if (!EngineStatus.ok) return !Failed("OpenFileBlock", error);
  Rows rows;
  RowKeys keys(static_cast<size_t>(records));
  for (int64_t row = 0; row < records; ++row) {
    rows.push_back(WorkloadRecord(row));
    for (int k = 1; k <= kWorkloadKeyCount; ++k) keys[row][k - 1] = WorkloadKey(row, k);
  }
  result->add_per_second = AddRows(handle, rows, keys, true, mode.change_groups, error);
  if (result->add_per_second == 0) {
    CloseFileBlock(&handle);
    return false;
  }

  std::vector<std::string> wanted;
  // Index 2 of the row's keys is the key of index 3.
  for (const int64_t row : WorkloadLookups(records, records)) wanted.push_back(keys[row][2]);
  const Clock::time_point find_start = Clock::now();
  for (const std::string& key : wanted) {
    int32_t reference = 0;
    FindKey(handle, 3, &reference, key);
    // A miss is only counted, not treated as an error.
    if (!EngineStatus.ok) ++result->finds_missed;
  }
  result->find_per_second = Rate(records, Clock::now() - find_start);
  CloseFileBlock(&handle);
  if (!EngineStatus.ok) return !Failed("CloseFileBlock", error);
  // A write batch does nothing in save mode.
  return !mode.network || mode.save_mode || AddRowsBatched(table, rows, keys, mode.change_groups, result, error);
}

void RemoveWorkloadTable(const std::string& table) {
  for (const std::string& name : {table, BatchedTwin(table)}) {
    TableFileNames names;
    // A name the engine cannot resolve to file names is skipped.
    if (!TableFileNamesFor(name, &names)) continue;
    platform::DeleteFile(names.index);
    platform::DeleteFile(names.dialog);
    platform::DeleteFile(names.data);
  }
}

}  // namespace qx::isam
