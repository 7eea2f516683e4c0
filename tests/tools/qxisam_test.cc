// qxisam as a built program: its exit statuses and what it prints.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "isam/engine.h"
#include "support/isam_test_util.h"

namespace qx::isam {
namespace {

using testing::Keys;
using testing::Patch32;
using testing::ReadFileBytes;
using testing::ScratchDirectory;
using testing::TruncateFile;
using testing::WriteFileBytes;

// Runs the built qxisam program through the shell against tables made in an in-memory scratch
// directory, so each test's files live only in dir_.
class QxisamTest : public ::testing::Test {
 protected:
  // Runs qxisam with `arguments`; its exit status, with what it printed in *out.
  int Run(const std::string& arguments, std::string* out = nullptr) {
    // One fixed file, truncated by the > redirection on each run, so *out holds only the latest
    // run's output.
    const std::string printed = dir_ / "printed";
    // Single quotes keep a build or scratch path with spaces as one argument; 2>&1 puts error
    // output into the same file.
    const std::string line =
        std::string("'") + QX_BUILD_BIN_DIR + "/qxisam' " + arguments + " >'" + printed + "' 2>&1";
    const int status = std::system(line.c_str());
    const std::vector<uint8_t> bytes = ReadFileBytes(printed);
    if (out != nullptr) out->assign(bytes.begin(), bytes.end());
    // -1 when the shell did not exit normally, as on a signal, so it never equals an expected
    // status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Makes a table of two keys with three records in the scratch directory.
  void MakeTable(const std::string& name) {
    // An ASSERT in a void helper leaves only MakeTable; the calling test carries on.
    ASSERT_GT(InitEngine(kSingleUserMode, 8), 0);
    MakeFileBlock((dir_ / name), 32, 2, Keys({{10, false}, {10, true}}));
    DataFileHandle handle = nullptr;
    OpenFileBlock(&handle, (dir_ / name), false, false);
    std::vector<uint8_t> record(32, 0);
    for (int i = 0; i < 3; ++i) {
      int32_t reference = 0;
      AddRecord(handle, &reference, record.data());
      // Key 1 gets K0, K1 and K2; key 2 gets "D" for all three records.
      AddKey(handle, 1, reference, "K" + std::to_string(i));
      AddKey(handle, 2, reference, "D");
    }
    CloseFileBlock(&handle);
    ASSERT_TRUE(EngineStatus.ok);
    // Pairs with InitEngine above so that MakeTable can be called again in the same test.
    ExitEngine();
  }

  ScratchDirectory dir_{ScratchDirectory::Place::kMemory};
};

TEST_F(QxisamTest, CheckOfADirectoryChecksEachTableAndGivesTheWorstStatus) {
  // Appending "" gives the directory path with a trailing separator.
  const std::string dir = dir_ / "";
  std::string out;
  // An empty directory is not an error: status 0 and "no tables".
  EXPECT_EQ(Run("check '" + dir + "'", &out), 0);
  EXPECT_NE(out.find("no tables"), std::string::npos);

  MakeTable("APFILE01");
  MakeTable("GLFILE01");
  MakeTable("ALONE");
  std::filesystem::remove(dir_ / "ALONE.IX");  // a data file without an index file
  MakeTable("MIXED");
  std::filesystem::rename((dir_ / "MIXED.IX"), (dir_ / "mixed.ix"));  // names differ in case
  // Damage is never undone, so the third case sees both the GLFILE01 count patch and the truncated
  // APFILE01, and its status of 2 is the worse of the two.
  const struct {
    const char* what;
    std::function<void()> damage;
    int status;
    const char* apfile;
    const char* glfile;
  } cases[] = {
      {"all clean", [] {}, 0, "APFILE01: 3 records allocated, 3 live, 0 free, 2 indexes: no",
       "GLFILE01: 3 records allocated"},
      {"a wrong entry count", [&] { Patch32((dir_ / "GLFILE01.IX"), 22, 9); }, 1,
       "APFILE01: 3 records", "GLFILE01: 3 records allocated, 3 live, 0 free, 2 indexes: 1 fin"},
      {"an unreadable table too", [&] { TruncateFile((dir_ / "APFILE01.DAT"), 5); }, 2,
       "APFILE01: cannot be read", "GLFILE01: 3 records allocated, 3 live, 0 free, 2 indexes: 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.damage();
    EXPECT_EQ(Run("check '" + dir + "'", &out), c.status) << out;
    EXPECT_NE(out.find(c.apfile), std::string::npos) << out;
    EXPECT_NE(out.find(c.glfile), std::string::npos) << out;
    EXPECT_EQ(out.find("ALONE"), std::string::npos) << out;
    EXPECT_EQ(out.find("MIXED"), std::string::npos) << out;
    // Exactly two lines, one for each of APFILE01 and GLFILE01: no line for ALONE, MIXED or a
    // summary.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
  }
}

TEST_F(QxisamTest, StressExitsZeroForAnAllowedOutcomeAndTwoWhenItCannotStart) {
  std::string out;
  // An allowed outcome gives status 0, with the run's settings echoed on one line.
  EXPECT_EQ(Run("stress '" + (dir_ / "ST") + "' --processes 3 --ops 40 --seed 11", &out), 0)
      << out;
  EXPECT_NE(out.find("3 stations, 40 operations each, seed 11, save mode off"), std::string::npos);
  EXPECT_NE(out.find("outcome: allowed"), std::string::npos) << out;
  MakeTable("APFILE01");
  // MakeTable's APFILE01 has other contents, so the stress run cannot start and exits 2.
  EXPECT_EQ(Run("stress '" + (dir_ / "APFILE01") + "' --processes 2 --ops 5", &out), 2) << out;
  // Without --ops it prints its usage and exits 2.
  EXPECT_EQ(Run("stress '" + (dir_ / "ST") + "' --processes 2", &out), 2);
  EXPECT_NE(out.find("usage"), std::string::npos);
}

TEST_F(QxisamTest, BenchRunsInNetworkModeUnlessAskedOtherwise) {
  const struct {
    const char* flags;
    const char* mode;
  } cases[] = {{"", "mode: network"}, {"--single-user", "mode: single user"}};
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(Run("bench '" + (dir_ / "") + "' --records 300 " + c.flags, &out), 0) << out;
    EXPECT_NE(out.find(c.mode), std::string::npos) << out;
    EXPECT_NE(out.find("find: "), std::string::npos) << out;
    // Run in either mode, the bench leaves no QXBENCH.DAT in the directory.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "QXBENCH.DAT"));
  }
}

}  // namespace
}  // namespace qx::isam
