/*
 * Maintains the B-tree pages of one index of a file. It provides a binary search within a page, a
 * descent that records a cursor for walking keys in order, and insertion and deletion that repair
 * pages falling below page_size div 2 entries. Insertion descends to a leaf and places the entry
 * there; a full page first shares entries with a sibling, otherwise it splits and carries its
 * middle entry up level by level, growing a new root when that entry passes the old one. Deletion
 * swaps an inner entry for its leaf predecessor, then borrows or merges upward along the recorded
 * path and drops an emptied root. Every page is passed to Touch before it changes, and a path that
 * repeats a page or exceeds kMaxHeight is reported as a consistency error.
 */
#include "isam/btree.h"

#include <algorithm>

#include "isam/engine_status.h"

namespace qx::isam {
namespace {

// One level of a descent: the page and the child taken (0..count), or the entry found.
struct Level {
  // A page number on the path; never 0, since a 0 child ends each descent.
  int32_t page;
  // The position after which a new entry would go (the search's hi), or the entry's own position
  // when the key was found; in RemoveFound's rightmost walk, the page's count.
  int child;
};

// Pages from the root (level 0) down to where a descent stopped, kept so insertion and deletion
// can climb back to each parent.
struct Path {
  Level level[kMaxHeight];
  int depth = 0;

  // A page met twice on one path can only come from looping child links, so this check stops a
  // damaged tree from being descended forever.
  bool Contains(int32_t page) const {
    for (int i = 0; i < depth; ++i) {
      if (level[i].page == page) return true;
    }
    return false;
  }
};

// Records kErrConsistency and returns false, so a caller can report damage with a single return.
bool Damaged() {
  SetError(kErrConsistency);
  return false;
}

IndexDescriptor& Descriptor(Tree t) { return t.file.at(t.index); }

int EntrySize(Tree t) { return Descriptor(t).entry_size(); }

PageBuffer* Fetch(Tree t, int32_t page) { return t.pool.GetPage(t.file, t.index, page); }

// Child 0 lives in the page itself and the others in the entries: ChildAt(page, 3) is the subtree
// between entries 3 and 4.
int32_t ChildAt(const uint8_t* page, int entry_size, int i) {
  return i == 0 ? PageChild0(page) : EntryChild(PageEntry(page, entry_size, i));
}

// Marks a cached page as about to change, letting the save-mode journal take its image first.
// `from`: the change leaves the page's bytes before this offset, past its header, as they are.
bool Touch(Tree t, PageBuffer& buffer, uint32_t from = kPageHeaderSize) {
  // Without a journal the page is only marked dirty.
  if (t.file.journal != nullptr) {
    if (!t.file.journal->BeforePageChange(t.index, buffer.page, buffer.bytes)) return false;
    buffer.journaled = true;
  }
  t.pool.MarkDirty(buffer, from);
  return true;
}

// An entry holds the reference, the child, the key length in byte 8 and the key; the rest of the
// fixed-size entry is zeroed.
void FillEntry(uint8_t* entry, int entry_size, const SearchKey& key, int32_t child) {
  SetEntryReference(entry, key.reference);
  SetEntryChild(entry, child);
  entry[8] = static_cast<uint8_t>(key.length);
  std::memcpy(entry + kEntryOverhead, key.bytes, key.length);
  std::memset(entry + kEntryOverhead + key.length, 0, entry_size - kEntryOverhead - key.length);
}

// Copies a page's entries into `out` with `item` placed after position `pos`.
int GatherWithItem(const uint8_t* page, int entry_size, int pos, const uint8_t* item,
                   uint8_t* out) {
  // With count 4 and pos 2, out receives e1, e2, item, e3, e4 and 5 is returned; out needs room
  // for count + 1 entries.
  const int count = PageCount(page);
  std::memcpy(out, PageEntry(page, entry_size, 1), pos * entry_size);
  std::memcpy(out + pos * entry_size, item, entry_size);
  std::memcpy(out + (pos + 1) * entry_size, PageEntry(page, entry_size, pos + 1),
              (count - pos) * entry_size);
  return count + 1;
}

// Makes item entry pos + 1, shifting entries pos + 1..count one place right; the page must have
// room for one more.
void PlaceEntry(uint8_t* page, int entry_size, int pos, const uint8_t* item) {
  const int count = PageCount(page);
  std::memmove(PageEntry(page, entry_size, pos + 2), PageEntry(page, entry_size, pos + 1),
               (count - pos) * entry_size);
  std::memcpy(PageEntry(page, entry_size, pos + 1), item, entry_size);
  SetPageCount(page, count + 1);
}

// Removes entry pos (1-based) and closes the gap; entries before it keep their bytes.
void RemoveEntryAt(uint8_t* page, int entry_size, int pos) {
  const int count = PageCount(page);
  std::memmove(PageEntry(page, entry_size, pos), PageEntry(page, entry_size, pos + 1),
               (count - pos) * entry_size);
  SetPageCount(page, count - 1);
}

void FillPage(uint8_t* page, int entry_size, int32_t child0, const uint8_t* entries, int count) {
  SetPageChild0(page, child0);
  std::memcpy(PageEntry(page, entry_size, 1), entries, count * entry_size);
  SetPageCount(page, count);
}

// Replaces an entry's reference and key, keeping its child.
void ReplaceKeepingChild(uint8_t* entry, const uint8_t* from, int entry_size) {
  // The child stays because the subtree link belongs to the slot's place in the tree, not to the
  // key moved in.
  const int32_t child = EntryChild(entry);
  std::memcpy(entry, from, entry_size);
  SetEntryChild(entry, child);
}

// Descends from the root towards `key`, recording each page and the child taken; stops at a
// page holding the key, whose level then records the entry found.
bool Descend(Tree t, const SearchKey& key, Path* path, bool* found) {
  const IndexDescriptor& index = Descriptor(t);
  const int entry_size = index.entry_size();
  // An empty tree has root 0, so the loop is skipped and the path stays empty with *found false.
  int32_t page = index.header.root_page;
  *found = false;
  while (page != 0) {
    if (path->depth == kMaxHeight || path->Contains(page)) return Damaged();
    PageBuffer* buffer = Fetch(t, page);
    if (buffer == nullptr) return false;
    const PageSearch s = SearchPage(buffer->bytes, entry_size, key, index.header.allow_duplicates);
    // On a miss, hi is the last entry below the key, so child hi is the subtree to follow and an
    // insert goes after entry hi.
    path->level[path->depth++] = {page, s.found ? s.mid : s.hi};
    if (s.found) {
      *found = true;
      return true;
    }
    page = ChildAt(buffer->bytes, entry_size, s.hi);
  }
  return true;
}

// Moves entries between a full page and its sibling instead of splitting: the full page keeps
// ceil(T/2) of the T + 1 entries, the sibling floor(T/2), and the one between them becomes the
// parent's separator. *done is false when the sibling is full too.
bool Redistribute(Tree t, const Path& path, int level, const uint8_t* item, bool* done) {
  const int entry_size = EntrySize(t);
  const int m = Descriptor(t).header.page_size;
  const int32_t page = path.level[level].page;
  const int pos = path.level[level].child;
  const int32_t parent = path.level[level - 1].page;
  // j is the full page's position among the parent's children.
  const int j = path.level[level - 1].child;
  *done = false;
  PageBuffer* pb = Fetch(t, parent);
  if (pb == nullptr) return false;
  const int parent_count = PageCount(pb->bytes);
  if (parent_count == 0 || j > parent_count) return Damaged();
  // The right sibling is used when one exists; only the parent's last child borrows room from its
  // left.
  const bool right = j < parent_count;
  // The separator between the two pages is the parent entry whose child is the right-hand page of
  // the pair.
  const int sep_index = right ? j + 1 : j;
  const int32_t sibling = ChildAt(pb->bytes, entry_size, right ? j + 1 : j - 1);
  if (sibling == page || sibling == parent || sibling == 0) return Damaged();
  PageBuffer* sb = Fetch(t, sibling);
  if (sb == nullptr) return false;
  const int s = PageCount(sb->bytes);
  // Sibling full as well: *done stays false and InsertAtLevel splits instead.
  if (s >= m) return true;
  PageBuffer* fb = Fetch(t, page);
  if (fb == nullptr) return false;

  // The scratch area receives the left page's entries, the old separator and the right page's
  // entries, with the new item already in place among the full page's.
  uint8_t* seq = t.pool.scratch();
  uint8_t* sep = PageEntry(pb->bytes, entry_size, sep_index);
  PageBuffer* left = right ? fb : sb;
  PageBuffer* right_page = right ? sb : fb;
  const int32_t left_child0 = PageChild0(left->bytes);
  int n = 0;
  if (right) {
    n = GatherWithItem(fb->bytes, entry_size, pos, item, seq);
  } else {
    std::memcpy(seq, PageEntry(sb->bytes, entry_size, 1), s * entry_size);
    n = s;
  }
  // The old separator comes down between the two runs, taking the right page's child 0 so that
  // subtree stays in key order.
  std::memcpy(seq + n * entry_size, sep, entry_size);
  SetEntryChild(seq + n * entry_size, PageChild0(right_page->bytes));
  ++n;
  if (right) {
    std::memcpy(seq + n * entry_size, PageEntry(sb->bytes, entry_size, 1), s * entry_size);
  } else {
    GatherWithItem(fb->bytes, entry_size, pos, item, seq + n * entry_size);
  }
  // Example: page_size 4 with the full page on the left and a sibling of 1 gives a sequence of 4 +
  // 1 + 1 + 1 = 7 entries and total 6; left_count is 3, seq[3] becomes the separator, and the
  // right page gets 3.
  const int total = m + s + 1;  // entries other than the new separator
  const int left_count = right ? (total + 1) / 2 : total / 2;
  // The left page keeps its first entries (the full page's up to the new item, or the whole
  // sibling), and the parent changes in its separator only.
  const int left_kept = std::min(right ? pos : s, left_count);
  const auto offset = [&](const PageBuffer& b, const uint8_t* at) {
    return static_cast<uint32_t>(at - b.bytes);
  };
  // All three pages are touched before any is written, so the journal holds each image first; the
  // left page and the parent only from their first changed entry.
  if (!Touch(t, *left, offset(*left, PageEntry(left->bytes, entry_size, left_kept + 1))) ||
      !Touch(t, *right_page) || !Touch(t, *pb, offset(*pb, sep))) {
    return false;
  }
  // seq[left_count] goes up; its child becomes the right page's child 0, and the parent entry then
  // points at the right page.
  const uint8_t* new_sep = seq + left_count * entry_size;
  FillPage(left->bytes, entry_size, left_child0, seq, left_count);
  FillPage(right_page->bytes, entry_size, EntryChild(new_sep), new_sep + entry_size,
           total - left_count);
  std::memcpy(sep, new_sep, entry_size);
  SetEntryChild(sep, right_page->page);
  *done = true;
  return true;
}

// Splits a full page around `item`: the first m div 2 entries stay, the next moves up into
// `item` (pointing to the new page), the rest go to a new page.
bool Split(Tree t, const Path& path, int level, uint8_t* item) {
  const int entry_size = EntrySize(t);
  const int m = Descriptor(t).header.page_size;
  const int32_t page = path.level[level].page;
  PageBuffer* fb = Fetch(t, page);
  if (fb == nullptr) return false;
  uint8_t* seq = t.pool.scratch();
  // n is page_size + 1, since the page was full.
  const int n = GatherWithItem(fb->bytes, entry_size, path.level[level].child, item, seq);
  PageBuffer* nb = t.pool.NewPage(t.file, t.index);
  if (nb == nullptr) return false;
  // The full page is fetched again after NewPage instead of reusing the earlier pointer.
  fb = Fetch(t, page);
  if (fb == nullptr || !Touch(t, *fb)) return false;
  // page_size 5: n = 6, 2 entries stay, seq[2] moves up and the new page gets 3; page_size 4: 2
  // stay, 1 moves up and the new page gets 2.
  const int keep = m / 2;
  const uint8_t* moving = seq + keep * entry_size;
  FillPage(fb->bytes, entry_size, PageChild0(fb->bytes), seq, keep);
  FillPage(nb->bytes, entry_size, EntryChild(moving), moving + entry_size, n - keep - 1);
  std::memcpy(item, moving, entry_size);
  // item now points at the new page and is placed on the next level up, after the parent entry
  // leading to the split page.
  SetEntryChild(item, nb->page);
  return true;
}

// Inserts `item` into the page at `level`; *carrying stays true when an entry moves up.
bool InsertAtLevel(Tree t, const Path& path, int level, uint8_t* item, bool* carrying) {
  const int entry_size = EntrySize(t);
  PageBuffer* buffer = Fetch(t, path.level[level].page);
  if (buffer == nullptr) return false;
  // With room, the item goes after the child taken, and only bytes from that entry on change.
  if (PageCount(buffer->bytes) < Descriptor(t).header.page_size) {
    const int pos = path.level[level].child;
    if (!Touch(t, *buffer, PageEntry(buffer->bytes, entry_size, pos + 1) - buffer->bytes)) {
      return false;
    }
    PlaceEntry(buffer->bytes, entry_size, pos, item);
    *carrying = false;
    return true;
  }
  // The root has no sibling, so a full root can only split.
  if (level > 0) {
    bool done = false;
    if (!Redistribute(t, path, level, item, &done)) return false;
    if (done) {
      *carrying = false;
      return true;
    }
  }
  // Split leaves *carrying true, with item replaced by the entry moving up.
  return Split(t, path, level, item);
}

// Puts a new root above the old one, holding the entry that moved up.
bool GrowRoot(Tree t, const uint8_t* item) {
  // This also covers the empty tree: with root 0, the new root is a leaf holding the first entry.
  IndexDescriptor& index = Descriptor(t);
  const int32_t old_root = index.header.root_page;
  PageBuffer* nb = t.pool.NewPage(t.file, t.index);
  if (nb == nullptr) return false;
  FillPage(nb->bytes, index.entry_size(), old_root, item, 1);
  index.header.root_page = nb->page;
  index.dirty = true;
  return true;
}

bool FreeTreePage(Tree t, int32_t page) {
  // The page leaves the cache first and is then released in the file; if the first step fails, the
  // second is skipped.
  return t.pool.DropPage(t.file, t.index, page) && ReleasePage(t.file, t.index, page);
}

// Removes the entry found at the last level of `path`. An entry of an inner page is replaced by
// its predecessor, the last entry of the rightmost leaf below its left child; *bottom receives
// the level of the leaf that lost an entry.
bool RemoveFound(Tree t, Path* path, int* bottom) {
  const int entry_size = EntrySize(t);
  const int found_level = path->depth - 1;
  const int32_t found_page = path->level[found_level].page;
  const int k = path->level[found_level].child;
  PageBuffer* fb = Fetch(t, found_page);
  if (fb == nullptr) return false;
  // A leaf entry is simply removed.
  if (PageChild0(fb->bytes) == 0) {
    if (!Touch(t, *fb)) return false;
    RemoveEntryAt(fb->bytes, entry_size, k);
    *bottom = found_level;
    return true;
  }
  // The walk continues into child k - 1, the subtree before entry k, so a repair below finds its
  // parent position there.
  path->level[found_level].child = k - 1;
  int32_t page = ChildAt(fb->bytes, entry_size, k - 1);
  PageBuffer* lb = nullptr;
  while (page != 0) {
    if (path->depth == kMaxHeight || path->Contains(page)) return Damaged();
    lb = Fetch(t, page);
    if (lb == nullptr) return false;
    const int count = PageCount(lb->bytes);
    // Each level records its count as the child taken, so the walk follows the last child and a
    // page underflowing here repairs from its left sibling.
    path->level[path->depth++] = {page, count};
    page = ChildAt(lb->bytes, entry_size, count);
  }
  const int leaf_count = PageCount(lb->bytes);
  // In a sound tree, a leaf under an inner entry cannot be empty.
  if (leaf_count == 0) return Damaged();
  fb = Fetch(t, found_page);
  if (fb == nullptr || !Touch(t, *fb) || !Touch(t, *lb)) return false;
  ReplaceKeepingChild(PageEntry(fb->bytes, entry_size, k),
                      PageEntry(lb->bytes, entry_size, leaf_count), entry_size);
  // The predecessor was the leaf's last entry, so shortening the count removes its slot.
  SetPageCount(lb->bytes, leaf_count - 1);
  *bottom = path->depth - 1;
  return true;
}

// u is the parent's child j and b its right sibling; the separator comes down to u's end with b's
// child 0, b's first k - 1 entries follow, and b's entry k goes up while its child becomes b's
// child 0.
void BorrowFromRight(uint8_t* p, int j, uint8_t* u, uint8_t* b, int k, int entry_size) {
  uint8_t* sep = PageEntry(p, entry_size, j + 1);
  const int uc = PageCount(u);
  const int bc = PageCount(b);
  uint8_t* down = PageEntry(u, entry_size, uc + 1);
  std::memcpy(down, sep, entry_size);
  SetEntryChild(down, PageChild0(b));
  std::memcpy(PageEntry(u, entry_size, uc + 2), PageEntry(b, entry_size, 1), (k - 1) * entry_size);
  SetPageCount(u, uc + k);
  const uint8_t* up = PageEntry(b, entry_size, k);
  SetPageChild0(b, EntryChild(up));
  ReplaceKeepingChild(sep, up, entry_size);
  std::memmove(PageEntry(b, entry_size, 1), PageEntry(b, entry_size, k + 1), (bc - k) * entry_size);
  SetPageCount(b, bc - k);
}

// b is the left sibling and the separator is entry j; u's entries move k places right, the
// separator lands at k with u's old child 0, b's last k - 1 entries fill 1..k - 1, and b's entry
// bc - k + 1 goes up.
void BorrowFromLeft(uint8_t* p, int j, uint8_t* u, uint8_t* b, int k, int entry_size) {
  uint8_t* sep = PageEntry(p, entry_size, j);
  const int uc = PageCount(u);
  const int bc = PageCount(b);
  std::memmove(PageEntry(u, entry_size, k + 1), PageEntry(u, entry_size, 1), uc * entry_size);
  uint8_t* down = PageEntry(u, entry_size, k);
  std::memcpy(down, sep, entry_size);
  SetEntryChild(down, PageChild0(u));
  std::memcpy(PageEntry(u, entry_size, 1), PageEntry(b, entry_size, bc - k + 2),
              (k - 1) * entry_size);
  const uint8_t* up = PageEntry(b, entry_size, bc - k + 1);
  SetPageChild0(u, EntryChild(up));
  ReplaceKeepingChild(sep, up, entry_size);
  SetPageCount(u, uc + k);
  SetPageCount(b, bc - k);
}

// Appends the separator (with `from`'s child 0) and all of `from`'s entries to `into`.
void MergeInto(uint8_t* into, const uint8_t* sep, const uint8_t* from, int entry_size) {
  // into must have room for ic + 1 + fc entries.
  const int ic = PageCount(into);
  const int fc = PageCount(from);
  uint8_t* down = PageEntry(into, entry_size, ic + 1);
  std::memcpy(down, sep, entry_size);
  SetEntryChild(down, PageChild0(from));
  std::memcpy(PageEntry(into, entry_size, ic + 2), PageEntry(from, entry_size, 1), fc * entry_size);
  SetPageCount(into, ic + 1 + fc);
}

// Repairs the page at `level`, which holds fewer than PageSize div 2 entries, by borrowing
// k = (b.count - n + 1) div 2 entries from a sibling b, or merging with it when k is 0.
bool RepairUnderflow(Tree t, const Path& path, int level) {
  const int entry_size = EntrySize(t);
  // n is the least entry count a non-root page may hold.
  const int n = Descriptor(t).header.page_size / 2;
  const int32_t parent = path.level[level - 1].page;
  const int j = path.level[level - 1].child;
  const int32_t under = path.level[level].page;
  PageBuffer* pb = Fetch(t, parent);
  if (pb == nullptr) return false;
  const int parent_count = PageCount(pb->bytes);
  if (parent_count == 0 || j > parent_count) return Damaged();
  const bool right = j < parent_count;
  const int32_t sibling = ChildAt(pb->bytes, entry_size, right ? j + 1 : j - 1);
  if (sibling == under || sibling == parent || sibling == 0 || under == parent) return Damaged();
  PageBuffer* bb = Fetch(t, sibling);
  PageBuffer* ub = bb == nullptr ? nullptr : Fetch(t, under);
  if (ub == nullptr) return false;
  // All three pages are touched before any change, whichever of the four cases follows.
  if (!Touch(t, *pb) || !Touch(t, *bb) || !Touch(t, *ub)) return false;
  // With page_size 4 (n = 2) and u at 1: a sibling of 4 gives k = 1 (u 2, b 3), of 3 gives k = 1,
  // of 2 gives k = 0 and a merge of 1 + 1 + 2 = 4. k is 0 only when b holds n or fewer, so a merge
  // fits in 2n entries.
  const int k = (PageCount(bb->bytes) - n + 1) / 2;
  if (right && k > 0) {
    BorrowFromRight(pb->bytes, j, ub->bytes, bb->bytes, k, entry_size);
  } else if (right) {
    MergeInto(ub->bytes, PageEntry(pb->bytes, entry_size, j + 1), bb->bytes, entry_size);
    RemoveEntryAt(pb->bytes, entry_size, j + 1);
    // The right sibling is emptied into u, so its separator leaves the parent and the sibling page
    // is freed.
    return FreeTreePage(t, sibling);
  } else if (k > 0) {
    BorrowFromLeft(pb->bytes, j, ub->bytes, bb->bytes, k, entry_size);
  } else {
    // With no right sibling, u is emptied into its left sibling and freed.
    MergeInto(bb->bytes, PageEntry(pb->bytes, entry_size, j), ub->bytes, entry_size);
    RemoveEntryAt(pb->bytes, entry_size, j);
    return FreeTreePage(t, under);
  }
  return true;
}

// A root left without entries gives way to its child 0 (nothing when the tree is now empty).
bool CollapseRoot(Tree t) {
  IndexDescriptor& index = Descriptor(t);
  const int32_t root = index.header.root_page;
  if (root == 0) return true;
  PageBuffer* rb = Fetch(t, root);
  if (rb == nullptr) return false;
  // A root that still has entries stays.
  if (PageCount(rb->bytes) > 0) return true;
  // A leaf root's child 0 is 0, so the tree becomes empty.
  index.header.root_page = PageChild0(rb->bytes);
  index.dirty = true;
  return FreeTreePage(t, root);
}

bool OnCursor(const IndexCursor& cursor, int32_t page) {
  // Cursor levels are numbered from 1, unlike the Path's.
  for (int level = 1; level <= cursor.depth; ++level) {
    if (cursor.page[level] == page) return true;
  }
  return false;
}

}  // namespace

// On a match both bounds pass mid, leaving lo - hi = 2; otherwise lo = hi + 1. With keys 10, 20,
// 30: 25 gives hi 2, 20 is found at mid 2, and 5 gives hi 0. An empty page gives hi 0, not found.
PageSearch SearchPage(const uint8_t* page, int entry_size, const SearchKey& key, bool duplicates) {
  int lo = 1;
  int hi = PageCount(page);
  int mid = 0;
  while (lo <= hi) {
    mid = (lo + hi) / 2;
    const int r = CompareWithEntry(key, PageEntry(page, entry_size, mid), duplicates);
    if (r <= 0) hi = mid - 1;
    if (r >= 0) lo = mid + 1;
  }
  return PageSearch{lo - hi > 1, mid, hi};
}

// Checks one page against the header without following its children: count within page_size, every
// child 0 on a leaf or in 1..allocated otherwise, key lengths within key_len.
bool PageIsSound(const uint8_t* page, const IndexDescriptor& index) {
  const int count = PageCount(page);
  if (count > index.header.page_size) return false;
  const int entry_size = index.entry_size();
  const int32_t allocated = index.header.chain.allocated;
  const int32_t child0 = PageChild0(page);
  const bool leaf = child0 == 0;
  if (!leaf && (child0 < 1 || child0 > allocated)) return false;
  for (int i = 1; i <= count; ++i) {
    const uint8_t* entry = PageEntry(page, entry_size, i);
    if (EntryKeyLength(entry) > index.key_len) return false;
    const int32_t child = EntryChild(entry);
    if (leaf ? child != 0 : (child < 1 || child > allocated)) return false;
  }
  return true;
}

bool SearchTree(Tree t, const SearchKey& key, bool* found, int32_t* found_reference) {
  IndexDescriptor& index = Descriptor(t);
  IndexCursor& cursor = index.cursor;
  const int entry_size = index.entry_size();
  // The cursor stays invalid until the search completes, so a failure makes NextEntry search
  // again.
  cursor.valid = false;
  cursor.depth = 0;
  *found = false;
  int32_t page = index.header.root_page;
  while (page != 0) {
    if (cursor.depth == kMaxHeight || OnCursor(cursor, page)) return Damaged();
    PageBuffer* buffer = Fetch(t, page);
    if (buffer == nullptr) return false;
    const PageSearch s = SearchPage(buffer->bytes, entry_size, key, index.header.allow_duplicates);
    ++cursor.depth;
    cursor.page[cursor.depth] = page;
    cursor.position[cursor.depth] = s.found ? s.mid : s.hi;
    if (s.found) {
      *found = true;
      *found_reference = EntryReference(PageEntry(buffer->bytes, entry_size, s.mid));
      break;
    }
    page = ChildAt(buffer->bytes, entry_size, s.hi);
  }
  // On a miss, levels at position 0 (the key sorts before their first entry) are dropped; if every
  // level is at 0, depth ends at 0 and NextEntry starts at the root's leftmost leaf.
  if (!*found) {
    while (cursor.depth > 0 && cursor.position[cursor.depth] == 0) --cursor.depth;
  }
  cursor.valid = true;
  return true;
}

// From the entry at the cursor's top, descends through child 0 of each page in the subtree to its
// right, then climbs past pages whose entries are used up and takes the next entry.
bool NextEntry(Tree t, const SearchKey& last, EntryView* next) {
  IndexDescriptor& index = Descriptor(t);
  IndexCursor& cursor = index.cursor;
  const int entry_size = index.entry_size();
  // A cursor made stale by a change is rebuilt by searching for last, the key returned before.
  if (!cursor.valid) {
    bool found = false;
    int32_t reference = 0;
    if (!SearchTree(t, last, &found, &reference)) return false;
  }
  // The cursor stays invalid unless an entry or the end is reached, so a failed fetch forces a new
  // search.
  cursor.valid = false;
  int32_t page = index.header.root_page;
  if (cursor.depth > 0) {
    PageBuffer* buffer = Fetch(t, cursor.page[cursor.depth]);
    if (buffer == nullptr) return false;
    if (cursor.position[cursor.depth] > PageCount(buffer->bytes)) return Damaged();
    page = ChildAt(buffer->bytes, entry_size, cursor.position[cursor.depth]);
  }
  while (page != 0) {
    if (cursor.depth == kMaxHeight || OnCursor(cursor, page)) return Damaged();
    PageBuffer* buffer = Fetch(t, page);
    if (buffer == nullptr) return false;
    ++cursor.depth;
    cursor.page[cursor.depth] = page;
    // Position 0 on a newly entered page means none of its entries has been returned yet.
    cursor.position[cursor.depth] = 0;
    page = PageChild0(buffer->bytes);
  }
  if (cursor.depth > 0) {
    PageBuffer* buffer = Fetch(t, cursor.page[cursor.depth]);
    if (buffer == nullptr) return false;
    // Pages whose last entry was returned are left, but the root at level 1 stays so the end can
    // be seen.
    while (cursor.depth > 1 && cursor.position[cursor.depth] >= PageCount(buffer->bytes)) {
      --cursor.depth;
      buffer = Fetch(t, cursor.page[cursor.depth]);
      if (buffer == nullptr) return false;
    }
    if (cursor.position[cursor.depth] < PageCount(buffer->bytes)) {
      const uint8_t* entry = PageEntry(buffer->bytes, entry_size, ++cursor.position[cursor.depth]);
      next->reference = EntryReference(entry);
      next->key = EntryKey(entry);
      next->key_length = EntryKeyLength(entry);
      cursor.valid = true;
      return true;
    }
    // Every entry has been returned: depth 0 and kErrNoLargerKey.
    cursor.depth = 0;
  }
  cursor.valid = true;
  SetError(kErrNoLargerKey);
  return false;
}

bool InsertEntry(Tree t, const SearchKey& key, bool* added) {
  IndexDescriptor& index = Descriptor(t);
  // Any change to the tree leaves the walking cursor stale.
  index.cursor.valid = false;
  *added = false;
  Path path;
  bool found = false;
  if (!Descend(t, key, &path, &found)) return false;
  // An equal entry already exists: nothing changes and *added stays false, which tells a duplicate
  // apart from a failure.
  if (found) return true;
  // A count the engine never wrote (below zero, or with no room for one more) marks a damaged
  // header: nothing is changed on its word.
  if (index.header.entry_count < 0 || index.header.entry_count == INT32_MAX) return Damaged();
  uint8_t item[kMaxEntrySize];
  // A missed search ends at a leaf, so the new entry's child is 0.
  FillEntry(item, index.entry_size(), key, 0);
  bool carrying = true;
  // Work starts at the deepest level and climbs only while an entry is carried up.
  for (int level = path.depth - 1; level >= 0 && carrying; --level) {
    if (!InsertAtLevel(t, path, level, item, &carrying)) return false;
  }
  // An entry carried past the root, or an empty tree with depth 0, makes a new root.
  if (carrying && !GrowRoot(t, item)) return false;
  ++index.header.entry_count;
  index.dirty = true;
  *added = true;
  return true;
}

bool DeleteEntry(Tree t, const SearchKey& key, bool* removed) {
  IndexDescriptor& index = Descriptor(t);
  index.cursor.valid = false;
  *removed = false;
  Path path;
  bool found = false;
  if (!Descend(t, key, &path, &found)) return false;
  // Missing key: success with *removed false.
  if (!found) return true;
  // An entry was found, so a count below one is a damaged header.
  if (index.header.entry_count < 1) return Damaged();
  int bottom = 0;
  if (!RemoveFound(t, &path, &bottom)) return false;
  const int n = index.header.page_size / 2;
  // Repairs climb from the leaf that lost an entry and stop at the first level with at least n
  // entries; level 0, the root, is never repaired.
  for (int level = bottom; level > 0; --level) {
    PageBuffer* buffer = Fetch(t, path.level[level].page);
    if (buffer == nullptr) return false;
    if (PageCount(buffer->bytes) >= n) break;
    if (!RepairUnderflow(t, path, level)) return false;
  }
  // A merge may have taken the root's last entry.
  if (!CollapseRoot(t)) return false;
  --index.header.entry_count;
  index.dirty = true;
  *removed = true;
  return true;
}

}  // namespace qx::isam
