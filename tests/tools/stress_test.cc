#include "qxisam/stress.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "demo/demo_company.h"
#include "support/isam_test_util.h"

namespace qx::isam {
namespace {

using testing::ReadFileBytes;
using testing::ScratchDirectory;

std::string Report(const StressResult& result) {
  std::string text;
  for (const std::string& line : result.lines) text += line + "\n";
  return text;
}

bool Says(const StressResult& result, const std::string& part) {
  return std::any_of(result.lines.begin(), result.lines.end(),
                     [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

// The live records of a table's data file that no station of a stress run wrote (their mark 'Q'
// at byte 4, where the demo's tables hold a short length).
std::vector<std::vector<uint8_t>> UsersRecords(const std::string& table) {
  const std::vector<uint8_t> bytes = ReadFileBytes(table + ".DAT");
  const size_t length = bytes[12] | static_cast<size_t>(bytes[13]) << 8;
  std::vector<std::vector<uint8_t>> records;
  for (size_t at = length; at + length <= bytes.size(); at += length) {
    if (bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 0 && bytes[at + 3] == 0 &&
        bytes[at + 4] != 'Q') {
      records.emplace_back(bytes.begin() + static_cast<ptrdiff_t>(at),
                           bytes.begin() + static_cast<ptrdiff_t>(at + length));
    }
  }
  std::sort(records.begin(), records.end());
  return records;
}

// The runs use the engine's timing setting to wait 1 ms between lock attempts instead of 64.
class StressTest : public ::testing::Test {
 protected:
  void SetUp() override { SetLockTiming(1, 12); }
  void TearDown() override {
    SetWriteFailure(nullptr);
    SetLockTiming(kDefaultRetryDelay, kDefaultRetryTotal);
  }

  StressOptions Options(const std::string& name) {
    StressOptions options;
    options.table = dir_ / name;
    options.processes = 4;
    options.operations = 1000;
    options.seed = 7;
    return options;
  }

  ScratchDirectory dir_{ScratchDirectory::Place::kMemory};
};

TEST_F(StressTest, StationsChangingOneTableAtOnceLeaveAnAllowedOutcome) {
  const struct {
    const char* name;
    bool save_mode;
    bool kill_one;
  } cases[] = {
      {"PLAIN", false, false},
      {"SAVING", true, false},
      {"KILLED", false, true},
      {"KILLSAVE", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StressOptions options = Options(c.name);
    options.save_mode = c.save_mode;
    options.kill_one = c.kill_one;
    const StressResult result = RunStress(options);
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.allowed) << Report(result);
    // Without a death nothing may be flagged: every station saw its work through. (On a loaded
    // machine the station to kill may finish before it is reached; that run is then an ordinary
    // one, so a kill run is not held to either.)
    if (!c.kill_one) {
      EXPECT_FALSE(Says(result, ": killed")) << Report(result);
      EXPECT_TRUE(Says(result, "clean and complete")) << Report(result);
    }
  }
}

// A short campaign of kill runs, with and without save mode: every table ends whole or flagged
// for repair, never damaged without a flag. (bench/stress-campaign.sh runs the long one.)
TEST_F(StressTest, AKilledStationNeverLeavesSilentDamage) {
  for (const bool save_mode : {false, true}) {
    SCOPED_TRACE(save_mode ? "save mode" : "no save mode");
    StressOptions options = Options(save_mode ? "CAMPSAVE" : "CAMPAIGN");
    options.operations = 300;
    options.save_mode = save_mode;
    options.kill_one = true;
    options.seed = 100;
    std::string reports;
    const StressCampaign campaign = RunStressCampaign(options, 4, [&](const StressResult& r) {
      if (r.outcome != StressOutcome::kClean && r.outcome != StressOutcome::kFlagged) {
        reports += Report(r);
      }
    });
    EXPECT_EQ(campaign.failed, 0) << reports;
    EXPECT_EQ(campaign.damaged, 0) << reports;
    EXPECT_EQ(campaign.clean + campaign.flagged, 4);
  }
}

TEST_F(StressTest, AStationStoppedByADiskFailureFailsTheRun) {
  const pid_t parent = getpid();
  int writes = 0;
  // Every worker's 40th write to the index file fails, as a failing disk would.
  SetWriteFailure([parent, &writes](const std::string& name, int64_t, uint32_t) {
    return getpid() != parent && name.ends_with(".IX") && ++writes == 40;
  });
  const StressResult result = RunStress(Options("FAILING"));
  EXPECT_TRUE(result.started);
  EXPECT_FALSE(result.allowed) << Report(result);
  EXPECT_TRUE(Says(result, "E 10075")) << Report(result);
  EXPECT_TRUE(Says(result, "outcome: NOT allowed"));
  // The evidence stays: the table's files as the stations left them, their logs, the report.
  // The evidence stays: the table's files as the stations left them, their logs, the report;
  // a second run of the seed keeps its own beside the first.
  const std::string evidence = dir_ / "FAILING.evidence/seed-7";
  EXPECT_TRUE(Says(result, "the evidence is kept in " + evidence + ":")) << Report(result);
  for (const char* file : {"FAILING.DAT", "FAILING.IX", "FAILING.DIA", "FAILING.W1.LOG",
                           "FAILING.W4.LOG", "report.txt"}) {
    EXPECT_TRUE(testing::FileExists(evidence + "/" + file)) << file;
  }
  const StressResult again = RunStress(Options("FAILING"));
  EXPECT_TRUE(Says(again, "the evidence is kept in " + evidence + ".2:")) << Report(again);
  EXPECT_TRUE(testing::FileExists(evidence + "/report.txt"));
}

TEST_F(StressTest, ATableOfOtherContentsIsLeftAlone) {
  const std::string name = dir_ / "APFILE01";
  ASSERT_GT(InitEngine(kSingleUserMode, 8), 0);
  MakeFileBlock(name, 640, 1, testing::Keys({{10, false}}));
  ExitEngine();
  const std::vector<uint8_t> before = ReadFileBytes(name + ".DAT");
  const StressResult result = RunStress(Options("APFILE01"));
  EXPECT_FALSE(result.started);
  EXPECT_FALSE(result.allowed);
  EXPECT_EQ(ReadFileBytes(name + ".DAT"), before);
  EXPECT_FALSE(EngineInitialised());
}

// Stations on a table other programs use (a company's creditors) work among its records, are
// judged on their own records and keys, and leave the others as they were.
TEST_F(StressTest, StationsOnATableInUseLeaveItsUsersRecordsAlone) {
  const std::string company = dir_ / "company";
  demo::MakeDemoCompany(company, {});
  StressOptions options = Options("");
  options.table = company + "/APFILE01";
  options.in_use = true;
  options.processes = 3;
  options.operations = 400;
  const auto before = UsersRecords(options.table);
  ASSERT_FALSE(before.empty());

  const StressResult result = RunStress(options);

  EXPECT_TRUE(result.allowed) << Report(result);
  EXPECT_TRUE(Says(result, "clean and complete")) << Report(result);
  EXPECT_EQ(UsersRecords(options.table), before);
}

TEST_F(StressTest, ATableInUseWithoutRoomForTheStationsKeysIsLeftAlone) {
  const std::string name = dir_ / "SHORTKEY";
  ASSERT_GT(InitEngine(kSingleUserMode, 8), 0);
  MakeFileBlock(name, 640, 2, testing::Keys({{10, false}, {5, true}}));
  ExitEngine();
  StressOptions options = Options("SHORTKEY");
  options.in_use = true;
  const StressResult result = RunStress(options);
  EXPECT_FALSE(result.started);
  EXPECT_TRUE(Says(result, "no room")) << Report(result);
}

}  // namespace
}  // namespace qx::isam
