// The posting steps every document goes through, over both kinds: a document already on file is
// skipped and named, one that cannot be added stops the pass with nothing of it written. What
// each kind writes for a row (its bytes, its settlement, its totals) is tested with the kind.
#include "subledger/document_posting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cp874.h"
#include "datafiles/data_access.h"
#include "payables/payables_build.h"
#include "payables/payables_posting.h"
#include "receivables/receivables_build.h"
#include "receivables/receivables_posting.h"
#include "subledger/account_totals.h"
#include "support/company_fixture.h"
#include "support/csv_rows.h"
#include "support/payables_company.h"
#include "support/receivables_company.h"

namespace qx::subledger {
namespace {

using account_record::PeriodAmount;
using account_record::PeriodField;
using qx::testing::Bytes;
using qx::testing::Cells;
using qx::testing::CsvRows;
using qx::testing::FindRecord;
using qx::testing::RecordCount;

// One kind as these tests see it. Its clean rows (support/*_company.h) are of period 13 for its
// first party, with a net of 950.00 and net plus VAT of 1,016.50.
struct Kind {
  const char* name;
  qx::testing::FixtureCompany (*company)();
  const PostingDescriptor& (*posting)();
  Cells (*clean_row)(const std::string& kind, const std::string& number);
  // Returns a row's document record as plain bytes, so both kinds' differently typed records are
  // handled alike.
  Bytes (*build)(const csv::ImportGrid& grid, int r);
  // Posts one row into the report. A false return ends the pass.
  bool (*post_row)(const csv::ImportGrid& grid, int r, PostingReport& report);
  const char* on_credit;  // row kind letters
  const char* cash;
  const char* cheque;
  const char* party;
  int32_t party_record_length;
};

// Copies whatever container a kind's build function returns into plain bytes. This lets each
// lambda below fit the common build pointer.
template <typename Build>
Bytes BuildBytes(Build build, const csv::ImportGrid& grid, int r) {
  const auto t = build(grid, r);
  return Bytes(t.begin(), t.end());
}

const Kind kPayables{
    "payables",
    payables::testing::PayablesFixture,
    payables::PayablesPosting,
    payables::testing::CleanPayablesRow,
    [](const csv::ImportGrid& grid, int r) {
      return BuildBytes(payables::BuildPayablesTransaction, grid, r);
    },
    payables::PostPayablesRow,
    "A",
    "C",
    "H",
    "A01",
    payables::kCreditorRecordLength,
};

const Kind kReceivables{
    "receivables",
    receivables::testing::ReceivablesFixture,
    receivables::ReceivablesPosting,
    receivables::testing::CleanReceivablesRow,
    [](const csv::ImportGrid& grid, int r) {
      return BuildBytes(receivables::BuildReceivablesTransaction, grid, r);
    },
    receivables::PostReceivablesRow,
    "I",
    "C",
    "H",
    "C001",
    receivables::kCustomerRecordLength,
};

class DocumentPostingTest : public qx::testing::SubledgerCompanyTest,
                            public ::testing::WithParamInterface<const Kind*> {
 protected:
  // The base fixture is built from the parameter's company, so each instance runs against that
  // kind's prepared files.
  DocumentPostingTest() : SubledgerCompanyTest(GetParam()->company()) {}

  const Kind& kind() const { return *GetParam(); }
  const PostingDescriptor& posting() const { return kind().posting(); }
  // Tables are reached by index through the descriptor's file set, so tests name documents,
  // settlements and accounts only through the descriptor.
  isam::DataFileHandle Table(size_t index) const { return posting().files->Table(index); }

  PostingReport PostAll(const std::vector<Cells>& rows) {
    const csv::ImportGrid grid = CsvRows(rows);
    PostingReport report;
    for (int r = 1; r < grid.RowCount(); ++r) {
      if (!kind().post_row(grid, r, report)) break;
    }
    return report;
  }

  // Reads the first party's period 13 amount by key 1. Every clean row falls in period 13.
  long double PartyAmount(PeriodAmount amount) const {
    const Bytes record =
        FindRecord(Table(posting().accounts), 1, kind().party, kind().party_record_length);
    return PeriodField(13, amount).Load(record);
  }
};

TEST_P(DocumentPostingTest, DocumentAlreadyOnFileIsSkippedAndNamed) {
  // A cash sale INV-1 is posted first, so the second pass finds it already on file.
  PostAll({kind().clean_row(kind().cash, "INV-1")});
  const long double net_before = PartyAmount(PeriodAmount::kNet);
  const PostingReport report =
      PostAll({kind().clean_row(kind().on_credit, "INV-2"), kind().clean_row(kind().cash, "INV-1"),
               kind().clean_row(kind().on_credit, "INV-3")});
  // Row 2 is skipped but the pass continues. That leaves three documents, the single settlement
  // from the first cash sale, and 2 × 950 more net from INV-2 and INV-3.
  EXPECT_EQ(report.skipped_rows, std::vector<int>{2});
  EXPECT_EQ(report.failed_row, 0);
  EXPECT_EQ(RecordCount(Table(posting().documents)), 3);
  EXPECT_EQ(RecordCount(Table(posting().settlements)), 1);
  EXPECT_EQ(PartyAmount(PeriodAmount::kNet), net_before + 1900.0L);
  EXPECT_EQ(SkippedRowsMessage(report.skipped_rows),
            common::Tis("ไม่ได้นำเข้ารายการต่อไปนี้ เนื่องจากเลขที่ใบกำกับซ้ำกัน: #2"));

  const Bytes again = kind().build(CsvRows({kind().clean_row(kind().cash, "INV-1")}), 1);
  bool settled = false;
  // Posting the same document directly returns kSkipped without running the settle callback, and
  // DataOk stays false.
  EXPECT_EQ(PostDocument(posting(), again, [&] { return settled = true; }),
            PostOutcome::kSkipped);
  EXPECT_FALSE(datafiles::DataOk);
  EXPECT_FALSE(settled);
}

TEST_P(DocumentPostingTest, DocumentThatCannotBeAddedGetsNoSettlementNorTotalsAndStops) {
  // A stored document of another number whose key 1 is that of INV-5: the add of INV-5 fails on
  // key 1 and leaves no trace.
  const Bytes blocked = kind().build(CsvRows({kind().clean_row(kind().cheque, "INV-5")}), 1);
  // The blocker's key 1 is copied from INV-5's own key 1, key 3 is a different number, key 4 is
  // empty and the rest are placeholder text.
  std::vector<std::string> keys;
  for (int k = 1; k <= posting().documents_table->KeyCount(); ++k) {
    keys.push_back(k == 1 ? posting().document_key(blocked, 1)
                   : k == 3 ? "OTHER"
                   : k == 4 ? ""
                            : "k" + std::to_string(k));
  }
  qx::testing::AddWithKeys(Table(posting().documents), Bytes(blocked.size(), 0), keys);
  const PostingReport report =
      PostAll({kind().clean_row(kind().cheque, "INV-4"), kind().clean_row(kind().cheque, "INV-5"),
               kind().clean_row(kind().cheque, "INV-6")});
  // Row 2 is reported as failed and the pass stops there, so INV-6 is never posted. Nothing is
  // marked incomplete or skipped.
  EXPECT_EQ(report.failed_row, 2);
  EXPECT_FALSE(report.incomplete);
  EXPECT_TRUE(report.skipped_rows.empty());
  // The two documents are the blocker and INV-4. INV-4, a cheque sale, gives one settlement, net
  // 950 and settled 1,016.50. Nothing of INV-5 is written.
  EXPECT_EQ(RecordCount(Table(posting().documents)), 2);
  EXPECT_EQ(RecordCount(Table(posting().settlements)), 1);
  EXPECT_EQ(PartyAmount(PeriodAmount::kNet), 950.0L);
  EXPECT_EQ(PartyAmount(PeriodAmount::kSettled), 1016.50L);
  EXPECT_NE(RowNotAddedMessage(report.failed_row).find("#2"), std::string::npos);
}

// Runs each test once per kind, named by the kind's name.
INSTANTIATE_TEST_SUITE_P(BothKinds, DocumentPostingTest,
                         ::testing::Values(&kPayables, &kReceivables),
                         [](const ::testing::TestParamInfo<const Kind*>& info) {
                           return std::string(info.param->name);
                         });

}  // namespace
}  // namespace qx::subledger
