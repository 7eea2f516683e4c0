#include "datafiles/data_access.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "common/cp874.h"
#include "common/numbers.h"
#include "common/user_interface.h"
#include "datafiles/fatal_error.h"
#include "datafiles/repair_recovery.h"
#include "isam/engine_status.h"

namespace qx::datafiles {

bool DataOk = false;

namespace {

using isam::DataFileHandle;
using isam::EngineStatus;

constexpr size_t kMaxNameLength = 255;

bool save_mode = true;
bool flush_after_update = true;
int32_t conflict_count = 0;

StatusTextHook& Hook() {
  static StatusTextHook hook;
  return hook;
}

OpenFailureHook& FailureHook() {
  static OpenFailureHook hook;
  return hook;
}

std::string_view CutKey(std::string_view key) { return key.substr(0, kMaxKeyLength); }

// The flush that ends an add or an update, so that the change reaches the disk at once when
// the table is not protected by save mode.
void PostUpdateFlush(DataFileHandle handle) {
  if (flush_after_update && !save_mode) isam::FlushFileBlock(handle);
}

void ShowStatusText(std::string_view name) {
  static const std::string kOpening = common::Tis("กำลังเปิดแฟ้มข้อมูล ");
  const std::string text = !name.empty() && name.front() == '~'
                               ? kOpening + "Temporary File"
                               : kOpening + std::string(name) + ".DAT";
  if (Hook()) Hook()(text);
}

// Lets the run act before the program ends over a table that cannot be opened.
void RunOpenFailureHook() {
  if (FailureHook()) FailureHook()();
}

[[noreturn]] void RefuseRecordLength(std::string_view name, int32_t record_length) {
  common::ShowError(std::string(name) +
                    ": Record size too big.! (Size = " + common::IntToText(record_length) +
                    ", Max = " + common::IntToText(kMaxRecordLength) + ")");
  EndProgramFromData(kExitFatalDataError);
}

// A table whose record length is not the caller's layout would have the engine read or write
// past the caller's record; it is refused like a table that cannot be opened.
void CheckRecordLength(DataFileHandle handle, std::string_view name, int32_t record_length) {
  isam::FileBlockInfo info;
  isam::GetFileBlockInfo(handle, &info);
  if (!EngineStatus.ok || info.record_length == record_length) return;
  RunOpenFailureHook();
  common::ShowError(std::string(name) + ".DAT: Record size mismatch.! (Size = " +
                    common::IntToText(info.record_length) +
                    ", Expected = " + common::IntToText(record_length) + ")");
  common::ShowError(common::Tis("ไม่สามารถเปิดแฟ้มข้อมูล ") + std::string(name) + common::Tis(" ได้."));
  EndProgramFromData(kExitFatalDataError);
}

[[noreturn]] void FailOpen(std::string_view name, bool making) {
  const int32_t error = EngineStatus.error;
  RunOpenFailureHook();
  if (making) FatalDataError(error, common::Tis("ไม่สามารถสร้างแฟ้มข้อมูล ") + std::string(name));
  FatalDataError(error,
                 common::Tis("ไม่สามารถเปิดแฟ้มข้อมูล ") + std::string(name) + common::Tis(" ได้."));
}

// Takes back keys 1..last of a record whose next key could not be added. Should that fail, the
// table holds a record with only some of its keys, under this station's lock.
void RemoveKeys(DataFileHandle handle, const KeyTextFunction& key_text, int last, int32_t reference,
                std::span<const uint8_t> record) {
  for (int j = 1; j <= last; ++j) {
    const std::string key = key_text(record, j);
    isam::DeleteKey(handle, j, reference, CutKey(key));
    if (!EngineStatus.ok) FatalDataErrorInChange(EngineStatus.error);
  }
}

// Releases what UpdateDataRecord took: the table's lock, and the record lock when this call
// took it.
void ReleaseUpdateLocks(DataFileHandle handle, int32_t reference, bool record_locked) {
  if (isam::IsFileBlockLocked(handle)) isam::UnlockFileBlock(handle);
  if (record_locked) isam::UnlockRecord(handle, reference);
}

// Ends the program when the last engine call failed with an error of the fatal class (a read or
// write that failed, a damaged table) that may have left something changed. Passing such an error on as a plain DataOk false would let
// the caller take it for "not found" or "freed meanwhile" and go on without the record, so a
// payment or a period total would be lost without a word. `in_change`: the call may have begun
// a change under the table's lock, which must then be left for the repair as it stands.
void EndOnFatalError(bool in_change) {
  if (EngineStatus.ok || isam::ErrorClass() != 4) return;
  if (in_change) FatalDataErrorInChange(EngineStatus.error);
  FatalDataError(EngineStatus.error);
}

// True when the failed engine call changed nothing that stays changed: it refused at the start
// (a duplicate or over-long key, an unlocked table) or its journal took it back.
bool FailureLeftNothing() {
  const int error_class = isam::ErrorClass();
  return error_class == 1 || error_class == 3 || EngineStatus.error == isam::kErrKeyTooLong ||
         EngineStatus.error == isam::kErrMustBeLocked;
}

bool IsFreed(const std::vector<uint8_t>& record) {
  return std::any_of(record.begin(), record.begin() + 4, [](uint8_t b) { return b != 0; });
}

}  // namespace

void SetSaveMode(bool on) { save_mode = on; }
bool SaveMode() { return save_mode; }
void SetFlushAfterUpdate(bool on) { flush_after_update = on; }
bool FlushAfterUpdate() { return flush_after_update; }
void SetStatusTextHook(StatusTextHook hook) { Hook() = std::move(hook); }

OpenFailureHook SetOpenFailureHook(OpenFailureHook hook) {
  return std::exchange(FailureHook(), std::move(hook));
}

bool RetryPrompt(bool ask) {
  if (EngineStatus.ok || isam::ErrorClass() != 2) {
    conflict_count = 0;
    return false;
  }
  // Another station is at work: a pass that batches its writes lets go of every table it keeps
  // locked before it waits, so that nobody waits for it in turn.
  if (conflict_count == 0) isam::EndKeptWriteBatches();
  if (++conflict_count <= kConflictsBeforeAsking) return true;
  if (!ask) {
    conflict_count = 0;
    return false;
  }
  const bool again = common::AskYesNo("(" + common::IntToText(EngineStatus.error) + ") " +
                                      common::Tis("มีการล็อคข้อมูลซ้อนกัน. โปรดลองใหม่อีกครั้ง"));
  conflict_count = 0;
  if (!again) EndProgramFromData(kExitLockConflictDeclined);
  return true;
}

int32_t ConflictCount() { return conflict_count; }

void OpenDataFile(DataFileHandle* handle, std::string_view name, int32_t record_length,
                  int key_count, const isam::KeyBlock& key_block) {
  EnsureEngineShutDownAtProgramEnd();
  if (record_length > kMaxRecordLength) RefuseRecordLength(name, record_length);
  RecoverInterruptedRepair(name);
  DataOk = false;
  // A table is made at most once per call: should it vanish again before it can be opened,
  // that is an open failure, not a reason to make it over and over.
  bool made = false;
  for (;;) {
    ShowStatusText(name);
    isam::OpenFileBlock(handle, name.substr(0, kMaxNameLength), true, save_mode);
    DataOk = EngineStatus.ok;
    if (DataOk) break;
    if (EngineStatus.error != isam::kErrFileNotFound || made) FailOpen(name, false);
    isam::MakeFileBlock(name, record_length, key_count, key_block);
    if (!EngineStatus.ok) FailOpen(name, true);
    made = true;
  }
  CheckRecordLength(*handle, name, record_length);
}

void CloseDataFile(DataFileHandle* handle) {
  isam::CloseFileBlock(handle);
  DataOk = EngineStatus.ok;
}

void AddDataRecord(DataFileHandle handle, const KeyTextFunction& key_text, int key_count,
                   int32_t* reference, std::span<const uint8_t> record) {
  DataOk = false;
  do {
    isam::LockFileBlock(handle);
  } while (RetryPrompt(true));
  // The record and its keys are one change group: a station that dies between two of its
  // changes leaves the table flagged for repair, also in save mode.
  isam::BeginChangeGroup(handle);
  // When the lock could not be had, the add fails (the block must be locked) and ends here.
  // A conflict here is a read or write of the table refused under another station's lock (the
  // engine reports it as 10397): the add is taken back by the engine and tried again.
  do {
    isam::AddRecord(handle, reference, record.data());
  } while (RetryPrompt(true));
  if (!FailureLeftNothing()) EndOnFatalError(true);
  if (!EngineStatus.ok) {
    const isam::EngineStatusPair failure = EngineStatus;
    isam::EndChangeGroup(handle, true);
    EngineStatus = failure;
    PostUpdateFlush(handle);
    isam::UnlockFileBlock(handle);
    return;
  }
  for (int i = 1; i <= key_count; ++i) {
    const std::string key = key_text(record, i);
    isam::AddKey(handle, i, *reference, CutKey(key));
    if (!FailureLeftNothing()) EndOnFatalError(true);
    if (!EngineStatus.ok) {
      const bool key_left_nothing = FailureLeftNothing();
      RemoveKeys(handle, key_text, i - 1, *reference, record);
      isam::DeleteRecord(handle, *reference);
      const isam::EngineStatusPair last = EngineStatus;
      // Only a record taken back with every key it had leaves the table whole.
      isam::EndChangeGroup(handle, key_left_nothing && last.ok);
      EngineStatus = last;
      PostUpdateFlush(handle);
      isam::UnlockFileBlock(handle);
      return;
    }
  }
  isam::EndChangeGroup(handle, true);
  // A flag that could not be lowered leaves the table flagged for the repair although the add is
  // whole: that is a failed write the run cannot get past.
  if (!EngineStatus.ok) FatalDataErrorInChange(EngineStatus.error);
  PostUpdateFlush(handle);
  isam::UnlockFileBlock(handle);
  DataOk = true;
}

void UpdateDataRecord(DataFileHandle handle, int32_t reference, std::span<const uint8_t> record) {
  DataOk = false;
  do {
    isam::LockRecord(handle, reference);
  } while (RetryPrompt(true));
  EndOnFatalError(false);
  if (!EngineStatus.ok) return ReleaseUpdateLocks(handle, reference, false);
  do {
    isam::LockFileBlock(handle);
  } while (RetryPrompt(true));
  EndOnFatalError(false);
  if (!EngineStatus.ok) return ReleaseUpdateLocks(handle, reference, true);
  // The current record is read into a buffer of its own, as large as any table's record, kept
  // from call to call.
  static std::vector<uint8_t> current;
  current.resize(std::max<size_t>(record.size(), kMaxRecordLength));
  // The read and the write are tried again after a conflict, as the locks were: a failed
  // rewrite that is given up on would lose the change without a word.
  do {
    isam::GetRecord(handle, reference, current.data(), false);
  } while (RetryPrompt(true));
  EndOnFatalError(false);
  if (!EngineStatus.ok || IsFreed(current)) return ReleaseUpdateLocks(handle, reference, true);
  do {
    isam::PutRecord(handle, reference, record.data(), false);
  } while (RetryPrompt(true));
  EndOnFatalError(true);
  if (!EngineStatus.ok) {
    PostUpdateFlush(handle);
    return ReleaseUpdateLocks(handle, reference, true);
  }
  PostUpdateFlush(handle);
  ReleaseUpdateLocks(handle, reference, true);
  DataOk = true;
}

void ReadDataRecord(DataFileHandle handle, int32_t reference, std::span<uint8_t> record) {
  DataOk = false;
  do {
    isam::GetRecord(handle, reference, record.data(), false);
  } while (RetryPrompt(true));
  EndOnFatalError(false);
  DataOk = EngineStatus.ok;
}

void FindDataKey(DataFileHandle handle, int key_number, int32_t* reference, std::string_view key) {
  const std::string_view cut = CutKey(key);
  DataOk = false;
  do {
    isam::FindKey(handle, key_number, reference, cut);
  } while (RetryPrompt(true));
  EndOnFatalError(false);
  DataOk = EngineStatus.ok;
}

void AppendPadded(std::string* key, std::string_view text, int width) {
  const size_t n = static_cast<size_t>(std::max(width, 0));
  if (n < text.size()) {
    key->append(text.substr(0, n));
  } else {
    key->append(text);
    key->append(n - text.size(), ' ');
  }
}

std::string PadText(std::string_view text, int width) {
  if (width < static_cast<int>(text.size())) return std::string(text.substr(0, std::max(width, 0)));
  std::string padded(text);
  padded.append(static_cast<size_t>(width) - text.size(), ' ');
  return padded;
}

}  // namespace qx::datafiles
