/*
 * Reads, checks and writes the index headers kept in section 0 of the index file, and allocates
 * and frees index pages. Headers are stored little-endian at each index's section offset.
 * ReadIndexHeaders derives those offsets and the section size from the PageByteSize values.
 * section_count follows the largest PagesAllocated of any index. AllocatePage and ReleasePage run
 * the shared slot-chain algorithm on one index's column of pages and only mark its header dirty.
 * WriteIndexHeader or WriteDirtyIndexHeaders must be called later to put the header on disk.
 */
#include "isam/index_file.h"

#include "common/byte_order.h"
#include "isam/engine_status.h"

namespace qx::isam {
namespace {

// The smallest page size whose pages still split into two non-empty halves.
constexpr int kMinPageSize = 2;

SlotPlace PagePlace(const IndexFile& index_file, int i) {
  return SlotPlace{index_file.section_size, index_file.at(i).section_offset};
}

bool ReadHeaderAt(IndexFile& index_file, int32_t offset, IndexHeader* header) {
  uint8_t bytes[kIndexHeaderSize];
  if (!ReadAt(index_file.file, offset, kIndexHeaderSize, bytes)) return false;
  *header = DecodeIndexHeader(bytes);
  return true;
}

// Page p lies at p * section_size, so writing one zeroed section at (section_count + 1) *
// section_size creates the room for page section_count + 1. A page already covered by an existing
// section needs no write.
bool GrowSections(IndexFile& index_file, int32_t page) {
  if (page <= index_file.section_count) return true;
  const int64_t at = static_cast<int64_t>(index_file.section_count + 1) * index_file.section_size;
  if (!WriteZeros(index_file.file, at, index_file.section_size)) return false;
  ++index_file.section_count;
  return true;
}

}  // namespace

int32_t PageByteSizeFor(int key_len, int page_size) {
  return kPageHeaderSize + page_size * (key_len + kEntryOverhead);
}

void EncodeIndexHeader(const IndexHeader& header, uint8_t* out) {
  common::StoreLe32(out + 0, header.chain.first_free);
  common::StoreLe32(out + 4, header.chain.free_count);
  common::StoreLe32(out + 8, header.chain.allocated);
  common::StoreLe32(out + 12, header.page_byte_size);
  common::StoreLe32(out + 16, header.root_page);
  out[20] = header.allow_duplicates ? 1 : 0;
  out[21] = 0;
  common::StoreLe32(out + 22, header.entry_count);
  common::StoreLe16(out + 26, header.page_size);
}

IndexHeader DecodeIndexHeader(const uint8_t* in) {
  IndexHeader header;
  header.chain.first_free = common::LoadLe32(in + 0);
  header.chain.free_count = common::LoadLe32(in + 4);
  header.chain.allocated = common::LoadLe32(in + 8);
  header.page_byte_size = common::LoadLe32(in + 12);
  header.root_page = common::LoadLe32(in + 16);
  header.allow_duplicates = in[20] != 0;
  header.entry_count = common::LoadLe32(in + 22);
  header.page_size = common::LoadLe16(in + 26);
  if (header.page_size == 0) header.page_size = kMaxPageSize;
  return header;
}

int32_t CheckIndexHeader(const IndexHeader& header, int* key_len) {
  if (header.page_size > kMaxPageSize || header.page_size < kMinPageSize) {
    return kErrMaxPageSizeTooSmall;
  }
  // Computed in 64 bits: a damaged PageByteSize must not overflow into a plausible value.
  const int64_t g = (static_cast<int64_t>(header.page_byte_size) * 10000 - 60000) /
                    static_cast<int64_t>(header.page_size);
  const int64_t h = g - 90000;
  if (h % 10000 != 0) return kErrPageSizeIncompatible;
  if (h > 1000000 || h < 10000) return kErrMaxKeyLenTooSmall;
  *key_len = static_cast<int>(h / 10000);
  return 0;
}

bool MakeIndexFile(EngineFile& file, int key_count, const uint8_t* key_block) {
  // Every key length is checked before the file is created, so a bad key block leaves no file.
  std::vector<IndexHeader> headers(key_count);
  int64_t section_size = 0;
  for (int i = 0; i < key_count; ++i) {
    const int key_len = key_block[2 * i];
    if (key_len == 0 || key_len > kMaxKeyLen) {
      SetError(kErrKeyLengthInBlock);
      return false;
    }
    headers[i].page_byte_size = PageByteSizeFor(key_len, kMaxPageSize);
    headers[i].allow_duplicates = key_block[2 * i + 1] != 0;
    section_size += headers[i].page_byte_size;
  }
  // Zeroing a whole section first leaves the bytes between the 28-byte headers at zero, as the
  // layout requires.
  if (!CreateEngineFile(file) || !WriteZeros(file, 0, section_size)) return false;
  int64_t offset = 0;
  for (const IndexHeader& header : headers) {
    uint8_t bytes[kIndexHeaderSize];
    EncodeIndexHeader(header, bytes);
    if (!WriteAt(file, offset, kIndexHeaderSize, bytes)) return false;
    offset += header.page_byte_size;
  }
  return true;
}

bool ReadIndexHeaders(IndexFile& index_file) {
  index_file.indexes.assign(index_file.key_count, IndexDescriptor{});
  int64_t section_size = 0;
  index_file.section_count = 0;
  for (int i = 1; i <= index_file.key_count; ++i) {
    IndexDescriptor& index = index_file.at(i);
    // Offsets accumulate in the order of the indexes, so index i starts where index i - 1's
    // PageByteSize ends.
    index.section_offset = static_cast<int32_t>(section_size);
    if (!ReadHeaderAt(index_file, index.section_offset, &index.header)) return false;
    const int32_t error = CheckIndexHeader(index.header, &index.key_len);
    if (error != 0) {
      SetError(error);
      return false;
    }
    section_size += index.header.page_byte_size;
    // Guards the running sum against passing the file-offset limit before it is narrowed to 32
    // bits below.
    if (section_size > kMaxFileOffset) {
      SetError(kErrPageSizeIncompatible);
      return false;
    }
    // The file holds as many sections as the largest page number any index has allocated.
    if (index.header.chain.allocated > index_file.section_count) {
      index_file.section_count = index.header.chain.allocated;
    }
  }
  index_file.section_size = static_cast<int32_t>(section_size);
  return true;
}

bool RereadIndexHeader(IndexFile& index_file, int i) {
  IndexDescriptor& index = index_file.at(i);
  IndexHeader header;
  if (!ReadHeaderAt(index_file, index.section_offset, &header)) return false;
  index.header = header;
  index.dirty = false;
  // The count only grows here, so sections another station appended stay known and none are
  // forgotten.
  if (header.chain.allocated > index_file.section_count) {
    index_file.section_count = header.chain.allocated;
  }
  return true;
}

bool WriteIndexHeader(IndexFile& index_file, int i) {
  IndexDescriptor& index = index_file.at(i);
  uint8_t bytes[kIndexHeaderSize];
  EncodeIndexHeader(index.header, bytes);
  if (!WriteAt(index_file.file, index.section_offset, kIndexHeaderSize, bytes)) return false;
  index.dirty = false;
  index.written = true;
  return true;
}

bool WriteDirtyIndexHeaders(IndexFile& index_file) {
  for (int i = 1; i <= index_file.key_count; ++i) {
    if (index_file.at(i).dirty && !WriteIndexHeader(index_file, i)) return false;
  }
  return true;
}

bool AllocatePage(IndexFile& index_file, int i, int32_t* page) {
  IndexDescriptor& index = index_file.at(i);
  // Marked dirty before the allocation, so a chain change made before a later failure is still
  // written with the header.
  index.dirty = true;
  if (!AllocateSlot(index_file.file, index.header.chain, PagePlace(index_file, i), page,
                    &index.reused)) {
    return false;
  }
  // A page from the free chain already has its section; only an appended page may need the file to
  // grow.
  if (index.reused || GrowSections(index_file, *page)) return true;
  // Takes back the appended page's count when its section could not be written, so the header does
  // not claim a page with no storage.
  --index.header.chain.allocated;
  return false;
}

bool ReleasePage(IndexFile& index_file, int i, int32_t page) {
  index_file.at(i).dirty = true;
  return FreeSlot(index_file.file, index_file.at(i).header.chain, PagePlace(index_file, i), page);
}

}  // namespace qx::isam
