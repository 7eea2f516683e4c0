/*
 * Checks ImportGrid, which splits CSV bytes into rows of cells, and ChooseDelimiter, which picks
 * the delimiter from the first two lines. Table-driven cases pin each rule for line ends, Ctrl-Z,
 * quotes and delimiters on small inputs. Load is compared with LoadBytes on a multi-megabyte file
 * and checked on open failures. Huge hostile lines are checked only for their row and field
 * counts. A slow ReferenceCsv restates the rules on whole strings and must agree with the grid on
 * thousands of random byte strings, with ColCount equal to the widest row.
 */
#include "csv/import_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/scratch_directory.h"

namespace qx::csv {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Reads each row only up to its own FieldCount, so ragged rows keep their widths and a blank line
// comes out as an empty row; Cell takes the column first, then the row.
Rows RowsOf(const ImportGrid& grid) {
  Rows rows;
  for (int r = 0; r < grid.RowCount(); ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < grid.FieldCount(r); ++c) row.emplace_back(grid.Cell(c, r));
    rows.push_back(row);
  }
  return rows;
}

// One table-driven case: the whole input as bytes and the cells expected from it.
struct CsvCase {
  const char* name;
  std::string bytes;
  Rows rows;
};

// Lets gtest name a failing case by its label instead of dumping its bytes.
void PrintTo(const CsvCase& c, std::ostream* out) { *out << c.name; }

class CsvRulesTest : public ::testing::TestWithParam<CsvCase> {};

TEST_P(CsvRulesTest, SplitsBytesIntoCells) {
  ImportGrid grid;
  grid.LoadBytes(GetParam().bytes);
  EXPECT_EQ(RowsOf(grid), GetParam().rows);
}

// Most cases put a header line first, so that the comma is chosen as in a real file.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvRulesTest,
    ::testing::Values(
        CsvCase{"EmptyFile", "", {}},
        CsvCase{"CrLfAndLfEndLinesAndLastLineNeedsNoEnd",
                "a,b\r\nc,d\ne,f",
                {{"a", "b"}, {"c", "d"}, {"e", "f"}}},
        CsvCase{"FinalLineEndAddsNoRow", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        CsvCase{"LoneCrIsDropped", "a\rb,c\r\nd,e", {{"ab", "c"}, {"d", "e"}}},
        CsvCase{"CrOnlyFileIsOneLine", "a,b\rc,d\r", {{"a", "bc", "d"}}},
        CsvCase{"LineEndOnlyIsOneBlankRow", "\r\n", {{}}},
        CsvCase{"BlankLineIsRowOfEmptyCells", "a,b\n\nc,d", {{"a", "b"}, {}, {"c", "d"}}},
        CsvCase{"CtrlZEndsTheTextOfItsLine",
                "h,h\na,b\x1azz,q\nc,d",
                {{"h", "h"}, {"a", "b"}, {"c", "d"}}},
        CsvCase{"CtrlZAtLineStartEndsTheInput",
                "a,b\n\x1a"
                "c,d\ne,f",
                {{"a", "b"}}},
        CsvCase{"CtrlZAsFirstByteGivesNoRows",
                "\x1a"
                "a,b\nc,d",
                {}},
        CsvCase{"QuotedFieldKeepsTheDelimiter", "h,h\n\"b,c\",x", {{"h", "h"}, {"b,c", "x"}}},
        CsvCase{
            "TripleQuotesLeaveOneQuotedWord", "h,h\n\"\"\"b\"\"\",x", {{"h", "h"}, {"\"b\"", "x"}}},
        CsvCase{"PlainFieldCollapsesQuotePairs", "h,h\nx\"\"y,z", {{"h", "h"}, {"x\"y", "z"}}},
        CsvCase{"FieldStartingWithQuotePairIsEmpty", "h,h\n\"\"b\"\",z", {{"h", "h"}, {"", "z"}}},
        CsvCase{"EvenRunOfQuotesDoesNotClose", "h,h\n\"a\"\"b\",c", {{"h", "h"}, {"a\"b", "c"}}},
        CsvCase{"EvenRunEndingTheLineCloses", "h,h\n\"a,b\"\"", {{"h", "h"}, {"a,b\""}}},
        CsvCase{"TextBetweenClosingQuoteAndDelimiterIsLost",
                "h,h,h\n\"a\"junk,b,\"c\"tail",
                {{"h", "h", "h"}, {"a", "b", "c\"tail"}}},
        CsvCase{"TextAfterClosingQuoteWithoutDelimiterIsLost",
                "h,h\n\"a,b\"tail",
                {{"h", "h"}, {"a,b"}}},
        CsvCase{"UnclosedQuoteGivesEmptyFieldAndGoesOnAfterNextDelimiter",
                "h,h,h\n\"abc,def,ghi",
                {{"h", "h", "h"}, {"", "def", "ghi"}}},
        CsvCase{"UnclosedQuoteThenQuotedFieldFromAPair",
                "h,h,h\n\"x,\"\"y,z",
                {{"h", "h", "h"}, {"", "", "z"}}},
        CsvCase{"DelimiterAtLineEndAddsNoField", "h,h\na,b,", {{"h", "h"}, {"a", "b"}}},
        CsvCase{"LastFieldLosesOneQuoteAtEachEnd",
                "h,h\na,\"\"c\"\"\nb,\"d\nc,e\"",
                {{"h", "h"}, {"a", "\"c\""}, {"b", "d"}, {"c", "e"}}},
        CsvCase{"LoneQuoteAsLastFieldIsEmptyField", "h,h\na,\"", {{"h", "h"}, {"a", ""}}},
        CsvCase{"VerticalTabBecomesCrLf",
                "h,h\na\vb,\"c\v\",\vd",
                {{"h", "h"}, {"a\r\nb", "c\r\n", "\r\nd"}}},
        CsvCase{"NoDelimiterGivesOneFieldPerLine", "abc\n\"de\"\n", {{"abc"}, {"de"}}},
        CsvCase{"SemicolonFileLoadsLikeCommaFile",
                "a;b,x;c\n1;2;3",
                {{"a", "b,x", "c"}, {"1", "2", "3"}}},
        CsvCase{"NulBytesAreKept",
                std::string("h,h\na\0b,c", 9),
                {{"h", "h"}, {std::string("a\0b", 3), "c"}}},
        CsvCase{"CodePage874BytesAreKept",
                "h,h\n\xC3\xCB\xD1\xCA,\xDF"
                "1,000",
                {{"h", "h"},
                 {"\xC3\xCB\xD1\xCA",
                  "\xDF"
                  "1",
                  "000"}}}),
    [](const ::testing::TestParamInfo<CsvCase>& info) { return std::string(info.param.name); });

// The first and second lines of a file and the delimiter expected from them, or nullopt when no
// candidate fits. For example, in "a,,b;c" against "1,2,3" the run ",," counts nothing in the
// first pass, so no count matches across the two lines. The plain counts then give comma 2 and 2
// but semicolon 1 and 0, so ',' wins.
struct DelimiterCase {
  const char* name;
  const char* first;
  const char* second;
  std::optional<char> delimiter;
};

void PrintTo(const DelimiterCase& c, std::ostream* out) { *out << c.name; }

class ChooseDelimiterTest : public ::testing::TestWithParam<DelimiterCase> {};

// Ties go to the earlier candidate, and comma comes before pipe. So "a|b,c" gives ',' while
// "a,b;c;d" gives ';' because its count of 2 is larger.
TEST_P(ChooseDelimiterTest, FollowsTheThreePasses) {
  EXPECT_EQ(ChooseDelimiter(GetParam().first, GetParam().second), GetParam().delimiter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseDelimiterTest,
    ::testing::Values(DelimiterCase{"EqualCommaCounts", "a,b,c", "1,2,3", ','},
                    DelimiterCase{"EqualSemicolonCounts", "a;b;c", "1;2;3", ';'},
                    DelimiterCase{"TabFile", "a\tb", "1\t2", '\t'},
                    DelimiterCase{"TieGoesToEarlierCandidate", "a|b,c", "1|2,3", ','},
                    DelimiterCase{"LargerCountBeatsEarlierCandidate", "a,b;c;d", "1,2;3;4", ';'},
                    DelimiterCase{"EvenRunCountsNothingInFirstPass", "a,,b;c", "1,,2;3", ';'},
                    DelimiterCase{"RunEndingTheLineCountsOne", "x;y,,", "x;y,", ','},
                    DelimiterCase{"PlainCountsWhenRunCountsDiffer", "a,,b;c", "1,2,3", ','},
                    DelimiterCase{"EitherLineWhenCountsDiffer", "a;b;c", "d,e", ';'},
                    DelimiterCase{"EitherLineTieGoesToEarlier", "a;b", "d,e", ','},
                    DelimiterCase{"OneLineFile", "a|b", "", '|'},
                    DelimiterCase{"NoCandidate", "abc", "d\"e", std::nullopt},
                    DelimiterCase{"BothEmpty", "", "", std::nullopt}),
    [](const ::testing::TestParamInfo<DelimiterCase>& info) { return std::string(info.param.name); });

// The blank line is counted as a row, and ColCount is the four fields of row 1. Cell gives an
// empty string for any position outside the loaded cells, negative or far past the end, instead of
// failing.
TEST(ImportGridTest, CellsBeyondTheGridAreEmptyAndColCountIsTheWidestLine) {
  ImportGrid grid;
  grid.LoadBytes("a,b\nc,d,e,f\n\ng");
  EXPECT_EQ(grid.RowCount(), 4);
  EXPECT_EQ(grid.ColCount(), 4);
  EXPECT_EQ(grid.Delimiter(), ',');
  EXPECT_EQ(grid.Cell(3, 1), "f");
  const std::vector<std::pair<int, int>> outside = {{2, 0},  {0, 2},  {1, 3},      {0, 4},
                                                    {-1, 0}, {0, -1}, {1000, 1000}};
  for (auto [c, r] : outside) {
    EXPECT_EQ(grid.Cell(c, r), "") << c << "," << r;
  }
}

// Load must give exactly what LoadBytes gives on the same bytes, even when the input spans many
// read blocks.
TEST(ImportGridTest, LoadReadsFilesAcrossBlockBoundariesLikeLoadBytes) {
  // Lines of varying length so that CR LF pairs, quotes and Ctrl-Z fall on every side of the
  // loader's read blocks.
  std::string bytes = "code,name,amount\r\n";
  // Field 2 is quoted with a comma inside and i % 97 bytes of padding, so line lengths drift.
  // Every 13th line carries a Ctrl-Z, whose trailer is cut up to the line end.
  for (int i = 0; bytes.size() < 3'000'000; ++i) {
    bytes += std::to_string(i) + ",\"n," + std::string(i % 97, 'x') + "\"," + std::to_string(i);
    bytes += (i % 13 == 0) ? "\x1atrailer\r\n" : "\r\n";
  }
  qx::testing::ScratchDirectory dir;
  ImportGrid from_file;
  from_file.Load(dir.Write("big.csv", bytes));
  ImportGrid from_bytes;
  from_bytes.LoadBytes(bytes);
  // Guards against both loaders agreeing on an empty or truncated result.
  EXPECT_GT(from_file.RowCount(), 10'000);
  EXPECT_EQ(RowsOf(from_file), RowsOf(from_bytes));
}

// The message is "Cannot open file " followed by the exact path. After both failures the grid
// still holds what LoadBytes put in it.
TEST(ImportGridTest, LoadFailsWithCannotOpenFileAndKeepsTheGrid) {
  qx::testing::ScratchDirectory dir;
  ImportGrid grid;
  grid.LoadBytes("a,b");
  // The trailing slash names the scratch directory itself, which exists but must still fail to
  // load.
  for (const std::string& path : {dir.path() + "/missing.csv", (dir.path() + "/")}) {
    try {
      grid.Load(path);
      ADD_FAILURE() << "no error for " << path;
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), "Cannot open file " + path);
    }
  }
  EXPECT_EQ(RowsOf(grid), (Rows{{"a", "b"}}));
}

// Only RowCount and the field count of the last row are checked, for inputs of millions of bytes
// or fields.
TEST(ImportGridTest, HostileLinesLoadWithTheirShape) {
  struct Hostile {
    const char* name;
    std::string bytes;
    int rows;
    int last_row_fields;
  };
  std::string million_columns = "a";
  for (int i = 1; i < 1'000'000; ++i) million_columns += ",a";
  // An unclosed quote, then fields that each start with a quote pair: one empty cell each.
  std::string unbalanced = "\"";
  for (int i = 0; i < 300'000; ++i) unbalanced += "ab,\"\"";
  // The 4 MB line has no candidate in either line, so it is one field. CrOnlyLines drops every
  // lone CR and leaves the single line "a,b". OnlyQuotes gives one field from a run that ends the
  // line.
  const Hostile cases[] = {
      {"MillionColumns", million_columns, 1, 1'000'000},
      {"MegabyteLineWithoutDelimiter", std::string(4'000'000, 'x'), 1, 1},
      {"CrOnlyLines", std::string(2'000'000, '\r') + "a,b", 1, 2},
      {"UnbalancedQuotes", "h,h\n" + unbalanced + "z", 2, 300'001},
      {"OnlyQuotes", "h,h\n" + std::string(2'000'001, '"'), 2, 1},
  };
  for (const Hostile& c : cases) {
    ImportGrid grid;
    grid.LoadBytes(c.bytes);
    EXPECT_EQ(grid.RowCount(), c.rows) << c.name;
    EXPECT_EQ(grid.FieldCount(grid.RowCount() - 1), c.last_row_fields) << c.name;
  }
}

// A straightforward reading of the CSV rules on whole strings, quadratic and slow but easy to
// check by eye, against which the grid's index-based loader is compared on random input.
class ReferenceCsv {
 public:
  // Uses the grid's own ChooseDelimiter on the first two lines after CR and Ctrl-Z handling, with
  // empty strings when the file has fewer lines.
  static Rows Read(const std::string& bytes) {
    std::vector<std::string> lines = Lines(bytes);
    const std::string first = lines.size() > 0 ? lines[0] : "";
    const std::string second = lines.size() > 1 ? lines[1] : "";
    const std::optional<char> delimiter = ChooseDelimiter(first, second);
    Rows rows;
    for (const std::string& line : lines) rows.push_back(Split(line, delimiter));
    return rows;
  }

 private:
  // Splits only at LF and drops every CR, so a CR-only file is one line. Ctrl-Z on an empty line
  // ends the input; elsewhere it discards the rest of its line up to the next LF.
  static std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string line;
    // Set by a mid-line Ctrl-Z and cleared at the next LF.
    bool skipping = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c == '\n') {
        lines.push_back(line);
        line.clear();
        skipping = false;
      } else if (skipping || c == '\r') {
        continue;
      } else if (c == 26) {
        if (line.empty()) return lines;
        skipping = true;
      } else {
        line += c;
      }
    }
    // A trailing part without LF becomes a line only if it kept some text, so a final line end
    // adds no row. An empty line between two LFs is still kept.
    if (!line.empty()) lines.push_back(line);
    return lines;
  }

  // Takes fields off the front while a delimiter remains in the rest. The remainder becomes the
  // last field unless it is empty, so a trailing delimiter adds no field. With no delimiter the
  // whole line is one field, and an empty line gives no fields.
  static std::vector<std::string> Split(std::string rest, std::optional<char> d) {
    std::vector<std::string> fields;
    while (d && rest.find(*d) != std::string::npos) {
      std::string field;
      // A quoted field ends at its closing quote, and text from there up to the next delimiter is
      // dropped. For "\"a,b\"tail" the field is a,b and tail is lost because no delimiter follows
      // it. Without a closing quote the field stays empty and the rest up to the next delimiter is
      // skipped.
      if (rest[0] == '"') {
        rest.erase(0, 1);
        const size_t close = ClosingQuote(rest);
        if (close != std::string::npos) {
          field = rest.substr(0, close);
          rest.erase(0, close + 1);
        }
        const size_t cut = rest.find(*d);
        rest.erase(0, cut == std::string::npos ? rest.size() : cut + 1);
      } else {
        const size_t cut = rest.find(*d);
        field = rest.substr(0, cut);
        rest.erase(0, cut + 1);
      }
      fields.push_back(Store(field));
    }
    // The last field is not searched for a closing quote; it only loses one quote at each end. A
    // lone quote therefore becomes an empty field, and the emptiness check stops a second removal.
    if (!rest.empty()) {
      if (rest.front() == '"') rest.erase(0, 1);
      if (!rest.empty() && rest.back() == '"') rest.pop_back();
      fields.push_back(Store(rest));
    }
    return fields;
  }

  // Finds the quote that closes a field whose opening quote is already removed. A run of quotes
  // closes at its last quote when the run is odd or reaches the end; even runs are escapes and are
  // skipped. In a""b",c the run at 1 has length 2 and is passed over, and the run at 4 has length
  // 1 and closes.
  static size_t ClosingQuote(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '"') continue;
      size_t end = i;
      while (end < text.size() && text[end] == '"') ++end;
      if (end == text.size() || (end - i) % 2 == 1) return end - 1;
      i = end - 1;
    }
    return std::string::npos;
  }

  // Collapses each quote pair to one quote, left to right, and turns each vertical tab into CR LF.
  // So x""y becomes x"y and three quotes become two.
  static std::string Store(const std::string& field) {
    std::string stored;
    for (size_t i = 0; i < field.size(); ++i) {
      if (field[i] == '"' && i + 1 < field.size() && field[i + 1] == '"') ++i;
      if (field[i] == '\v') {
        stored += "\r\n";
      } else {
        stored += field[i];
      }
    }
    return stored;
  }
};

// Inputs of up to 119 bytes, mostly from an alphabet weighted toward quotes, delimiters, line
// ends, vertical tab and Ctrl-Z, with one byte in 16 fully random. The fixed seed makes each
// failure repeatable.
TEST(ImportGridTest, RandomBytesLoadAsTheRulesSay) {
  const std::string alphabet = "\"\"\"\",,,,;;#\t|-ab \r\n\n\v\x1a";
  std::mt19937 random(20240611);
  for (int round = 0; round < 4000; ++round) {
    const size_t length = random() % 120;
    std::string bytes;
    for (size_t i = 0; i < length; ++i) {
      bytes += (random() % 16 == 0) ? static_cast<char>(random() % 256)
                                    : alphabet[random() % alphabet.size()];
    }
    ImportGrid grid;
    grid.LoadBytes(bytes);
    const Rows rows = RowsOf(grid);
    // ASSERT stops at the first mismatch and prints the bytes that caused it.
    ASSERT_EQ(rows, ReferenceCsv::Read(bytes)) << ::testing::PrintToString(bytes);
    size_t widest = 0;
    for (const auto& row : rows) widest = std::max(widest, row.size());
    // This also covers 0 columns for a file with no rows or only empty rows.
    ASSERT_EQ(static_cast<size_t>(grid.ColCount()), widest);
  }
}

}  // namespace
}  // namespace qx::csv
