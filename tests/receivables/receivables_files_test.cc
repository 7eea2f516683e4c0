// The receivables bytes of the file set; the mechanics both kinds share are tested over both
// descriptors in tests/subledger/file_set_test.cc.
#include "receivables/receivables_files.h"

#include <gtest/gtest.h>

#include "common/dates.h"
#include "receivables/receivables_layout.h"
#include "support/receivables_company.h"

namespace qx::receivables {
namespace {

using qx::testing::Bytes;
using qx::testing::ReadFileBytes;
using qx::testing::WriteFileBytes;
using testing::CompanyReceivablesInfo;

// Each test enters a fresh scratch directory, installs a scripted user interface for its duration
// and runs a single-station engine, so the file set opens only files the test wrote itself.
class ReceivablesFilesTest : public ::testing::Test {
 protected:
  qx::testing::ScratchDirectory directory_{qx::testing::ScratchDirectory::Enter::kYes};
  common::ScriptedUserInterface ui_;
  common::ScopedUserInterface scoped_ui_{&ui_};
  qx::testing::SingleStationEngine engine_;
};

TEST_F(ReceivablesFilesTest, EmptyInformationFileGetsTheReceivablesDefaults) {
  // An empty information file is filled at open and written back at close. The result is all zero
  // except four fixed bytes, a VAT rate of 7, and today as the last use date.
  WriteFileBytes(kReceivablesInfoFile, {});
  Receivables().Open();
  Receivables().Close();
  const Bytes info = ReadFileBytes(kReceivablesInfoFile);
  ASSERT_EQ(info.size(), info::kLength);
  Bytes expected(info::kLength, 0);
  for (size_t offset : {482, 483, 905}) expected[offset] = 1;
  expected[944] = 2;
  info::kVatRate.Store(expected, 7);
  info::kLastUseDate.Store(expected, common::TodayText());
  EXPECT_EQ(info, expected);
}

TEST_F(ReceivablesFilesTest, EarlierLayoutFieldsMoveIntoPlaceAtOpen) {
  Bytes info = CompanyReceivablesInfo();
  info::kVatRate.Store(info, 0);
  info::kEarlierVatRate.Store(info, 10);
  // The earlier layout's byte at offset 928 must reappear at 931. The zero VAT rate is replaced by
  // the earlier field's 10, both on disk and in the copy held in memory.
  info[928] = 3;
  WriteFileBytes(kReceivablesInfoFile, info);
  Receivables().Open();
  const Bytes written = ReadFileBytes(kReceivablesInfoFile);
  EXPECT_EQ(info::kVatRate.Load(written), 10.0L);
  EXPECT_EQ(written[931], 3);
  EXPECT_EQ(info::kVatRate.Load(Receivables().Info()), 10.0L);
  Receivables().Close();
}

}  // namespace
}  // namespace qx::receivables
