// A small payables company for the tests: APINFO.DAT with the year start 01/04/66 and first
// open period 13, creditors A01 and A02, accounts 5100, 1110 and 2100, and the payables set
// open (FileSet::Open) for the length of each test, behind a scripted user interface.
#ifndef QX_TESTS_SUPPORT_PAYABLES_COMPANY_H_
#define QX_TESTS_SUPPORT_PAYABLES_COMPANY_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/cp874.h"
#include "common/short_string.h"
#include "common/user_interface.h"
#include "datafiles/data_access.h"
#include "isam/engine.h"
#include "ledger/ledger_files.h"
#include "payables/payables_files.h"
#include "payables/payables_layout.h"
#include "subledger/account_totals.h"
#include "support/company_fixture.h"

namespace qx::payables::testing {

// A PayablesInfo with the year start 01/04/66 and first open period 13.
inline Bytes CompanyPayablesInfo() {
  Bytes record = DefaultPayablesInfo();
  info::kYearStart.Store(record, "01/04/66");
  info::kFirstOpenPeriod.Store(record, 13);
  info::kTradeCreditorsAccount.Store(record, "2100");
  info::kOtherCreditorsAccount.Store(record, "2110");
  return record;
}

// Adds an account to GLFILE01 with key 1 `code`.
inline void AddAccount(const std::string& code) {
  const Bytes record(ledger::kAccountLength, 0);
  AddWithKeys(ledger::Ledger().accounts, record, {code, "B" + code, "C" + code});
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

// Starts the engine for one station and switches the access layer's save mode and flush off, as
// a run does; undone when the object goes.
class SingleStationEngine {
 public:
  SingleStationEngine() {
    isam::InitEngine(isam::kSingleUserMode, 500);
    datafiles::SetSaveMode(false);
    datafiles::SetFlushAfterUpdate(false);
  }
  ~SingleStationEngine() {
    if (isam::EngineInitialised()) isam::ExitEngine();
    datafiles::SetSaveMode(true);
    datafiles::SetFlushAfterUpdate(true);
  }
  SingleStationEngine(const SingleStationEngine&) = delete;
  SingleStationEngine& operator=(const SingleStationEngine&) = delete;
};

class PayablesCompanyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(kPayablesInfoFile, CompanyPayablesInfo());
    engine_ = std::make_unique<SingleStationEngine>();
    try {
      Payables().Open();
    } catch (const common::ProgramEnd&) {
      for (const auto& call : ui_.calls()) ADD_FAILURE() << common::Cp874ToUtf8(call.text);
      throw;
    }
    open_ = true;
    for (const char* code : {"A01", "A02"}) AddCreditor(code);
    for (const char* code : {"5100", "1110", "2100"}) AddAccount(code);
  }
  void TearDown() override {
    if (open_) Payables().Close();
    engine_.reset();
  }

  qx::testing::ScratchDirectory directory_{qx::testing::ScratchDirectory::Enter::kYes};
  common::ScriptedUserInterface ui_;
  common::ScopedUserInterface scoped_ui_{&ui_};
  std::unique_ptr<SingleStationEngine> engine_;
  bool open_ = false;
};

}  // namespace qx::payables::testing

#endif  // QX_TESTS_SUPPORT_PAYABLES_COMPANY_H_
