#include "isam/btree.h"

#include <gtest/gtest.h>

#include <random>

#include "isam/table_check.h"
#include "support/isam_test_util.h"

namespace qx::isam {
namespace {

using testing::EngineTest;
using testing::PageImage;
using testing::ReadPageImage;
using testing::ReadFileBytes;

constexpr int64_t kSection = 2 * 1184;  // two indexes of KeyLen 10

std::string K(int n) {
  char key[16];
  std::snprintf(key, sizeof key, "K%03d", n);
  return key;
}

std::vector<std::string> Keys(const PageImage& page) {
  std::vector<std::string> keys;
  for (const auto& e : page.entries) keys.push_back(e.key);
  return keys;
}

// Index 1 unique, index 2 with duplicates, both of KeyLen 10.
class BTreeTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    name_ = dir_ / "T";
    Reopen();
  }

 public:
  // Makes the table afresh with 200 live records for the entries to refer to, and opens it.
  void Reopen() {
    Make(name_, 32, {{10, false}, {10, true}});
    handle_ = Open(name_);
    for (int i = 0; i < 200; ++i) AddFilled(handle_, 32, 1);
  }

  void Add(int index, int32_t reference, const std::string& key) {
    AddKey(handle_, index, reference, key);
    ASSERT_TRUE(EngineStatus.ok) << key << " " << EngineStatus.error;
  }

  void AddRange(int from, int to, int step) {
    for (int n = from; n <= to; n += step) Add(1, n, K(n));
  }

  void Delete(int index, int32_t reference, const std::string& key) {
    DeleteKey(handle_, index, reference, key);
    ASSERT_TRUE(EngineStatus.ok) << key << " " << EngineStatus.error;
  }

  // Closes the table and reads index 1's header and pages back from the file.
  void CloseAndRead() {
    Close(&handle_);
    ix_ = ReadFileBytes(name_ + ".IX");
    const TableCheckResult check = CheckTable(name_, CheckScope::kStructure);
    EXPECT_TRUE(check.clean()) << (check.findings.empty() ? check.read_error
                                                          : check.findings.front());
  }

  int32_t Header(int offset) const { return common::LoadLe32(ix_.data() + offset); }
  PageImage Page(int32_t p) const { return ReadPageImage(ix_, kSection, 0, 10, p); }

  std::string name_;
  DataFileHandle handle_ = nullptr;
  std::vector<uint8_t> ix_;
};

TEST_F(BTreeTest, SixtyThirdKeySplitsTheRootLeafThirtyOneOneThirtyOne) {
  AddRange(1, 62, 1);
  FlushFileBlock(handle_);  // page 1 reaches the disk holding 62 entries
  Add(1, 63, K(63));
  CloseAndRead();
  EXPECT_EQ(Header(8), 3);    // PagesAllocated
  EXPECT_EQ(Header(16), 3);   // RootPage
  EXPECT_EQ(Header(22), 63);  // EntryCount
  const PageImage root = Page(3);
  ASSERT_EQ(root.count, 1);
  EXPECT_EQ(root.child0, 1);
  EXPECT_EQ(root.entries[0].key, K(32));
  EXPECT_EQ(root.entries[0].reference, 32);
  EXPECT_EQ(root.entries[0].child, 2);
  const PageImage left = Page(1);
  const PageImage right = Page(2);
  ASSERT_EQ(left.count, 31);
  ASSERT_EQ(right.count, 31);
  EXPECT_EQ(left.entries.front().key, K(1));
  EXPECT_EQ(left.entries.back().key, K(31));
  EXPECT_EQ(right.entries.front().key, K(33));
  EXPECT_EQ(right.entries.back().key, K(63));
  // Only 6 + 31 * 19 bytes of page 1 were written again; its old entry 32 is still there.
  const uint8_t* stale = ix_.data() + kSection + 6 + 31 * 19;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stale + 9), stale[8]), K(32));
}

TEST_F(BTreeTest, FullPageSharesWithItsSiblingBeforeSplitting) {
  const struct {
    const char* what;
    std::function<void(BTreeTest*)> fill;
    std::string left_last, separator, right_first;
  } cases[] = {
      {"right sibling",
       [](BTreeTest* t) {
         t->AddRange(2, 126, 2);  // leaves K002..K062 | K064 | K066..K126
         t->AddRange(1, 61, 2);   // the left leaf fills up
         t->Add(1, 63, K(63));    // and overflows
       },
       K(47), K(48), K(49)},
      {"left sibling",
       [](BTreeTest* t) {
         t->AddRange(2, 126, 2);
         t->AddRange(127, 158, 1);  // the last leaf fills up and overflows
       },
       K(94), K(96), K(98)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (handle_ == nullptr) Reopen();
    c.fill(this);
    CloseAndRead();
    EXPECT_EQ(Header(8), 3);  // no page was added
    const PageImage root = Page(3);
    ASSERT_EQ(root.count, 1);
    EXPECT_EQ(root.entries[0].key, c.separator);
    const PageImage left = Page(root.child0);
    const PageImage right = Page(root.entries[0].child);
    EXPECT_EQ(left.count, 47);
    EXPECT_EQ(right.count, 47);
    EXPECT_EQ(left.entries.back().key, c.left_last);
    EXPECT_EQ(right.entries.front().key, c.right_first);
    EXPECT_EQ(right.child0, 0);
  }
}

TEST_F(BTreeTest, UnderflowMergesAndTheEmptyRootGivesWay) {
  AddRange(1, 63, 1);
  Delete(1, 1, K(1));  // the left leaf drops to 30, its sibling holds exactly 31
  CloseAndRead();
  EXPECT_EQ(Header(16), 1);   // RootPage: the merged leaf
  EXPECT_EQ(Header(22), 62);  // EntryCount
  EXPECT_EQ(Header(4), 2);    // FreeCount: the sibling, then the old root
  EXPECT_EQ(Header(0), 3);    // FirstFree
  EXPECT_EQ(common::LoadLe32(ix_.data() + 3 * kSection), 2);
  EXPECT_EQ(common::LoadLe32(ix_.data() + 2 * kSection), -1);
  const PageImage leaf = Page(1);
  ASSERT_EQ(leaf.count, 62);
  EXPECT_EQ(leaf.entries.front().key, K(2));
  EXPECT_EQ(leaf.entries[30].key, K(32));  // the separator came down
  EXPECT_EQ(leaf.entries.back().key, K(63));

  handle_ = Open(name_);
  AddRange(64, 64, 1);  // a split again: its new leaf is page 3, its new root page 2
  CloseAndRead();
  EXPECT_EQ(Header(4), 0);
  EXPECT_EQ(Header(8), 3);
  EXPECT_EQ(Header(16), 2);
  EXPECT_EQ(Page(2).child0, 1);
  EXPECT_EQ(Page(2).entries[0].child, 3);
}

TEST_F(BTreeTest, UnderflowBorrowsFromARicherSibling) {
  const struct {
    const char* what;
    std::function<void(BTreeTest*)> fill;
    int deleted;
    int under_count, sibling_count;
    std::string separator;
  } cases[] = {
      {"from the right", [](BTreeTest* t) { t->AddRange(1, 67, 1); },  // leaves of 31 and 35
       1, 32, 33, K(34)},
      {"from the left",
       [](BTreeTest* t) {
         t->AddRange(2, 126, 2);
         t->AddRange(1, 7, 2);  // the left leaf holds 35
       },
       126, 32, 33, K(60)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (handle_ == nullptr) Reopen();
    c.fill(this);
    Delete(1, c.deleted, K(c.deleted));
    CloseAndRead();
    const PageImage root = Page(3);
    ASSERT_EQ(root.count, 1);
    EXPECT_EQ(root.entries[0].key, c.separator);
    const bool right = c.deleted == 1;
    const PageImage under = Page(right ? root.child0 : root.entries[0].child);
    const PageImage sibling = Page(right ? root.entries[0].child : root.child0);
    EXPECT_EQ(under.count, c.under_count);
    EXPECT_EQ(sibling.count, c.sibling_count);
    if (right) {
      EXPECT_EQ(under.entries.back().key, K(33));
    } else {
      EXPECT_EQ(Keys(under)[0], K(62));
      EXPECT_EQ(Keys(under)[1], K(64));
    }
  }
}

TEST_F(BTreeTest, DuplicatesAreOrderedByReference) {
  Add(2, 5, "A");
  Add(2, 3, "A");
  Add(2, 4, "AB");
  Add(2, 9, "");
  AddKey(handle_, 2, 5, "A");
  EXPECT_EQ(EngineStatus.error, kErrDuplicateKey);
  Add(1, 1, "A");
  AddKey(handle_, 1, 2, "A");  // a unique index refuses the key whatever the reference
  EXPECT_EQ(EngineStatus.error, kErrDuplicateKey);
  CloseAndRead();
  const PageImage page = ReadPageImage(ix_, kSection, 1184, 10, 1);
  ASSERT_EQ(page.count, 4);
  const std::vector<std::pair<std::string, int32_t>> expected = {
      {"", 9}, {"A", 3}, {"A", 5}, {"AB", 4}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(page.entries[i].key, expected[i].first);
    EXPECT_EQ(page.entries[i].reference, expected[i].second);
  }
}

TEST_F(BTreeTest, UniqueDeleteIgnoresTheReferenceDuplicateDeleteDoesNot) {
  Add(1, 7, "A");
  Add(2, 7, "A");
  Delete(1, 99, "A");
  DeleteKey(handle_, 2, 99, "A");
  EXPECT_EQ(EngineStatus.error, kErrDeleteKeyNotFound);
  DeleteKey(handle_, 1, 7, "A");
  EXPECT_EQ(EngineStatus.error, kErrDeleteKeyNotFound);
  Delete(2, 7, "A");
  CloseAndRead();
  EXPECT_EQ(Header(16), 0);  // both trees are empty again
  EXPECT_EQ(Header(1184 + 16), 0);
  EXPECT_EQ(Header(4), 1);  // the root page went back to the free chain
}

TEST_F(BTreeTest, NextEntryVisitsEveryKeyInOrderThenReportsTheEnd) {
  std::vector<int> order(700);
  for (int i = 0; i < 700; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  for (const int n : order) Add(2, 1000 - n % 3, K(n / 3));
  const Tree tree{*Engine().pool, handle_->index, 2};
  bool found = false;
  int32_t reference = 0;
  ASSERT_TRUE(SearchTree(tree, SearchKey{nullptr, 0, 0}, &found, &reference));
  EXPECT_FALSE(found);
  std::vector<std::pair<std::string, int32_t>> seen;
  EntryView next;
  while (NextEntry(tree, SearchKey{}, &next)) {
    seen.emplace_back(std::string(reinterpret_cast<const char*>(next.key), next.key_length),
                      next.reference);
  }
  EXPECT_EQ(EngineStatus.error, kErrNoLargerKey);
  ASSERT_EQ(seen.size(), 700u);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.front(), std::make_pair(K(0), 998));
  ResetStatus();
}

// Records what the save-mode journal would be told.
class RecordingJournal : public ChangeJournal {
 public:
  bool BeforePageChange(int index, int32_t page, const uint8_t* image) override {
    changed.push_back({index, page, PageCount(image)});
    return true;
  }
  bool AfterPageAllocated(int index, int32_t page, bool reused) override {
    allocated.push_back(reused);
    return true;
  }
  bool BeforeJournaledPageWrite() override {
    ++journaled_writes;
    return true;
  }

  struct Change {
    int index;
    int32_t page;
    int count_before;
  };
  std::vector<Change> changed;
  std::vector<bool> allocated;
  int journaled_writes = 0;
};

TEST_F(BTreeTest, JournalHooksSeeEachPageBeforeItChanges) {
  AddRange(1, 62, 1);
  RecordingJournal journal;
  handle_->index.journal = &journal;
  Add(1, 63, K(63));  // the split: the full leaf changes, a leaf and a root are new
  ASSERT_EQ(journal.changed.size(), 1u);
  EXPECT_EQ(journal.changed[0].page, 1);
  EXPECT_EQ(journal.changed[0].count_before, 62);  // the image is taken before the change
  EXPECT_EQ(journal.allocated, (std::vector<bool>{false, false}));
  FlushFileBlock(handle_);
  EXPECT_EQ(journal.journaled_writes, 1);  // only the journaled page asks first
  journal.changed.clear();
  Delete(1, 1, K(1));  // a merge: the leaf, its sibling and the root change
  ASSERT_EQ(journal.changed.size(), 4u);
  handle_->index.journal = nullptr;
  CloseAndRead();
}

// A table written byte by byte, with pages of 4 entries of KeyLen 4:
//   page 3 (root): child 0 = page 1, ("D", 4) -> page 2
//   page 1: ("A", 1) ("B", 2) ("C", 3)      page 2: ("E", 5) ("F", 6)
TEST_F(BTreeTest, ReadsATreeWrittenByHand) {
  Close(&handle_);
  const std::string name = dir_ / "HAND";
  std::vector<uint8_t> dat(27 * 32, 0);
  common::StoreLe32(&dat[0], -1);
  common::StoreLe32(&dat[8], 26);
  common::StoreLe32(&dat[12], 32);
  common::StoreLe32(&dat[16], 1);
  testing::WriteFileBytes(name + ".DAT", dat);
  constexpr int kPageBytes = 6 + 4 * 13;
  std::vector<uint8_t> ix(4 * kPageBytes, 0xEE);
  uint8_t* h = ix.data();
  common::StoreLe32(h + 0, -1);
  common::StoreLe32(h + 4, 0);
  common::StoreLe32(h + 8, 3);
  common::StoreLe32(h + 12, kPageBytes);
  common::StoreLe32(h + 16, 3);
  h[20] = 0;
  h[21] = 0;
  common::StoreLe32(h + 22, 6);
  common::StoreLe16(h + 26, 4);
  auto page = [&](int p, int32_t child0, std::vector<std::tuple<char, int32_t, int32_t>> e) {
    uint8_t* at = ix.data() + p * kPageBytes;
    common::StoreLe16(at, static_cast<uint16_t>(e.size()));
    common::StoreLe32(at + 2, child0);
    for (size_t i = 0; i < e.size(); ++i) {
      uint8_t* entry = at + 6 + i * 13;
      common::StoreLe32(entry, std::get<1>(e[i]));
      common::StoreLe32(entry + 4, std::get<2>(e[i]));
      entry[8] = 1;
      entry[9] = static_cast<uint8_t>(std::get<0>(e[i]));
    }
  };
  page(1, 0, {{'A', 1, 0}, {'B', 2, 0}, {'C', 3, 0}});
  page(2, 0, {{'E', 5, 0}, {'F', 6, 0}});
  page(3, 1, {{'D', 4, 2}});
  testing::WriteFileBytes(name + ".IX", ix);
  ASSERT_TRUE(CheckTable(name, CheckScope::kStructure).clean());

  DataFileHandle handle = Open(name);
  for (const char c : std::string("ABCDEF")) {
    int32_t reference = 0;
    FindKey(handle, 1, &reference, std::string(1, c));
    EXPECT_EQ(reference, c - 'A' + 1) << c;
  }
  int32_t reference = 0;
  FindKey(handle, 1, &reference, "CC");
  EXPECT_EQ(EngineStatus.error, kErrKeyNotFound);
  // Pages of four split 2 / 1 / 2 and share with a sibling first; keep adding through both.
  for (const char c : std::string("GHIJKLMNOPQRSTUVWXYZ")) {
    AddKey(handle, 1, c - 'A' + 1, std::string(1, c));
    ASSERT_TRUE(EngineStatus.ok) << c;
  }
  Close(&handle);
  const TableCheckResult check = CheckTable(name, CheckScope::kStructure);
  EXPECT_TRUE(check.clean()) << (check.findings.empty() ? "" : check.findings.front());
  ASSERT_EQ(check.indexes.size(), 1u);
  EXPECT_EQ(check.indexes[0].entries, 26);
  EXPECT_GE(check.indexes[0].depth, 3);
  handle = Open(name);
  for (const char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
    FindKey(handle, 1, &reference, std::string(1, c));
    EXPECT_EQ(reference, c - 'A' + 1) << c;
  }
  Close(&handle);
}

}  // namespace
}  // namespace qx::isam
