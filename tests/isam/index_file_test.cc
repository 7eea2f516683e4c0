/*
 * Tests the index file's layout. Section 0 holds each index's header, and section n holds page n
 * of every index, so the file grows by a whole section whenever any index needs a new page number.
 * The tests also cover the header checks made at open and PageByteSizeFor, which gives 6 bytes
 * plus PageSize entries of KeyLen + 9 bytes each.
 */
#include "isam/index_file.h"

#include <gtest/gtest.h>

#include "support/isam_test_util.h"

namespace qx::isam {
namespace {

using testing::EngineTest;
using testing::PageImage;
using testing::Patch16;
using testing::Patch32;
using testing::ReadPageImage;
using testing::ReadFileBytes;

// One page of each index in order: 6 + 62 * 19 = 1184 for KeyLen 10 and 6 + 62 * 39 = 2424 for
// KeyLen 30, 3608 in all.
constexpr int64_t kSection = 1184 + 2424;  // key lengths 10 and 30

class IndexFileTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    name_ = dir_ / "T";
    ix_path_ = name_ + ".IX";
    // Index 1 is unique and index 2 allows duplicates, which shows as 1 at header byte 20.
    Make(name_, 32, {{10, false}, {30, true}});
  }

  std::string name_;
  std::string ix_path_;
};

TEST_F(IndexFileTest, NewIndexFileIsSectionZeroWithTheHeaders) {
  const std::vector<uint8_t> ix = ReadFileBytes(ix_path_);
  ASSERT_EQ(ix.size(), static_cast<size_t>(kSection));
  const struct {
    int64_t offset;
    int32_t page_byte_size;
    uint8_t duplicates;
  } headers[] = {{0, 1184, 0}, {1184, 2424, 1}};
  for (const auto& h : headers) {
    const uint8_t* p = ix.data() + h.offset;
    EXPECT_EQ(common::LoadLe32(p + 0), -1);  // FirstFree
    EXPECT_EQ(common::LoadLe32(p + 4), 0);   // FreeCount
    EXPECT_EQ(common::LoadLe32(p + 8), 0);   // PagesAllocated
    EXPECT_EQ(common::LoadLe32(p + 12), h.page_byte_size);
    EXPECT_EQ(common::LoadLe32(p + 16), 0);  // RootPage
    EXPECT_EQ(p[20], h.duplicates);
    EXPECT_EQ(common::LoadLe32(p + 22), 0);  // EntryCount
    // PageSize 62 at byte 26 is the entry count behind PageByteSize: 6 + 62 * (10 + 9) = 1184.
    EXPECT_EQ(common::LoadLe16(p + 26), 62);
    for (int64_t i = 28; i < h.page_byte_size; ++i) ASSERT_EQ(p[i], 0) << h.offset + i;
  }
  EXPECT_EQ(PageByteSizeFor(10, 62), 1184);
}

TEST_F(IndexFileTest, FirstKeyAllocatesPageOneInANewSection) {
  DataFileHandle handle = Open(name_);
  // Only index 2 gets a key, yet a whole section is added, so index 1's part of section 1 lies
  // unused.
  AddKey(handle, 2, 7, "HELLO");
  ASSERT_TRUE(EngineStatus.ok);
  Close(&handle);
  const std::vector<uint8_t> ix = ReadFileBytes(ix_path_);
  ASSERT_EQ(ix.size(), static_cast<size_t>(2 * kSection));
  const uint8_t* header = ix.data() + 1184;
  EXPECT_EQ(common::LoadLe32(header + 8), 1);      // PagesAllocated
  EXPECT_EQ(common::LoadLe32(header + 16), 1);     // RootPage
  EXPECT_EQ(common::LoadLe32(header + 22), 1);     // EntryCount
  EXPECT_EQ(common::LoadLe32(ix.data() + 16), 0);  // index 1 untouched
  // Page 1 of index 2 lies at 3608 + 1184 = 4792.
  const PageImage page = ReadPageImage(ix, kSection, 1184, 30, 1);
  EXPECT_EQ(kSection + 1184, 4792);
  ASSERT_EQ(page.count, 1);
  // The lone root is a leaf, so child0 is 0.
  EXPECT_EQ(page.child0, 0);
  EXPECT_EQ(page.entries[0].reference, 7);
  EXPECT_EQ(page.entries[0].key, "HELLO");
}

TEST_F(IndexFileTest, FileHoldsOneSectionPerPageNumberInUse) {
  DataFileHandle handle = Open(name_);
  for (int i = 0; i < 300; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "K%04d", i);
    // Keys alternate between the indexes, and after each add the length must be (largest
    // PagesAllocated + 1) sections.
    AddKey(handle, 1 + i % 2, i + 1, key);
    ASSERT_TRUE(EngineStatus.ok);
    const int32_t pages = std::max(handle->index.at(1).header.chain.allocated,
                                   handle->index.at(2).header.chain.allocated);
    ASSERT_EQ(static_cast<int64_t>(ReadFileBytes(ix_path_).size()), (pages + 1) * kSection) << i;
  }
  Close(&handle);
}

TEST_F(IndexFileTest, OpenChecksEveryIndexHeader) {
  const std::vector<uint8_t> sound = ReadFileBytes(ix_path_);
  const struct {
    const char* what;
    int64_t offset;
    int32_t value;
    bool sixteen_bits;
    int32_t error;
  } cases[] = {
      {"PageSize 0 reads as 62", 1184 + 26, 0, true, 0},
      {"PageSize 63", 1184 + 26, 63, true, kErrMaxPageSizeTooSmall},
      {"PageSize 1", 26, 1, true, kErrMaxPageSizeTooSmall},
      {"PageByteSize off by one", 12, 1185, false, kErrPageSizeIncompatible},
      {"PageByteSize for KeyLen 101", 12, 6 + 62 * 110, false, kErrMaxKeyLenTooSmall},
      {"PageByteSize for KeyLen 0", 12, 6 + 62 * 9, false, kErrMaxKeyLenTooSmall},
      {"PageByteSize negative", 12, -1000, false, kErrPageSizeIncompatible},
      {"PageByteSize huge", 12, 0x7FFFFFF0, false, kErrPageSizeIncompatible},
  };
  // PageSize 0 is accepted and read as 62; 1 and 63 are refused. 6 + 62 * 110 fits KeyLen 101 and
  // 6 + 62 * 9 fits KeyLen 0, both outside 1 to 100, so they give the key-length error; sizes that
  // fit no KeyLen give the incompatible-size error.
  for (const auto& c : cases) {
    testing::WriteFileBytes(ix_path_, sound);
    if (c.sixteen_bits) {
      // PageSize is a 16-bit field, so only two bytes are patched.
      Patch16(ix_path_, c.offset, static_cast<uint16_t>(c.value));
    } else {
      Patch32(ix_path_, c.offset, c.value);
    }
    DataFileHandle handle = nullptr;
    OpenFileBlock(&handle, name_, false, false);
    EXPECT_EQ(EngineStatus.error, c.error) << c.what;
    if (handle != nullptr) {
      // Only opens that succeed get here; index 2's size reads 62 even with 0 on disk.
      EXPECT_EQ(handle->index.at(2).header.page_size, 62) << c.what;
      CloseFileBlock(&handle);
    }
  }
}

TEST_F(IndexFileTest, HeaderCheckDerivesTheKeyLength) {
  for (int key_len = 1; key_len <= 100; ++key_len) {
    for (const int page_size : {2, 7, 31, 62}) {
      IndexHeader header;
      header.page_size = static_cast<uint16_t>(page_size);
      // CheckIndexHeader must recover KeyLen from the byte size for every PageSize, and must
      // refuse a size one byte larger.
      header.page_byte_size = PageByteSizeFor(key_len, page_size);
      int derived = 0;
      ASSERT_EQ(CheckIndexHeader(header, &derived), 0) << key_len << "/" << page_size;
      EXPECT_EQ(derived, key_len);
      header.page_byte_size += 1;
      EXPECT_NE(CheckIndexHeader(header, &derived), 0) << key_len << "/" << page_size;
    }
  }
}

TEST_F(IndexFileTest, MissingOrTruncatedIndexFile) {
  const std::vector<uint8_t> sound = ReadFileBytes(ix_path_);
  std::filesystem::remove(ix_path_);
  DataFileHandle handle = nullptr;
  OpenFileBlock(&handle, name_, false, false);
  // A missing index file gives the file-defect error, not file-not-found.
  EXPECT_EQ(EngineStatus.error, kErrFileDefect);
  // 1200 bytes hold the 1184-byte first header and only 16 bytes of the second.
  testing::WriteFileBytes(ix_path_, std::vector<uint8_t>(sound.begin(), sound.begin() + 1200));
  OpenFileBlock(&handle, name_, false, false);
  EXPECT_EQ(EngineStatus.error, kErrRead);  // the second header is cut off
  // Neither failed open leaves a block registered.
  EXPECT_EQ(Engine().open_blocks.size(), 0u);
}

}  // namespace
}  // namespace qx::isam
