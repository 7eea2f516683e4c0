/*
 * Checks the import log helpers. LogDirectoryOf keeps a path up to its last slash, and LogLine
 * names a grid row by its number and first cells. ImportLog creates its file only at the first
 * Write, ends each line with CR LF, overwrites an earlier log only then, and retries a failed
 * create on the next Write.
 */
#include "csv/import_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/scratch_directory.h"

namespace qx::csv {
namespace {

TEST(LogDirectoryOfTest, KeepsThePathUpToItsLastSlash) {
  const struct {
    const char* csv_path;
    const char* directory;
  } cases[] = {{"/data/in/ap.csv", "/data/in/"},
               {"in/ap.csv", "in/"},
               {"/ap.csv", "/"},
               {"ap.csv", ""},
               {"", ""},
               {"C:ap.csv", ""}};
  // Only '/' separates, so "C:ap.csv" has no directory part.
  for (const auto& c : cases) EXPECT_EQ(LogDirectoryOf(c.csv_path), c.directory) << c.csv_path;
}

TEST(LogLineTest, NamesTheRowByItsFirstCells) {
  ImportGrid grid;
  std::string csv = "date,type,number\r\n";
  for (int r = 1; r <= 12; ++r) csv += "01/02/67,\xA4\xE9\xD2,INV" + std::to_string(r) + "\r\n";
  csv += ",,\r\n";
  grid.LoadBytes(csv);
  // Row 12 is the twelfth data row because the header is row 0. The second cell keeps only its
  // first byte, and the message follows " -> ".
  EXPECT_EQ(LogLine(grid, 12, "[a][b]"), "#12|01/02/67|\xA4|INV12| -> [a][b]");
  EXPECT_EQ(LogLine(grid, 13, "[c]"), "#13|||| -> [c]");
}

TEST(ImportLogTest, CreatesTheFileAtTheFirstLineAndEndsEachLineWithCrLf) {
  qx::testing::ScratchDirectory dir;
  ImportLog log(dir.path() + "/", kPayablesLogName);
  EXPECT_FALSE(log.ErrorFlag());
  // Nothing is on disk before the first Write.
  EXPECT_FALSE(std::filesystem::exists(log.Path()));
  log.Write("#1|a| -> \xE4\xC1\xE8\xBE\xBA");
  log.Write("#2|b| -> x");
  log.Close();
  // Set once any line has been written.
  EXPECT_TRUE(log.ErrorFlag());
  EXPECT_EQ(log.Path(), dir.path() + "/qximport_ap.log");
  EXPECT_EQ(dir.Read("qximport_ap.log"), "#1|a| -> \xE4\xC1\xE8\xBE\xBA\r\n#2|b| -> x\r\n");
}

TEST(ImportLogTest, OverwritesTheLogOfAnEarlierRunOnlyWhenALineArrives) {
  qx::testing::ScratchDirectory dir;
  dir.Write("qximport_ar.log", "old line 1\r\nold line 2\r\n");
  {
    ImportLog quiet_run(dir.path() + "/", kReceivablesLogName);
    // A run that writes nothing leaves the earlier log as it was.
    quiet_run.Close();
  }
  EXPECT_EQ(dir.Read("qximport_ar.log"), "old line 1\r\nold line 2\r\n");
  ImportLog log(dir.path() + "/", kReceivablesLogName);
  log.Write("new");
  log.Close();
  EXPECT_EQ(dir.Read("qximport_ar.log"), "new\r\n");
}

TEST(ImportLogTest, LineIsLostWhenTheFileCannotBeCreatedAndTheNextLineTriesAgain) {
  qx::testing::ScratchDirectory dir;
  ImportLog log(dir.path() + "/later/", kPayablesLogName);
  log.Write("lost");
  // The flag is set even though the line was lost.
  EXPECT_TRUE(log.ErrorFlag());
  EXPECT_FALSE(log.IsOpen());
  ASSERT_TRUE(std::filesystem::create_directory(dir.path() + "/later"));
  log.Write("kept");
  // The failed create left the log closed, so this Write opens it again.
  EXPECT_TRUE(log.IsOpen());
  log.Close();
  EXPECT_EQ(dir.Read("later/qximport_ap.log"), "kept\r\n");
}

}  // namespace
}  // namespace qx::csv
