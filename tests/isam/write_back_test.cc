#include "isam/write_back.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace qx::isam {
namespace {

constexpr int64_t kFrom = 100;
constexpr int64_t kSpace = 4096;

// Many writes of every shape (appends, rewrites inside a run, writes that touch, overlap or join
// several runs): after each one the runs hold exactly what the same writes made one by one to a
// file would, they neither overlap nor touch, and the kept size is their total.
TEST(WriteBackTest, RunsHoldWhatTheWritesWouldHaveLeftInAFile) {
  WriteBack kept(kFrom);
  std::vector<int> file(kSpace, -1);  // -1: never written
  std::minstd_rand random(7);
  int64_t next_append = kFrom;
  for (int i = 0; i < 3000; ++i) {
    int64_t position = 0;
    uint32_t count = 0;
    switch (random() % 3) {
      case 0:  // the next record after the last one, as adds make them
        position = next_append;
        count = 1 + random() % 90;
        break;
      case 1:  // a short rewrite anywhere
        position = kFrom + random() % (kSpace - kFrom - 40);
        count = 1 + random() % 40;
        break;
      default:  // a long write across several runs
        position = kFrom + random() % (kSpace - kFrom - 400);
        count = 1 + random() % 400;
        break;
    }
    if (position + count > kSpace) continue;
    if (position == next_append) next_append = (position + count) % (kSpace - 200);
    if (next_append < kFrom) next_append = kFrom;
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    ASSERT_TRUE(kept.Keep(position, bytes.data(), count));
    for (uint32_t k = 0; k < count; ++k) file[position + k] = bytes[k];

    std::vector<int> seen(kSpace, -1);
    int64_t previous_end = -1;
    size_t total = 0;
    for (const auto& [start, run] : kept.runs()) {
      ASSERT_GT(start, previous_end) << "runs overlap or touch, write " << i;
      for (size_t k = 0; k < run.size(); ++k) seen[start + k] = run[k];
      previous_end = start + static_cast<int64_t>(run.size());
      total += run.size();
    }
    ASSERT_EQ(seen, file) << "write " << i;
    ASSERT_EQ(kept.size(), total);
  }
  uint8_t out[8];
  const auto& [start, run] = *kept.runs().begin();
  ASSERT_GE(run.size(), 1u);
  EXPECT_EQ(kept.Read(start, 1, out), WriteBack::Cover::kAll);
  EXPECT_EQ(out[0], run[0]);
}

}  // namespace
}  // namespace qx::isam
