/*
 * Tests the demo company builder: MakeDemoCompany writes a company whose creditors and ledger
 * accounts can be read back, refuses a folder that already holds a company, and, with rows and
 * seed set, writes sample files whose rows each carry their own number and post cleanly. The tests
 * use the company_, temp_ and ui_ members of the ImportCompanyTest fixture.
 */
#include "app/demo_company.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "app/import_company.h"
#include "app/import_grid.h"
#include "app/import_run.h"
#include "ledger/ledger_files.h"
#include "payables/payables_layout.h"
#include "receivables/receivables_layout.h"

namespace qx::app {
namespace {

using testing::LiveRecords;
using testing::OpenedCompany;

class DemoCompanyTest : public testing::ImportCompanyTest {};

// The files made for measuring hold the rows asked for, every one with its own number, and
// they import cleanly into a fresh demo company.
TEST_F(DemoCompanyTest, GeneratedRowsHaveUniqueNumbersAndImportCleanly) {
  DemoCompanyOptions options;
  options.year = testing::kYear;
  options.rows = 41;
  options.seed = 7;
  const std::string fresh = temp_.Path() + "measured";
  MakeDemoCompany(fresh, options);
  struct Case {
    const char* sample;
    int number_column;
    ImportKind kind;
  };
  for (const Case& c : {Case{kPayablesCleanSample, 3, testing::OneStationPayables()},
                        Case{kReceivablesCleanSample, 2, testing::OneStationReceivables()}}) {
    SCOPED_TRACE(c.sample);
    const std::string path = fresh + "/" + kSamplesFolder + "/" + c.sample;
    ImportGrid grid;
    grid.Load(path);
    // 42 rows are the header line plus the 41 asked for, so the loop from row 1 reads only data
    // rows.
    ASSERT_EQ(grid.RowCount(), 42);
    // The set holds views into the grid's cells, so it is used only while grid is alive.
    std::set<std::string_view> numbers;
    for (int r = 1; r < grid.RowCount(); ++r) numbers.insert(grid.Cell(c.number_column, r));
    EXPECT_EQ(numbers.size(), 41u);
    // One yes is queued per import, for the question the import asks before posting.
    ui_.QueueAnswer(true);

    EXPECT_EQ(RunImport(c.kind, fresh, path).outcome, ImportOutcome::kPosted);
  }
  // Both samples have been imported; the receivables side is opened to count the 41 documents its
  // import posted.
  OpenedCompany opened(fresh, true);
  EXPECT_EQ(LiveRecords(receivables::Receivables().transactions), 41);
}

TEST_F(DemoCompanyTest, HoldsItsEntriesAndRefusesAFolderWithACompany) {
  {
    // The block closes the company again before MakeDemoCompany is pointed at the same folder
    // below.
    OpenedCompany opened(company_, false);
    for (const DemoEntry& creditor : DemoCreditors()) {
      const auto record = OpenedCompany::Find(payables::Payables().creditors, 1, creditor.code,
                                              payables::kCreditorRecordLength);
      ASSERT_FALSE(record.empty()) << creditor.code;
      EXPECT_EQ(demo_record::kName.Load(record), creditor.name);
    }
    // There is one ledger account record for each entry of DemoAccounts.
    EXPECT_EQ(LiveRecords(ledger::Ledger().accounts), static_cast<int32_t>(DemoAccounts().size()));
  }
  EXPECT_EQ(DemoCreditors().size(), 20u);
  EXPECT_EQ(DemoCustomers().size(), 30u);
  // company_ already holds a company, so building there throws instead of writing over it.
  EXPECT_THROW(MakeDemoCompany(company_, DemoCompanyOptions()), std::runtime_error);
}

}  // namespace
}  // namespace qx::app
