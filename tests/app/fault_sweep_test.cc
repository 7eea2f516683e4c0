// The fault sweep: a whole import (validation and posting of a small file, in network mode as
// the program runs it) is run once for every call of the file primitives, with that one call
// failing. Whatever fails must end in a message or an error number, leave every flat file whole,
// leave no table damaged unless its modified flag says so, and let the same import, run again
// without the fault (after the repair of every flagged table), end as an undisturbed one would:
// a run that stopped half-way is finished from its posting record.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/import_run.h"
#include "common/user_interface.h"
#include "demo/demo_company.h"
#include "isam/data_file.h"
#include "isam/table_check.h"
#include "ledger/ledger_files.h"
#include "payables/payables_files.h"
#include "payables/payables_import.h"
#include "payables/payables_layout.h"
#include "platform/directories.h"
#include "platform/fault_injection.h"
#include "platform/file.h"
#include "qxisam/repair.h"
#include "receivables/receivables_files.h"
#include "receivables/receivables_import.h"
#include "receivables/receivables_layout.h"
#include "subledger/file_set.h"
#include "support/import_company.h"

namespace qx::app {
namespace {

namespace fs = std::filesystem;
using UiCall = common::ScriptedUserInterface::Kind;
using platform::FaultCall;

constexpr const char* kTables[] = {"APFILE01", "APFILE02", "APFILE03", "APFILE04", "APFILE05",
                                   "POFILE01", "ARFILE01", "ARFILE02", "ARFILE03", "ARFILE04",
                                   "ARFILE05", "BIFILE01", "GLFILE01"};

// The flat files of a company and their record lengths.
const std::map<std::string, size_t>& FlatFiles() {
  static const std::map<std::string, size_t> files = {
      {payables::kPayablesInfoFile, payables::info::kLength},
      {payables::kPayablesTypeFile, subledger::kTypeRecordLength},
      {payables::kPayablesBufferFile, payables::transaction::kLength},
      {receivables::kReceivablesInfoFile, receivables::info::kLength},
      {receivables::kReceivablesTypeFile, subledger::kTypeRecordLength},
      {receivables::kReceivablesBufferFile, receivables::transaction::kLength},
      {ledger::kLedgerInfoFile, ledger::kLedgerInfoLength},
      {ledger::kBooksFile, ledger::kBookLength},
      {ledger::kInventoryInfoFile, ledger::kInventoryInfoLength},
      {ledger::kStoresFile, ledger::kStoreLength}};
  return files;
}

using Contents = std::map<std::string, std::vector<std::string>>;

// The names of the files whose contents differ between two companies; empty when they agree.
std::string Differing(const Contents& a, const Contents& b) {
  std::string names;
  for (const auto& [name, records] : a) {
    const auto other = b.find(name);
    if (other == b.end() || other->second != records) names += " " + name;
  }
  return names;
}

// What a company holds, in a form two companies can be compared by: every flat file's bytes and
// every table's live records (the data file's slots whose link field is zero), sorted, since
// equal contents may lie in other slots.
Contents ContentsOf(const std::string& directory) {
  Contents contents;
  for (const auto& [name, length] : FlatFiles()) {
    contents[name] = {testing::ReadFile(directory + "/" + name)};
  }
  for (const char* table : kTables) {
    const std::string bytes = testing::ReadFile(directory + "/" + table + ".DAT");
    if (bytes.size() < 16) continue;
    const auto length = static_cast<size_t>(static_cast<uint8_t>(bytes[12]) |
                                            static_cast<uint8_t>(bytes[13]) << 8);
    std::vector<std::string>& records = contents[table];
    for (size_t at = length; length > 0 && at + length <= bytes.size(); at += length) {
      if (bytes.compare(at, 4, std::string(4, '\0')) == 0) records.push_back(bytes.substr(at, length));
    }
    std::sort(records.begin(), records.end());
  }
  return contents;
}

// The tables of `directory` that fail the integrity check although their modified flag is down,
// and the flat files whose length is not a whole number of records.
std::vector<std::string> Damage(const std::string& directory, bool* flagged) {
  std::vector<std::string> damage;
  *flagged = false;
  const std::string previous = platform::CurrentDirectory();
  platform::SetCurrentDirectory(directory);
  for (const char* table : kTables) {
    const std::string data = testing::ReadFile(std::string(table) + ".DAT");
    const bool modified =
        data.size() > isam::kModifiedFlagOffset && data[isam::kModifiedFlagOffset] != 0;
    *flagged = *flagged || modified;
    const isam::TableCheckResult check = isam::CheckTable(table);
    if (!check.clean() && !modified) {
      damage.push_back(std::string(table) + " is damaged without its modified flag: " +
                       (check.readable ? check.findings.front() : check.read_error));
    }
  }
  platform::SetCurrentDirectory(previous);
  for (const auto& [name, length] : FlatFiles()) {
    const size_t size = testing::ReadFile(directory + "/" + name).size();
    if (size % length != 0) damage.push_back(name + " is cut: " + std::to_string(size) + " bytes");
  }
  return damage;
}

// Repairs every table of `directory` that is flagged or fails the check, as `qxisam repair`
// does for a directory; the tables it refuses or fails on.
std::vector<std::string> RepairFlagged(const std::string& directory) {
  std::vector<std::string> failures;
  isam::RepairOptions options;
  options.only_when_damaged = true;
  for (const char* table : kTables) {
    const isam::RepairResult result = isam::RepairTable(directory + "/" + table, options);
    if (result.outcome == isam::RepairOutcome::kRefused ||
        result.outcome == isam::RepairOutcome::kFailed) {
      failures.push_back(std::string(table) + " not repaired: " +
                         (result.lines.empty() ? "" : result.lines.back()));
    }
  }
  return failures;
}

struct SweepCase {
  const char* name;
  bool receivables;
  FaultCall call;
  uint32_t error;
};

// Each kind of call fails with an error the operating system gives for it in practice.
const SweepCase kCases[] = {
    {"PayablesRead", false, FaultCall::kRead, platform::kErrorReadFault},
    {"PayablesWrite", false, FaultCall::kWrite, platform::kErrorDiskFull},
    {"PayablesLock", false, FaultCall::kLock, platform::kErrorLockViolation},
    {"PayablesOpen", false, FaultCall::kOpen, platform::kErrorAccessDenied},
    {"PayablesRename", false, FaultCall::kRename, platform::kErrorAccessDenied},
    {"PayablesFlush", false, FaultCall::kFlush, platform::kErrorWriteFault},
    {"ReceivablesRead", true, FaultCall::kRead, platform::kErrorReadFault},
    {"ReceivablesWrite", true, FaultCall::kWrite, platform::kErrorDiskFull},
    {"ReceivablesLock", true, FaultCall::kLock, platform::kErrorLockViolation},
    {"ReceivablesOpen", true, FaultCall::kOpen, platform::kErrorAccessDenied},
    {"ReceivablesRename", true, FaultCall::kRename, platform::kErrorAccessDenied},
    {"ReceivablesFlush", true, FaultCall::kFlush, platform::kErrorWriteFault},
};

class ImportFaultSweep : public ::testing::TestWithParam<SweepCase> {
 protected:
  void SetUp() override {
    if (!platform::FaultInjectionBuilt()) GTEST_SKIP() << "the file primitives carry no fault hooks";
    pristine_ = temp_.path() + "/pristine";
    demo::DemoCompanyOptions options;
    options.year = testing::kYear;
    demo::MakeDemoCompany(pristine_, options);
  }
  void TearDown() override { platform::DisarmFault(); }

  const ImportKind& Kind() const {
    return GetParam().receivables ? receivables::ReceivablesImport() : payables::PayablesImport();
  }
  // The company's own copy of the sample, so that the log and the posting record of a run lie
  // in the company it ran on.
  std::string Csv(const std::string& company) const {
    return company + "/" + demo::kSamplesFolder + "/" +
           (GetParam().receivables ? demo::kReceivablesCleanSample : demo::kPayablesCleanSample);
  }
  std::string PostingRecord(const std::string& company) const {
    return company + "/" + demo::kSamplesFolder + "/" +
           (GetParam().receivables ? "qximport_ar.pst" : "qximport_ap.pst");
  }

  // A fresh copy of the demo company.
  std::string FreshCompany(const std::string& name) {
    const std::string directory = temp_.path() + "/" + name;
    fs::remove_all(directory);
    fs::copy(pristine_, directory, fs::copy_options::recursive);
    return directory;
  }

  // Runs the import with the question answered yes (and any other question no); *told is set
  // when the run showed an error or ended the program.
  ImportResult Run(const std::string& company, bool* told = nullptr) {
    common::ScriptedUserInterface ui;
    common::ScopedUserInterface scoped(&ui);
    ui.QueueAnswer(true);
    ImportResult result = RunImport(Kind(), company, Csv(company));
    if (told != nullptr) {
      *told = !ui.Texts(UiCall::kError).empty() || result.program_end.has_value();
    }
    return result;
  }

  // How a run with a failing call ended.
  struct FailedRun {
    ImportOutcome outcome = ImportOutcome::kNotStarted;
    int program_end = -1;  // the exit code when the run ended the program
    bool told = false;
  };

  // Runs the import with call `n` of the sweep's kind failing, in a process of its own: a run
  // that ends the program leaves the engine as a dying program does (its locks and handles
  // go with the process), and nothing of it stays behind for the run that follows.
  FailedRun RunFailing(const std::string& company, int64_t n) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
      ADD_FAILURE() << "no pipe";
      return {};
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      close(pipe_ends[0]);
      platform::ArmFault(GetParam().call, n, GetParam().error);
      FailedRun run;
      const ImportResult result = Run(company, &run.told);
      run.outcome = result.outcome;
      run.program_end = result.program_end.value_or(-1);
      [[maybe_unused]] const ssize_t written = write(pipe_ends[1], &run, sizeof run);
      std::fflush(nullptr);
      _exit(0);
    }
    close(pipe_ends[1]);
    FailedRun run;
    const ssize_t got = read(pipe_ends[0], &run, sizeof run);
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got != static_cast<ssize_t>(sizeof run) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ADD_FAILURE() << "the run with the failing call died (status " << status << ")";
    }
    return run;
  }

  qx::testing::ScratchDirectory temp_;
  std::string pristine_;
};

TEST_P(ImportFaultSweep, EveryFailedCallEndsInAMessageAndLeavesTheDataWhole) {
  const SweepCase& sweep = GetParam();
  const std::string reference = FreshCompany("reference");
  platform::DisarmFault();
  ASSERT_EQ(Run(reference).outcome, ImportOutcome::kPosted);
  const int64_t calls = platform::FaultCallCount(sweep.call);
  ASSERT_GT(calls, 0);
  const Contents undisturbed = ContentsOf(reference);

  for (int64_t n = 1; n <= calls; ++n) {
    SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(calls));
    const std::string company = FreshCompany("company");
    const FailedRun result = RunFailing(company, n);

    if (result.outcome == ImportOutcome::kPosted) {
      // The failure was overcome (a conflict tried again): nothing may be missing.
      EXPECT_EQ(Differing(ContentsOf(company), undisturbed), "")
          << "posted, yet not as an undisturbed run";
    } else {
      EXPECT_TRUE(result.told) << "outcome " << static_cast<int>(result.outcome) << " without a message";
      EXPECT_NE(result.outcome, ImportOutcome::kRefused) << "a failed call is not a finding";
    }
    bool flagged = false;
    for (const std::string& damage : Damage(company, &flagged)) ADD_FAILURE() << damage;
    if (result.outcome == ImportOutcome::kPosted) {
      EXPECT_FALSE(fs::exists(PostingRecord(company))) << "a finished pass left its record";
      if (HasFailure()) break;
      continue;
    }
    // The same import again, after the repair where a table was flagged: a run that stopped
    // before it wrote anything starts afresh, one that stopped half-way is finished from its
    // posting record; either way the company ends as the undisturbed run left it. One that
    // failed once its pass had ended and everything was on file (while ending the data) is
    // refused as a second import of the file would be, and changes nothing.
    SCOPED_TRACE("the failed run ended with outcome " +
                 std::to_string(static_cast<int>(result.outcome)) +
                 (flagged ? ", a table flagged" : ""));
    if (flagged) {
      for (const std::string& failure : RepairFlagged(company)) ADD_FAILURE() << failure;
    }
    const bool pass_ended = !fs::exists(PostingRecord(company)) &&
                            Differing(ContentsOf(company), undisturbed).empty();
    const ImportResult again = Run(company);
    EXPECT_EQ(again.outcome, pass_ended ? ImportOutcome::kRefused : ImportOutcome::kPosted)
        << "the run after the failure";
    EXPECT_TRUE(again.skipped_rows.empty()) << "the run after the failure skipped rows";
    EXPECT_EQ(Differing(ContentsOf(company), undisturbed), "") << "the run after the failure";
    if (again.outcome == ImportOutcome::kPosted) {
      EXPECT_FALSE(fs::exists(PostingRecord(company))) << "a finished pass left its record";
    }
    if (HasFailure()) break;  // one call's findings are enough to go on
  }
}
INSTANTIATE_TEST_SUITE_P(, ImportFaultSweep, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qx::app
