#include "payables/payables_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/cp874.h"
#include "common/dates.h"
#include "datafiles/fatal_error.h"
#include "isam/engine.h"
#include "payables/payables_layout.h"
#include "subledger/file_set.h"
#include "support/company_fixture.h"
#include "support/payables_company.h"

namespace qx::payables {
namespace {

using testing::Bytes;
using testing::CompanyPayablesInfo;
using testing::NumberedRecords;
using testing::ReadBytes;
using testing::WriteBytes;

constexpr common::ShortStringField kTypeName{0, 30};
constexpr common::ShortStringField kTypeAccount{31, 10};

// The record `index` (from 0) of a flat file's bytes.
Bytes RecordOf(const Bytes& file, size_t length, size_t index) {
  return Bytes(file.begin() + static_cast<ptrdiff_t>(index * length),
               file.begin() + static_cast<ptrdiff_t>((index + 1) * length));
}

class PayablesFilesTest : public ::testing::Test {
 protected:
  // Opens and closes the set, as a run that posts nothing does.
  void OpenAndClose() {
    Payables().Open();
    Payables().Close();
  }

  testing::CompanyDirectory directory_;
  common::ScriptedUserInterface ui_;
  common::ScopedUserInterface scoped_ui_{&ui_};
  testing::SingleStationEngine engine_;
};

TEST_F(PayablesFilesTest, EmptyFilesGetTheirDefaults) {
  WriteBytes(kPayablesInfoFile, {});
  OpenAndClose();
  const Bytes info = ReadBytes(kPayablesInfoFile);
  ASSERT_EQ(info.size(), info::kLength);
  Bytes expected = DefaultPayablesInfo();
  info::kLastUseDate.Store(expected, common::TodayText());
  EXPECT_EQ(info, expected);
  EXPECT_EQ(info::kVatRate.Load(info), 7.0L);
  EXPECT_EQ(info[482], 1);
  EXPECT_EQ(info[987], 2);
  const Bytes types = ReadBytes(kPayablesTypeFile);
  ASSERT_EQ(types.size(), 60 * subledger::kTypeRecordLength);
  EXPECT_EQ(kTypeName.Load(RecordOf(types, subledger::kTypeRecordLength, 0)),
            common::Tis("เจ้าหนี้การค้า"));
  EXPECT_EQ(kTypeName.Load(RecordOf(types, subledger::kTypeRecordLength, 1)),
            common::Tis("เจ้าหนี้อื่น"));
  EXPECT_EQ(RecordOf(types, subledger::kTypeRecordLength, 2),
            Bytes(subledger::kTypeRecordLength, 0));
  EXPECT_TRUE(ReadBytes(kPayablesBufferFile).empty());
  EXPECT_EQ(ReadBytes("GLBOOK.DAT").size(), 30u * 270u);
}

TEST_F(PayablesFilesTest, OlderLayoutFieldsMoveIntoPlaceAtOpen) {
  Bytes info = CompanyPayablesInfo();
  info::kVatRate.Store(info, 0);
  info[904] = 10;
  info[909] = 4;
  info[943] = 0;
  WriteBytes(kPayablesInfoFile, info);
  WriteBytes(kPayablesTypeFile,
             Bytes(subledger::kTypeRecordLength, 'T'));  // a type list: not rewritten
  Payables().Open();
  const Bytes written = ReadBytes(kPayablesInfoFile);
  EXPECT_EQ(info::kVatRate.Load(written), 10.0L);
  EXPECT_EQ(written[943], 4);
  EXPECT_EQ(info::kOtherCreditorsAccount.Load(written), "2110");
  EXPECT_EQ(info::kVatRate.Load(Payables().Info()), 10.0L);
  Payables().Close();
  EXPECT_EQ(ReadBytes(kPayablesTypeFile), Bytes(subledger::kTypeRecordLength, 'T'));
}

TEST_F(PayablesFilesTest, EmptyTypeListTakesTheAccountsAndClearsTheOtherOne) {
  WriteBytes(kPayablesInfoFile, CompanyPayablesInfo());
  Payables().Open();
  const Bytes types = ReadBytes(kPayablesTypeFile);
  ASSERT_EQ(types.size(), 60 * subledger::kTypeRecordLength);
  EXPECT_EQ(kTypeAccount.Load(RecordOf(types, subledger::kTypeRecordLength, 0)), "2100");
  EXPECT_EQ(kTypeAccount.Load(RecordOf(types, subledger::kTypeRecordLength, 1)), "2110");
  EXPECT_EQ(info::kOtherCreditorsAccount.Load(ReadBytes(kPayablesInfoFile)), "");
  EXPECT_EQ(info::kTradeCreditorsAccount.Load(ReadBytes(kPayablesInfoFile)), "2100");
  Payables().Close();
}

TEST_F(PayablesFilesTest, RecordsBeyondTheSlotsAreKept) {
  WriteBytes(kPayablesInfoFile, CompanyPayablesInfo());
  // 62 types whose first two are empty: the defaults go into 1 and 2, the rest stay.
  Bytes types = NumberedRecords(62, subledger::kTypeRecordLength);
  std::fill(types.begin(), types.begin() + 2 * subledger::kTypeRecordLength, 0);
  WriteBytes(kPayablesTypeFile, types);
  const Bytes buffer = NumberedRecords(12, transaction::kLength);
  WriteBytes(kPayablesBufferFile, buffer);
  OpenAndClose();
  const Bytes written = ReadBytes(kPayablesTypeFile);
  ASSERT_EQ(written.size(), types.size());
  EXPECT_EQ(kTypeAccount.Load(RecordOf(written, subledger::kTypeRecordLength, 0)), "2100");
  EXPECT_TRUE(std::equal(written.begin() + 2 * subledger::kTypeRecordLength, written.end(),
                         types.begin() + 2 * subledger::kTypeRecordLength));
  EXPECT_EQ(ReadBytes(kPayablesBufferFile), buffer);
}

TEST_F(PayablesFilesTest, BufferKeepsItsRecordsAndTheLastUseDateIsToday) {
  Bytes info = CompanyPayablesInfo();
  info::kLastUseDate.Store(info, "01/01/60");
  WriteBytes(kPayablesInfoFile, info);
  const Bytes buffer = NumberedRecords(3, transaction::kLength);
  WriteBytes(kPayablesBufferFile, buffer);
  OpenAndClose();
  EXPECT_EQ(ReadBytes(kPayablesBufferFile), buffer);
  EXPECT_EQ(info::kLastUseDate.Load(ReadBytes(kPayablesInfoFile)), common::TodayText());
}

TEST_F(PayablesFilesTest, DamagedBufferStopsTheOpenAndIsLeftAlone) {
  WriteBytes(kPayablesInfoFile, CompanyPayablesInfo());
  const Bytes damaged(transaction::kLength + 7, 'x');
  WriteBytes(kPayablesBufferFile, damaged);
  EXPECT_THROW(Payables().Open(), datafiles::FlatFileError);
  Payables().Close();
  EXPECT_EQ(ReadBytes(kPayablesBufferFile), damaged);
}

TEST(PayablesStartTest, EngineThatCannotStartEndsTheProgram) {
  testing::CompanyDirectory directory;
  common::ScriptedUserInterface ui;
  common::ScopedUserInterface scoped_ui(&ui);
  testing::WriteBytes(kPayablesInfoFile, CompanyPayablesInfo());
  ASSERT_GT(isam::InitEngine(isam::kSingleUserMode, 500), 0);  // a second start is refused
  try {
    Payables().Start(isam::kNetworkMode);
    ADD_FAILURE() << "the run went on without its engine";
  } catch (const common::ProgramEnd& end) {
    EXPECT_EQ(end.exit_code(), datafiles::kExitFatalDataError);
  }
  const std::vector<std::string> errors = ui.Texts(common::ScriptedUserInterface::Kind::kError);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.front().substr(0, 7), "10450: ");
  EXPECT_FALSE(isam::EngineInitialised());
  EXPECT_FALSE(std::filesystem::exists("APFILE01.DAT"));
}

}  // namespace
}  // namespace qx::payables
