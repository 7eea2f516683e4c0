// The receivables records as the import reads and writes them, each described once as a table
// of field accessors, next to the key builders and index shapes of its table. Bytes that no
// field names are zero in records the import creates and stay as read in records it updates.
//
// ReceivablesInfo, the one 1444-byte record of ARINFO.DAT, the receivables settings:
//   OFFSET  SIZE  DESCRIPTION
//   446     9     string[8] last-use date DD/MM/YY, set to today at close
//   455     9     string[8] year-start date DD/MM/YY: the accounting periods hang on it
//   482     1     option byte (1 in an empty file)
//   483     1     option byte (1 in an empty file)
//   484     1     first open period, 1..24
//   507     11    string[10] trade receivables account code
//   518     11    string[10] other receivables account code
//   905     1     option byte (1 in an empty file)
//   908     10    amount: VAT rate (7 in an empty file)
//   918     10    amount: VAT rate of the earlier layout, copied to 908 when that is 0
//   928     1     option byte of the earlier layout, copied to 931 when that is 0
//   931     1     option byte
//   944     1     option byte (2 in an empty file)
//
// ReceivablesType, a 52-byte record of ARTYPE.DAT, one receivable type: see
// subledger/file_set.h.
//
// ReceivablesTransaction, the 582-byte record of ARFILE02 and ARTBUF.DAT, one sales document:
//   0       4     zero (live-record mark)
//   4       2     string[1] credit flag: "1" invoice on credit (kind 1), "0" paid sale
//   6       1     origin byte, 4
//   7       1     document kind: 1 invoice, 4 cash, 5 cheque, 6 credit card, 7 other payment
//   8       7     date key: document date
//   15      31    string[30] document number
//   84      11    string[10] customer code
//   95      11    string[10] account code
//   106     10    gross amount before discount
//   116     11    string[10] discount text (amount or percent chain)
//   127     10    net amount: gross less discount
//   137     11    string[10] VAT text (amount or percent chain)
//   158     11    string[10] column-10 code
//   169     7     date key: due date (kind 1), else the document date
//   176     101   string[100] remark
//   277     11    string[10] other-payment account code (kind 7)
//   288     31    string[30] link to an ARFILE03 record
//   319     51    string[50] payment detail: cheque bank, card detail or payment description
//   370     31    string[30] cheque number (kind 5) or card number (kind 6)
//   401     7     date key: cheque date, the document date (card), other-payment date
//   408     10    settled amount: net plus VAT for kinds 4 to 7; 0 for kind 1
//   418     1     credit days
//   419     7     card expiry key YYMM (kind 6)
//   428     10    column-21 amount
//   472     10    VAT amount override
//
// ReceivablesReceipt, the 325-byte record of ARFILE04, one payment received:
//   0       4     zero (live-record mark)
//   4       2     string[1] receipt class: "0" cash and other payments, "1" cheque and card
//   6       1     document kind: 4, 5, 6 or 7
//   7       7     date key: payment date
//   14      31    string[30] document number
//   45      9     string[8] document date key
//   54      11    string[10] customer code
//   65      31    string[30] cheque or card number
//   96      11    string[10] other-payment account code
//   107     10    amount received
//   117     51    string[50] payment detail ("เงินสด" for cash)
//   168     7     date key: document date
//   206     7     date key: alternative date for key 1
//   213     7     date key: card expiry key
//
// CustomerRecord, the 2259-byte record of ARFILE01: see subledger/account_totals.h for the
// fields the import updates (last-activity date and the four amounts of each period).
#ifndef QX_RECEIVABLES_RECEIVABLES_LAYOUT_H_
#define QX_RECEIVABLES_RECEIVABLES_LAYOUT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "datafiles/record_fields.h"
#include "datafiles/table_definition.h"
#include "subledger/document.h"

namespace qx::receivables {

using common::ShortStringField;
using datafiles::AmountField;
using datafiles::ByteField;
using datafiles::TableDefinition;

namespace info {
inline constexpr size_t kLength = 1444;
inline constexpr common::ShortStringField kLastUseDate{446, 8};
inline constexpr common::ShortStringField kYearStart{455, 8};
inline constexpr ByteField kOption482{482};
inline constexpr ByteField kOption483{483};
inline constexpr ByteField kFirstOpenPeriod{484};
inline constexpr common::ShortStringField kTradeReceivablesAccount{507, 10};
inline constexpr common::ShortStringField kOtherReceivablesAccount{518, 10};
inline constexpr ByteField kOption905{905};
inline constexpr AmountField kVatRate{908};
inline constexpr AmountField kEarlierVatRate{918};
inline constexpr ByteField kEarlierOption{928};
inline constexpr ByteField kOption931{931};
inline constexpr ByteField kOption944{944};
}  // namespace info

namespace transaction {
inline constexpr size_t kLength = 582;
inline constexpr common::ShortStringField kCreditFlag{4, 1};
inline constexpr ByteField kOrigin{6};
inline constexpr ByteField kKind{7};
inline constexpr common::ShortStringField kDocumentDate{8, 6};
inline constexpr common::ShortStringField kDocumentNumber{15, 30};
inline constexpr common::ShortStringField kCustomerCode{84, 10};
inline constexpr common::ShortStringField kAccountCode{95, 10};
inline constexpr AmountField kGrossAmount{106};
inline constexpr common::ShortStringField kDiscountText{116, 10};
inline constexpr AmountField kNetAmount{127};
inline constexpr common::ShortStringField kVatText{137, 10};
inline constexpr common::ShortStringField kColumn10Code{158, 10};
inline constexpr common::ShortStringField kDueDate{169, 6};
inline constexpr common::ShortStringField kRemark{176, 100};
inline constexpr common::ShortStringField kOtherPaymentAccount{277, 10};
inline constexpr common::ShortStringField kArfile03Link{288, 30};
inline constexpr common::ShortStringField kPaymentDetail{319, 50};
inline constexpr common::ShortStringField kNumber{370, 30};
inline constexpr common::ShortStringField kPaymentDate{401, 6};
inline constexpr AmountField kSettledAmount{408};
inline constexpr ByteField kCreditDays{418};
inline constexpr common::ShortStringField kCardExpiryKey{419, 6};
inline constexpr AmountField kColumn21Amount{428};
inline constexpr AmountField kVatOverride{472};
}  // namespace transaction

namespace receipt {
inline constexpr size_t kLength = 325;
inline constexpr common::ShortStringField kReceiptClass{4, 1};
inline constexpr ByteField kKind{6};
inline constexpr common::ShortStringField kPaymentDate{7, 6};
inline constexpr common::ShortStringField kDocumentNumber{14, 30};
inline constexpr common::ShortStringField kDocumentDateKey{45, 8};
inline constexpr common::ShortStringField kCustomerCode{54, 10};
inline constexpr common::ShortStringField kNumber{65, 30};
inline constexpr common::ShortStringField kOtherPaymentAccount{96, 10};
inline constexpr AmountField kAmountReceived{107};
inline constexpr common::ShortStringField kPaymentDetail{117, 50};
inline constexpr common::ShortStringField kDocumentDate{168, 6};
inline constexpr common::ShortStringField kAlternativeDate{206, 6};
inline constexpr common::ShortStringField kCardExpiryKey{213, 6};
}  // namespace receipt

// Document kinds as stored, and the row kind letters they come from.
inline constexpr uint8_t kInvoice = 1;     // "I"
inline constexpr uint8_t kCash = 4;        // "C"
inline constexpr uint8_t kCheque = 5;      // "H"
inline constexpr uint8_t kCreditCard = 6;  // "T"
inline constexpr uint8_t kOther = 7;       // "X"

inline constexpr subledger::RowKind kRowKinds[] = {
    {'I', kInvoice}, {'C', kCash}, {'H', kCheque}, {'T', kCreditCard}, {'X', kOther}};

// The receipt as the shared settlement keys see it.
inline constexpr subledger::SettlementFields kReceiptFields{
    .class_flag = receipt::kReceiptClass,
    .payment_date = receipt::kPaymentDate,
    .document_number = receipt::kDocumentNumber,
    .party_code = receipt::kCustomerCode,
    .reference = receipt::kNumber,
    .document_date = receipt::kDocumentDate,
    .second_date = receipt::kAlternativeDate,
};

// The sales document as the code both kinds share sees it.
inline constexpr subledger::DocumentDescriptor kDocument{
    .fields = {.credit_flag = transaction::kCreditFlag,
               .origin = transaction::kOrigin,
               .kind = transaction::kKind,
               .document_date = transaction::kDocumentDate,
               .document_number = transaction::kDocumentNumber,
               .party_code = transaction::kCustomerCode,
               .account_code = transaction::kAccountCode,
               .amount = transaction::kGrossAmount,
               .discount_text = transaction::kDiscountText,
               .net_amount = transaction::kNetAmount,
               .vat_text = transaction::kVatText,
               .due_date = transaction::kDueDate,
               .remark = transaction::kRemark,
               .settled_amount = transaction::kSettledAmount,
               .credit_days = transaction::kCreditDays,
               .further_amount = transaction::kColumn21Amount,
               .vat_override = transaction::kVatOverride},
    .row_kinds = kRowKinds,
    .on_credit = kInvoice,
    .cash = kCash,
    .other = kOther,
    .origin = 4,
};

using ReceivablesTransaction = std::array<uint8_t, transaction::kLength>;
using ReceivablesReceipt = std::array<uint8_t, receipt::kLength>;

inline constexpr int kTypeSlots = 60;
inline constexpr int kBufferSlots = 10;
inline constexpr int32_t kCustomerRecordLength = 2259;

// The ISAM tables of the receivables set.
const TableDefinition& Arfile01();  // customers
const TableDefinition& Arfile02();  // sales documents
const TableDefinition& Arfile03();
const TableDefinition& Arfile04();  // receipts
const TableDefinition& Arfile05();
const TableDefinition& Bifile01();  // billing documents

// The text of key `key_number` (1..6) of transaction `t` in ARFILE02, cut to the key length;
// empty for another key number.
std::string ReceivablesTransactionKey(std::span<const uint8_t> t, int key_number);

// The text of key `key_number` (1..5) of receipt `p` in ARFILE04, cut to the key length; empty
// for another key number.
std::string ReceivablesReceiptKey(std::span<const uint8_t> p, int key_number);

}  // namespace qx::receivables

#endif  // QX_RECEIVABLES_RECEIVABLES_LAYOUT_H_
