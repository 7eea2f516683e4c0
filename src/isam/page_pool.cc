/*
 * Runs a fixed set of page buffers carved from one storage block, found through a power-of-two
 * hash table chained by `hash_next` and ordered by a doubly linked recency list of buffer indices
 * (`older`/`newer`). GetPage and NewPage take the oldest buffer when a page is not cached
 * (TakeOldest writes it first if dirty), enter it in the hash table and move it to the newest end.
 * MarkDirty records each buffer once in `made_dirty_` and `touched_`; WriteDirtyPages and
 * KeepDirtyPages sweep those lists, compacting them in place. KeepDirtyPages fixes the owed
 * length, MarkDirty copies owed bytes out before they change, and WritePage or DropPage write
 * them.
 */
#include "isam/page_pool.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

#include "isam/btree.h"
#include "isam/engine_status.h"

namespace qx::isam {
namespace {

constexpr int kMinBuffers = 8;
// Room for a redistribution: two full pages, the new item and the separator.
constexpr int kScratchEntries = 2 * kMaxPageSize + 2;

// The smallest power of two not below n, e.g. 24 gives 32.
size_t NextPowerOfTwo(size_t n) {
  size_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

}  // namespace

// Halves the buffer count until the storage allocation succeeds: 100 tries 100, 50, 25, 12 and
// then stops, because 6 is below the minimum.
std::unique_ptr<PagePool> PagePool::Create(int count) {
  if (count < kMinBuffers) return nullptr;
  std::unique_ptr<PagePool> pool(new (std::nothrow) PagePool());
  if (!pool) return nullptr;
  // Take what memory allows, down to the minimum.
  for (int n = count; n >= kMinBuffers; n /= 2) {
    // The trailing () zero-fills the storage.
    pool->storage_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(n) * kMaxPageBytes]());
    if (pool->storage_) {
      count = n;
      break;
    }
  }
  pool->scratch_.reset(new (std::nothrow) uint8_t[kScratchEntries * kMaxEntrySize]());
  if (!pool->storage_ || !pool->scratch_) return nullptr;
  try {
    pool->buffers_.resize(count);
    // Twice as many buckets as buffers, rounded up to a power of two (100 buffers give 256), which
    // keeps chains short and lets Bucket mask instead of dividing.
    pool->buckets_.assign(NextPowerOfTwo(static_cast<size_t>(count) * 2), -1);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  pool->bucket_mask_ = pool->buckets_.size() - 1;
  for (int b = 0; b < count; ++b) {
    pool->buffers_[b].bytes = pool->storage_.get() + static_cast<size_t>(b) * kMaxPageBytes;
    // Linking in index order leaves buffer 0 at the oldest end, so free buffers are taken in index
    // order.
    pool->LinkNewest(b);
  }
  return pool;
}

// Mixes the owner's pointer hash, the index shifted up and the page number times a constant, then
// folds high bits down before masking to a bucket.
size_t PagePool::Bucket(const IndexFile* owner, int index, int32_t page) const {
  size_t h = std::hash<const void*>()(owner);
  h ^= (static_cast<size_t>(index) << 24) + static_cast<size_t>(page) * 0x9E3779B97F4A7C15ull;
  h ^= h >> 29;
  return h & bucket_mask_;
}

// Every relink calls this first, so a buffer is never in the recency list twice.
void PagePool::Unlink(int b) {
  PageBuffer& buffer = buffers_[b];
  if (buffer.older != -1) buffers_[buffer.older].newer = buffer.newer;
  if (buffer.newer != -1) buffers_[buffer.newer].older = buffer.older;
  if (oldest_ == b) oldest_ = buffer.newer;
  if (newest_ == b) newest_ = buffer.older;
  buffer.older = buffer.newer = -1;
}

void PagePool::LinkNewest(int b) {
  buffers_[b].older = newest_;
  buffers_[b].newer = -1;
  if (newest_ != -1) buffers_[newest_].newer = b;
  newest_ = b;
  if (oldest_ == -1) oldest_ = b;
}

void PagePool::LinkOldest(int b) {
  buffers_[b].newer = oldest_;
  buffers_[b].older = -1;
  if (oldest_ != -1) buffers_[oldest_].older = b;
  oldest_ = b;
  if (newest_ == -1) newest_ = b;
}

// Must run after owner, index and page are set, as the bucket is derived from them.
void PagePool::HashInsert(int b) {
  const size_t bucket = Bucket(buffers_[b].owner, buffers_[b].index, buffers_[b].page);
  buffers_[b].hash_next = buckets_[bucket];
  buckets_[bucket] = b;
}

// Walks a pointer to the link itself, so removing the chain head and removing a later buffer are
// the same step; must run before owner, index or page change, or the wrong bucket is searched.
void PagePool::HashRemove(int b) {
  const size_t bucket = Bucket(buffers_[b].owner, buffers_[b].index, buffers_[b].page);
  for (int* link = &buckets_[bucket]; *link != -1; link = &buffers_[*link].hash_next) {
    if (*link == b) {
      *link = buffers_[b].hash_next;
      break;
    }
  }
  buffers_[b].hash_next = -1;
}

void PagePool::Free(int b) {
  PageBuffer& buffer = buffers_[b];
  if (buffer.owner != nullptr) HashRemove(b);
  buffer.owner = nullptr;
  buffer.dirty = false;
  buffer.journaled = false;
  buffer.owed_length = 0;
  buffer.owed_in_page = 0;
  // Free buffers go to the least recently used end so they are taken first; the order of the
  // buffers still in use does not change.
  Unlink(b);
  LinkOldest(b);
}

// On a failed write-back the buffer keeps its page, dirty, and -1 is returned; the caller relinks
// the buffer it gets.
int PagePool::TakeOldest() {
  const int b = oldest_;
  PageBuffer& buffer = buffers_[b];
  if (buffer.owner != nullptr) {
    if (buffer.dirty && !WritePage(buffer)) return -1;
    HashRemove(b);
    buffer.owner = nullptr;
    buffer.journaled = false;
    buffer.owed_length = 0;
    buffer.owed_in_page = 0;
  }
  return b;
}

PageBuffer* PagePool::FindCached(const IndexFile& owner, int index, int32_t page) {
  for (int b = buckets_[Bucket(&owner, index, page)]; b != -1; b = buffers_[b].hash_next) {
    const PageBuffer& buffer = buffers_[b];
    // All three fields are compared because different pages can share a bucket.
    if (buffer.owner == &owner && buffer.index == index && buffer.page == page) {
      return &buffers_[b];
    }
  }
  return nullptr;
}

bool PagePool::ReadPage(PageBuffer& buffer) {
  IndexFile& owner = *buffer.owner;
  const IndexDescriptor& index = owner.at(buffer.index);
  if (!ReadAt(owner.file, owner.PagePosition(buffer.index, buffer.page),
              index.header.page_byte_size, buffer.bytes)) {
    return false;
  }
  if (!PageIsSound(buffer.bytes, index)) {
    SetError(kErrConsistency);
    return false;
  }
  return true;
}

PageBuffer* PagePool::GetPage(IndexFile& owner, int index, int32_t page) {
  // Page numbers run from 1 to the index's allocated count.
  if (page < 1 || page > owner.at(index).header.chain.allocated) {
    SetError(kErrConsistency);
    return nullptr;
  }
  if (PageBuffer* cached = FindCached(owner, index, page)) {
    const int b = static_cast<int>(cached - buffers_.data());
    Unlink(b);
    LinkNewest(b);
    return cached;
  }
  const int b = TakeOldest();
  if (b == -1) return nullptr;
  PageBuffer& buffer = buffers_[b];
  buffer.owner = &owner;
  buffer.index = index;
  buffer.page = page;
  buffer.dirty = false;
  if (!ReadPage(buffer)) {
    // The buffer was not yet hashed, so clearing the owner frees it; it stays at the oldest end
    // and is taken next.
    buffer.owner = nullptr;
    return nullptr;
  }
  HashInsert(b);
  Unlink(b);
  LinkNewest(b);
  return &buffer;
}

PageBuffer* PagePool::NewPage(IndexFile& owner, int index) {
  // The buffer is taken before allocating, so a failed write-back allocates no page; a later
  // failure leaves the buffer free at the oldest end.
  const int b = TakeOldest();
  if (b == -1) return nullptr;
  int32_t page = 0;
  if (!AllocatePage(owner, index, &page)) return nullptr;
  if (owner.journal != nullptr &&
      !owner.journal->AfterPageAllocated(index, page, owner.at(index).reused)) {
    return nullptr;
  }
  PageBuffer& buffer = buffers_[b];
  buffer.owner = &owner;
  buffer.index = index;
  buffer.page = page;
  buffer.journaled = false;
  MarkDirty(buffer);
  HashInsert(b);
  Unlink(b);
  LinkNewest(b);
  return &buffer;
}

void PagePool::MarkDirty(PageBuffer& buffer, uint32_t from) {
  // Owed bytes the change may overwrite are copied out first.
  from = std::max<uint32_t>(from, kPageHeaderSize);
  if (from < buffer.owed_in_page) {
    std::memcpy(buffer.owed + from, buffer.bytes + from, buffer.owed_in_page - from);
    buffer.owed_in_page = from;
  }
  buffer.dirty = true;
  const int b = static_cast<int>(&buffer - buffers_.data());
  if (!buffer.touched) {
    buffer.touched = true;
    touched_.push_back(b);
  }
  if (buffer.listed) return;
  buffer.listed = true;
  made_dirty_.push_back(b);
}

// `owed_storage_` is sized to the pool on first use and holds one owed block per buffer index,
// allocated the first time that buffer is kept.
bool PagePool::KeepDirtyPages(IndexFile& owner) {
  // Sweeps the list: dirty pages of this owner are remembered, clean ones of any owner go.
  size_t kept = 0;
  for (size_t i = 0; i < touched_.size(); ++i) {
    PageBuffer& buffer = buffers_[touched_[i]];
    if (buffer.dirty && buffer.owner != &owner) {
      touched_[kept++] = touched_[i];
      continue;
    }
    buffer.touched = false;
    if (!buffer.dirty) continue;
    if (buffer.owed == nullptr) {
      if (owed_storage_.empty()) owed_storage_.resize(buffers_.size());
      std::unique_ptr<uint8_t[]>& storage = owed_storage_[touched_[i]];
      storage.reset(new (std::nothrow) uint8_t[kMaxPageBytes]);
      if (!storage) {
        SetError(kErrNoMemoryForNetwork);
        return false;
      }
      buffer.owed = storage.get();
    }
    // The header is copied (a dropped page's settling write puts it back); the entries stay in
    // the page until a change would overwrite them. Owed bytes beyond the new length that were
    // still the page's own are copied out now, as the page no longer stands for them.
    const uint32_t length =
        kPageHeaderSize + PageCount(buffer.bytes) * owner.at(buffer.index).entry_size();
    std::memcpy(buffer.owed, buffer.bytes, kPageHeaderSize);
    // Example with 109-byte entries: an earlier keep left owed_in_page 660; now 3 entries give
    // length 333, so bytes 333..659 are copied out, owed_in_page becomes 333 and owed_length stays
    // 660.
    if (length < buffer.owed_in_page) {
      std::memcpy(buffer.owed + length, buffer.bytes + length, buffer.owed_in_page - length);
    }
    buffer.owed_in_page = length;
    buffer.owed_length = std::max(buffer.owed_length, length);
  }
  touched_.resize(kept);
  return true;
}

bool PagePool::WritePage(PageBuffer& buffer) {
  IndexFile& owner = *buffer.owner;
  // A page whose before-image is journaled lets the journal act before the page is overwritten.
  if (buffer.journaled && owner.journal != nullptr && !owner.journal->BeforeJournaledPageWrite()) {
    return false;
  }
  const int entry_size = owner.at(buffer.index).entry_size();
  uint32_t length = kPageHeaderSize + PageCount(buffer.bytes) * entry_size;
  const uint8_t* bytes = buffer.bytes;
  if (buffer.owed_length > length) {
    // Kept unlocks wrote more of the page than this write covers: the rest goes with it.
    std::memcpy(buffer.owed, buffer.bytes, std::max(length, buffer.owed_in_page));
    length = buffer.owed_length;
    bytes = buffer.owed;
  }
  if (!WriteAt(owner.file, owner.PagePosition(buffer.index, buffer.page), length, bytes)) {
    return false;
  }
  buffer.owed_length = 0;
  buffer.owed_in_page = 0;
  buffer.dirty = false;
  return true;
}

bool PagePool::WriteDirtyPages(IndexFile& owner, bool give_up) {
  // Sweeps the list: entries of this owner are written, entries no longer dirty go.
  size_t kept = 0;
  bool ok = true;
  for (size_t i = 0; i < made_dirty_.size(); ++i) {
    PageBuffer& buffer = buffers_[made_dirty_[i]];
    // After the first failure no more writes are tried, but the sweep still drops entries that are
    // no longer dirty.
    if (ok && buffer.dirty && buffer.owner == &owner) ok = WritePage(buffer);
    if (buffer.dirty) {
      made_dirty_[kept++] = made_dirty_[i];
    } else {
      buffer.listed = false;
    }
  }
  made_dirty_.resize(kept);
  if (!ok || !give_up) return ok;
  // `next` is read before Free, which moves the buffer to the oldest end, behind the walk.
  for (int b = oldest_; b != -1;) {
    const int next = buffers_[b].newer;
    if (buffers_[b].owner == &owner) {
      if (buffers_[b].dirty && !WritePage(buffers_[b])) return false;
      if (give_up) Free(b);
    }
    b = next;
  }
  return true;
}

void PagePool::DropPages(IndexFile& owner) {
  for (int b = oldest_; b != -1;) {
    const int next = buffers_[b].newer;
    if (buffers_[b].owner == &owner) Free(b);
    b = next;
  }
}

void PagePool::DropIndexPages(IndexFile& owner, int index) {
  for (int b = oldest_; b != -1;) {
    const int next = buffers_[b].newer;
    if (buffers_[b].owner == &owner && buffers_[b].index == index) Free(b);
    b = next;
  }
}

bool PagePool::DropPage(IndexFile& owner, int index, int32_t page) {
  PageBuffer* cached = FindCached(owner, index, page);
  if (cached == nullptr) return true;
  if (cached->owed_length > 0) {
    // Entries still standing for owed bytes are copied out; the header in `owed` is the one
    // KeepDirtyPages saved, so changes since that keep are not written.
    if (cached->owed_in_page > kPageHeaderSize) {
      std::memcpy(cached->owed + kPageHeaderSize, cached->bytes + kPageHeaderSize,
                  cached->owed_in_page - kPageHeaderSize);
    }
    cached->owed_in_page = 0;
    if (!WriteAt(owner.file, owner.PagePosition(index, page), cached->owed_length, cached->owed)) {
      return false;
    }
  }
  Free(static_cast<int>(cached - buffers_.data()));
  return true;
}

void PagePool::ClearJournaledFlags() {
  for (PageBuffer& buffer : buffers_) buffer.journaled = false;
}

}  // namespace qx::isam
