/*
 * Writes a validated document and its consequences in a fixed order: first the transaction record,
 * then, for a kind not on credit, the settlement through the caller's callback, then the party's
 * period totals. AddSettlementRecord and AddSettlementTotals are the pieces a kind's callback can
 * use. Every totals change goes through AddToPartyTotals, which points AddToAccountTotals at the
 * accounts table with the file set's year start.
 */
#include "subledger/document_posting.h"

#include <string>

#include "common/numbers.h"
#include "subledger/posting_record.h"

namespace qx::subledger {

namespace {

using account_record::PeriodAmount;

void AddToPartyTotals(const PostingDescriptor& posting, std::string_view code,
                      std::string_view date_key, std::span<const PeriodChange> changes,
                      bool move_latest) {
  // AccountTable keeps only a view of the year start, so the text is held in a local for the call.
  const std::string year_start = posting.files->YearStart();
  AddToAccountTotals(
      {posting.files->Table(posting.accounts), posting.account_record_length, year_start}, code,
      date_key, changes, move_latest);
}

void AddDocumentTotals(const PostingDescriptor& posting, std::span<const uint8_t> t,
                       long double vat) {
  const DocumentDescriptor& document = *posting.document;
  const DocumentFields& f = document.fields;
  const long double net = f.net_amount.Load(t);
  const uint8_t kind = f.kind.Load(t);
  const std::string code = f.party_code.Load(t);
  const std::string date = f.document_date.Load(t);
  // Example, net 100 and VAT 7: a cash or other document adds 100 to net and 7 to VAT; any other
  // kind also adds 107 to the amount owed.
  if (kind == document.cash || kind == document.other) {
    const PeriodChange changes[] = {{PeriodAmount::kNet, net}, {PeriodAmount::kVat, vat}};
    AddToPartyTotals(posting, code, date, changes, true);
  } else {
    const PeriodChange changes[] = {
        {PeriodAmount::kOwed, net + vat}, {PeriodAmount::kNet, net}, {PeriodAmount::kVat, vat}};
    AddToPartyTotals(posting, code, date, changes, true);
  }
}

}  // namespace

PostOutcome PostDocument(const PostingDescriptor& posting, std::span<const uint8_t> t,
                         const std::function<bool()>& add_settlement) {
  const DocumentDescriptor& document = *posting.document;
  const DocumentFields& f = document.fields;
  const long double vat =
      common::AmountOrPercentDifference(DocumentVatText(f, t), true, f.net_amount.Load(t));
  const PostOutcome added =
      AddNewDocument(posting.files->Table(posting.documents), posting.document_key,
                     posting.documents_table->KeyCount(), t);
  // When the document was skipped or not added, nothing else is written for the row.
  if (added != PostOutcome::kPosted) return added;
  // A row's changes are made in order and a failed one stops the row, so that what is on file
  // is always the first steps of the row: the pass that finishes this one does the rest.
  if (f.kind.Load(t) != document.on_credit && !add_settlement()) return PostOutcome::kIncomplete;
  AddDocumentTotals(posting, t, vat);
  // The totals' own results are not checked; DataOk is set so that a kPosted outcome always comes
  // with DataOk true.
  datafiles::DataOk = true;
  return PostOutcome::kPosted;
}

bool AddSettlementRecord(const PostingDescriptor& posting, std::span<const uint8_t> s) {
  int32_t reference = 0;
  const isam::DataFileHandle settlements = posting.files->Table(posting.settlements);
  const auto on_file = [&] {
    datafiles::FindDataKey(settlements, 2, &reference, posting.settlement_key(s, 2));
    return datafiles::DataOk;
  };
  // When a finishing pass finds the record already on file by key 2, nothing is added and the step
  // counts as done.
  if (BeginPostingStep({}, on_file)) {
    datafiles::AddDataRecord(settlements, posting.settlement_key,
                             posting.settlements_table->KeyCount(), &reference, s);
    // Only a failed add returns false; a record found on file counts as success.
    if (!datafiles::DataOk) return false;
  }
  return true;
}

void AddSettlementTotals(const PostingDescriptor& posting, std::string_view code,
                         std::string_view date_key, long double amount, bool counts_as_settled) {
  if (counts_as_settled) {
    // Settling 107 lowers owed by 107 and, when it counts as settled, raises settled by 107.
    const PeriodChange changes[] = {{PeriodAmount::kOwed, -amount},
                                    {PeriodAmount::kSettled, amount}};
    AddToPartyTotals(posting, code, date_key, changes, posting.settlement_moves_latest);
  } else {
    const PeriodChange changes[] = {{PeriodAmount::kOwed, -amount}};
    AddToPartyTotals(posting, code, date_key, changes, posting.settlement_moves_latest);
  }
}

}  // namespace qx::subledger
