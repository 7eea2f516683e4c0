/*
 * Checks MakeDemoCompany, which builds a demo company in a folder together with sample CSV files
 * in kSamplesFolder. The tests count the generated rows, check that their numbers are unique and
 * their dates ordered, and import the clean samples through RunImport. They then look up the
 * stored creditors and accounts and check that a folder already holding a company is refused. The
 * ImportCompanyTest fixture supplies temp_, company_ and the scripted ui_.
 */
#include "demo/demo_company.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "app/import_run.h"
#include "csv/import_grid.h"
#include "ledger/ledger_files.h"
#include "payables/payables_layout.h"
#include "receivables/receivables_layout.h"
#include "support/import_company.h"

namespace qx::demo {
namespace {

using app::testing::OpenedCompany;
using app::testing::RecordCount;

class DemoCompanyTest : public app::testing::ImportCompanyTest {};

// The files made for measuring hold the rows asked for, every one with its own number, and
// they import cleanly into a fresh demo company.
TEST_F(DemoCompanyTest, GeneratedRowsHaveUniqueNumbersAndImportCleanly) {
  DemoCompanyOptions options;
  options.year = app::testing::kYear;
  options.rows = 41;
  options.seed = 7;
  const std::string fresh = temp_.path() + "/measured";
  MakeDemoCompany(fresh, options);
  struct Case {
    const char* sample;
    int number_column;
    app::ImportKind kind;
  };
  // The row number sits in column 3 of the payables sample and in column 2 of the receivables
  // sample.
  for (const Case& c : {Case{kPayablesCleanSample, 3, app::testing::OneStationPayables()},
                        Case{kReceivablesCleanSample, 2, app::testing::OneStationReceivables()}}) {
    SCOPED_TRACE(c.sample);
    const std::string path = fresh + "/" + kSamplesFolder + "/" + c.sample;
    csv::ImportGrid grid;
    grid.Load(path);
    // 42 rows: the heading row plus the 41 asked for.
    ASSERT_EQ(grid.RowCount(), 42);
    std::set<std::string_view> numbers;
    // Row 0 is the heading and is skipped; 41 distinct numbers in a set means no two rows share
    // one.
    for (int r = 1; r < grid.RowCount(); ++r) numbers.insert(grid.Cell(c.number_column, r));
    EXPECT_EQ(numbers.size(), 41u);
    // One yes for the question the import run asks before it posts.
    ui_.QueueAnswer(true);

    EXPECT_EQ(app::RunImport(c.kind, fresh, path).outcome, app::ImportOutcome::kPosted);
  }
  OpenedCompany opened(fresh, true);
  // All 41 receivables rows must have been posted as transactions.
  EXPECT_EQ(RecordCount(receivables::Receivables().Table(receivables::kTransactions)), 41);
}

// Generated rows are dated in the order of their numbers, as an exported file is, and spread
// over the whole year; with random_dates their dates go back and forth.
TEST_F(DemoCompanyTest, GeneratedRowsAreDatedInNumberOrderUnlessAskedForRandomDates) {
  struct Case {
    bool random_dates;
    bool in_order;
  };
  for (const Case& c : {Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(c.random_dates ? "random dates" : "dates in order");
    DemoCompanyOptions options;
    options.year = app::testing::kYear;
    options.rows = 500;
    options.random_dates = c.random_dates;
    const std::string fresh = temp_.path() + "/" + (c.random_dates ? "random" : "ordered");
    MakeDemoCompany(fresh, options);
    csv::ImportGrid grid;
    grid.Load(fresh + "/" + kSamplesFolder + "/" + kPayablesCleanSample);
    ASSERT_EQ(grid.RowCount(), 501);
    // dd/mm/yy of one year: month then day orders them.
    auto month_day = [&](int r) {
      const std::string_view date = grid.Cell(0, r);
      return std::string(date.substr(3, 2)) + std::string(date.substr(0, 2));
    };
    bool in_order = true;
    // Each row is compared with the one before it; one backward step makes in_order false.
    for (int r = 2; r < grid.RowCount(); ++r) in_order &= month_day(r - 1) <= month_day(r);
    EXPECT_EQ(in_order, c.in_order);
    if (c.in_order) {
      // In order, the first row falls on the first of January and the last in December, so the
      // dates span the year.
      EXPECT_EQ(grid.Cell(0, 1).substr(0, 5), "01/01");
      EXPECT_EQ(grid.Cell(0, 500).substr(3, 2), "12");
    }
  }
}

TEST_F(DemoCompanyTest, HoldsItsEntriesAndRefusesAFolderWithACompany) {
  {
    OpenedCompany opened(company_, false);
    for (const DemoEntry& creditor : DemoCreditors()) {
      // Each creditor is looked up by key 1 with its code, and its stored name must match.
      const auto record = OpenedCompany::Find(payables::Payables().Table(payables::kCreditors), 1, creditor.code,
                                              payables::kCreditorRecordLength);
      ASSERT_FALSE(record.empty()) << creditor.code;
      EXPECT_EQ(demo_record::kName.Load(record), creditor.name);
    }
    EXPECT_EQ(RecordCount(ledger::Ledger().accounts), static_cast<int32_t>(DemoAccounts().size()));
  }
  EXPECT_EQ(DemoCreditors().size(), 20u);
  EXPECT_EQ(DemoCustomers().size(), 30u);
  // A folder that already holds a company must make MakeDemoCompany throw.
  EXPECT_THROW(MakeDemoCompany(company_, DemoCompanyOptions()), std::runtime_error);
}

}  // namespace
}  // namespace qx::demo
