// The payables records as the import reads and writes them, each described once as a table of
// field accessors, next to the key builders and index shapes of its table. Bytes that no field
// names are zero in records the import creates and stay as read in records it updates.
//
// PayablesInfo, the one 1487-byte record of APINFO.DAT, the payables settings:
//   OFFSET  SIZE  DESCRIPTION
//   446     9     string[8] last-use date DD/MM/YY, set to today at close
//   455     9     string[8] year-start date DD/MM/YY: the accounting periods hang on it
//   482     1     option byte (1 in an empty file)
//   483     1     option byte (1 in an empty file)
//   484     1     first open period, 1..24
//   507     11    string[10] trade creditors account code
//   518     11    string[10] other creditors account code
//   894     10    amount: VAT rate (7 in an empty file)
//   904     2     16-bit VAT rate of the earlier layout, moved to 894 when that is 0
//   906     1     option byte (1 in an empty file)
//   909     1     option byte of the earlier layout, moved to 943 when that is 0
//   943     1     option byte
//   987     1     layout level (2 in an empty file)
//
// PayablesType, a 52-byte record of APTYPE.DAT, one creditor type: see subledger/file_set.h.
//
// PayablesTransaction, the 640-byte record of APFILE02 and APTBUF.DAT, one purchase document:
//   0       4     record header, zero (the engine's deleted-record link)
//   4       2     string[1] credit flag: "1" on credit (kind 1), "0" paid (kinds 4, 5, 6)
//   6       1     origin byte, 3
//   7       1     document kind: 1 on credit, 4 cash, 5 cheque, 6 other payment
//   8       7     date key: document date
//   15      31    string[30] document number
//   84      11    string[10] creditor code
//   95      11    string[10] account code
//   106     10    amount before discount
//   116     11    string[10] discount text (amount or percent chain)
//   127     10    net amount: the amount less the discount
//   137     11    string[10] VAT text (amount or percent chain)
//   148     10    cash part
//   169     7     date key: due date (kind 1), else the document date
//   176     101   string[100] remark
//   277     31    string[30] link to an APFILE03 record
//   308     11    string[10] cheque number (kind 5)
//   319     31    string[30] cheque bank (kind 5) or payment description (kind 6)
//   350     7     date key: cheque date (kind 5) or payment date (kind 6)
//   357     10    settled amount: net plus VAT for kinds 4, 5, 6; 0 for kind 1
//   367     1     credit days
//   368     10    further amount
//   380     31    string[30] tax sequence number
//   412     7     date key: tax date
//   419     10    VAT amount override
//   429     11    string[10] payment account code (kind 6)
//
// PayablesPayment, the 525-byte record of APFILE04, a payment made with the purchase:
//   0       4     record header, zero
//   4       2     string[1] cheque flag: "1" cheque, "0" cash and other payments
//   6       1     payment kind: 4 cash, 5 cheque, 6 other
//   7       7     date key: payment date
//   14      31    string[30] document number
//   45      9     string[8] document date key
//   54      11    string[10] creditor code
//   65      31    string[30] cheque bank (cheque) or payment description (other)
//   96      11    string[10] payment account code (other)
//   107     10    paid amount
//   117     51    string[50] payment means: "เงินสด", "อื่นๆ" or the cheque number
//   168     7     date key: document date
//   175     7     date key: second date
//   287     7     date key, not set by the import
//   294     31    string[30], not set by the import
//
// CreditorRecord, the 2322-byte record of APFILE01: see account_totals.h for the fields the
// import updates (latest activity date and the four amounts of each period).
#ifndef QX_PAYABLES_PAYABLES_LAYOUT_H_
#define QX_PAYABLES_PAYABLES_LAYOUT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "datafiles/record_fields.h"
#include "datafiles/table_definition.h"
#include "subledger/document.h"

namespace qx::payables {

namespace info {
inline constexpr size_t kLength = 1487;
inline constexpr common::ShortStringField kLastUseDate{446, 8};
inline constexpr common::ShortStringField kYearStart{455, 8};
inline constexpr datafiles::ByteField kOption482{482};
inline constexpr datafiles::ByteField kOption483{483};
inline constexpr datafiles::ByteField kFirstOpenPeriod{484};
inline constexpr common::ShortStringField kTradeCreditorsAccount{507, 10};
inline constexpr common::ShortStringField kOtherCreditorsAccount{518, 10};
inline constexpr datafiles::AmountField kVatRate{894};
inline constexpr datafiles::Uint16Field kEarlierVatRate{904};
inline constexpr datafiles::ByteField kOption906{906};
inline constexpr datafiles::ByteField kEarlierOption{909};
inline constexpr datafiles::ByteField kOption943{943};
inline constexpr datafiles::ByteField kLayoutLevel{987};
}  // namespace info

namespace transaction {
inline constexpr size_t kLength = 640;
inline constexpr common::ShortStringField kCreditFlag{4, 1};
inline constexpr datafiles::ByteField kOrigin{6};
inline constexpr datafiles::ByteField kKind{7};
inline constexpr common::ShortStringField kDocumentDate{8, 6};
inline constexpr common::ShortStringField kDocumentNumber{15, 30};
inline constexpr common::ShortStringField kCreditorCode{84, 10};
inline constexpr common::ShortStringField kAccountCode{95, 10};
inline constexpr datafiles::AmountField kAmount{106};
inline constexpr common::ShortStringField kDiscountText{116, 10};
inline constexpr datafiles::AmountField kNetAmount{127};
inline constexpr common::ShortStringField kVatText{137, 10};
inline constexpr datafiles::AmountField kCashPart{148};
inline constexpr common::ShortStringField kDueDate{169, 6};
inline constexpr common::ShortStringField kRemark{176, 100};
inline constexpr common::ShortStringField kApfile03Link{277, 30};
inline constexpr common::ShortStringField kChequeNumber{308, 10};
inline constexpr common::ShortStringField kChequeBank{319, 30};  // or the payment description
inline constexpr common::ShortStringField kPaymentDescription{319, 30};
inline constexpr common::ShortStringField kChequeDate{350, 6};  // or the payment date
inline constexpr common::ShortStringField kPaymentDate{350, 6};
inline constexpr datafiles::AmountField kSettledAmount{357};
inline constexpr datafiles::ByteField kCreditDays{367};
inline constexpr datafiles::AmountField kFurtherAmount{368};
inline constexpr common::ShortStringField kTaxSequenceNumber{380, 30};
inline constexpr common::ShortStringField kTaxDate{412, 6};
inline constexpr datafiles::AmountField kVatOverride{419};
inline constexpr common::ShortStringField kPaymentAccountCode{429, 10};
}  // namespace transaction

namespace payment {
inline constexpr size_t kLength = 525;
inline constexpr common::ShortStringField kChequeFlag{4, 1};
inline constexpr datafiles::ByteField kKind{6};
inline constexpr common::ShortStringField kPaymentDate{7, 6};
inline constexpr common::ShortStringField kDocumentNumber{14, 30};
inline constexpr common::ShortStringField kDocumentDateKey{45, 8};
inline constexpr common::ShortStringField kCreditorCode{54, 10};
inline constexpr common::ShortStringField kBankOrDescription{65, 30};
inline constexpr common::ShortStringField kPaymentAccountCode{96, 10};
inline constexpr datafiles::AmountField kPaidAmount{107};
inline constexpr common::ShortStringField kPaymentMeans{117, 50};
inline constexpr common::ShortStringField kDocumentDate{168, 6};
inline constexpr common::ShortStringField kSecondDate{175, 6};
inline constexpr common::ShortStringField kDate287{287, 6};
inline constexpr common::ShortStringField kText294{294, 30};
}  // namespace payment

// Document kinds as stored, and the row kind letters they come from.
inline constexpr uint8_t kOnCredit = 1;  // "A"
inline constexpr uint8_t kCash = 4;      // "C"
inline constexpr uint8_t kCheque = 5;    // "H"
inline constexpr uint8_t kOther = 6;     // "X"

inline constexpr subledger::RowKind kRowKinds[] = {
    {'A', kOnCredit}, {'C', kCash}, {'H', kCheque}, {'X', kOther}};

// The payment as the shared settlement keys see it.
inline constexpr subledger::SettlementFields kPaymentFields{
    .class_flag = payment::kChequeFlag,
    .payment_date = payment::kPaymentDate,
    .document_number = payment::kDocumentNumber,
    .party_code = payment::kCreditorCode,
    .reference = payment::kBankOrDescription,
    .document_date = payment::kDocumentDate,
    .second_date = payment::kSecondDate,
};

// The purchase document as the code both kinds share sees it.
inline constexpr subledger::DocumentDescriptor kDocument{
    .fields = {.credit_flag = transaction::kCreditFlag,
               .origin = transaction::kOrigin,
               .kind = transaction::kKind,
               .document_date = transaction::kDocumentDate,
               .document_number = transaction::kDocumentNumber,
               .party_code = transaction::kCreditorCode,
               .account_code = transaction::kAccountCode,
               .amount = transaction::kAmount,
               .discount_text = transaction::kDiscountText,
               .net_amount = transaction::kNetAmount,
               .vat_text = transaction::kVatText,
               .due_date = transaction::kDueDate,
               .remark = transaction::kRemark,
               .settled_amount = transaction::kSettledAmount,
               .credit_days = transaction::kCreditDays,
               .further_amount = transaction::kFurtherAmount,
               .vat_override = transaction::kVatOverride},
    .row_kinds = kRowKinds,
    .on_credit = kOnCredit,
    .cash = kCash,
    .other = kOther,
    .origin = 3,
};

using PayablesTransaction = std::array<uint8_t, transaction::kLength>;
using PayablesPayment = std::array<uint8_t, payment::kLength>;

inline constexpr int kTypeSlots = 60;
inline constexpr int kBufferSlots = 10;
inline constexpr int32_t kCreditorRecordLength = 2322;

// The ISAM tables of the payables set, in the order in which they are opened.
const datafiles::TableDefinition& Apfile01();  // creditors
const datafiles::TableDefinition& Apfile02();  // purchase documents
const datafiles::TableDefinition& Apfile03();
const datafiles::TableDefinition& Apfile04();  // payments
const datafiles::TableDefinition& Apfile05();
const datafiles::TableDefinition& Pofile01();  // purchase orders

// The text of key `key_number` (1..7) of transaction `t` in APFILE02, cut to the key length;
// empty for another key number.
std::string PayablesTransactionKey(std::span<const uint8_t> t, int key_number);

// The text of key `key_number` (1..7) of payment `q` in APFILE04, cut to the key length; empty
// for another key number.
std::string PayablesPaymentKey(std::span<const uint8_t> q, int key_number);

}  // namespace qx::payables

#endif  // QX_PAYABLES_PAYABLES_LAYOUT_H_
