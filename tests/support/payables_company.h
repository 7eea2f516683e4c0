// A small payables company for the tests: APINFO.DAT with the year start 01/04/66 and first
// open period 13, creditors A01 and A02, accounts 5100, 1110 and 2100, and the payables set
// open (FileSet::Open) for the length of each test, behind a scripted user interface
// (support/company_fixture.h).
#ifndef QX_TESTS_SUPPORT_PAYABLES_COMPANY_H_
#define QX_TESTS_SUPPORT_PAYABLES_COMPANY_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/short_string.h"
#include "payables/payables_files.h"
#include "payables/payables_layout.h"
#include "subledger/account_totals.h"
#include "support/company_fixture.h"

namespace qx::payables::testing {

using qx::testing::AddWithKeys;
using qx::testing::Bytes;
using qx::testing::FindRecord;

// A PayablesInfo with the year start 01/04/66 and first open period 13.
inline Bytes CompanyPayablesInfo() {
  Bytes record = DefaultPayablesInfo();
  info::kYearStart.Store(record, "01/04/66");
  info::kFirstOpenPeriod.Store(record, 13);
  info::kTradeCreditorsAccount.Store(record, "2100");
  info::kOtherCreditorsAccount.Store(record, "2110");
  return record;
}

// Adds a creditor to APFILE01 with key 1 `code`; its code is kept at offset 4 as string[10].
inline void AddCreditor(const std::string& code) {
  Bytes record(kCreditorRecordLength, 0);
  common::ShortStringField{4, 10}.Store(record, code);
  AddWithKeys(Payables().Table(kCreditors), record, {code, "NAME " + code});
}

// The creditor record of `code`; empty when it is missing.
inline Bytes Creditor(const std::string& code) {
  return FindRecord(Payables().Table(kCreditors), 1, code, kCreditorRecordLength);
}

// The period `period` amount `amount` of a creditor record.
inline long double PeriodAmountOf(const Bytes& record, int period,
                                  subledger::account_record::PeriodAmount amount) {
  return subledger::account_record::PeriodField(period, amount).Load(record);
}

// A clean payables row of `kind` ("A", "C", "H" or "X") dated 20/04/66 (period 13) for creditor
// A01 and account 5100: amount 1,000.00, discount 5%, VAT 7%, and the cells of its kind.
inline std::vector<std::string> CleanPayablesRow(const std::string& kind,
                                                 const std::string& number) {
  std::vector<std::string> cells(20);
  cells[0] = "20/04/66";
  cells[1] = kind;
  cells[2] = "A01";
  cells[3] = number;
  cells[4] = "30";
  cells[5] = "5100";
  cells[6] = "\"1,000.00\"";
  cells[7] = "5%";
  cells[8] = "7%";
  if (kind == "A") cells[10] = "20/05/66";
  if (kind == "H") {
    cells[13] = "123";
    cells[14] = "BANK";
    cells[15] = "25/04/66";
  }
  if (kind == "X") {
    cells[16] = "1110";
    cells[17] = "transfer";
    cells[18] = "20/04/66";
  }
  return cells;
}

// The payables company of this file.
inline qx::testing::FixtureCompany PayablesFixture() {
  return {Payables(), CompanyPayablesInfo(), AddCreditor, {"A01", "A02"}, {"5100", "1110", "2100"}};
}

class PayablesCompanyTest : public qx::testing::SubledgerCompanyTest {
 protected:
  PayablesCompanyTest() : SubledgerCompanyTest(PayablesFixture()) {}
};

}  // namespace qx::payables::testing

#endif  // QX_TESTS_SUPPORT_PAYABLES_COMPANY_H_
