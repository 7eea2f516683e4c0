/*
 * Checks SplitLines, which breaks raw file content into lines, and the WriteTextFile and
 * ReadTextFile pair. Its cases show that CR LF, LF and a lone CR each end a line, and that no
 * empty line follows a final line end.
 */
#include "config/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/files.h"
#include "support/scratch_directory.h"

namespace qx::config {

using testing::CurrentDirectoryGuard;
using testing::ScratchDirectory;
namespace {

using Lines = std::vector<std::string>;

struct SplitCase {
  const char* name;
  std::string content;
  Lines lines;
};

class SplitLinesTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitLinesTest, FindsEveryLine) {
  EXPECT_EQ(SplitLines(GetParam().content), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitLinesTest,
    ::testing::Values(SplitCase{"Empty", "", {}}, SplitCase{"CrLf", "A=1\r\nB=2\r\n", {"A=1", "B=2"}},
                    SplitCase{"Lf", "A=1\nB=2\n", {"A=1", "B=2"}},
                    SplitCase{"LoneCr", "A=1\rB=2\r", {"A=1", "B=2"}},
                    SplitCase{"NoFinalLineEnd", "A=1\r\nB=2", {"A=1", "B=2"}},
                    SplitCase{"EmptyLinesKept", "\r\n\nA\r\r\n", {"", "", "A", ""}},
                    SplitCase{"LfCrIsTwoEnds", "A\n\rB", {"A", "", "B"}},
                    SplitCase{
                        "NulBytesKept", std::string("A=\0x\r\n", 6), {std::string("A=\0x", 4)}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

TEST(TextFileTest, WritesCrLfWithoutByteOrderMark) {
  ScratchDirectory dir;
  std::string error;
  // Bytes are written unchanged, each line including the last gets CR LF, and nothing precedes the
  // first line.
  ASSERT_TRUE(WriteTextFile(dir / "a.txt", {"\xE0\xB8=1", "", "B"}, &error)) << error;
  EXPECT_EQ(testing::ReadFile(dir / "a.txt"), "\xE0\xB8=1\r\n\r\nB\r\n");
  EXPECT_EQ(ReadTextFile(dir / "a.txt", 1), "\xE0\xB8=1\r\n\r\nB\r\n");
}

TEST(TextFileTest, MissingFileAndFailedWriteAreReported) {
  ScratchDirectory dir;
  uint32_t error_number = 0;
  // A missing file yields nullopt and sets the error number through the optional out argument.
  EXPECT_EQ(ReadTextFile(dir / "missing", 3, &error_number), std::nullopt);
  EXPECT_EQ(error_number, 2u);
  std::string error;
  EXPECT_FALSE(WriteTextFile(dir / "no/such/dir/a.txt", {"A"}, &error));
  EXPECT_EQ(error, "The system cannot find the path specified.");
}

}  // namespace
}  // namespace qx::config
