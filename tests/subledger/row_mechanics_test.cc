// The mechanics both subledger imports share: the row kinds of a document, the duplicate count
// between rows, the number cells read ahead of posting, and the posting report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cp874.h"
#include "payables/payables_layout.h"
#include "receivables/receivables_layout.h"
#include "subledger/document.h"
#include "subledger/number_cells.h"
#include "subledger/posting_report.h"
#include "subledger/row_keys.h"
#include "support/csv_rows.h"

namespace qx::subledger {
namespace {

using qx::testing::CsvRows;

// A kind cell of either kind: whether it is a row kind, and the document kind it stores.
TEST(RowKindTest, OnlyAWholeKnownLetterIsARowKindAndAnyOtherCellStoresOnCredit) {
  // One cell for one kind's document: whether IsRowKind accepts it, and which stored kind
  // StoredKindOf gives it.
  struct Case {
    const char* name;
    const DocumentDescriptor& document;
    std::string cell;
    bool is_row_kind;
    uint8_t stored;
  };
  const DocumentDescriptor& ap = payables::kDocument;
  const DocumentDescriptor& ar = receivables::kDocument;
  // T is a row kind for receivables only, and A for payables only. A cell that is not a row kind
  // stores by its first letter when the kind knows that letter (HX gives cheque, "C " gives cash).
  // Otherwise it stores the kind's default, as the lower-case c shows.
  const Case cases[] = {
      {"payables on credit", ap, "A", true, payables::kOnCredit},
      {"payables cash", ap, "C", true, payables::kCash},
      {"payables cheque", ap, "H", true, payables::kCheque},
      {"payables other", ap, "X", true, payables::kOther},
      {"payables card letter", ap, "T", false, payables::kOnCredit},
      {"receivables invoice", ar, "I", true, receivables::kInvoice},
      {"receivables card", ar, "T", true, receivables::kCreditCard},
      {"receivables other", ar, "X", true, receivables::kOther},
      {"receivables payables letter", ar, "A", false, receivables::kInvoice},
      {"empty cell", ap, "", false, payables::kOnCredit},
      {"lower case", ar, "c", false, receivables::kInvoice},
      {"two letters store by the first", ap, "HX", false, payables::kCheque},
      {"letter and space", ar, "C ", false, receivables::kCash},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsRowKind(c.document, c.cell), c.is_row_kind) << c.name;
    EXPECT_EQ(StoredKindOf(c.document, c.cell), c.stored) << c.name;
  }
}

// The VAT text, the amount due and the open flag of a document of either kind: an override
// other than 0 replaces the VAT text; settled equal to the amount due closes the document.
TEST(DocumentTest, VatOverrideAndAmountDueOfEitherKind) {
  struct Case {
    const char* name;
    const DocumentDescriptor& document;
    size_t length;
  };
  const Case cases[] = {
      {"payables", payables::kDocument, payables::transaction::kLength},
      {"receivables", receivables::kDocument, receivables::transaction::kLength},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DocumentFields& f = c.document.fields;
    // A zeroed record, so the VAT override starts at 0 and the VAT text decides the due.
    std::vector<uint8_t> t(c.length, 0);
    f.net_amount.Store(t, 950);
    f.vat_text.Store(t, "7%");
    EXPECT_EQ(DocumentVatText(f, t), "7%");
    // 950 at 7% gives 950 + 66.50 = 1016.50 due; nothing is settled yet, so the document is open.
    EXPECT_EQ(DocumentDue(f, t), 1016.50L);
    EXPECT_EQ(OpenFlag(f, t), "1");
    f.settled_amount.Store(t, 1016.50L);
    EXPECT_EQ(OpenFlag(f, t), "0");
    // An override of 66.5 replaces the text, which is shown with two decimals, and keeps the due
    // at 950 + 66.50.
    f.vat_override.Store(t, 66.5L);
    EXPECT_EQ(DocumentVatText(f, t), "66.50");
    EXPECT_EQ(DocumentDue(f, t), 1016.50L);
    // An override of 70 makes the due 950 + 70 = 1020, so the 1016.50 settled no longer matches
    // and the document reopens.
    f.vat_override.Store(t, 70);
    EXPECT_EQ(DocumentDue(f, t), 1020.0L);
    EXPECT_EQ(OpenFlag(f, t), "1");
  }
}

TEST(RowKeyCountsTest, OnlyKeysOfTwoOrMoreRowsAreShared) {
  // The index is the row, and row 0 is the header. A appears on rows 1 and 3, B on row 2 only, and
  // the empty key on rows 0, 5 and 6.
  const std::vector<std::string> keys = {"", "A", "B", "A", "C", "", ""};
  const subledger::RowKeyCounts counts(static_cast<int>(keys.size()),
                                       [&](int r) { return keys[static_cast<size_t>(r)]; });
  EXPECT_TRUE(counts.SharedByRows("A"));
  EXPECT_FALSE(counts.SharedByRows("B"));
  EXPECT_FALSE(counts.SharedByRows("Z"));
  EXPECT_TRUE(counts.SharedByRows(""));  // rows 5 and 6; row 0, the header, does not count
}

TEST(RowKeyCountsTest, ManyRowsWithAFewRepeats) {
  // Enough keys to make probes run into each other and wrap around the table.
  const int rows = 5000;
  // DOC-1 to DOC-9 fall on rows 1 to 9 and again on 4991 to 4999, so they are shared. DOC-0 lands
  // on row 0, the header, and on 4990, so it counts once.
  const auto key_of = [](int r) { return "DOC-" + std::to_string(r % 4990); };
  const subledger::RowKeyCounts counts(rows, key_of);
  for (int r = 1; r < rows; ++r) {
    EXPECT_EQ(counts.SharedByRows(key_of(r)), r % 4990 >= 1 && r % 4990 <= 9) << r;
  }
  EXPECT_FALSE(counts.SharedByRows("DOC-5000"));
}

TEST(RowKeyCountsTest, HeaderOnlyFileHasNoRows) {
  // One row is only the header, so even the key every row returns is not shared.
  const subledger::RowKeyCounts counts(1, [](int) { return std::string("x"); });
  EXPECT_FALSE(counts.SharedByRows("x"));
}

TEST(NumberCellMessagesTest, EachBadCellInColumnOrder) {
  const subledger::NumberColumn columns[] = {{1, subledger::NumberCellKind::kCreditDays},
                                             {2, subledger::NumberCellKind::kAmount},
                                             {3, subledger::NumberCellKind::kAmount}};
  const csv::ImportGrid grid = CsvRows({
      {"", "30", "\"1,000.50\"", "(12)"},
      {"", "30 ", "1.2.3", "1e"},
      {"", "", "-", "abc"},  // leading letters are dropped: 0
      {"", "x", "5"},
  });
  const std::string days = common::Tis("[จำนวนวันเครดิตไม่ถูกต้อง (");
  const std::string amount = common::Tis("[จำนวนเงินไม่ถูกต้อง (");
  EXPECT_EQ(subledger::NumberCellMessages(grid, 1, columns), "");
  // Messages follow column order and echo each cell as read: the trailing space fails credit days,
  // and 1.2.3 and 1e fail as amounts.
  EXPECT_EQ(subledger::NumberCellMessages(grid, 2, columns),
            days + "30 )]" + amount + "1.2.3)]" + amount + "1e)]");
  EXPECT_EQ(subledger::NumberCellMessages(grid, 3, columns), "");
  // Row 4 has no column 3, and that absence gives no message.
  EXPECT_EQ(subledger::NumberCellMessages(grid, 4, columns), days + "x)]");
}

TEST(PostingReportTest, SkippedRowsAreNamedAndAFailedAddStops) {
  subledger::PostingReport report;
  // Note returns true while the pass may go on; a failed add returns false and sets failed_row.
  EXPECT_TRUE(report.Note(1, subledger::PostOutcome::kPosted));
  EXPECT_TRUE(report.Note(3, subledger::PostOutcome::kSkipped));
  EXPECT_TRUE(report.Note(7, subledger::PostOutcome::kSkipped));
  EXPECT_FALSE(report.Note(9, subledger::PostOutcome::kNotAdded));
  EXPECT_EQ(report.failed_row, 9);
  // Skipped rows are listed in noted order after the fixed text, each as #n, joined by a comma and
  // space.
  EXPECT_EQ(subledger::SkippedRowsMessage(report.skipped_rows),
            common::Tis("ไม่ได้นำเข้ารายการต่อไปนี้ เนื่องจากเลขที่ใบกำกับซ้ำกัน: ") + "#3, #7");
  EXPECT_EQ(subledger::SkippedRowsMessage({}), "");
  EXPECT_NE(subledger::RowNotAddedMessage(9).find("#9 "), std::string::npos);
}

}  // namespace
}  // namespace qx::subledger
