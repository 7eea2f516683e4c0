/*
 * Checks the company list. This covers the "name;directory|template" line format, parsing a whole
 * list into a fixed number of rows, finding the remembered selection, and the USERDRV files on
 * disk. ParseCompanyList fills rows from lines and keeps lines past the capacity in
 * lines_beyond_capacity. CompanyListContent writes the rows and then those extra lines back with
 * CRLF ends, so a load followed by a save loses no entry. EnsureCompanyList makes the list from
 * USERDRV.DEF or a default when none exists, and LoadCompanyList and SaveCompanyList use the file
 * the configuration names.
 */
#include "company/company_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/cp874.h"
#include "common/user_interface.h"
#include "config/configuration.h"
#include "platform/file.h"
#include "support/scratch_directory.h"

namespace qx::company {
namespace {

using common::ScriptedUserInterface;
using Kind = common::ScriptedUserInterface::Kind;

// The list lines of the rows: what a save keeps of them.
std::vector<std::string> RowLines(const CompanyList& list) {
  std::vector<std::string> lines;
  for (const CompanyEntry& entry : list.rows) lines.push_back(CompanyLine(entry));
  return lines;
}

TEST(CompanyLineTest, ParsesAndWritesEachFormOfLine) {
  struct Case {
    const char* name;
    std::string line;
    std::optional<CompanyEntry> entry;
    std::string written;  // the line a save writes for the entry
  };
  // Only the first ';' splits the name from the directory, and only the first '|' after it splits
  // the directory from the template, so later ones stay in the text. A line with no ';' is no
  // entry. A row with neither name nor directory writes as an empty line even when it has a
  // template. A trailing '|' with an empty template is dropped.
  const Case cases[] = {
      {"name and directory", "Branch;/acc/DATA02", CompanyEntry{"Branch", "/acc/DATA02", ""},
       "Branch;/acc/DATA02"},
      {"with template", "Branch;/acc/DATA02|/acc/REPT02",
       CompanyEntry{"Branch", "/acc/DATA02", "/acc/REPT02"}, "Branch;/acc/DATA02|/acc/REPT02"},
      {"bar at the end", "Branch;/acc/DATA02|", CompanyEntry{"Branch", "/acc/DATA02", ""},
       "Branch;/acc/DATA02"},
      {"no semicolon", "Branch /acc/DATA02", std::nullopt, ""},
      {"unnamed", ";/acc/DATA01", CompanyEntry{"", "/acc/DATA01", ""}, ";/acc/DATA01"},
      {"second semicolon in the directory", "A;b;c", CompanyEntry{"A", "b;c", ""}, "A;b;c"},
      {"second bar in the template", "A;b|c|d", CompanyEntry{"A", "b", "c|d"}, "A;b|c|d"},
      {"bar in the name", "A|B;dir", CompanyEntry{"A|B", "dir", ""}, "A|B;dir"},
      {"only a template is an empty row", ";|/acc/REPT", CompanyEntry{"", "", "/acc/REPT"}, ""},
      {"name without directory", "Shop;", CompanyEntry{"Shop", "", ""}, "Shop;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseCompanyLine(c.line), c.entry);
    if (c.entry) {
      EXPECT_EQ(CompanyLine(*c.entry), c.written);
    }
  }
}

TEST(CompanyListParseTest, LinesFillRowsUpToTheCapacityAndTheRestIsKeptForTheSave) {
  // Lines split at CRLF, LF or a lone CR. Empty and unparsable lines still take a row, as empty
  // entries. With capacity 4, the fifth line and those after it go to lines_beyond_capacity.
  // rows_with_directory counts only A and B.
  const CompanyList list = ParseCompanyList(
      "A;/a\r\n\r\nno semicolon\rB;/b|/t\nC;/c\r\n\r\nD;/d", 4, RememberedSelection{});
  ASSERT_EQ(list.rows.size(), 4u);
  EXPECT_EQ(list.rows[0], (CompanyEntry{"A", "/a", ""}));
  EXPECT_TRUE(list.rows[1].IsEmpty());
  EXPECT_TRUE(list.rows[2].IsEmpty());
  EXPECT_EQ(list.rows[3], (CompanyEntry{"B", "/b", "/t"}));
  EXPECT_EQ(list.lines_beyond_capacity, (std::vector<std::string>{"C;/c", "", "D;/d"}));
  EXPECT_EQ(list.rows_with_directory, 2);
  // The unparsable line comes back as an empty line, and the extra lines follow the rows.
  EXPECT_EQ(CompanyListContent(list),
            "A;/a\r\n\r\n\r\nB;/b|/t\r\n"
            "C;/c\r\n\r\nD;/d\r\n");
}

TEST(CompanyListParseTest, RememberedRowComparesAsciiLettersWithoutCaseAndTheLastMatchCounts) {
  const std::string thai = common::Tis("บริษัท");
  struct Case {
    const char* name;
    RememberedSelection remembered;
    int row;
    bool auto_select;
  };
  // Rows count from 1, and 0 means no match. The directory must match exactly, while the name
  // matches with only ASCII letters folded. Of two matches the later row wins, and auto_select is
  // taken only when a row matches.
  const std::string content = "Shop;/acc/shop\r\nshop;/ACC/SHOP\r\n" + thai + ";/acc/t\r\n";
  const Case cases[] = {
      {"last of two matches", {"/acc/shop", "SHOP", true}, 2, true},
      {"thai name exact", {"/acc/t", thai, false}, 3, false},
      {"directory differs", {"/acc/other", "Shop", true}, 0, false},
      {"only letters a-z are folded", {"/acc/t", common::Tis("บริษัท "), true}, 0, false},
      {"nothing remembered", {}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CompanyList list = ParseCompanyList(content, 90, c.remembered);
    EXPECT_EQ(list.remembered_row, c.row);
    EXPECT_EQ(list.auto_select, c.auto_select);
  }
}

TEST(CompanyListParseTest, RememberedRowGoesToTheTopUnlessAmongTheLastSixRows) {
  const RememberedSelection remembered{"/d", "X", false};
  // With capacity 90 the last six rows are 85 to 90. A match there gives remembered_row_to_top 0,
  // and a match elsewhere gives its own row number. The content puts row - 1 empty lines before
  // the matching line.
  for (const auto& [row, top] : std::vector<std::pair<int, int>>{{1, 1}, {84, 84}, {85, 0}, {90, 0}}) {
    SCOPED_TRACE(row);
    const std::string content = std::string(row - 1, '\n') + "X;/d\n";
    const CompanyList list = ParseCompanyList(content, 90, remembered);
    EXPECT_EQ(list.remembered_row, row);
    EXPECT_EQ(list.remembered_row_to_top, top);
  }
}

// Any bytes load without harm, and what a load found survives a save and a second load (a
// template on a row without name and directory is not an entry and is not written).
TEST(CompanyListParseTest, AnyBytesRoundTripThroughASave) {
  std::mt19937 random(5);
  // These inputs are a 3 MiB name, NUL bytes in every field, a 300-character directory, and bare
  // line ends.
  std::vector<std::string> inputs = {
      std::string(3 << 20, 'x') + ";" + std::string(300, 'd') + "|t",
      std::string("A;\0dir\0|\0t\r\n\0\r\n", 16),
      ";" + std::string(300, 'D'),
      "\r\r\n\n\r",
  };
  for (int i = 0; i < 40; ++i) {
    std::string bytes(random() % 400, '\0');
    // About one byte in five is a line end, ';' or '|', so lines and fields split often.
    for (char& c : bytes) c = static_cast<char>(random() % 5 == 0 ? "\r\n;|"[random() % 4] : random());
    inputs.push_back(bytes);
  }
  for (const std::string& input : inputs) {
    for (int capacity : {3, 90}) {
      const CompanyList first = ParseCompanyList(input, capacity, {});
      const CompanyList second =
          ParseCompanyList(CompanyListContent(first), capacity, RememberedSelection{});
      ASSERT_EQ(RowLines(second), RowLines(first));
      ASSERT_EQ(second.lines_beyond_capacity, first.lines_beyond_capacity);
    }
  }
}

class CompanyListFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config::ResetConfiguration();
    // expected list text below is built from directory_, so it uses the canonical form of the
    // scratch path.
    directory_ = std::filesystem::canonical(dir_.path()).string();
    config::Configuration& config = config::Config();
    config.paths.company_list_directory = directory_;
    config.paths.configuration_file = directory_ + "/QXACC.CFG";
  }
  void TearDown() override { config::ResetConfiguration(); }

  qx::testing::ScratchDirectory dir_{qx::testing::ScratchDirectory::Enter::kYes};
  std::string directory_;
  ScriptedUserInterface ui_;
  common::ScopedUserInterface scoped_ui_{&ui_};
};

TEST_F(CompanyListFileTest, EnsureKeepsConvertsOrCreatesTheList) {
  bool new_list = false;
  dir_.Write("USERDRV.DEF", "/acc/A\r\n\r\n/acc/B");
  // With no USERDRV.INI, each non-empty line of USERDRV.DEF becomes an unnamed entry with a CRLF
  // end. The old file stays, and new_list stays false.
  ASSERT_TRUE(EnsureCompanyList(&new_list));
  EXPECT_FALSE(new_list);
  EXPECT_EQ(dir_.Read("USERDRV.INI"), ";/acc/A\r\n;/acc/B\r\n");
  EXPECT_TRUE(dir_.Exists("USERDRV.DEF"));

  // An existing USERDRV.INI is kept byte for byte, not rewritten to CRLF form.
  dir_.Write("USERDRV.INI", "Kept;/k");
  ASSERT_TRUE(EnsureCompanyList(&new_list));
  EXPECT_EQ(dir_.Read("USERDRV.INI"), "Kept;/k");

  std::filesystem::remove(dir_.path() + "/USERDRV.INI");
  std::filesystem::remove(dir_.path() + "/USERDRV.DEF");
  // With neither file, the list gets one unnamed DATAFILE entry under the list directory, and
  // new_list is set.
  ASSERT_TRUE(EnsureCompanyList(&new_list));
  EXPECT_TRUE(new_list);
  EXPECT_EQ(dir_.Read("USERDRV.INI"), ";" + directory_ + "/DATAFILE\r\n");
}

// Whatever bytes the old list holds become entries one by one, and a list made from more of them
// than the capacity holds loses none of them in a save.
TEST_F(CompanyListFileTest, AnyOldListConvertsAndSurvivesALoadAndASave) {
  std::vector<std::string> old_lines = {std::string(1 << 20, '\xA1'), std::string("a\0b|c", 5),
                                        "/" + std::string(300, 'd'), common::Tis("/บัญชี")};
  for (int i = 0; i < 100; ++i) old_lines.push_back("/acc/" + std::to_string(i));
  std::string old;
  // A blank line follows each line and the conversion drops it. The last line has no line end but
  // is still kept.
  for (const std::string& line : old_lines) old += line + "\n\n";
  old += "/last/without/line/end";
  old_lines.push_back("/last/without/line/end");
  dir_.Write("USERDRV.DEF", old);
  ASSERT_TRUE(EnsureCompanyList(nullptr));
  CompanyList list;
  ASSERT_EQ(LoadCompanyList(&list, nullptr), ListReadResult::kLoaded);
  EXPECT_EQ(list.rows[2].directory, "/" + std::string(300, 'd'));
  ASSERT_TRUE(SaveCompanyList(list, CompanyListPath(), nullptr));
  std::string expected;
  for (const std::string& line : old_lines) expected += ";" + line + "\r\n";
  // More lines than the list has rows all come back, in order and with CRLF, the extra ones
  // through lines_beyond_capacity.
  EXPECT_EQ(dir_.Read("USERDRV.INI"), expected);
}

// Another program holding a file without sharing stands for any file that cannot be read.
TEST_F(CompanyListFileTest, AListThatCannotBeReadIsNeitherMadeNorLoaded) {
  namespace pf = qx::platform;
  dir_.Write("USERDRV.DEF", "/acc/A\r\n");
  // An exclusive open by another handle makes the file unreadable to the list code.
  pf::Handle held = pf::CreateFile(directory_ + "/USERDRV.DEF", pf::Access::kReadWrite,
                                   pf::ShareMode::kExclusive, pf::Disposition::kOpenExisting);
  ASSERT_NE(held, pf::kInvalidHandle);
  EXPECT_FALSE(EnsureCompanyList(nullptr));
  EXPECT_FALSE(dir_.Exists("USERDRV.INI"));
  pf::CloseHandle(held);

  dir_.Write("USERDRV.INI", "A;/a\r\n");
  held = pf::CreateFile(directory_ + "/USERDRV.INI", pf::Access::kReadWrite,
                        pf::ShareMode::kExclusive, pf::Disposition::kOpenExisting);
  CompanyList list;
  std::string error;
  EXPECT_EQ(LoadCompanyList(&list, &error), ListReadResult::kUnreadable);
  // The error text is the platform's message for a sharing violation.
  EXPECT_EQ(error, "The process cannot access the file because it is being used by another process.");
  // A failed load leaves no row counted as having a directory.
  EXPECT_EQ(list.rows_with_directory, 0);
  pf::CloseHandle(held);
}

TEST_F(CompanyListFileTest, LoadAndSaveUseTheCapacityOfTheSettings) {
  // The setting key matches in any letter case, and its value 3 picks USERDRV3.INI, which has 300
  // rows.
  dir_.Write("QXACC.INI", "usERdrv_ini = 3\r\n");
  config::LoadConfiguration();
  EXPECT_EQ(config::Config().company_list_file_name, "USERDRV3.INI");
  dir_.Write("USERDRV3.INI", "A;/a|\r\n");
  CompanyList list;
  ASSERT_EQ(LoadCompanyList(&list, nullptr), ListReadResult::kLoaded);
  ASSERT_EQ(list.rows.size(), 300u);
  ASSERT_TRUE(SaveCompanyList(list, CompanyListPath(), nullptr));
  std::string expected = "A;/a\r\n";
  for (int i = 1; i < 300; ++i) expected += "\r\n";
  // A save writes all 300 rows, empty ones as bare CRLF, and drops the trailing '|'. No .new file
  // is left behind.
  EXPECT_EQ(dir_.Read("USERDRV3.INI"), expected);
  EXPECT_FALSE(dir_.Exists("USERDRV3.INI.new"));
}

TEST_F(CompanyListFileTest, AFailedSaveLeavesTheOldListWhole) {
  dir_.Write("USERDRV.INI", "Old;/old\r\n");
  // A directory with the name of the save's temporary file makes the save fail, and the old list
  // must stay as it was.
  std::filesystem::create_directory(dir_.path() + "/USERDRV.INI.new");
  CompanyList list = ParseCompanyList("New;/new", 90, {});
  std::string error;
  EXPECT_FALSE(SaveCompanyList(list, CompanyListPath(), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(dir_.Read("USERDRV.INI"), "Old;/old\r\n");
}

TEST_F(CompanyListFileTest, ListOfAnotherNameIsCopiedFromTheDefaultOnYes) {
  config::Config().company_list_file_name = "USERDRV4.INI";
  dir_.Write("USERDRV.INI", "A;/a\r\n");
  // With another list name configured and its file missing, the user is asked whether to copy
  // USERDRV.INI.
  OfferCompanyListCopy();  // unanswered: no
  EXPECT_FALSE(dir_.Exists("USERDRV4.INI"));
  ui_.QueueAnswer(true);
  OfferCompanyListCopy();
  EXPECT_EQ(dir_.Read("USERDRV4.INI"), "A;/a\r\n");
  EXPECT_EQ(ui_.Texts(Kind::kQuestion),
            std::vector<std::string>(
                2, common::Tis("ไม่พบ USERDRV4.INI. ต้องการคัดลอกจาก USERDRV.INI?")));
  OfferCompanyListCopy();  // present now: no question
  EXPECT_EQ(ui_.Texts(Kind::kQuestion).size(), 2u);
}

}  // namespace
}  // namespace qx::company
