// The B-tree of one index: page layout, key order, search, insertion and deletion.
//
// Page (at its place in a section of the index file, index_file.h):
//
//   OFFSET  SIZE                 DESCRIPTION
//        0     2                 count: entries in the page, 0..PageSize
//        2     4                 child 0: page of the keys below entry 1 (0 in a leaf)
//        6     count * (KeyLen+9) entries 1..count in ascending key order
//
// Entry (KeyLen + 9 bytes):
//
//   OFFSET  SIZE    DESCRIPTION
//        0     4    reference: data record number
//        4     4    child: page of the keys between this entry and the next (0 in a leaf)
//        8     1    key length L, 0..KeyLen
//        9  KeyLen  key bytes; only the first L count
//
//   +-------+---------+------------------------+------------------------+----
//   | count | child 0 | ref | child | L | key  | ref | child | L | key  | ...
//   +-------+---------+------------------------+------------------------+----
//
// A page write writes only 6 + count * (KeyLen + 9) bytes; the rest of the page's area keeps
// older bytes. A free page holds its free-chain link in its first four bytes.
//
// Tree invariants: all leaves at one depth, at most 8 levels including the root; every page but
// the root holds PageSize div 2 .. PageSize entries; the keys in child k lie between entries k
// and k + 1. Keys compare byte by byte as unsigned bytes, a shorter key being smaller when one
// is a prefix of the other; in an index with duplicates equal keys are ordered by reference.
//
// Pages are worked on in place in the page pool, in this disk layout. A page read from the disk
// is checked before use (count, key lengths, child numbers), so a damaged file gives 10170
// instead of a read outside a buffer; a descent deeper than 8 levels, or one that meets a page
// twice, gives 10170 too.
#ifndef QX_ISAM_BTREE_H_
#define QX_ISAM_BTREE_H_

#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/byte_order.h"
#include "isam/index_file.h"
#include "isam/page_pool.h"

namespace qx::isam {

// Entry count of a page.
inline int PageCount(const uint8_t* page) { return common::LoadLe16(page); }
// Sets the entry count of a page.
inline void SetPageCount(uint8_t* page, int count) {
  common::StoreLe16(page, static_cast<uint16_t>(count));
}
// Child 0 of a page.
inline int32_t PageChild0(const uint8_t* page) { return common::LoadLe32(page + 2); }
// Sets child 0 of a page.
inline void SetPageChild0(uint8_t* page, int32_t child) { common::StoreLe32(page + 2, child); }
// Entry i (1-based) of a page whose entries are entry_size bytes.
inline uint8_t* PageEntry(uint8_t* page, int entry_size, int i) {
  return page + kPageHeaderSize + (i - 1) * entry_size;
}
inline const uint8_t* PageEntry(const uint8_t* page, int entry_size, int i) {
  return page + kPageHeaderSize + (i - 1) * entry_size;
}
// Fields of an entry.
inline int32_t EntryReference(const uint8_t* entry) { return common::LoadLe32(entry); }
inline int32_t EntryChild(const uint8_t* entry) { return common::LoadLe32(entry + 4); }
inline int EntryKeyLength(const uint8_t* entry) { return entry[8]; }
inline const uint8_t* EntryKey(const uint8_t* entry) { return entry + kEntryOverhead; }
inline void SetEntryReference(uint8_t* entry, int32_t reference) {
  common::StoreLe32(entry, reference);
}
inline void SetEntryChild(uint8_t* entry, int32_t child) { common::StoreLe32(entry + 4, child); }

// Orders two key texts: the first differing byte decides (unsigned), else the shorter is
// smaller. Returns <0, 0 or >0.
inline int CompareKeyBytes(const uint8_t* a, int a_length, const uint8_t* b, int b_length) {
  const int common = a_length < b_length ? a_length : b_length;
  const int r = common > 0 ? std::memcmp(a, b, common) : 0;
  if (r != 0) return r;
  return a_length - b_length;
}

// The sign of (a - b) computed as a wrapping 32-bit difference, as references are compared.
inline int CompareReferences(int32_t a, int32_t b) {
  const auto d = static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
  return (d > 0) - (d < 0);
}

// A key with the reference it is searched or stored with.
struct SearchKey {
  const uint8_t* bytes = nullptr;
  int length = 0;
  int32_t reference = 0;
};

// Orders a search key against an entry under the duplicates rule.
inline int CompareWithEntry(const SearchKey& key, const uint8_t* entry, bool duplicates) {
  const int r = CompareKeyBytes(key.bytes, key.length, EntryKey(entry), EntryKeyLength(entry));
  if (r != 0 || !duplicates) return r;
  return CompareReferences(key.reference, EntryReference(entry));
}

// Result of the binary search in one page.
struct PageSearch {
  bool found = false;
  int mid = 0;  // the entry found
  int hi = 0;   // otherwise the child to descend into (0 = child 0)
};

// The page search: lo := 1, hi := count; the key is found when lo - hi > 1.
PageSearch SearchPage(const uint8_t* page, int entry_size, const SearchKey& key, bool duplicates);

// True when a page read from the disk can be used safely: count within PageSize, key lengths
// within KeyLen, and child numbers all 0 (a leaf) or all within 1..PagesAllocated.
bool PageIsSound(const uint8_t* page, const IndexDescriptor& index);

// An entry handed out by NextKey; its pointer stays valid until the next page-pool call.
struct EntryView {
  int32_t reference = 0;
  const uint8_t* key = nullptr;
  int key_length = 0;
};

// One index of an open index file, with the pool its pages live in.
struct Tree {
  PagePool& pool;
  IndexFile& file;
  int index;
};

// Searches for `key`; sets *found and, when found, *found_reference, and leaves the cursor on
// the entry found or on the greatest entry below the key (depth 0 when there is none).
bool SearchTree(Tree tree, const SearchKey& key, bool* found, int32_t* found_reference);

// Steps the cursor to the next entry. An invalid cursor is first placed by a search for
// `last` (the caller's last key and reference). No larger entry gives 10250.
bool NextEntry(Tree tree, const SearchKey& last, EntryView* next);

// Inserts (key, reference). *added is false, with nothing changed, when the entry (the key in a
// unique index) is already present.
bool InsertEntry(Tree tree, const SearchKey& key, bool* added);

// Removes the entry (key, reference); in a unique index the reference takes no part. *removed
// is false when no such entry exists.
bool DeleteEntry(Tree tree, const SearchKey& key, bool* removed);

}  // namespace qx::isam

#endif  // QX_ISAM_BTREE_H_
