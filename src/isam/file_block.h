// File blocks: the open form of one table, its data file NAME.DAT, index file NAME.IX and dialog
// file NAME.DIA with their headers in memory, and the record and key operations on it.
//
// Every operation runs the entry check (engine started, live handle, and as its flags ask: the
// block locked for changes in network use, the key number in range, the other stations' changes
// taken in) and the exit check, and reports through EngineStatus.
//
// A block opened for network use carries a network record (station, file-block lock, record
// locks, change bitmaps in the dialog file). A block without one is a single-station block: its
// lock operations do nothing, and its changes are committed when it is flushed or closed.
#ifndef QX_ISAM_FILE_BLOCK_H_
#define QX_ISAM_FILE_BLOCK_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "isam/data_file.h"
#include "isam/engine_file.h"
#include "isam/index_file.h"
#include "isam/write_back.h"
#include "isam/write_batch.h"

namespace qx::isam {

inline constexpr int32_t kFileBlockMarker = 0x11195851;

// Operation flags of the entry check.
inline constexpr int kOpWrite = 0x800;
inline constexpr int kOpLockRequired = 0x100;
inline constexpr int kOpRefresh = 0x200;
inline constexpr int kOpKeyNumber = 0x400;  // the key number sits in the low byte

// Parts of a table name longer than this are refused.
inline constexpr size_t kMaxNamePart = 192;

// The key-descriptor block: pair i (1..100) at bytes 2i-2, 2i-1 is (KeyLen_i, AllowDuplicates_i).
using KeyBlock = std::array<uint8_t, kKeyBlockSize>;

// The state of a block opened for network use: its station, the file-block lock and the record
// locks it holds, and the flags of the change-bitmap exchange through the dialog file.
struct NetworkRecord {
  bool locked = false;               // this station holds the file-block lock
  bool temp_lock = false;            // the entry check holds the own-slot lock
  bool reset_pending = false;        // the next refresh re-reads every header
  bool publish_all_pending = false;  // the next publish sends all ones
  int32_t area_size = 0;             // D - 3
  int32_t slot_size = 0;             // S
  int32_t station = 0;               // 0 when not shared
  int32_t max_station = 0;
  std::vector<int32_t> record_locks;
  // Record locks taken while a write batch kept the file-block lock with no other station
  // there: nobody could ask for them, so they are not placed on the data file unless the
  // file-block lock is released while they are held (station_area.h, UnlockBlock).
  std::vector<int32_t> unplaced_record_locks;
  std::vector<uint8_t> area_buffer;  // the station area as a publish writes it
};

class DialogJournal;
struct WriteBatch;

// Several changes that belong together, such as a record and all its keys (see
// BeginChangeGroup).
struct ChangeGroup {
  bool open = false;
  bool flag_raised = false;  // save mode: this group set the data file's modified flag
  bool keep_flag = false;    // a group that did not end whole: commits leave the table flagged
};

struct FileBlock {
  FileBlock();
  ~FileBlock();

  int32_t marker = 0;
  EngineFile data_file;
  IndexFile index;  // the index file with descriptors 1..KeyCount
  EngineFile dialog_file;
  DataHeader data;  // descriptor 0
  int key_count = 0;
  bool modified = false;
  bool save_mode = false;
  // The dialog-file journal of save mode; save mode takes effect only once it is attached.
  std::unique_ptr<DialogJournal> journal;
  std::unique_ptr<NetworkRecord> network;
  ChangeGroup group;
  // Present while a write-batch scope is open on the block (write_batch.h).
  std::unique_ptr<WriteBatch> batch;
  // The data file's kept writes while a batch holds the lock (write_back.h); made with the
  // scope, kept with the block.
  std::unique_ptr<WriteBack> write_back;
};

// A handle to an open file block; nullptr when none.
using DataFileHandle = FileBlock*;

// Figures of an open block for callers that size buffers or report.
struct FileBlockInfo {
  int32_t record_length = 0;
  int key_count = 0;
  int32_t records_allocated = 0;
  int32_t free_count = 0;
};

// The file names a table name stands for.
struct TableFileNames {
  std::string data;
  std::string index;
  std::string dialog;
};

// Splits "DATA" or "DATA;INDEX" into the three file names, each part getting its extension
// (a "." after the last "/" has its text replaced, otherwise "." and the extension are added).
// False for a part longer than 192 characters.
bool TableFileNamesFor(std::string_view name, TableFileNames* names);

// Creates the data file, and the index file when key_count > 0, of a new closed table: 10020
// record length below 21, 10050 more than 100 keys, 10055 a key length of 0 or over 100. Any
// existing files of that name are deleted first; on failure nothing is left behind.
void MakeFileBlock(std::string_view name, int32_t record_length, int key_count,
                   const KeyBlock& key_block);

// Opens a table; on success *handle refers to the open block. 10010 when the data file is marked
// modified or the index file cannot be opened, 10060 when the header gives over 100 keys,
// 10120..10122 for a damaged index header.
void OpenFileBlock(DataFileHandle* handle, std::string_view name, bool network, bool save_mode);

// Commits and closes a block; *handle becomes nullptr on success.
void CloseFileBlock(DataFileHandle* handle);

// Writes back every change and commits it (the data file's modified flag is cleared).
void FlushFileBlock(DataFileHandle handle);

// Takes the network write lock; nothing for a block without a network record.
void LockFileBlock(DataFileHandle handle);

// Publishes the changes and releases the network write lock; nothing without a network record.
void UnlockFileBlock(DataFileHandle handle);

// True when this process holds the block's network write lock.
bool IsFileBlockLocked(DataFileHandle handle);

// Locks record `reference` for this block; nothing without a network record.
void LockRecord(DataFileHandle handle, int32_t reference);

// Releases a record lock taken by LockRecord; nothing without a network record.
void UnlockRecord(DataFileHandle handle, int32_t reference);

// Reads record `reference` into `record` (RecordLength bytes).
void GetRecord(DataFileHandle handle, int32_t reference, void* record, bool no_refresh);

// Rewrites record `reference` (10130 for 0). In save mode the modified flag is raised while the
// record is written (see RewriteRecord in file_block.cc).
void PutRecord(DataFileHandle handle, int32_t reference, const void* record, bool no_lock_check);

// Stores a new record and sets *reference to its slot.
void AddRecord(DataFileHandle handle, int32_t* reference, const void* record);

// Frees record `reference` (10135 outside 1..RecordsAllocated).
void DeleteRecord(DataFileHandle handle, int32_t reference);

// Adds (key, reference) to index `index`: 10125 key longer than KeyLen, 10230 already present.
void AddKey(DataFileHandle handle, int index, int32_t reference, std::string_view key);

// Removes (key, reference) from index `index`: 10220 when absent. In a unique index the
// reference takes no part.
void DeleteKey(DataFileHandle handle, int index, int32_t reference, std::string_view key);

// Looks `key` up in index `index` and sets *reference (0 when not found, error 10200). Among
// equal keys of an index with duplicates the smallest reference is found.
void FindKey(DataFileHandle handle, int index, int32_t* reference, std::string_view key);

// Starts a change group: the changes up to EndChangeGroup belong together, as a record and all
// its keys do. Without save mode the modified flag is raised from a group's first change anyway.
// In save mode each change's journal is cleared when that change ends, so the group raises the
// flag itself once its first change is done, before that change's journal goes: a station dying
// between two changes of the group leaves the table flagged for repair, never half-changed and
// unflagged. A record change after the first change of a group is not journaled (its replay
// would write the data header, and with it a cleared flag); the flag protects it.
void BeginChangeGroup(DataFileHandle handle);

// Ends the change group. `whole`: the group's changes are all made, or all taken back, so the
// flag the group raised is lowered. Otherwise the table stays flagged for repair (also across
// the commit at the unlock), and every station's next open or lock is refused with 10010.
void EndChangeGroup(DataFileHandle handle, bool whole);

// Opens a write-batch scope on a network block (write_batch.h): until EndWriteBatch, its lock is
// kept across unlocks while no other station is there, batch by batch within `limits`. Nothing
// for a block without a network record or in save mode; a scope already open keeps going with
// the new limits.
void BeginWriteBatch(DataFileHandle handle, const WriteBatchLimits& limits = {});

// Closes the scope: a lock the current batch keeps is committed and released as UnlockFileBlock
// does (a failure to commit leaves the block locked, as there). *stats, when given, receives
// the scope's figures.
void EndWriteBatch(DataFileHandle handle, WriteBatchStats* stats = nullptr);

// Ends the current batch of every block whose write batch keeps its lock (EndKeptBatches of
// write_batch.h); the scopes stay open. EngineStatus is left as it was.
void EndKeptWriteBatches();

// Fills *info with the block's figures.
void GetFileBlockInfo(DataFileHandle handle, FileBlockInfo* info);

}  // namespace qx::isam

#endif  // QX_ISAM_FILE_BLOCK_H_
