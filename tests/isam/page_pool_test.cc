/*
 * Drives a PagePool of 8 buffers over a two-index file to check three things: when dirty pages
 * reach the disk, which buffer is given up when a page needs room, and which damaged pages are
 * refused. Every test fills pages through Fill and reads the pool's recency order back through
 * CachedPagesInOrder. It then compares the disk image with ReadFileBytes at offsets built from
 * kSection and kEntry. SetUp must make the file and read its headers before any page is asked for.
 */
#include "isam/page_pool.h"

#include <gtest/gtest.h>

#include "isam/btree.h"
#include "isam/engine_status.h"
#include "support/isam_test_util.h"

namespace qx::isam {
namespace {

using testing::ReadFileBytes;
using testing::ScratchDirectory;

// An entry is a 4-byte reference, a 4-byte child, a length byte and KeyLen key bytes, so 4 + 4 + 1
// + 10 = 19 bytes; the key begins at entry byte 9.
constexpr int kKeyLen = 10;
constexpr int kEntry = kKeyLen + 9;
// Page p of the file sits at p * kSection, with index 1 first and index 2 at +1184. Page 2 of
// index 1 is therefore at 2 * kSection, and page 1 of index 2 is at kSection + 1184.
constexpr int64_t kSection = 2 * 1184;

// Two indexes of KeyLen 10 in an index file opened directly, with a pool of 8 buffers.
class PagePoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_ = PagePool::Create(8);
    ASSERT_NE(pool_, nullptr);
    file_.file.name = dir_ / "P.IX";
    KeyBlock keys = testing::Keys({{kKeyLen, false}, {kKeyLen, false}});
    ASSERT_TRUE(MakeIndexFile(file_.file, 2, keys.data()));
    file_.key_count = 2;
    ASSERT_TRUE(ReadIndexHeaders(file_));
  }
  void TearDown() override { CloseEngineFile(file_.file); }

  // A new page of `index` holding `count` entries keyed by `tag`.
  PageBuffer* Fill(int index, int count, char tag) {
    PageBuffer* buffer = pool_->NewPage(file_, index);
    EXPECT_NE(buffer, nullptr);
    SetPageCount(buffer->bytes, count);
    SetPageChild0(buffer->bytes, 0);
    // Entries are numbered from 1. Entry i gets reference i and the two-byte key tag then '0' + i,
    // so page 1 of Fill(1, 1, 'b') holds the key "b1".
    for (int i = 1; i <= count; ++i) {
      uint8_t* e = PageEntry(buffer->bytes, kEntry, i);
      std::memset(e, 0, kEntry);
      SetEntryReference(e, i);
      e[8] = 2;
      e[9] = static_cast<uint8_t>(tag);
      e[10] = static_cast<uint8_t>('0' + i);
    }
    return buffer;
  }

  // The list runs from least to most recently used and skips free buffers (no owner). Each page is
  // coded as index * 100 + page, so 105 is page 5 of index 1.
  std::vector<int32_t> CachedPagesInOrder() const {
    std::vector<int32_t> pages;
    pool_->ForEachInOrder([&](const PageBuffer& b) {
      if (b.owner != nullptr) pages.push_back(b.index * 100 + b.page);
    });
    return pages;
  }

  ScratchDirectory dir_{ScratchDirectory::Place::kMemory};
  std::unique_ptr<PagePool> pool_;
  IndexFile file_;
};

TEST_F(PagePoolTest, TakingTheLeastRecentlyUsedBufferWritesItsDirtyPageFirst) {
  for (int i = 0; i < 8; ++i) Fill(1, 1, static_cast<char>('a' + i));
  EXPECT_EQ(CachedPagesInOrder(), (std::vector<int32_t>{101, 102, 103, 104, 105, 106, 107, 108}));
  // The 8 buffers are full and page 2 of index 1 is now the least recent, so it is the next to be
  // taken.
  ASSERT_NE(pool_->GetPage(file_, 1, 1), nullptr);  // page 1 becomes the most recent
  EXPECT_EQ(CachedPagesInOrder().front(), 102);

  Fill(2, 3, 'z');  // takes page 2's buffer
  EXPECT_EQ(pool_->FindCached(file_, 1, 2), nullptr);
  const std::vector<uint8_t> ix = ReadFileBytes(file_.file.name);
  const uint8_t* written = ix.data() + 2 * kSection;
  EXPECT_EQ(common::LoadLe16(written), 1);
  EXPECT_EQ(written[6 + 9], 'b');
  // Nothing else was written: page 1 of index 2 is still the zeros of its new section.
  EXPECT_EQ(common::LoadLe16(ix.data() + kSection + 1184), 0);

  // The taken page is no longer cached, so this read must come from the file, and a page read from
  // the file starts clean.
  PageBuffer* again = pool_->GetPage(file_, 1, 2);  // read back from the disk
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->dirty);
  EXPECT_EQ(PageEntry(again->bytes, kEntry, 1)[9], 'b');
}

TEST_F(PagePoolTest, AWriteCoversOnlyTheEntriesInUse) {
  PageBuffer* buffer = Fill(1, 5, 'q');
  // The first write stores all 5 entries; the second runs after the count drops to 2.
  ASSERT_TRUE(pool_->WriteDirtyPages(file_, false));
  SetPageCount(buffer->bytes, 2);
  pool_->MarkDirty(*buffer);
  ASSERT_TRUE(pool_->WriteDirtyPages(file_, false));
  EXPECT_NE(pool_->FindCached(file_, 1, 1), nullptr);  // written pages stay cached
  const std::vector<uint8_t> ix = ReadFileBytes(file_.file.name);
  const uint8_t* page = ix.data() + kSection;
  EXPECT_EQ(common::LoadLe16(page), 2);
  // Entry 5 sits at 6 + 4 * kEntry, and its byte 10 is the key digit '5'. It survives because the
  // second write covered only the header and 2 entries.
  EXPECT_EQ(page[6 + 4 * kEntry + 10], '5');  // entry 5 of the older write is still there
  ASSERT_TRUE(pool_->WriteDirtyPages(file_, true));
  EXPECT_EQ(pool_->FindCached(file_, 1, 1), nullptr);
}

TEST_F(PagePoolTest, DroppedBuffersAreReusedBeforeAnyCachedPage) {
  for (int i = 0; i < 4; ++i) Fill(1, 1, 'a');
  for (int i = 0; i < 4; ++i) Fill(2, 1, 'b');
  // The four buffers of index 1 become free, and the pages of index 2 keep their order.
  pool_->DropIndexPages(file_, 1);
  EXPECT_EQ(CachedPagesInOrder(), (std::vector<int32_t>{201, 202, 203, 204}));
  for (int i = 0; i < 4; ++i) Fill(1, 1, 'c');
  // Index 1 goes on from page 5 because pages 1 to 4 were already allocated. The freed buffers are
  // taken, so no page of index 2 is evicted.
  EXPECT_EQ(CachedPagesInOrder(), (std::vector<int32_t>{201, 202, 203, 204, 105, 106, 107, 108}));
  pool_->DropPages(file_);
  EXPECT_TRUE(CachedPagesInOrder().empty());
}

TEST_F(PagePoolTest, GrowingKeepsTheCachedPagesAndUsesTheNewBuffersFirst) {
  for (int i = 0; i < 8; ++i) Fill(1, 1, static_cast<char>('a' + i));
  pool_->Grow(20);
  EXPECT_EQ(pool_->size(), 20);
  for (int32_t page = 1; page <= 8; ++page) {
    const PageBuffer* cached = pool_->FindCached(file_, 1, page);
    ASSERT_NE(cached, nullptr) << page;
    EXPECT_TRUE(cached->dirty);
    EXPECT_EQ(PageEntry(cached->bytes, kEntry, 1)[9], 'a' + page - 1);
  }
  for (int i = 0; i < 12; ++i) Fill(2, 1, 'z');
  // No page was written to make room: the first page of index 1 is still zeros on the disk.
  EXPECT_EQ(CachedPagesInOrder().size(), 20u);
  // Byte 6 + 9 of page 1 of index 1 is the first key byte of its entry 1, which is 'a' once
  // written.
  EXPECT_EQ(ReadFileBytes(file_.file.name)[kSection + 6 + 9], 0);
  pool_->Grow(10);  // smaller: nothing changes
  EXPECT_EQ(pool_->size(), 20);
}

TEST_F(PagePoolTest, PagesOutOfRangeOrDamagedAreRefused) {
  Fill(1, 3, 'a');
  Fill(1, 3, 'b');
  // After the write the file has two allocated pages of index 1 and nothing is cached, so every
  // GetPage below reads from the disk.
  ASSERT_TRUE(pool_->WriteDirtyPages(file_, true));
  const struct {
    const char* what;
    int32_t page;
    int64_t offset;  // into page 1 of index 1; -1 for no change
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"page 0", 0, -1, {}},
      {"page past allocated", 3, -1, {}},
      {"count 63", 1, 0, {63, 0}},
      {"key length over KeyLen", 1, 6 + 8, {11}},
      {"child in a leaf", 1, 6 + 4, {1, 0, 0, 0}},
      {"child past allocated", 1, 2, {9, 0, 0, 0}},
  };
  const std::vector<uint8_t> sound = ReadFileBytes(file_.file.name);
  for (const auto& c : cases) {
    testing::WriteFileBytes(file_.file.name, sound);
    // Each case starts from the sound image. Offsets are relative to page 1 of index 1, where the
    // page count is at 0, child 0 at 2 and entry 1 at 6.
    if (c.offset >= 0) testing::PatchFile(file_.file.name, kSection + c.offset, c.bytes);
    ResetStatus();
    EXPECT_EQ(pool_->GetPage(file_, 1, c.page), nullptr) << c.what;
    EXPECT_EQ(EngineStatus.error, kErrConsistency) << c.what;
    // The refused page must not linger in the pool, or the next case would find it cached instead
    // of reading it.
    pool_->DropPages(file_);
  }
  testing::WriteFileBytes(file_.file.name, sound);
  // Only 20 bytes of page 1 remain, so its read comes up short; the failure is a read error and
  // leaves no buffer cached.
  testing::TruncateFile(file_.file.name, kSection + 20);
  ResetStatus();
  EXPECT_EQ(pool_->GetPage(file_, 1, 1), nullptr);
  EXPECT_EQ(EngineStatus.error, kErrRead);
  EXPECT_TRUE(CachedPagesInOrder().empty());
}

}  // namespace
}  // namespace qx::isam
