// The index file NAME.IX: every B-tree index of one data file, in sections.
//
// The file is a sequence of sections of SectionSize = PageByteSize_1 + ... + PageByteSize_K
// bytes. Index i owns bytes SectionOffset_i .. SectionOffset_i + PageByteSize_i - 1 of every
// section, where SectionOffset_1 = 0 and SectionOffset_(i+1) = SectionOffset_i + PageByteSize_i.
// Section 0 holds the index headers; page p (p >= 1) of index i lies at
// p * SectionSize + SectionOffset_i. Each index numbers its pages from 1 and keeps its own free
// chain of pages (the data file's chain algorithm, with pages in place of records). The file
// holds as many sections as the largest PagesAllocated, plus section 0; SectionOffset is not
// stored but recomputed from the PageByteSize values at every open.
//
//   section 0: | header 1 ..... | header 2 ........ | ... | header K ... |
//   section 1: | page 1, idx 1  | page 1, idx 2     | ... | page 1, idx K |
//   section 2: | page 2, idx 1  | page 2, idx 2     | ... | page 2, idx K |
//
// Index header (28 bytes at SectionOffset_i of section 0; the rest of that area is zero):
//
//   OFFSET  SIZE  DESCRIPTION
//        0     4  FirstFree: first free page, -1 when none
//        4     4  FreeCount: pages in the free chain
//        8     4  PagesAllocated: highest page number allocated
//       12     4  PageByteSize: 6 + PageSize * (KeyLen + 9)
//       16     4  RootPage: root page number, 0 when the index is empty
//       20     1  AllowDuplicates: 1 equal keys allowed (ordered by reference), 0 unique
//       21     1  reserved, written as 0
//       22     4  EntryCount: entries in the index
//       26     2  PageSize: entries per page, 62 (a stored 0 reads as 62)
//
// The page layout is in btree.h.
#ifndef QX_ISAM_INDEX_FILE_H_
#define QX_ISAM_INDEX_FILE_H_

#include <cstdint>
#include <vector>

#include "isam/data_file.h"
#include "isam/engine_file.h"

namespace qx::isam {

inline constexpr int kMaxPageSize = 62;
inline constexpr int kMaxKeyLen = 100;
inline constexpr int kMaxHeight = 8;
inline constexpr int kIndexHeaderSize = 28;
inline constexpr int kPageHeaderSize = 6;
inline constexpr int kEntryOverhead = 9;
inline constexpr int kMaxEntrySize = kMaxKeyLen + kEntryOverhead;
inline constexpr int kMaxPageBytes = kPageHeaderSize + kMaxPageSize * kMaxEntrySize;
// The key-descriptor block: 100 pairs (KeyLen_i, AllowDuplicates_i).
inline constexpr int kKeyBlockSize = 200;

struct IndexHeader {
  SlotChain chain;
  int32_t page_byte_size = 0;
  int32_t root_page = 0;
  bool allow_duplicates = false;
  int32_t entry_count = 0;
  uint16_t page_size = kMaxPageSize;
};

// The per-index position used to step to the next key: pages and positions from the root down.
struct IndexCursor {
  bool valid = false;
  int depth = 0;
  int32_t page[kMaxHeight + 1] = {};
  int position[kMaxHeight + 1] = {};
};

// An index as kept in memory (descriptors 1..KeyCount of a file block).
struct IndexDescriptor {
  IndexHeader header;
  int key_len = 0;
  int32_t section_offset = 0;
  bool dirty = false;    // header differs from the disk
  bool written = false;  // header written since the block was last locked
  bool reused = false;   // the last page allocation came from the free chain
  IndexCursor cursor;

  // Bytes of one entry: reference, child, key length and KeyLen key bytes.
  int entry_size() const { return key_len + kEntryOverhead; }
};

// Save-mode hooks through which the dialog-file journal records before-images. A block without
// save mode has none, and the hooks are never called.
class ChangeJournal {
 public:
  virtual ~ChangeJournal() = default;
  // Called before the first change of a cached page within a key operation; `image` holds the
  // page's current disk layout. False stops the operation with EngineStatus set.
  virtual bool BeforePageChange(int index, int32_t page, const uint8_t* image) = 0;
  // Called when a key operation allocates page `page`; `reused` tells it came from the free
  // chain.
  virtual bool AfterPageAllocated(int index, int32_t page, bool reused) = 0;
  // Called before a page whose before-image is journaled is written to the index file, so the
  // images reach the disk first.
  virtual bool BeforeJournaledPageWrite() = 0;
};

// The open index file of a file block with its layout and index descriptors.
struct IndexFile {
  EngineFile file;
  int key_count = 0;
  int32_t section_size = 0;
  int32_t section_count = 0;             // sections after section 0
  std::vector<IndexDescriptor> indexes;  // indexes[i - 1] describes index i
  ChangeJournal* journal = nullptr;

  // The descriptor of index i (1..key_count).
  IndexDescriptor& at(int i) { return indexes[i - 1]; }
  const IndexDescriptor& at(int i) const { return indexes[i - 1]; }

  // Byte offset of page p of index i.
  int64_t PagePosition(int i, int32_t p) const {
    return static_cast<int64_t>(p) * section_size + at(i).section_offset;
  }
};

// 6 + page_size * (key_len + 9).
int32_t PageByteSizeFor(int key_len, int page_size);

// Encodes the 28 header bytes (reserved byte 0).
void EncodeIndexHeader(const IndexHeader& header, uint8_t* out);

// Decodes 28 header bytes; a stored PageSize of 0 reads as 62.
IndexHeader DecodeIndexHeader(const uint8_t* in);

// Checks a header read at open and derives its key length: 0 when sound, else 10122 (PageSize
// over 62, or below 2 where no B-tree page could split), 10120 (PageByteSize fits no key length)
// or 10121 (key length outside 1..100).
int32_t CheckIndexHeader(const IndexHeader& header, int* key_len);

// Creates file.name for `key_count` indexes described by the 200-byte key block and leaves it
// open. A key length of 0 or over 100 gives 10055 before anything is written.
bool MakeIndexFile(EngineFile& file, int key_count, const uint8_t* key_block);

// Reads and checks every index header of an open index file, computing the section layout.
bool ReadIndexHeaders(IndexFile& index_file);

// Reads header i again (a change by another station); the section count only grows.
bool RereadIndexHeader(IndexFile& index_file, int i);

// Writes header i; marks it clean and written.
bool WriteIndexHeader(IndexFile& index_file, int i);

// Writes every dirty index header.
bool WriteDirtyIndexHeaders(IndexFile& index_file);

// Allocates a page of index i: from its free chain, or appended, growing the file by one zeroed
// section when the new page number passes the sections present.
bool AllocatePage(IndexFile& index_file, int i, int32_t* page);

// Returns page p of index i to its free chain (writes the link into the page's first bytes).
bool ReleasePage(IndexFile& index_file, int i, int32_t page);

}  // namespace qx::isam

#endif  // QX_ISAM_INDEX_FILE_H_
