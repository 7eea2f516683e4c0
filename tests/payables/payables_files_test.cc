// The payables bytes of the file set; the mechanics both kinds share are tested over both
// descriptors in tests/subledger/file_set_test.cc.
#include "payables/payables_files.h"

#include <gtest/gtest.h>

#include "common/dates.h"
#include "payables/payables_layout.h"
#include "support/company_fixture.h"
#include "support/payables_company.h"

namespace qx::payables {
namespace {

using qx::testing::Bytes;
using qx::testing::ReadFileBytes;
using qx::testing::WriteFileBytes;
using testing::CompanyPayablesInfo;

// Each test runs inside a scratch directory it enters, with scripted user input installed and a
// single-station engine.
class PayablesFilesTest : public ::testing::Test {
 protected:
  qx::testing::ScratchDirectory directory_{qx::testing::ScratchDirectory::Enter::kYes};
  common::ScriptedUserInterface ui_;
  // Members are built in declaration order and destroyed in reverse, so ui_ exists before
  // scoped_ui_ takes its address and outlives it.
  common::ScopedUserInterface scoped_ui_{&ui_};
  qx::testing::SingleStationEngine engine_;
};

TEST_F(PayablesFilesTest, EmptyInformationFileGetsThePayablesDefaults) {
  // Open fills in an empty information file, and Close writes it back.
  WriteFileBytes(kPayablesInfoFile, {});
  Payables().Open();
  Payables().Close();
  const Bytes info = ReadFileBytes(kPayablesInfoFile);
  ASSERT_EQ(info.size(), info::kLength);
  Bytes expected(info::kLength, 0);
  // Apart from these bytes, the VAT rate of 7 and today's date as the last-use date, every byte of
  // the default record is zero.
  for (size_t offset : {482, 483, 906}) expected[offset] = 1;
  expected[987] = 2;
  info::kVatRate.Store(expected, 7);
  info::kLastUseDate.Store(expected, common::TodayText());
  EXPECT_EQ(info, expected);
}

TEST_F(PayablesFilesTest, EarlierLayoutFieldsMoveIntoPlaceAtOpen) {
  Bytes info = CompanyPayablesInfo();
  // The VAT rate field is zeroed so the rate at 904 is moved in, and byte 943 is zeroed so byte
  // 909 is moved into it.
  info::kVatRate.Store(info, 0);
  info[904] = 10;  // a 16-bit rate
  info[909] = 4;
  info[943] = 0;
  WriteFileBytes(kPayablesInfoFile, info);
  WriteFileBytes(kPayablesTypeFile, Bytes(52, 'T'));  // a type list: the other account stays
  Payables().Open();
  const Bytes written = ReadFileBytes(kPayablesInfoFile);
  // Open writes the moved fields back to the file and also keeps them in Info().
  EXPECT_EQ(info::kVatRate.Load(written), 10.0L);
  EXPECT_EQ(written[943], 4);
  EXPECT_EQ(info::kOtherCreditorsAccount.Load(written), "2110");
  EXPECT_EQ(info::kVatRate.Load(Payables().Info()), 10.0L);
  Payables().Close();
}

TEST(MigratePayablesInfoTest, MovesOnlyIntoFieldsThatAreStillZero) {
  Bytes info = DefaultPayablesInfo();  // VAT rate 7
  info[904] = 10;
  info[909] = 4;
  info[943] = 5;
  // Nothing moves while both target fields are nonzero, so the result is false and the record is
  // unchanged.
  EXPECT_FALSE(MigratePayablesInfo(info));
  EXPECT_EQ(info::kVatRate.Load(info), 7.0L);
  EXPECT_EQ(info[943], 5);
  info[943] = 0;
  // Once 943 is zero, byte 909 moves in and the result is true, but the VAT rate of 7 still blocks
  // the move from 904.
  EXPECT_TRUE(MigratePayablesInfo(info));
  EXPECT_EQ(info[943], 4);
  EXPECT_EQ(info::kVatRate.Load(info), 7.0L);
}

}  // namespace
}  // namespace qx::payables
