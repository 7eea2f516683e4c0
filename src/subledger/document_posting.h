// Posting a validated subledger document, the same for both kinds: the document goes into the
// kind's transactions table, a document paid at once also gets its settlement record (the
// payment or the receipt) in the settlements table, and the party's period totals in the
// accounts table follow (account_totals.h). Per stored kind, the party's period changes by:
//
//   KIND                 OWED                        SETTLED    NET    VAT
//   on credit            + net + vat                            + net  + vat
//   cash, other payment                                         + net  + vat
//   any other            - paid, then + net + vat    + paid     + net  + vat
//
// where paid is net plus VAT rounded to 2 decimals; the "- paid" and "+ paid" are the kind's
// settlement (AddSettlementTotals), and which kinds settle this way is the kind's own. A document
// that cannot be added gets no settlement and no totals, and a settlement that cannot be added
// leaves the document without its totals; either stops the posting at its row.
#ifndef QX_SUBLEDGER_DOCUMENT_POSTING_H_
#define QX_SUBLEDGER_DOCUMENT_POSTING_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "datafiles/data_access.h"
#include "datafiles/table_definition.h"
#include "subledger/account_totals.h"
#include "subledger/document.h"
#include "subledger/file_set.h"
#include "subledger/posting_report.h"

namespace qx::subledger {

// Where a kind's postings go: tables are places in its file set (FileSet::Table).
struct PostingDescriptor {
  FileSet* files;
  const DocumentDescriptor* document;
  size_t documents;  // the transactions table
  const datafiles::TableDefinition* documents_table;
  datafiles::KeyTextFunction document_key;
  size_t settlements;  // the payments or receipts table
  const datafiles::TableDefinition* settlements_table;
  datafiles::KeyTextFunction settlement_key;
  size_t accounts;  // the creditors or customers table
  int32_t account_record_length;
  // Whether a settlement raises the party's latest activity date as a document does.
  bool settlement_moves_latest;
};

// Posts document `t`: kSkipped (DataOk false, nothing written) when its key 3 is already on
// file; kNotAdded (DataOk false) when the add failed, leaving the settlement and the totals
// unwritten; kIncomplete (DataOk false) when the document was written but `add_settlement`,
// called for a document not on credit, returned false, leaving the totals unwritten; else
// kPosted with DataOk true.
PostOutcome PostDocument(const PostingDescriptor& posting, std::span<const uint8_t> t,
                         const std::function<bool()>& add_settlement);

// Adds settlement record `s` by its keys, unless a pass finishing an interrupted one finds it on
// file by key 2. False when the add failed.
bool AddSettlementRecord(const PostingDescriptor& posting, std::span<const uint8_t> s);

// The totals of a settlement of `amount` on party `code`'s period of date key `date_key`: the
// amount owed falls by it and, when `counts_as_settled`, the settled amount rises by it.
void AddSettlementTotals(const PostingDescriptor& posting, std::string_view code,
                         std::string_view date_key, long double amount, bool counts_as_settled);

}  // namespace qx::subledger

#endif  // QX_SUBLEDGER_DOCUMENT_POSTING_H_
