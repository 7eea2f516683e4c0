// The posting pass with and without write batches on the same files: the company directories
// must come out the same, byte for byte, and the run must say the same things.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "app/import_run.h"
#include "datafiles/write_batch_scope.h"
#include "demo/demo_company.h"
#include "payables/payables_import.h"
#include "receivables/receivables_import.h"
#include "support/import_company.h"

namespace qx::app {
namespace {

namespace fs = std::filesystem;

using testing::kYear;
using testing::ReadFile;

// A dialog file holds the slot of whichever station number the open drew, so two of them are
// compared by their length and how often each byte value occurs.
std::string Comparable(const fs::path& file) {
  std::string bytes = ReadFile(file.string());
  if (file.extension() == ".DIA") std::sort(bytes.begin(), bytes.end());
  return bytes;
}

class BatchedPostingTest : public ::testing::Test {
 protected:
  void TearDown() override { datafiles::SetWriteBatching(true); }

  // Imports `sample` into the company copy `company`, batching as asked; what the run showed.
  std::vector<common::ScriptedUserInterface::Call> Import(const std::string& company,
                                                          const std::string& sample,
                                                          bool receivables, bool batching,
                                                          isam::WriteBatchStats* stats) {
    common::ScriptedUserInterface ui;
    common::ScopedUserInterface scoped(&ui);
    datafiles::SetWriteBatching(batching);
    const ImportKind& kind =
        receivables ? receivables::ReceivablesImport() : payables::PayablesImport();
    ui.QueueAnswer(true);
    const ImportResult result =
        RunImport(kind, company, company + "/" + demo::kSamplesFolder + "/" + sample);
    EXPECT_EQ(result.outcome, ImportOutcome::kPosted);
    *stats = result.timings.batches;
    return ui.calls();
  }

  qx::testing::ScratchDirectory temp_;
};

TEST_F(BatchedPostingTest, BatchedAndPerCallPostingLeaveTheSameCompany) {
  const struct {
    const char* what;
    int rows;
    bool random_dates;
    bool receivables;
  } cases[] = {
      {"payables, the clean sample", 0, false, false},
      {"receivables, the clean sample", 0, false, true},
      {"payables, 700 rows in number order", 700, false, false},
      {"receivables, 700 rows at random dates", 700, true, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string made = temp_.path() + "/made" + std::to_string(n);
    const std::string per_call = temp_.path() + "/per-call" + std::to_string(n);
    const std::string batched = temp_.path() + "/batched" + std::to_string(n++);
    demo::DemoCompanyOptions options;
    options.year = kYear;
    options.rows = c.rows;
    options.random_dates = c.random_dates;
    demo::MakeDemoCompany(made, options);
    fs::copy(made, per_call, fs::copy_options::recursive);
    fs::copy(made, batched, fs::copy_options::recursive);
    const std::string sample =
        c.receivables ? demo::kReceivablesCleanSample : demo::kPayablesCleanSample;

    isam::WriteBatchStats unused;
    const auto per_call_calls = Import(per_call, sample, c.receivables, false, &unused);
    isam::WriteBatchStats stats;
    const auto batched_calls = Import(batched, sample, c.receivables, true, &stats);

    EXPECT_EQ(batched_calls, per_call_calls);
    EXPECT_GT(stats.kept_unlocks, 0);
    int files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(per_call)) {
      if (!entry.is_regular_file()) continue;
      ++files;
      const fs::path relative = fs::relative(entry.path(), per_call);
      EXPECT_TRUE(Comparable(entry.path()) == Comparable(fs::path(batched) / relative))
          << relative;
    }
    EXPECT_GT(files, 20);
  }
}

}  // namespace
}  // namespace qx::app
