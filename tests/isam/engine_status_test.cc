/*
 * Tests the error text given for each engine error number and the error class derived from the
 * number SetError stores. It also tests that ResetStatus clears both the flag and the number.
 */
#include "isam/engine_status.h"

#include <gtest/gtest.h>

namespace qx::isam {
namespace {

TEST(EngineStatusTest, ErrorTextsAreTheSystemsOwn) {
  const struct {
    int32_t number;
    const char* text;
  } cases[] = {
      {9900, "Invalid path name"},
      {9903, "File not found"},
      {10000, "Page buffer is smaller than MaxHeight"},
      {10003, "Serious I/O error occurred while in save mode"},
      {10010, "File defect, that can be corrected by reindexing"},
      {10020, "Record length less than 22 or more than 2147483647 bytes"},
      {10122, "MaxPageSize too small"},
      {10135, "Record 0 must not be accessed"},
      {10170, "Consistency of Fileblock endangered"},
      {10323, "Close of Fileblock not possible because of a non-removeable lock"},
      {10356, "Insufficient memory to allocate Fileblock"},
      {10360, "No repair during open, because theFileblock is not exclusively used"},
      {10399, "A lock prevents the operation"},
      {10451, ""},
      {10455, "Initialization not yet done"},
      {10011, ""},  // numbers without a text
      {0, ""},
  };
  // Numbers without a text, 0 included, give an empty string.
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(EngineErrorText(c.number)), c.text) << c.number;
  }
}

TEST(EngineStatusTest, ErrorClassFollowsTheNumber) {
  const struct {
    int32_t number;
    int error_class;
  } cases[] = {
      {0, 0},     {9903, 1},  {10200, 1}, {10250, 1}, {10299, 1}, {9900, 2},  {10306, 2},
      {10330, 2}, {10335, 2}, {10355, 2}, {10360, 2}, {10397, 2}, {10399, 2}, {10001, 3},
      {10009, 3}, {10010, 4}, {10140, 4}, {10300, 4}, {10398, 4}, {9901, 4},
  };
  // The class is not a plain range of numbers: 9900, 9901 and 9903 fall in classes 2, 4 and 1, and
  // 10300 is 4 while 10306 is 2.
  for (const auto& c : cases) {
    SetError(c.number);
    EXPECT_EQ(ErrorClass(), c.error_class) << c.number;
  }
  ResetStatus();
  EXPECT_TRUE(EngineStatus.ok);
  EXPECT_EQ(EngineStatus.error, 0);
}

}  // namespace
}  // namespace qx::isam
