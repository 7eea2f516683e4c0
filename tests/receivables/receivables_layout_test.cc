/*
 * Checks how receivables records become index key strings and how the receivables tables describe
 * their indexes. A sample invoice is keyed under every key number. A paid invoice with an
 * over-long number then shows the open or closed flag of key 6 and the fixed key lengths. A card
 * receipt is keyed the same way, and its key 1 date is traced across receipt classes. Last, the
 * key block, key counts and record length of the tables are checked.
 */
#include "receivables/receivables_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace qx::receivables {
namespace {

// This invoice has net 950 and VAT text 7%, so net plus VAT is 1,016.50. Nothing is settled, which
// leaves the invoice open.
ReceivablesTransaction SampleTransaction() {
  ReceivablesTransaction t{};
  transaction::kCreditFlag.Store(t, "1");
  transaction::kCustomerCode.Store(t, "C001");
  transaction::kDocumentDate.Store(t, "670115");
  transaction::kDocumentNumber.Store(t, "INV-1");
  transaction::kVatText.Store(t, "7%");
  transaction::kNetAmount.Store(t, 950);
  return t;
}

TEST(ReceivablesTransactionKeyTest, EveryKeyOfAnInvoice) {
  const ReceivablesTransaction t = SampleTransaction();
  struct Case {
    int key;
    std::string expected;
  };
  const Case cases[] = {
      {1, "670115INV-1"},
      {2, "1C001      670115INV-1"},
      {3, "INV-1"},
      {4, ""},
      {5, "C001      670115INV-1"},
      {6, "1670115INV-1"},  // settled 0 differs from 1,016.50: open
      {7, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReceivablesTransactionKey(t, c.key), c.expected) << "key " << c.key;
  }
}

TEST(ReceivablesTransactionKeyTest, PaidSaleIsClosedAndKeysAreCutToTheirLength) {
  ReceivablesTransaction t = SampleTransaction();
  // Settling the full 1,016.50 turns key 6's first character from 1 to 0. The 30-character number
  // shows that keys have fixed lengths: 36 is the 6-character date plus 30, 47 adds the flag and
  // the 10-character padded customer, and 46 has the customer without the flag.
  transaction::kSettledAmount.Store(t, 1016.50L);
  transaction::kDocumentNumber.Store(t, std::string(30, 'N'));
  EXPECT_EQ(ReceivablesTransactionKey(t, 6), "0670115" + std::string(30, 'N'));
  EXPECT_EQ(ReceivablesTransactionKey(t, 1).size(), 36u);
  EXPECT_EQ(ReceivablesTransactionKey(t, 2).size(), 47u);
  EXPECT_EQ(ReceivablesTransactionKey(t, 5).size(), 46u);
  transaction::kVatOverride.Store(t, 16.50L);  // the override replaces the 7% text
  EXPECT_EQ(subledger::DocumentVatText(kDocument.fields, t), "16.50");
  // With VAT 16.50 the total is 950 + 16.50 = 966.50, which no longer matches the settled
  // 1,016.50, so key 6 marks the document open again.
  EXPECT_EQ(ReceivablesTransactionKey(t, 6).front(), '1');
}

TEST(ReceivablesReceiptKeyTest, EveryKeyOfACardReceipt) {
  ReceivablesReceipt p{};
  receipt::kReceiptClass.Store(p, "1");
  receipt::kPaymentDate.Store(p, "670120");
  receipt::kDocumentNumber.Store(p, "INV-1");
  receipt::kCustomerCode.Store(p, "C001");
  receipt::kNumber.Store(p, "4111");
  receipt::kDocumentDate.Store(p, "670115");
  receipt::kAlternativeDate.Store(p, "670201");
  const std::string card30 = "4111" + std::string(26, ' ');
  struct Case {
    int key;
    std::string expected;
  };
  const Case cases[] = {
      {1, "1670120" + card30 + "INV-1"},  // class "1": the payment date, not the alternative
      {2, "C001      670120INV-1"},
      {3, "6701156701204111"},
      {4, "C001      670115INV-1"},
      {5, "670120" + card30 + "INV-1"},
      {6, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReceivablesReceiptKey(p, c.key), c.expected) << "key " << c.key;
  }
  receipt::kReceiptClass.Store(p, "0");
  // With class 0, key 1 starts with the alternative date instead of the payment date. Once the
  // number is empty, it falls back to the payment date.
  EXPECT_EQ(ReceivablesReceiptKey(p, 1).substr(0, 7), "0670201");
  receipt::kNumber.Store(p, "");
  EXPECT_EQ(ReceivablesReceiptKey(p, 1).substr(0, 7), "0670120");
}

TEST(ReceivablesTablesTest, KeyBlocksDescribeTheIndexes) {
  const isam::KeyBlock block = Arfile02().KeyBlock();
  EXPECT_EQ(Arfile02().KeyCount(), 6);
  // Key k is described by the pair at indexes 2k-2 and 2k-1: key 3 uses 4 and 5, key 4 uses 6 and
  // 7. The second byte of each pair is 0 for a unique key and 1 where duplicates are allowed.
  EXPECT_EQ(block[4], 30);  // key 3, the document number, unique
  EXPECT_EQ(block[5], 0);
  EXPECT_EQ(block[6], 30);  // key 4 allows duplicates
  EXPECT_EQ(block[7], 1);
  EXPECT_EQ(Arfile04().KeyCount(), 5);
  EXPECT_EQ(Bifile01().record_length, 1071);
}

}  // namespace
}  // namespace qx::receivables
