#include "isam/journal.h"

#include <algorithm>
#include <cstring>

#include "common/byte_order.h"
#include "isam/engine_state.h"
#include "isam/engine_status.h"

namespace qx::isam {
namespace {

constexpr int kMaxPageRecordSize = 14 + kMaxPageSize * kMaxEntrySize;

// The system copies a write into a file page by page: a station killed in the middle of a write
// that straddles a page boundary leaves the part before the boundary, and nothing after it.
constexpr int64_t kFilePage = 4096;

bool StraddlesFilePage(int64_t at, uint32_t count) {
  return count > 0 && at / kFilePage != (at + count - 1) / kFilePage;
}

bool RepairFailed() {
  SetError(kErrRepairFailed);
  return false;
}

SlotPlace RecordPlace(const FileBlock& block) { return SlotPlace{block.data.record_length, 0}; }

// Replays read the dialog file front to back; every read must lie within the file.
struct JournalReader {
  EngineFile& file;
  int64_t length;
  // The index file's length: a journaled page existed before its operation, so it lies within
  // the file. (The block's headers in memory may be older than the journal: a rebuild replays
  // before this station took in what others changed.)
  int64_t index_length;
  int64_t at = 1;

  bool Read(uint32_t count, uint8_t* out) {
    if (at + count > length || !ReadAt(file, at, count, out)) return false;
    at += count;
    return true;
  }
};

// Restores one page before-image whose entry count `count` was read already.
bool ReplayPage(FileBlock& block, int count, JournalReader& reader) {
  uint8_t word[2];
  if (block.key_count == 0 || !reader.Read(2, word)) return false;
  const int i = common::LoadLe16(word);
  if (i < 1 || i > block.key_count) return false;
  IndexDescriptor& index = block.index.at(i);
  if (count > index.header.page_size) return false;
  const int entries = count * index.entry_size();
  uint8_t record[kMaxPageRecordSize];
  // The page's bytes 4 .. 6 + entries - 1, its number and its child 0.
  if (!reader.Read(2 + entries + 8, record)) return false;
  const int32_t page = common::LoadLe32(record + 2 + entries);
  if (page < 1 ||
      block.index.PagePosition(i, page) + index.header.page_byte_size > reader.index_length) {
    return false;
  }
  uint8_t image[kMaxPageBytes];
  common::StoreLe16(image, static_cast<uint16_t>(count));
  common::StoreLe32(image + 2, common::LoadLe32(record + 2 + entries + 4));
  std::memcpy(image + kPageHeaderSize, record + 2, entries);
  return WriteAt(block.index.file, block.index.PagePosition(i, page), kPageHeaderSize + entries,
                 image);
}

// Puts a free-chain link back into the first four bytes of the slot the image names as the
// head of its chain.
bool RestoreLink(EngineFile& file, const SlotChain& chain, SlotPlace place, int32_t link) {
  if (link == kNoLink) return true;
  if (chain.first_free < 1 || chain.first_free > chain.allocated) return false;
  uint8_t bytes[4];
  common::StoreLe32(bytes, link);
  return WriteAt(file, place.Of(chain.first_free), 4, bytes);
}

bool ReplayDataHeader(FileBlock& block, const uint8_t* image, int32_t link) {
  const DataHeader header = DecodeDataHeader(image);
  // A header of another record length or key count cannot be this table's.
  if (header.record_length != block.data.record_length ||
      header.key_count != block.data.key_count || header.chain.allocated < 0) {
    return false;
  }
  if (!RestoreLink(block.data_file, header.chain, RecordPlace(block), link)) return false;
  block.data.chain = header.chain;
  return WriteDataHeader(block.data_file, block.data);
}

bool ReplayIndexHeader(FileBlock& block, int i, const uint8_t* image, int32_t link) {
  IndexDescriptor& index = block.index.at(i);
  const IndexHeader header = DecodeIndexHeader(image);
  // A different page byte size would move every page of the file.
  if (header.page_byte_size != index.header.page_byte_size || header.chain.allocated < 0) {
    return false;
  }
  const SlotPlace place{block.index.section_size, index.section_offset};
  if (!RestoreLink(block.index.file, header.chain, place, link)) return false;
  const uint16_t page_size = index.header.page_size;
  index.header = header;
  index.header.page_size = page_size;
  index.cursor.valid = false;
  block.index.section_count = std::max(block.index.section_count, header.chain.allocated);
  return WriteIndexHeader(block.index, i);
}

// Restores one header before-image.
bool ReplayHeader(FileBlock& block, JournalReader& reader) {
  uint8_t record[kHeaderRecordSize - 2];
  if (!reader.Read(sizeof record, record)) return false;
  const int h = common::LoadLe16(record);
  const int32_t link = common::LoadLe32(record + 2 + kHeaderImageSize);
  if (h == 0) return ReplayDataHeader(block, record + 2, link);
  if (h > block.key_count) return false;
  return ReplayIndexHeader(block, h, record + 2, link);
}

// Replays records until the end of the file or the end marker; *ended_by_marker tells which.
bool ReplayRecords(FileBlock& block, JournalReader& reader, bool* ended_by_marker) {
  *ended_by_marker = false;
  for (;;) {
    uint8_t word[2];
    // A word the file cannot hold any more is the end of the journal.
    if (reader.at + 2 > reader.length) return true;
    if (!reader.Read(2, word)) return false;
    const int kind = common::LoadLe16(word);
    if (kind == kJournalEnd) {
      *ended_by_marker = true;
      return true;
    }
    bool replayed = false;
    if (kind >= 1 && kind <= kMaxPageSize) {
      replayed = ReplayPage(block, kind, reader);
    } else if (kind == kHeaderRecordKind) {
      replayed = ReplayHeader(block, reader);
    }
    if (!replayed) return false;
  }
}

// A block committing by itself makes a replayed state durable before the journal goes.
bool CommitReplay(FileBlock& block) {
  if ((block.data.dirty || !block.save_mode) && !WriteDataHeader(block.data_file, block.data)) {
    return false;
  }
  return FlushForBlock(block, block.data_file) &&
         (block.key_count == 0 || FlushForBlock(block, block.index.file));
}

DialogJournal& JournalOf(FileBlock& block) { return *block.journal; }

// Writes back what a key operation changed, flushing when the block commits by itself.
bool WriteBackKeyChange(FileBlock& block) {
  return WritePagesAndHeaders(block, false) &&
         (!CommitsByItself(block) || FlushForBlock(block, block.index.file));
}

bool WriteBackDataHeader(FileBlock& block) {
  return WriteDataHeader(block.data_file, block.data) &&
         (!CommitsByItself(block) || FlushForBlock(block, block.data_file));
}

void ClearJournaledFlags() { Engine().pool->ClearJournaledFlags(); }

// Replays the journal of a failed operation; when that works, the failure becomes
// `rolled_back`, otherwise the replay's own error stays.
void RollBack(FileBlock& block, int32_t rolled_back) {
  if (JournalReplay(block)) SetError(rolled_back);
  ClearJournaledFlags();
}

// Ends an operation: cleared journal on success, rolled back on failure. A change group raises
// the modified flag before the journal of its first change goes, so the group is never left
// unflagged between two of its changes.
void Finish(FileBlock& block, bool ok, int32_t rolled_back) {
  if (ok && RaiseGroupFlag(block) && ClearJournal(block)) {
    ClearJournaledFlags();
    return;
  }
  RollBack(block, rolled_back);
}

// Takes a record slot and journals the header as it was before; an allocation whose image
// cannot be journaled is undone.
bool AllocateJournaled(FileBlock& block, int32_t* reference) {
  const DataHeader before = block.data;
  block.data.dirty = true;
  if (!AllocateSlot(block.data_file, block.data.chain, RecordPlace(block), reference,
                    &block.data.reused)) {
    return false;
  }
  const int32_t link = block.data.reused ? block.data.chain.first_free : kNoLink;
  if (JournalOf(block).AppendDataHeader(before, link)) return true;
  block.data.chain = before.chain;
  return false;
}

}  // namespace

int PageRecordSize(int entries, int key_len) {
  return kPageHeaderSize + entries * (key_len + kEntryOverhead) + 8;
}

void DialogJournal::BeginOperation() {
  pages_.clear();
  held_index_ = 0;
}

void DialogJournal::HoldIndexHeader(int index) {
  held_index_ = index;
  held_header_ = block_.index.at(index).header;
}

bool DialogJournal::AppendPendingIndexHeader() {
  if (held_index_ == 0) return true;
  if (!AppendIndexHeader(held_index_, held_header_, kNoLink)) return false;
  held_index_ = 0;
  return true;
}

void DialogJournal::RestoreHeldHeader() {
  if (held_index_ == 0) return;
  IndexDescriptor& index = block_.index.at(held_index_);
  index.header = held_header_;
  index.cursor.valid = false;
  held_index_ = 0;
}

bool DialogJournal::AppendDataHeader(const DataHeader& image, int32_t link) {
  uint8_t bytes[kHeaderImageSize] = {};
  EncodeDataHeader(image, bytes);
  return AppendHeader(0, bytes, link);
}

bool DialogJournal::AppendDataHeaders(const DataHeader& first, int32_t first_link,
                                      const DataHeader& second, int32_t second_link) {
  uint8_t records[2 * kHeaderRecordSize] = {};
  const std::pair<const DataHeader*, int32_t> images[2] = {{&first, first_link},
                                                           {&second, second_link}};
  for (int r = 0; r < 2; ++r) {
    uint8_t* out = records + r * kHeaderRecordSize;
    common::StoreLe16(out, kHeaderRecordKind);
    common::StoreLe16(out + 2, 0);
    EncodeDataHeader(*images[r].first, out + 4);
    common::StoreLe32(out + 4 + kHeaderImageSize, images[r].second);
  }
  return AppendHeaderRecords(records, 2);
}

bool DialogJournal::AppendIndexHeader(int index, const IndexHeader& image, int32_t link) {
  uint8_t bytes[kHeaderImageSize];
  EncodeIndexHeader(image, bytes);
  return AppendHeader(index, bytes, link);
}

bool DialogJournal::Journaled(int index, int32_t page) const {
  return std::find(pages_.begin(), pages_.end(), std::make_pair(index, page)) != pages_.end();
}

bool DialogJournal::BeforePageChange(int index, int32_t page, const uint8_t* image) {
  if (Journaled(index, page)) return true;
  pages_.emplace_back(index, page);
  const int count = PageCount(image);
  // A page without entries has no record form (its first word would read as a damaged
  // journal); such a page only occurs with page sizes below 4, which this system never writes.
  if (count < 1 || count > kMaxPageSize) return true;
  const int entries = count * block_.index.at(index).entry_size();
  record_.resize(PageRecordSize(count, block_.index.at(index).key_len));
  // A page record too long for the file's first page does not open the journal (see Append):
  // the index header's image from before the operation goes first. Its replay restores what
  // the operation's own header record restores, so replaying both is replaying one.
  if (StraddlesFilePage(1, static_cast<uint32_t>(record_.size()))) {
    const int64_t end = FileLength(block_.dialog_file);
    if (end < 0) return false;
    const IndexHeader& before = held_index_ == index ? held_header_ : block_.index.at(index).header;
    if (end == 1 && !AppendIndexHeader(index, before, kNoLink)) return false;
  }
  uint8_t* out = record_.data();
  common::StoreLe16(out, static_cast<uint16_t>(count));
  common::StoreLe16(out + 2, static_cast<uint16_t>(index));
  std::memcpy(out + 4, image + 4, 2 + entries);
  common::StoreLe32(out + kPageHeaderSize + entries, page);
  common::StoreLe32(out + kPageHeaderSize + entries + 4, PageChild0(image));
  return Append(out, static_cast<uint32_t>(record_.size()));
}

bool DialogJournal::AfterPageAllocated(int index, int32_t page, bool reused) {
  pages_.emplace_back(index, page);
  if (held_index_ != index) return true;
  const int32_t link = reused ? block_.index.at(index).header.chain.first_free : kNoLink;
  // Should the append fail, the header stays held for the rollback; the new page was never
  // written, so its link needs no restoring.
  if (!AppendIndexHeader(index, held_header_, link)) return false;
  held_index_ = 0;
  return true;
}

bool DialogJournal::BeforeJournaledPageWrite() {
  if (!CommitsByItself(block_)) return true;
  if (!FlushForBlock(block_, block_.dialog_file)) return false;
  ClearJournaledFlags();
  return true;
}

// A record cut off by the end of the file reads as a damaged journal, and the table could not be
// opened again without a repair. So a record that straddles a page of the file goes in three
// writes: the end-of-journal word where the record begins, the rest of the record, then the
// record's first word over that end word. Cut short anywhere, the journal ends before the
// record, whose change has not begun, and the replay restores what came before. A journal's
// first record never needs this (it could not begin with the end word: at offset 1 that is the
// station area's mark); BeforePageChange keeps it within the file's first page.
bool DialogJournal::Append(const uint8_t* bytes, uint32_t count) {
  EngineFile& dialog = block_.dialog_file;
  const int64_t end = FileLength(dialog);
  if (end < 0) return false;
  if (end <= 1 || count <= 2 || !StraddlesFilePage(end, count)) {
    return WriteAt(dialog, end, count, bytes);
  }
  uint8_t end_word[2];
  common::StoreLe16(end_word, kJournalEnd);
  return WriteAt(dialog, end, 2, end_word) && WriteAt(dialog, end + 2, count - 2, bytes + 2) &&
         WriteAt(dialog, end, 2, bytes);
}

bool DialogJournal::AppendHeader(int number, const uint8_t* image, int32_t link) {
  uint8_t record[kHeaderRecordSize];
  common::StoreLe16(record, kHeaderRecordKind);
  common::StoreLe16(record + 2, static_cast<uint16_t>(number));
  std::memcpy(record + 4, image, kHeaderImageSize);
  common::StoreLe32(record + 4 + kHeaderImageSize, link);
  return AppendHeaderRecords(record, 1);
}

bool DialogJournal::AppendHeaderRecords(const uint8_t* records, int count) {
  return Append(records, static_cast<uint32_t>(count * kHeaderRecordSize)) &&
         (!CommitsByItself(block_) || FlushForBlock(block_, block_.dialog_file));
}

bool ClearJournal(FileBlock& block) {
  if (!WriteAt(block.dialog_file, 1, 0, nullptr)) return false;
  return !CommitsByItself(block) || FlushForBlock(block, block.dialog_file);
}

bool JournalReplay(FileBlock& block) {
  Engine().pool->DropPages(block.index);
  const uint8_t first_byte = 0;
  if (!WriteAt(block.dialog_file, 0, 1, &first_byte)) return RepairFailed();
  const int64_t length = FileLength(block.dialog_file);
  const int64_t index_length = block.key_count > 0 ? FileLength(block.index.file) : 0;
  if (length < 0 || index_length < 0) return RepairFailed();
  JournalReader reader{block.dialog_file, length, index_length};
  bool ended_by_marker = false;
  if (!ReplayRecords(block, reader, &ended_by_marker)) return RepairFailed();
  if (ended_by_marker && CommitsByItself(block) && !CommitReplay(block)) return RepairFailed();
  return ClearJournal(block);
}

void JournaledAddRecord(FileBlock& block, const void* record, int32_t* reference) {
  JournalOf(block).BeginOperation();
  const bool ok = AllocateJournaled(block, reference) &&
                  WriteAt(block.data_file, RecordPlace(block).Of(*reference),
                          block.data.record_length, record) &&
                  WriteBackDataHeader(block);
  Finish(block, ok, kErrAddRecordRolledBack);
}

// Freeing a record writes the chain's link over its first four bytes. The header image alone
// would put the chain back but leave that link in a live record, which then reads as freed; so
// a first header record names the record as the chain's head with its present four bytes as the
// link to put back, and the true before-image follows it.
bool JournalHeaderAndRecordHead(FileBlock& block, int32_t reference) {
  uint8_t head[4];
  if (!ReadAt(block.data_file, RecordPlace(block).Of(reference), 4, head)) return false;
  DataHeader named = block.data;
  named.chain.first_free = reference;
  return JournalOf(block).AppendDataHeaders(named, common::LoadLe32(head), block.data, kNoLink);
}

void JournaledDeleteRecord(FileBlock& block, int32_t reference) {
  JournalOf(block).BeginOperation();
  const bool ok = JournalHeaderAndRecordHead(block, reference) &&
                  DeleteDataRecord(block.data_file, block.data, reference) &&
                  WriteBackDataHeader(block);
  Finish(block, ok, kErrDeleteRecordRolledBack);
}

void JournaledAddKey(FileBlock& block, int index, const SearchKey& key, bool* added) {
  DialogJournal& journal = JournalOf(block);
  journal.BeginOperation();
  journal.HoldIndexHeader(index);
  bool ok = InsertEntry(Tree{*Engine().pool, block.index, index}, key, added);
  // The header goes into the journal before anything is written back, and before a failed
  // insertion is rolled back, so the replay restores it too. Should its image not reach the
  // journal, the header was not written either: it is restored here, in memory.
  ok = journal.AppendPendingIndexHeader() && ok;
  ok = ok && WriteBackKeyChange(block);
  if (!ok) journal.RestoreHeldHeader();
  Finish(block, ok, kErrAddKeyRolledBack);
}

void JournaledDeleteKey(FileBlock& block, int index, const SearchKey& key, bool* removed) {
  DialogJournal& journal = JournalOf(block);
  journal.BeginOperation();
  const bool ok = journal.AppendIndexHeader(index, block.index.at(index).header, kNoLink) &&
                  DeleteEntry(Tree{*Engine().pool, block.index, index}, key, removed) &&
                  WriteBackKeyChange(block);
  Finish(block, ok, kErrDeleteKeyRolledBack);
}

}  // namespace qx::isam
