// Random adds, deletes and finds against an in-memory model of the table, with a pool of only
// eight buffers so pages leave the pool all the time. After every batch the table is closed,
// checked, compared entry by entry with the model, and opened again.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "isam/table_check.h"
#include "isam/table_reader.h"
#include "support/isam_test_util.h"

namespace qx::isam {
namespace {

using testing::EngineTest;

struct IndexShape {
  int key_len;
  bool duplicates;
};

// Index 1: KeyLen 1 with duplicates; 2: KeyLen 10 unique; 3: KeyLen 100 with duplicates;
// 4: KeyLen 100 unique.
constexpr IndexShape kIndexes[] = {{1, true}, {10, false}, {100, true}, {100, false}};
constexpr int kIndexCount = 4;
constexpr int32_t kRecordLength = 24;

using Entry = std::pair<std::string, int32_t>;

class ModelTest : public EngineTest {
 protected:
  ModelTest() : EngineTest(8) {}

  void SetUp() override {
    EngineTest::SetUp();
    name_ = dir_ / "MODEL";
    MakeFileBlock(name_, kRecordLength, kIndexCount,
                  testing::Keys({{1, true}, {10, false}, {100, true}, {100, false}}));
    ASSERT_TRUE(EngineStatus.ok);
    handle_ = Open(name_);
  }

  std::string RandomKey(int index) {
    static const uint8_t kAlphabet[] = {0x00, 0x01, 'A', 'B', 0x7F, 0x80, 0xFE, 0xFF};
    auto byte = [&] { return static_cast<char>(kAlphabet[rng_() % sizeof kAlphabet]); };
    const int key_len = kIndexes[index - 1].key_len;
    std::string key;
    if (key_len == 100) {
      // Long shared prefixes, so separators and comparisons work on the far end of the key.
      key.assign(static_cast<size_t>(rng_() % 4) * 30, static_cast<char>('a' + rng_() % 2));
    }
    const int tail = static_cast<int>(rng_() % (std::min(key_len, 10) + 1));
    for (int i = 0; i < tail; ++i) key += byte();
    key.resize(std::min<size_t>(key.size(), key_len));
    return key;
  }

  bool KeyTaken(int index, const std::string& key) const {
    const auto& entries = model_[index - 1];
    const auto it = entries.lower_bound(Entry{key, INT32_MIN});
    return it != entries.end() && it->first == key;
  }

  void AddOne() {
    int32_t reference = 0;
    std::vector<uint8_t> record(kRecordLength, static_cast<uint8_t>(rng_()));
    std::fill(record.begin(), record.begin() + 4, 0);
    AddRecord(handle_, &reference, record.data());
    ASSERT_TRUE(EngineStatus.ok) << EngineStatus.error;
    int32_t expected = records_allocated_ + 1;
    if (free_.empty()) {
      ++records_allocated_;
    } else {
      expected = free_.back();
      free_.pop_back();
    }
    ASSERT_EQ(reference, expected);  // the free chain is last in, first out
    auto& keys = records_[reference];
    keys.assign(kIndexCount, std::nullopt);
    for (int index = 1; index <= kIndexCount; ++index) {
      const std::string key = RandomKey(index);
      const bool refused = !kIndexes[index - 1].duplicates && KeyTaken(index, key);
      AddKey(handle_, index, reference, key);
      ASSERT_EQ(EngineStatus.error, refused ? kErrDuplicateKey : 0) << index;
      if (refused) continue;
      model_[index - 1].insert({key, reference});
      keys[index - 1] = key;
    }
  }

  void DeleteOne() {
    if (records_.empty()) return;
    auto it = records_.begin();
    std::advance(it, rng_() % records_.size());
    const int32_t reference = it->first;
    for (int index = 1; index <= kIndexCount; ++index) {
      const auto& key = it->second[index - 1];
      if (!key) continue;
      if (kIndexes[index - 1].duplicates && rng_() % 8 == 0) {
        DeleteKey(handle_, index, reference + 100000, *key);  // another record's entry
        ASSERT_EQ(EngineStatus.error, kErrDeleteKeyNotFound);
      }
      DeleteKey(handle_, index, reference, *key);
      ASSERT_TRUE(EngineStatus.ok) << EngineStatus.error;
      model_[index - 1].erase({*key, reference});
    }
    DeleteRecord(handle_, reference);
    ASSERT_TRUE(EngineStatus.ok);
    free_.push_back(reference);
    records_.erase(it);
  }

  void FindOne() {
    const int index = 1 + static_cast<int>(rng_() % kIndexCount);
    const auto& entries = model_[index - 1];
    std::string key = RandomKey(index);
    if (!entries.empty() && rng_() % 2 == 0) {
      auto it = entries.begin();
      std::advance(it, rng_() % entries.size());
      key = it->first;
    }
    const auto lowest = entries.lower_bound(Entry{key, INT32_MIN});
    const bool present = lowest != entries.end() && lowest->first == key;
    int32_t reference = -1;
    FindKey(handle_, index, &reference, key);
    ASSERT_EQ(EngineStatus.error, present ? 0 : kErrKeyNotFound);
    ASSERT_EQ(reference, present ? lowest->second : 0);
  }

  // Closes the table, checks it and compares every index with the model, then reopens it.
  void Verify() {
    Close(&handle_);
    const TableCheckResult check = CheckTable(name_, CheckScope::kStructure);
    ASSERT_TRUE(check.clean()) << (check.findings.empty() ? check.read_error
                                                          : check.findings.front());
    EXPECT_EQ(check.free_records, static_cast<int32_t>(free_.size()));
    {
      // The reader holds the files open, so it is gone before the engine opens them again.
      TableReader reader;
      std::string error;
      ASSERT_TRUE(reader.Open(name_, &error)) << error;
      for (int index = 1; index <= kIndexCount; ++index) {
        std::vector<Entry> stored;
        ASSERT_TRUE(reader.WalkIndex(index, [&](int32_t reference, const uint8_t* key, int n) {
          stored.emplace_back(std::string(reinterpret_cast<const char*>(key), n), reference);
        }));
        const std::vector<Entry> expected(model_[index - 1].begin(), model_[index - 1].end());
        ASSERT_EQ(stored, expected) << "index " << index;
        max_depth_ = std::max(max_depth_, check.indexes[index - 1].depth);
      }
    }
    handle_ = Open(name_);
  }

  std::string name_;
  DataFileHandle handle_ = nullptr;
  std::mt19937 rng_{20240611};
  std::set<Entry> model_[kIndexCount];
  std::map<int32_t, std::vector<std::optional<std::string>>> records_;
  std::vector<int32_t> free_;
  int32_t records_allocated_ = 0;
  int max_depth_ = 0;
};

TEST_F(ModelTest, RandomOperationsMatchTheModelThroughGrowthAndShrinkage) {
  // Grow, shrink, grow again, then empty the table completely.
  const struct {
    int operations;
    int add_percent;
    int delete_percent;
  } phases[] = {{5000, 75, 10}, {3000, 20, 65}, {3000, 70, 15}, {2000, 30, 55}};
  for (const auto& phase : phases) {
    for (int batch = 0; batch < 2; ++batch) {
      for (int i = 0; i < phase.operations / 2; ++i) {
        const int roll = static_cast<int>(rng_() % 100);
        if (roll < phase.add_percent) {
          ASSERT_NO_FATAL_FAILURE(AddOne());
        } else if (roll < phase.add_percent + phase.delete_percent) {
          ASSERT_NO_FATAL_FAILURE(DeleteOne());
        } else {
          ASSERT_NO_FATAL_FAILURE(FindOne());
        }
      }
      ASSERT_NO_FATAL_FAILURE(Verify());
    }
  }
  EXPECT_GE(max_depth_, 3);  // the long keys needed several levels
  while (!records_.empty()) ASSERT_NO_FATAL_FAILURE(DeleteOne());
  ASSERT_NO_FATAL_FAILURE(Verify());
  Close(&handle_);
  const std::vector<uint8_t> ix = testing::ReadFileBytes(name_ + ".IX");
  int64_t offset = 0;
  for (const IndexShape& shape : kIndexes) {
    const uint8_t* header = ix.data() + offset;
    EXPECT_EQ(common::LoadLe32(header + 16), 0);  // RootPage: the tree collapsed to nothing
    EXPECT_EQ(common::LoadLe32(header + 22), 0);  // EntryCount
    EXPECT_EQ(common::LoadLe32(header + 4), common::LoadLe32(header + 8));  // every page is free
    offset += 62 * shape.key_len + 564;
  }
}

}  // namespace
}  // namespace qx::isam
