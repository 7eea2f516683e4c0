/*
 * Checks HeaderCellPasses, which accepts a cell that is a non-empty byte-for-byte part of the
 * expected heading. It also checks HeaderPasses, which applies that test to named columns of row
 * zero of an ImportGrid.
 */
#include "csv/header_check.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace qx::csv {
namespace {

// "รหัสเจ้าหนี้" in code page 874.
constexpr char kCreditorCode[] = "\xC3\xCB\xD1\xCA\xE0\xA8\xE9\xD2\xCB\xB9\xD5\xE9";

struct HeaderCase {
  const char* name;
  std::string cell;
  bool passes;
};

void PrintTo(const HeaderCase& c, std::ostream* out) { *out << c.name; }

class HeaderCellPassesTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderCellPassesTest, NeedsANonEmptyPartOfTheHeading) {
  // The cell is compared as it stands, so blank padding fails, and the same text in another
  // encoding fails because only bytes are compared.
  EXPECT_EQ(HeaderCellPasses(GetParam().cell, kCreditorCode), GetParam().passes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderCellPassesTest,
    testing::Values(HeaderCase{"ExactHeading", kCreditorCode, true},
                    HeaderCase{"FirstPart", "\xC3\xCB\xD1\xCA", true},
                    HeaderCase{"MiddlePart", "\xE0\xA8\xE9\xD2", true},
                    HeaderCase{"Empty", "", false},
                    HeaderCase{"TrailingBlank", std::string(kCreditorCode) + " ", false},
                    HeaderCase{"LeadingBlank", std::string(" ") + kCreditorCode, false},
                    HeaderCase{"OtherText", "code", false},
                    HeaderCase{"SameTextInUtf8", "\xE0\xB8\xA3\xE0\xB8\xAB", false}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST(HeaderPassesTest, EveryNamedCellOfRowZeroMustPass) {
  // Each entry pairs a column number with its expected heading.
  const HeaderCell expected[] = {{2, kCreditorCode}, {4, "amount"}};
  const struct {
    std::string csv;
    bool passes;
  } cases[] = {
      {std::string("a,b,") + kCreditorCode + ",d,amount\r\n1,2,3,4,5", true},
      {std::string("a,b,") + kCreditorCode + ",d,amounts\r\n1,2,3,4,5", false},
      {"a,b,,d,amount\r\n1,2,3,4,5", false},
      {std::string("a,b,") + kCreditorCode + "\r\n1,2,3,4,5", false},
      {"", false},
  };
  for (const auto& c : cases) {
    ImportGrid grid;
    grid.LoadBytes(c.csv);
    EXPECT_EQ(HeaderPasses(grid, expected), c.passes) << c.csv;
  }
}

}  // namespace
}  // namespace qx::csv
