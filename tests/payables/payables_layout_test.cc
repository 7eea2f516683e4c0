/*
 * Checks the payables record layouts through their keys. The tests show how PayablesTransactionKey
 * and PayablesPaymentKey put fields together for each key number, and where text is padded or cut.
 * They also show how a table's key block gives each key's length and duplicate flag.
 * SampleTransaction and SamplePayment store only the fields the keys read. Each test changes one
 * or two fields and compares the whole key string.
 */
#include "payables/payables_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "common/cp874.h"
#include "datafiles/data_access.h"

namespace qx::payables {
namespace {

// Net 950 with VAT at 7% gives a full amount of 1,016.50, and the settled amount stays 0, so the
// document counts as open.
PayablesTransaction SampleTransaction() {
  PayablesTransaction t{};
  transaction::kCreditFlag.Store(t, "1");
  transaction::kDocumentDate.Store(t, "670305");
  transaction::kCreditorCode.Store(t, "A01");
  transaction::kDocumentNumber.Store(t, "INV-9");
  transaction::kVatText.Store(t, "7%");
  transaction::kNetAmount.Store(t, 950);
  return t;
}

TEST(PayablesTransactionKeyTest, KeyOneIsDateCreditorAndNumberPadded) {
  const std::string key = PayablesTransactionKey(SampleTransaction(), 1);
  // Key 1 pads the document number to 30, so its length is 6 + 10 + 30 = 46.
  EXPECT_EQ(key, "670305A01       INV-9" + std::string(25, ' '));
  EXPECT_EQ(key.size(), 46u);
}

TEST(PayablesTransactionKeyTest, EveryKeyOfAnOpenPurchase) {
  PayablesTransaction t = SampleTransaction();
  transaction::kTaxDate.Store(t, "670310");
  struct Case {
    int key;
    std::string expected;
  };
  // Only key 1 pads the number, and the other keys end with the number as stored. Key 4 is empty
  // for a transaction, and key numbers outside 1 to 7 give an empty key.
  const Case cases[] = {
      {2, "1A01       670305INV-9"},
      {3, "A01       INV-9"},
      {4, ""},
      {5, "A01       670305INV-9"},
      {6, "1670305A01       INV-9"},  // settled 0 differs from 1,016.50: open
      {7, "670310670305A01       INV-9"},
      {0, ""},
      {8, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PayablesTransactionKey(t, c.key), c.expected) << "key " << c.key;
  }
}

TEST(PayablesTransactionKeyTest, PaidPurchaseIsClosedAndKeysAreCutToTheirLength) {
  PayablesTransaction t = SampleTransaction();
  // The settled amount now equals 950 plus 7%, so key 6 starts with the closed flag "0".
  transaction::kSettledAmount.Store(t, 1016.50L);
  transaction::kDocumentNumber.Store(t, std::string(30, 'N'));
  transaction::kTaxDate.Store(t, "");
  EXPECT_EQ(PayablesTransactionKey(t, 6), "0670305A01       " + std::string(30, 'N'));
  EXPECT_EQ(PayablesTransactionKey(t, 3).size(), 40u);
  // Key 7 falls back to the document date and is 6 + 6 + 10 + 30 = 52 long.
  EXPECT_EQ(PayablesTransactionKey(t, 7), "670305670305A01       " + std::string(30, 'N'));
  // Key 2 (47) is 1 + 10 + 6 + 30 characters, exactly its length.
  EXPECT_EQ(PayablesTransactionKey(t, 2).size(), 47u);
}

PayablesPayment SamplePayment() {
  PayablesPayment q{};
  payment::kChequeFlag.Store(q, "1");
  payment::kPaymentDate.Store(q, "670320");
  payment::kDocumentNumber.Store(q, "INV-9");
  payment::kCreditorCode.Store(q, "A01");
  payment::kBankOrDescription.Store(q, "BANK");
  payment::kDocumentDate.Store(q, "670305");
  return q;
}

TEST(PayablesPaymentKeyTest, EveryKeyOfAChequePayment) {
  const PayablesPayment q = SamplePayment();
  const std::string bank30 = "BANK" + std::string(26, ' ');
  const std::string blank30(30, ' ');
  struct Case {
    int key;
    std::string expected;
  };
  // Keys 1 and 5 pad the bank or description to 30, while key 3 ends with it unpadded. Keys 6 and
  // 7 carry 30 blanks in the middle for this sample.
  const Case cases[] = {
      {1, "1670320" + bank30 + "INV-9"}, {2, "A01       670320INV-9"},
      {3, "670305670320BANK"},           {4, "A01       670305INV-9"},
      {5, "670320" + bank30 + "INV-9"},  {6, "670320" + blank30 + "A01       INV-9"},
      {7, blank30 + "A01       INV-9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PayablesPaymentKey(q, c.key), c.expected) << "key " << c.key;
  }
}

TEST(PayablesPaymentKeyTest, SecondDateLeadsKeyOneOnlyForANonChequeWithText) {
  PayablesPayment q = SamplePayment();
  payment::kSecondDate.Store(q, "670401");
  EXPECT_EQ(PayablesPaymentKey(q, 1).substr(0, 7), "1670320");  // a cheque keeps its date
  payment::kChequeFlag.Store(q, "0");
  // With the cheque flag "0" and a bank or description present, the second date replaces the
  // payment date at the head of key 1.
  EXPECT_EQ(PayablesPaymentKey(q, 1).substr(0, 7), "0670401");
  payment::kBankOrDescription.Store(q, "");
  EXPECT_EQ(PayablesPaymentKey(q, 1).substr(0, 7), "0670320");
  // A date in kDate287 replaces the payment date at the head of key 6.
  payment::kDate287.Store(q, "670415");
  EXPECT_EQ(PayablesPaymentKey(q, 6).substr(0, 6), "670415");
}

TEST(PayablesPaymentKeyTest, KeyThreeIsCutToFortyTwo) {
  PayablesPayment q = SamplePayment();
  payment::kBankOrDescription.Store(q, std::string(30, 'B'));
  // 6 + 6 + 30 = 42, so a 30-character text fills key 3 exactly.
  EXPECT_EQ(PayablesPaymentKey(q, 3), "670305670320" + std::string(30, 'B'));
  payment::kDocumentNumber.Store(q, std::string(30, 'N'));
  // With a 30-character number, key 1 is 1 + 6 + 30 + 30 = 67 long and key 6 is 6 + 30 + 10 + 30 =
  // 76.
  EXPECT_EQ(PayablesPaymentKey(q, 1).size(), 67u);
  EXPECT_EQ(PayablesPaymentKey(q, 6).size(), 76u);
}

TEST(PayablesTablesTest, KeyBlocksDescribeTheIndexes) {
  const isam::KeyBlock block = Apfile02().KeyBlock();
  EXPECT_EQ(Apfile02().KeyCount(), 7);
  // The key block gives each key two bytes, its length and a duplicate flag, starting with key 1
  // at byte 0. Key 3 therefore sits at bytes 4 and 5, and key 8 would start at byte 14.
  EXPECT_EQ(block[0], 46);
  EXPECT_EQ(block[1], 0);
  EXPECT_EQ(block[4], 40);  // key 3 allows duplicates
  EXPECT_EQ(block[5], 1);
  EXPECT_EQ(block[14], 0);  // no key 8
  // The key 6 length of Apfile04 matches the 76 characters that a payment key 6 can reach.
  EXPECT_EQ(Apfile04().KeyLength(6), 76u);
  EXPECT_EQ(Pofile01().record_length, 566);
}

}  // namespace
}  // namespace qx::payables
