// A small receivables company for the tests: ARINFO.DAT with the year start 01/10/67 and first
// open period 13, customers C001 and C002, accounts 4100, 1110 and 1130, and the receivables set
// open for the length of each test, behind a scripted user interface (support/company_fixture.h).
#ifndef QX_TESTS_SUPPORT_RECEIVABLES_COMPANY_H_
#define QX_TESTS_SUPPORT_RECEIVABLES_COMPANY_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/short_string.h"
#include "receivables/receivables_files.h"
#include "receivables/receivables_layout.h"
#include "subledger/account_totals.h"
#include "support/company_fixture.h"

namespace qx::receivables::testing {

using qx::testing::AddWithKeys;
using qx::testing::Bytes;
using qx::testing::FindRecord;

// A ReceivablesInfo with the year start 01/10/67 and first open period 13.
inline Bytes CompanyReceivablesInfo() {
  Bytes record = DefaultReceivablesInfo();
  info::kYearStart.Store(record, "01/10/67");
  info::kFirstOpenPeriod.Store(record, 13);
  info::kTradeReceivablesAccount.Store(record, "1130");
  info::kOtherReceivablesAccount.Store(record, "1140");
  return record;
}

// Adds a customer to ARFILE01 with key 1 `code`; its code is kept at offset 4 as string[10].
inline void AddCustomer(const std::string& code) {
  Bytes record(kCustomerRecordLength, 0);
  common::ShortStringField{4, 10}.Store(record, code);
  AddWithKeys(Receivables().Table(kCustomers), record, {code, "NAME " + code});
}

// The customer record of `code`; empty when it is missing.
inline Bytes Customer(const std::string& code) {
  return FindRecord(Receivables().Table(kCustomers), 1, code, kCustomerRecordLength);
}

// A clean receivables row of `kind` ("I", "C", "H", "T" or "X") dated 15/10/67 (period 13) for
// customer C001 and account 4100: gross 1,000.00, discount 5%, VAT 7%, and the cells of its kind.
inline std::vector<std::string> CleanReceivablesRow(const std::string& kind,
                                                    const std::string& number) {
  std::vector<std::string> cells(22);
  cells[0] = "15/10/67";
  cells[1] = kind;
  cells[2] = number;
  cells[3] = "30";
  cells[4] = "C001";
  cells[5] = "4100";
  cells[6] = "\"1,000.00\"";
  cells[7] = "5%";
  cells[8] = "7%";
  if (kind == "I") cells[9] = "14/11/67";
  if (kind == "H") {
    cells[12] = "BANK";
    cells[13] = "123";
    cells[14] = "20/10/67";
  }
  if (kind == "T") {
    cells[15] = "4111";
    cells[16] = "VISA";
    cells[17] = "12/2026";
  }
  if (kind == "X") {
    cells[18] = "transfer";
    cells[19] = "1110";
    cells[20] = "15/10/67";
  }
  return cells;
}

// The receivables company of this file.
inline qx::testing::FixtureCompany ReceivablesFixture() {
  return {Receivables(), CompanyReceivablesInfo(), AddCustomer, {"C001", "C002"},
          {"4100", "1110", "1130"}};
}

class ReceivablesCompanyTest : public qx::testing::SubledgerCompanyTest {
 protected:
  ReceivablesCompanyTest() : SubledgerCompanyTest(ReceivablesFixture()) {}
};

}  // namespace qx::receivables::testing

#endif  // QX_TESTS_SUPPORT_RECEIVABLES_COMPANY_H_
