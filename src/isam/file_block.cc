#include "isam/file_block.h"

#include <algorithm>
#include <new>

#include "isam/btree.h"
#include "isam/engine_state.h"
#include "isam/engine_status.h"
#include "isam/journal.h"
#include "isam/lock_registry.h"
#include "isam/station_area.h"
#include "isam/write_batch.h"

namespace qx::isam {
namespace {

// ---------------------------------------------------------------------------------------------
// Entry and exit checks.

struct Operation {
  FileBlock* block = nullptr;
  bool temp_lock = false;
};

bool IsOpenBlock(const FileBlock* block) {
  const auto& blocks = Engine().open_blocks;
  return std::any_of(blocks.begin(), blocks.end(),
                     [block](const std::unique_ptr<FileBlock>& b) { return b.get() == block; });
}

// Takes the other stations' changes in before a read on an unlocked network block, holding the
// own-slot lock for the operation.
bool RefreshForOperation(FileBlock& block, Operation* op) {
  if (!Refresh(block, false)) return false;
  op->temp_lock = true;
  return true;
}

// Releases the own-slot lock the entry check took.
bool ReleaseOperationLock(FileBlock& block) { return ReleaseOwnSlot(block); }

// The first part of the entry check, for operations without a file block.
bool EnterEngine() {
  ResetStatus();
  if (!Engine().initialised) {
    SetError(kErrNotInitialised);
    return false;
  }
  return true;
}

// The entry check. The handle is looked up in the open list before it is read, so a stale
// handle is refused without touching freed memory.
bool Enter(DataFileHandle handle, int flags, Operation* op) {
  if (!EnterEngine()) return false;
  if (handle == nullptr || !IsOpenBlock(handle) || handle->marker != kFileBlockMarker) {
    SetError(kErrInvalidFileBlock);
    return false;
  }
  FileBlock& block = *handle;
  op->block = &block;
  if ((flags & kOpLockRequired) && block.network && !block.network->locked) {
    SetError(kErrMustBeLocked);
    return false;
  }
  if (flags & kOpKeyNumber) {
    const int key = flags & 0xFF;
    if (key < 1 || key > block.key_count) {
      SetError(kErrInvalidKeyNumber);
      return false;
    }
  }
  if ((flags & kOpRefresh) && block.network && !block.network->locked) {
    if (!RefreshForOperation(block, op)) {
      if (EngineStatus.error == kErrUndefinedAccess) SetError(kErrRefreshPrevented);
      return false;
    }
  }
  return true;
}

void Exit(const Operation& op) {
  if (!Engine().initialised || EngineStatus.error == kErrInvalidFileBlock) return;
  if (op.block == nullptr) return;
  if (op.block->network && EngineStatus.error == kErrUndefinedAccess) {
    SetError(kErrLockPreventsAtEnd);
  }
  if (op.temp_lock && !ReleaseOperationLock(*op.block)) SetError(kErrStationUnlock);
}

// Flags of a key operation on index `index`; an index outside 0..255 can never pass the check.
int KeyFlags(int flags, int index) {
  return flags | kOpKeyNumber | (index >= 1 && index <= 0xFF ? index : 0);
}

// ---------------------------------------------------------------------------------------------
// Commit helpers.

// Sets the modified mark, and byte 20 of the data file, before the first change since the block
// was opened, locked or flushed. In save mode the journal protects the change instead. A block
// that keeps its modified mark over an unlock (single-user engine) sets the byte again once the
// unlock has cleared it: changes made after a commit are uncommitted too.
bool BeginChange(FileBlock& block) {
  const bool first = !block.modified;
  block.modified = true;
  if (InSaveMode(block) || (!first && block.data.modified_flag)) return true;
  if (!WriteModifiedFlag(block.data_file, true)) return false;
  block.data.modified_flag = true;
  return true;
}

Tree TreeOf(FileBlock& block, int index) { return Tree{*Engine().pool, block.index, index}; }

// ---------------------------------------------------------------------------------------------
// Names.

std::string WithExtension(std::string_view part, std::string_view extension) {
  const size_t dot = part.rfind('.');
  std::string name;
  if (dot != std::string_view::npos && part.find('/', dot) == std::string_view::npos) {
    name.assign(part.substr(0, dot + 1));
  } else {
    name.assign(part);
    name += '.';
  }
  name.append(extension);
  return name;
}

// ---------------------------------------------------------------------------------------------
// Opening.

struct OpenProgress {
  TableFileNames names;
  bool network = false;
  bool save_mode = false;
  bool shared = false;
  bool dialog_needed = false;
  EngineFile dialog;
  bool dialog_existed = false;
  bool dialog_created = false;
  bool open_locked = false;
  DialogState dialog_state = DialogState::kAbsent;
  int64_t dialog_length = 0;
  std::unique_ptr<FileBlock> block;
  FileBlock* listed = nullptr;  // the block once it is in the open list
};

// The dialog file, created with one byte when it is needed and missing.
bool OpenDialogFile(OpenProgress& p) {
  p.dialog.name = p.names.dialog;
  if (OpenEngineFile(p.dialog, p.shared)) {
    p.dialog_existed = true;
    return true;
  }
  if (EngineStatus.error != kErrFileNotFound) return false;
  ResetStatus();
  if (!p.dialog_needed) return true;
  const uint8_t first_byte = 0;
  if (!CreateEngineFile(p.dialog)) return false;
  p.dialog_created = true;
  if (!WriteAt(p.dialog, 0, 1, &first_byte) || !CloseEngineFile(p.dialog)) return false;
  if (OpenEngineFile(p.dialog, p.shared)) return true;
  // Between the close and this open another station made the file anew, or one whose open
  // failed removed it again. That is a conflict to retry: reporting the file as missing would
  // tell the caller the table is gone. Nor is the file this open's to delete any more.
  p.dialog_created = false;
  if (EngineStatus.error == kErrFileNotFound) SetError(kErrUndefinedAccess);
  return false;
}

// The open lock keeps other stations out while this one sets up. A station that finds it taken
// knocks while it waits, so that a write batch holding it lets go at the end of its batch.
bool TakeOpenLock(OpenProgress& p) {
  if (!p.shared) return true;
  const bool locked = LockRegionKnocking(p.dialog.handle, kOpenLockStart, kOpenLockLength,
                                         RetryDelay(), FileLockTotal(), kRequestByte);
  if (!locked) {
    SetError(kErrLockPrevents);
    return false;
  }
  p.open_locked = true;
  return true;
}

// The block and its data header.
bool OpenDataFile(OpenProgress& p) {
  p.block.reset(new (std::nothrow) FileBlock());
  if (!p.block) {
    SetError(kErrNoMemoryForOpen);
    return false;
  }
  FileBlock& block = *p.block;
  block.data_file.name = p.names.data;
  block.data_file.writes_ahead = true;
  if (!OpenEngineFile(block.data_file, p.shared) || !ReadDataHeader(block.data_file, &block.data)) {
    return false;
  }
  if (block.data.key_count > kMaxKeyCount) {
    SetError(kErrTooManyKeys);
    return false;
  }
  // A record length below the header's size cannot come from a sound file, and record slots
  // would overlap the header.
  if (block.data.record_length < kMinRecordLength) {
    SetError(kErrConsistency);
    return false;
  }
  block.key_count = block.data.key_count;
  return true;
}

// The index file and its headers.
bool OpenIndexFile(OpenProgress& p) {
  FileBlock& block = *p.block;
  block.index.key_count = block.key_count;
  try {
    block.index.indexes.reserve(block.key_count);
  } catch (const std::bad_alloc&) {
    SetError(kErrNoMemoryForDescriptors);
    return false;
  }
  if (block.key_count == 0) return true;
  block.index.file.name = p.names.index;
  if (!OpenEngineFile(block.index.file, p.shared)) {
    if (EngineStatus.error != kErrTooManyOpenFiles) SetError(kErrFileDefect);
    return false;
  }
  return ReadIndexHeaders(block.index);
}

// A data file left half-changed is refused; a sound block joins the open list.
bool ListBlock(OpenProgress& p) {
  if (p.block->data.modified_flag) {
    SetError(kErrFileDefect);
    return false;
  }
  p.block->modified = false;
  try {
    Engine().open_blocks.push_back(std::move(p.block));
  } catch (const std::bad_alloc&) {
    SetError(kErrNoMemoryForOpen);
    return false;
  }
  p.listed = Engine().open_blocks.back().get();
  return true;
}

// What the existing dialog file holds: one byte (empty), a station area of this
// block's slot size, or anything else, which is a journal to replay. A file just created is
// empty; a valid one keeps its length as D.
bool CheckDialog(OpenProgress& p) {
  p.dialog_length = StationAreaLength(p.listed->key_count, Engine().station_count);
  if (!p.dialog.is_open()) return true;
  if (p.dialog_created) {
    p.dialog_state = DialogState::kEmpty;
    return true;
  }
  int64_t length = 0;
  if (!CheckDialogFile(p.dialog, p.listed->key_count, p.shared, &p.dialog_state, &length)) {
    return false;
  }
  if (p.dialog_state == DialogState::kValid) p.dialog_length = length;
  return true;
}

// A dialog file that must be set up again may not be while other stations use it.
bool RefuseSetUpWhileShared(OpenProgress& p) {
  if (!p.dialog.is_open() || p.dialog_state == DialogState::kValid || !p.shared) return true;
  if (NoStationPresent(p.dialog)) return true;
  SetError(kErrNotExclusive);
  return false;
}

// Save mode takes effect with the journal. A block without a network record starts from an
// empty journal even when it finds a valid station area: records appended after the area's
// marker would never be replayed.
bool AttachJournal(OpenProgress& p) {
  FileBlock& block = *p.listed;
  if (!p.save_mode) return true;
  block.journal.reset(new (std::nothrow) DialogJournal(block));
  if (!block.journal) {
    SetError(kErrNoMemoryForOpen);
    return false;
  }
  block.index.journal = block.journal.get();
  if (p.network || p.dialog_state != DialogState::kValid) return true;
  if (!ClearJournal(block)) return false;
  p.dialog_state = DialogState::kEmpty;
  return true;
}

// The network record, and the station number when shared.
bool AttachNetwork(OpenProgress& p) {
  if (!p.network) return true;
  return AttachNetworkRecord(*p.listed, p.dialog_length, p.shared);
}

// Replays a dialog file left as a journal; it is empty afterwards.
bool ReplayDialogJournal(OpenProgress& p) {
  if (p.dialog_state != DialogState::kNeedsRecovery) return true;
  if (!JournalReplay(*p.listed)) return false;
  p.dialog_state = DialogState::kEmpty;
  return true;
}

// A network block with an empty dialog file sets up the station slots.
bool SetUpStationSlots(OpenProgress& p) {
  if (!p.network || p.dialog_state != DialogState::kEmpty) return true;
  return InitialiseStationSlots(*p.listed);
}

// Lets other stations open the block again.
bool ReleaseOpenLock(OpenProgress& p) {
  if (!p.open_locked) return true;
  // The dialog file belongs to the block by now.
  if (!UnlockRegion(p.listed->dialog_file.handle, kOpenLockStart, kOpenLockLength)) {
    SetError(kErrOpenUnlock);
    return false;
  }
  p.open_locked = false;
  return true;
}

// A dialog file the block does not need is closed, and deleted when it was there
// before (a leftover of network or save-mode use).
bool SettleDialogFile(OpenProgress& p) {
  FileBlock& block = *p.listed;
  if (p.dialog_needed || !block.dialog_file.is_open()) return true;
  if (!CloseEngineFile(block.dialog_file)) return false;
  if (p.dialog_existed && !DeleteEngineFile(block.dialog_file.name)) return false;
  return true;
}

void RemoveFromOpenList(FileBlock* block) {
  auto& blocks = Engine().open_blocks;
  blocks.erase(
      std::remove_if(blocks.begin(), blocks.end(),
                     [block](const std::unique_ptr<FileBlock>& b) { return b.get() == block; }),
      blocks.end());
}

// Undoes a failed open in reverse order; EngineStatus keeps the failure.
void UndoOpen(OpenProgress& p) {
  const EngineStatusPair failure = EngineStatus;
  FileBlock* block = p.listed != nullptr ? p.listed : p.block.get();
  if (block != nullptr) {
    block->network.reset();
    block->index.journal = nullptr;
    block->journal.reset();
    if (block->index.file.is_open()) CloseEngineFile(block->index.file);
    if (block->data_file.is_open()) CloseEngineFile(block->data_file);
    if (block->dialog_file.is_open()) p.dialog = block->dialog_file;
    if (p.listed != nullptr) Engine().pool->DropPages(p.listed->index);
    if (p.listed != nullptr) RemoveFromOpenList(p.listed);
    p.block.reset();
  }
  if (p.open_locked) UnlockRegion(p.dialog.handle, kOpenLockStart, kOpenLockLength);
  if (p.dialog.is_open()) CloseEngineFile(p.dialog);
  if (p.dialog_created) DeleteEngineFile(p.dialog.name);
  EngineStatus = failure;
  if (p.network && EngineStatus.error == kErrUndefinedAccess) SetError(kErrLockPrevents);
}

bool RunOpenSteps(OpenProgress& p) {
  if (!OpenDialogFile(p) || !TakeOpenLock(p) || !OpenDataFile(p) || !OpenIndexFile(p) ||
      !ListBlock(p) || !CheckDialog(p) || !RefuseSetUpWhileShared(p)) {
    return false;
  }
  FileBlock& block = *p.listed;
  block.dialog_file = p.dialog;
  p.dialog = EngineFile{};
  block.save_mode = p.save_mode;
  return AttachJournal(p) && AttachNetwork(p) && ReplayDialogJournal(p) && SetUpStationSlots(p) &&
         ReleaseOpenLock(p) && SettleDialogFile(p);
}

// ---------------------------------------------------------------------------------------------
// Closing.

bool CommitOnClose(FileBlock& block) {
  if ((block.network && Engine().network_present) || InSaveMode(block)) return true;
  return WritePagesAndHeaders(block, false) && WriteDataHeader(block.data_file, block.data);
}

// Gives up the station, the pages and the files. Everything here runs whatever fails, and any
// failure is reported as 10160.
void ReleaseBlock(FileBlock* block) {
  bool ok = true;
  if (block->network) ok = ReleaseStation(*block);
  block->network.reset();
  if (block->dialog_file.is_open()) ok = CloseEngineFile(block->dialog_file) && ok;
  Engine().pool->DropPages(block->index);
  if (block->index.file.is_open()) ok = CloseEngineFile(block->index.file) && ok;
  if (block->data_file.is_open()) ok = CloseEngineFile(block->data_file) && ok;
  block->marker = 0;
  RemoveFromOpenList(block);
  if (!ok) SetError(kErrNotCorrectlyClosed);
}

// A network block gives up its record locks and its file-block lock first.
bool ReleaseNetworkLocks(FileBlock& block) {
  if (!block.network) return true;
  for (const int32_t reference : std::vector<int32_t>(block.network->record_locks)) {
    UnlockRecord(&block, reference);
    if (!EngineStatus.ok) {
      SetError(kErrCloseRecordLocks);
      return false;
    }
  }
  if (block.network->locked) {
    UnlockFileBlock(&block);
    if (!EngineStatus.ok) {
      SetError(kErrCloseBlockLock);
      return false;
    }
  }
  ResetStatus();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Keys.

SearchKey MakeSearchKey(std::string_view key, int32_t reference) {
  const size_t length = std::min<size_t>(key.size(), kMaxKeyLen);
  return SearchKey{reinterpret_cast<const uint8_t*>(key.data()), static_cast<int>(length),
                   reference};
}

// A record change that a save-mode change group makes after its first change: the raised flag
// protects it, and the header goes back to the disk at once, still flagged, since a save-mode
// unlock writes no data header.
bool WriteBackFlaggedHeader(FileBlock& block) {
  return WriteDataHeader(block.data_file, block.data, true) &&
         (!CommitsByItself(block) || FlushForBlock(block, block.data_file));
}

// The record and key changes; in save mode the journal wraps each one, rolling a failure back.
void AddRecordTo(FileBlock& block, const void* record, int32_t* reference) {
  if (!BeginChange(block)) return;
  if (GroupFlagRaised(block)) {
    if (AddDataRecord(block.data_file, block.data, record, reference)) WriteBackFlaggedHeader(block);
    return;
  }
  if (InSaveMode(block)) return JournaledAddRecord(block, record, reference);
  AddDataRecord(block.data_file, block.data, record, reference);
}

void DeleteRecordFrom(FileBlock& block, int32_t reference) {
  if (reference < 1 || reference > block.data.chain.allocated) {
    SetError(kErrRecordOutOfRange);
    return;
  }
  if (!BeginChange(block)) return;
  if (GroupFlagRaised(block)) {
    if (DeleteDataRecord(block.data_file, block.data, reference)) WriteBackFlaggedHeader(block);
    return;
  }
  if (InSaveMode(block)) return JournaledDeleteRecord(block, reference);
  DeleteDataRecord(block.data_file, block.data, reference);
}

// A record rewrite. The journal holds no record images, and a rewrite is one write that a kill
// can cut short: the system copies a write that straddles a page of the file's cache page by
// page, so a station dying in between leaves a record whose first bytes are new and whose last
// are old, with every key still pointing at it. In save mode the rewrite therefore raises the
// modified flag before the write and lowers it after: a station dying in the middle leaves the
// table flagged for repair. Inside a change group the group's flag serves (a rewrite that is a
// group's first change raises it for the group, which lowers it at its end); a write that fails
// leaves the flag raised, as the record may be half written. A network block without its lock
// leaves the flag alone: the other stations would take it for a dead station's and refuse the
// table. A block that commits by itself has the flag, then the record on the disk before the
// next step; a shared block relies on the order of its writes, as its journal does, and flushes
// once the flag is down, so that a station killed during the flush leaves nothing flagged.
void RewriteRecord(FileBlock& block, int32_t reference, const void* record) {
  if (!InSaveMode(block)) {
    WriteDataRecord(block.data_file, block.data, reference, record);
    return;
  }
  // A table this block left flagged (a group that did not end whole) stays flagged.
  const bool flag = !GroupFlagRaised(block) && !block.group.keep_flag &&
                    (!block.network || block.network->locked);
  const bool for_group = flag && block.group.open;
  const bool durable = CommitsByItself(block);
  if (for_group) {
    if (!RaiseGroupFlag(block)) return;
  } else if (flag && (!WriteModifiedFlag(block.data_file, true) ||
                      (durable && !FlushForBlock(block, block.data_file)))) {
    return;
  }
  if (!WriteDataRecord(block.data_file, block.data, reference, record) ||
      (durable && !FlushForBlock(block, block.data_file))) {
    return;
  }
  if (flag && !for_group && !WriteModifiedFlag(block.data_file, false)) return;
  if (!durable) FlushForBlock(block, block.data_file);
}

void AddKeyTo(FileBlock& block, int index, const SearchKey& key) {
  if (key.length > block.index.at(index).key_len) {
    SetError(kErrKeyTooLong);
    return;
  }
  if (!BeginChange(block)) return;
  bool added = false;
  if (InSaveMode(block)) {
    JournaledAddKey(block, index, key, &added);
  } else {
    InsertEntry(TreeOf(block, index), key, &added);
  }
  if (EngineStatus.ok && !added) SetError(kErrDuplicateKey);
}

void DeleteKeyFrom(FileBlock& block, int index, const SearchKey& key) {
  if (!BeginChange(block)) return;
  bool removed = false;
  if (InSaveMode(block)) {
    JournaledDeleteKey(block, index, key, &removed);
  } else {
    DeleteEntry(TreeOf(block, index), key, &removed);
  }
  if (EngineStatus.ok && !removed) SetError(kErrDeleteKeyNotFound);
}

bool FindInIndex(FileBlock& block, int index, const SearchKey& key, int32_t* reference) {
  const Tree tree = TreeOf(block, index);
  bool found = false;
  if (!SearchTree(tree, key, &found, reference)) return false;
  if (found) return true;
  if (!block.index.at(index).header.allow_duplicates) return false;
  // (key, 0) sorts before every entry of that key, so the next entry is the one with the
  // smallest reference, if the key is there at all.
  EntryView next;
  if (!NextEntry(tree, key, &next)) return false;
  if (CompareKeyBytes(next.key, next.key_length, key.bytes, key.length) != 0) return false;
  *reference = next.reference;
  return true;
}

}  // namespace

FileBlock::FileBlock() = default;
FileBlock::~FileBlock() = default;

bool InSaveMode(const FileBlock& block) { return block.save_mode && block.journal != nullptr; }

bool CommitsByItself(const FileBlock& block) {
  return block.network == nullptr || Engine().single_user;
}

bool RaiseGroupFlag(FileBlock& block) {
  if (!block.group.open || block.group.flag_raised || !InSaveMode(block)) return true;
  if (!WriteModifiedFlag(block.data_file, true) ||
      (CommitsByItself(block) && !FlushForBlock(block, block.data_file))) {
    return false;
  }
  block.group.flag_raised = true;
  return true;
}

bool GroupFlagRaised(const FileBlock& block) {
  return block.group.open && block.group.flag_raised && InSaveMode(block);
}

bool NoReopenOnFlush(const FileBlock& block) {
  return block.network != nullptr && Engine().network_present;
}

bool WritePagesAndHeaders(FileBlock& block, bool give_up) {
  if (block.key_count == 0) return true;
  return Engine().pool->WriteDirtyPages(block.index, give_up) &&
         WriteDirtyIndexHeaders(block.index);
}

bool FlushForBlock(const FileBlock& block, EngineFile& file) {
  bool in_place = true;
  if (!FlushEngineFile(file, NoReopenOnFlush(block), &in_place)) return false;
  if (!in_place) FileLength(file);
  return true;
}

bool TableFileNamesFor(std::string_view name, TableFileNames* names) {
  const size_t semicolon = name.find(';');
  std::string_view data_part = name.substr(0, semicolon);
  std::string_view index_part = data_part;
  if (semicolon != std::string_view::npos) {
    index_part = name.substr(semicolon + 1);
    index_part = index_part.substr(0, index_part.find(';'));
  }
  if (data_part.size() > kMaxNamePart || index_part.size() > kMaxNamePart) return false;
  names->data = WithExtension(data_part, "DAT");
  names->index = WithExtension(index_part, "IX");
  names->dialog = WithExtension(data_part, "DIA");
  return true;
}

void MakeFileBlock(std::string_view name, int32_t record_length, int key_count,
                   const KeyBlock& key_block) {
  if (!EnterEngine()) return;
  TableFileNames names;
  if (!TableFileNamesFor(name, &names)) {
    SetError(kErrInvalidPathName);
    return;
  }
  if (record_length < kMinRecordLength) SetError(kErrRecordLength);
  if (key_count > kMaxKeyCount || key_count < 0) SetError(kErrInvalidKeyCount);
  if (!EngineStatus.ok) return;
  DeleteEngineFile(names.index);
  DeleteEngineFile(names.dialog);
  DeleteEngineFile(names.data);
  ResetStatus();
  EngineFile data;
  data.name = names.data;
  EngineFile index;
  index.name = names.index;
  bool made_index = false;
  if (MakeDataFile(data, record_length, key_count) && CloseEngineFile(data) && key_count > 0) {
    made_index = MakeIndexFile(index, key_count, key_block.data());
    made_index = made_index && CloseEngineFile(index);
  }
  if (EngineStatus.ok) return;
  const EngineStatusPair failure = EngineStatus;
  if (data.is_open()) CloseEngineFile(data);
  if (index.is_open()) CloseEngineFile(index);
  DeleteEngineFile(names.index);
  DeleteEngineFile(names.data);
  EngineStatus = failure;
}

void OpenFileBlock(DataFileHandle* handle, std::string_view name, bool network, bool save_mode) {
  if (!EnterEngine()) return;
  OpenProgress p;
  if (!TableFileNamesFor(name, &p.names)) {
    SetError(kErrInvalidPathName);
    return;
  }
  p.network = network;
  p.save_mode = save_mode;
  p.shared = network && Engine().network_present;
  p.dialog_needed = network || save_mode;
  if (!RunOpenSteps(p)) {
    UndoOpen(p);
    return;
  }
  p.listed->marker = kFileBlockMarker;
  *handle = p.listed;
}

void CloseFileBlock(DataFileHandle* handle) {
  Operation op;
  if (handle == nullptr || !Enter(*handle, 0, &op)) return;
  FileBlock* block = op.block;
  if (!IsOpenBlock(block)) {
    SetError(kErrFileBlockNotOpen);
    return;
  }
  // A batch ends with the block: the unlock below commits what it kept.
  block->batch.reset();
  if (!ReleaseNetworkLocks(*block) || !CommitOnClose(*block)) return Exit(op);
  // From here on the block is freed, so the exit check has nothing left to look at.
  ReleaseBlock(block);
  // The block is gone even when a closing step failed (10160), so the handle goes with it.
  *handle = nullptr;
}

void FlushFileBlock(DataFileHandle handle) {
  Operation op;
  if (!Enter(handle, 0, &op)) return;
  FileBlock& block = *op.block;
  if (InSaveMode(block) || (block.network && !block.network->locked)) return Exit(op);
  const bool modified = block.modified;
  bool ok = true;
  if (block.network) {
    ok = (!modified || CommitAndPublish(block)) && FlushForBlock(block, block.data_file) &&
         (!modified || FlushForBlock(block, block.dialog_file));
  } else if (modified) {
    ok = WritePagesAndHeaders(block, false) && WriteDataHeader(block.data_file, block.data) &&
         FlushForBlock(block, block.data_file);
  }
  ok = ok && (!modified || block.key_count == 0 || FlushForBlock(block, block.index.file));
  if (ok) block.modified = false;
  Exit(op);
}

void LockFileBlock(DataFileHandle handle) {
  Operation op;
  if (!Enter(handle, 0, &op)) return;
  FileBlock& block = *op.block;
  if (block.network && !block.network->locked) {
    if (block.batch) {
      LockInBatch(block);
    } else {
      LockBlock(block);
    }
  }
  Exit(op);
}

void UnlockFileBlock(DataFileHandle handle) {
  Operation op;
  if (!Enter(handle, 0, &op)) return;
  FileBlock& block = *op.block;
  if (block.network && block.network->locked && !(block.batch && KeepLockInBatch(block))) {
    UnlockBlock(block);
  }
  Exit(op);
}

void BeginWriteBatch(DataFileHandle handle, const WriteBatchLimits& limits) {
  Operation op;
  // In save mode every operation writes its changes back at once; there is nothing to batch.
  if (Enter(handle, 0, &op) && op.block->network && !InSaveMode(*op.block)) {
    FileBlock& block = *op.block;
    if (!block.batch) {
      block.batch.reset(new (std::nothrow) WriteBatch());
      if (!block.write_back) block.write_back.reset(new (std::nothrow) WriteBack(block.data.record_length));
      if (!block.batch || !block.write_back) {
        block.batch.reset();
        SetError(kErrNoMemoryForNetwork);
      }
    }
    if (block.batch) {
      block.batch->limits = limits;
      Engine().pool->Grow(limits.page_buffers);
    }
  }
  Exit(op);
}

void EndWriteBatch(DataFileHandle handle, WriteBatchStats* stats) {
  Operation op;
  if (Enter(handle, 0, &op) && op.block->batch) {
    FileBlock& block = *op.block;
    const bool holding = block.batch->holding;
    if (stats != nullptr) *stats = block.batch->stats;
    block.batch.reset();
    if (holding && block.network->locked) UnlockBlock(block);
  }
  Exit(op);
}

bool IsFileBlockLocked(DataFileHandle handle) {
  Operation op;
  if (!Enter(handle, 0, &op)) return false;
  const bool locked = op.block->network && op.block->network->locked;
  Exit(op);
  return locked;
}

void LockRecord(DataFileHandle handle, int32_t reference) {
  Operation op;
  if (!Enter(handle, 0, &op)) return;
  if (op.block->network) LockRecordOf(*op.block, reference);
  Exit(op);
}

void UnlockRecord(DataFileHandle handle, int32_t reference) {
  Operation op;
  if (!Enter(handle, 0, &op)) return;
  if (op.block->network) UnlockRecordOf(*op.block, reference);
  Exit(op);
}

void GetRecord(DataFileHandle handle, int32_t reference, void* record, bool no_refresh) {
  Operation op;
  if (Enter(handle, no_refresh ? 0 : kOpRefresh, &op)) {
    ReadDataRecord(op.block->data_file, op.block->data, reference, record);
  }
  Exit(op);
}

void PutRecord(DataFileHandle handle, int32_t reference, const void* record, bool no_lock_check) {
  Operation op;
  if (Enter(handle, kOpWrite | (no_lock_check ? 0 : kOpLockRequired), &op)) {
    FileBlock& block = *op.block;
    if (reference == 0) {
      SetError(kErrRecordZero);
    } else if (BeginChange(block)) {
      RewriteRecord(block, reference, record);
    }
  }
  Exit(op);
}

void AddRecord(DataFileHandle handle, int32_t* reference, const void* record) {
  Operation op;
  if (Enter(handle, kOpWrite | kOpLockRequired, &op)) {
    AddRecordTo(*op.block, record, reference);
  }
  Exit(op);
}

void DeleteRecord(DataFileHandle handle, int32_t reference) {
  Operation op;
  if (Enter(handle, kOpWrite | kOpLockRequired, &op)) {
    DeleteRecordFrom(*op.block, reference);
  }
  Exit(op);
}

void AddKey(DataFileHandle handle, int index, int32_t reference, std::string_view key) {
  Operation op;
  if (Enter(handle, KeyFlags(kOpWrite | kOpLockRequired, index), &op)) {
    AddKeyTo(*op.block, index, MakeSearchKey(key, reference));
  }
  Exit(op);
}

void DeleteKey(DataFileHandle handle, int index, int32_t reference, std::string_view key) {
  Operation op;
  if (Enter(handle, KeyFlags(kOpWrite | kOpLockRequired, index), &op)) {
    DeleteKeyFrom(*op.block, index, MakeSearchKey(key, reference));
  }
  Exit(op);
}

void FindKey(DataFileHandle handle, int index, int32_t* reference, std::string_view key) {
  Operation op;
  *reference = 0;
  if (Enter(handle, KeyFlags(kOpRefresh, index), &op)) {
    if (!FindInIndex(*op.block, index, MakeSearchKey(key, 0), reference)) {
      *reference = 0;
      const int32_t error = EngineStatus.error;
      if (error == 0 || (error >= 10200 && error <= 10299)) SetError(kErrKeyNotFound);
    }
  }
  Exit(op);
}

void EndKeptWriteBatches() {
  if (Engine().initialised) EndKeptBatches();
}

void BeginChangeGroup(DataFileHandle handle) {
  Operation op;
  if (Enter(handle, 0, &op)) {
    op.block->group.open = true;
    op.block->group.flag_raised = false;
  }
  Exit(op);
}

void EndChangeGroup(DataFileHandle handle, bool whole) {
  Operation op;
  if (Enter(handle, 0, &op)) {
    FileBlock& block = *op.block;
    const bool raised = block.group.flag_raised;
    block.group.open = false;
    block.group.flag_raised = false;
    if (!whole) {
      block.group.keep_flag = true;
      // Without save mode the first change raised the flag already.
      if (InSaveMode(block) && !raised && block.modified) {
        WriteModifiedFlag(block.data_file, true);
      }
    } else if (raised && WriteModifiedFlag(block.data_file, false) && CommitsByItself(block)) {
      FlushForBlock(block, block.data_file);
    }
    // In save mode no commit clears the flag after the group, so the block keeps no flag of its
    // own: a flag found at its next lock was left by a station that died in the middle of a
    // group, or by a group of this one that did not end whole, and is refused as such. (Kept
    // raised in memory, the lock would take the flag for this block's own and let the next
    // journaled change write the data header back unflagged, hiding the damage.)
    if (InSaveMode(block)) block.data.modified_flag = false;
  }
  Exit(op);
}

void GetFileBlockInfo(DataFileHandle handle, FileBlockInfo* info) {
  Operation op;
  if (Enter(handle, 0, &op)) {
    const FileBlock& block = *op.block;
    info->record_length = block.data.record_length;
    info->key_count = block.key_count;
    info->records_allocated = block.data.chain.allocated;
    info->free_count = block.data.chain.free_count;
  }
  Exit(op);
}

}  // namespace qx::isam
