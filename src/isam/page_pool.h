// The engine-wide pool of page buffers shared by every open file block.
//
// Each buffer holds one index page in its disk layout (btree.h), with room for 62 entries of
// 100-byte keys, and carries its owner (an open index file), index and page number, a dirty flag
// and a journaled flag (the page's before-image is in the dialog file). The buffers form a list
// from least to most recently used. A page is found through a hash table on
// (owner, index, page); a missing page takes the least recently used buffer, whose page is
// written first when dirty. Writes are lazy: a dirty page reaches the disk only when its buffer
// is taken for another page, or when its file block writes its dirty pages (unlock, flush,
// close). A page write writes only 6 + count * (KeyLen + 9) bytes.
//
// A write batch (write_batch.h) keeps unlocks that would have written a block's dirty pages.
// Each such page then remembers the bytes those writes would have put on the disk ("owed"
// bytes): its later write, or the write that settles it before it is freed, puts them there, so
// that the bytes beyond a page's count end as they would have without the batch. The owed bytes
// past the page header are copied out only when they are about to change: until then the page's
// own bytes stand for them. A change that only appends entries copies nothing.
#ifndef QX_ISAM_PAGE_POOL_H_
#define QX_ISAM_PAGE_POOL_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "isam/index_file.h"

namespace qx::isam {

struct PageBuffer {
  IndexFile* owner = nullptr;  // nullptr while the buffer is free
  int index = 0;
  int32_t page = 0;
  bool dirty = false;
  bool journaled = false;
  bool listed = false;       // in the pool's list of buffers made dirty
  bool touched = false;      // in the pool's list of buffers changed since a kept unlock
  uint32_t owed_length = 0;  // bytes of `owed` a kept unlock would have written
  // The owed bytes from the end of the page header up to this offset are still the page's own
  // (`bytes`), not yet copied to `owed`; 0 while nothing is owed.
  uint32_t owed_in_page = 0;
  uint8_t* owed = nullptr;   // kMaxPageBytes, allocated at the first kept unlock
  uint8_t* bytes = nullptr;  // kMaxPageBytes of disk layout
  int older = -1;            // neighbours in the least-to-most-recently-used list
  int newer = -1;
  int hash_next = -1;  // next buffer in the same hash bucket
};

class PagePool {
 public:
  // Allocates up to `count` buffers; nullptr when fewer than 8 could be had.
  static std::unique_ptr<PagePool> Create(int count);

  PagePool(const PagePool&) = delete;
  PagePool& operator=(const PagePool&) = delete;

  // The number of buffers.
  int size() const { return static_cast<int>(buffers_.size()); }

  // A scratch area for two pages' entries and more, for splits and redistributions.
  uint8_t* scratch() { return scratch_.get(); }

  // The buffer holding page `page` of index `index`, read from the disk when absent; it becomes
  // the most recently used. nullptr with EngineStatus set on failure (a page number outside
  // 1..PagesAllocated or a damaged page gives 10170).
  PageBuffer* GetPage(IndexFile& owner, int index, int32_t page);

  // Allocates a page of `index` and assigns it a buffer without reading; the caller fills it.
  // nullptr with EngineStatus set on failure.
  PageBuffer* NewPage(IndexFile& owner, int index);

  // Marks the buffer's page changed: it is written before its buffer is taken for another page,
  // or by the next WriteDirtyPages of its owner. Called before the change; the change leaves
  // the bytes before offset `from` as they are.
  void MarkDirty(PageBuffer& buffer, uint32_t from = 0);

  // Writes the buffer's page to the disk and marks it clean.
  bool WritePage(PageBuffer& buffer);

  // For every page of `owner` changed since the last such call and dirty, remembers the bytes a
  // write now would put on the disk, without writing them (an unlock a write batch keeps).
  // False with 10356 when there is no memory for them.
  bool KeepDirtyPages(IndexFile& owner);

  // Writes every dirty page of `owner`; with give_up the buffers are freed afterwards.
  bool WriteDirtyPages(IndexFile& owner, bool give_up);

  // Frees every buffer of `owner` without writing.
  void DropPages(IndexFile& owner);

  // Frees every buffer of one index of `owner` without writing.
  void DropIndexPages(IndexFile& owner, int index);

  // Frees the buffer of one page, if cached, without writing its changes; bytes that kept
  // unlocks owe the disk are written first. False when that write fails.
  bool DropPage(IndexFile& owner, int index, int32_t page);

  // Clears the journaled flag of every buffer.
  void ClearJournaledFlags();

  // The buffer of a cached page, or nullptr (no disk access, no change of order).
  PageBuffer* FindCached(const IndexFile& owner, int index, int32_t page);

  // Visits buffers from least to most recently used (for tests of the replacement order).
  template <typename Visit>
  void ForEachInOrder(Visit visit) const {
    for (int b = oldest_; b != -1; b = buffers_[b].newer) visit(buffers_[b]);
  }

 private:
  PagePool() = default;

  // The hash bucket of a page.
  size_t Bucket(const IndexFile* owner, int index, int32_t page) const;
  // Takes buffer b out of the recency list.
  void Unlink(int b);
  // Puts buffer b at the most recently used end.
  void LinkNewest(int b);
  // Puts buffer b at the least recently used end.
  void LinkOldest(int b);
  // Enters buffer b under its page in the hash table.
  void HashInsert(int b);
  // Removes buffer b from the hash table.
  void HashRemove(int b);
  // Frees buffer b without writing and moves it to the least recently used end.
  void Free(int b);
  // Empties the least recently used buffer (writing its page when dirty) and returns it; -1
  // when that write fails.
  int TakeOldest();
  // Reads the buffer's page from its index file and checks it.
  bool ReadPage(PageBuffer& buffer);

  std::vector<PageBuffer> buffers_;
  std::unique_ptr<uint8_t[]> storage_;
  std::unique_ptr<uint8_t[]> scratch_;
  std::vector<int> buckets_;
  // Buffers made dirty since they were last swept, so writing a block's changes back does not
  // walk the whole pool; an entry may have been written or freed since.
  std::vector<int> made_dirty_;
  // Buffers changed since the last kept unlock swept them (see KeepDirtyPages).
  std::vector<int> touched_;
  std::vector<std::unique_ptr<uint8_t[]>> owed_storage_;
  size_t bucket_mask_ = 0;
  int oldest_ = -1;
  int newest_ = -1;
};

}  // namespace qx::isam

#endif  // QX_ISAM_PAGE_POOL_H_
