#include "receivables/receivables_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "common/cp874.h"
#include "common/dates.h"
#include "platform/file.h"
#include "subledger/held_files.h"
#include "subledger/file_set.h"
#include "support/receivables_company.h"

namespace qx::receivables {
namespace {

using payables::testing::NumberedRecords;
using subledger::kTypeRecordLength;
using testing::Bytes;
using testing::CompanyReceivablesInfo;
using testing::ReadBytes;
using testing::WriteBytes;

constexpr common::ShortStringField kTypeName{0, 30};
constexpr common::ShortStringField kTypeAccount{31, 10};

Bytes RecordOf(const Bytes& file, size_t length, size_t index) {
  return Bytes(file.begin() + static_cast<ptrdiff_t>(index * length),
               file.begin() + static_cast<ptrdiff_t>((index + 1) * length));
}

class ReceivablesFilesTest : public ::testing::Test {
 protected:
  void OpenAndClose() {
    Receivables().Open();
    Receivables().Close();
  }

  payables::testing::CompanyDirectory directory_;
  common::ScriptedUserInterface ui_;
  common::ScopedUserInterface scoped_ui_{&ui_};
  payables::testing::SingleStationEngine engine_;
};

TEST_F(ReceivablesFilesTest, EmptyFilesGetTheirDefaults) {
  WriteBytes(kReceivablesInfoFile, {});
  OpenAndClose();
  Bytes expected = DefaultReceivablesInfo();
  info::kLastUseDate.Store(expected, common::TodayText());
  const Bytes info = ReadBytes(kReceivablesInfoFile);
  EXPECT_EQ(info, expected);
  EXPECT_EQ(info.size(), info::kLength);
  EXPECT_EQ(info[482], 1);
  EXPECT_EQ(info[905], 1);
  EXPECT_EQ(info[944], 2);
  EXPECT_EQ(info::kVatRate.Load(info), 7.0L);
  const Bytes types = ReadBytes(kReceivablesTypeFile);
  ASSERT_EQ(types.size(), 60 * kTypeRecordLength);
  EXPECT_EQ(kTypeName.Load(RecordOf(types, kTypeRecordLength, 0)), common::Tis("ลูกหนี้การค้า"));
  EXPECT_EQ(kTypeName.Load(RecordOf(types, kTypeRecordLength, 1)), common::Tis("ลูกหนี้อื่น"));
  EXPECT_TRUE(ReadBytes(kReceivablesBufferFile).empty());
  for (const char* table : {"ARFILE01.DAT", "ARFILE05.DAT", "BIFILE01.DAT", "GLFILE01.DAT"}) {
    EXPECT_FALSE(ReadBytes(table).empty()) << table;
  }
}

TEST_F(ReceivablesFilesTest, EarlierLayoutFieldsAndTheTypeDefaults) {
  Bytes info = CompanyReceivablesInfo();
  info::kVatRate.Store(info, 0);
  info::kEarlierVatRate.Store(info, 10);
  info[928] = 3;
  WriteBytes(kReceivablesInfoFile, info);
  Receivables().Open();
  const Bytes written = ReadBytes(kReceivablesInfoFile);
  EXPECT_EQ(info::kVatRate.Load(written), 10.0L);
  EXPECT_EQ(written[931], 3);
  EXPECT_EQ(info::kOtherReceivablesAccount.Load(written), "");
  const Bytes types = ReadBytes(kReceivablesTypeFile);
  EXPECT_EQ(kTypeAccount.Load(RecordOf(types, kTypeRecordLength, 0)), "1130");
  EXPECT_EQ(kTypeAccount.Load(RecordOf(types, kTypeRecordLength, 1)), "1140");
  Receivables().Close();
}

TEST_F(ReceivablesFilesTest, RecordsBeyondTheSlotsAreKept) {
  WriteBytes(kReceivablesInfoFile, CompanyReceivablesInfo());
  Bytes types = NumberedRecords(61, kTypeRecordLength);
  std::fill(types.begin(), types.begin() + 2 * kTypeRecordLength, 0);
  WriteBytes(kReceivablesTypeFile, types);
  const Bytes buffer = NumberedRecords(11, transaction::kLength);
  WriteBytes(kReceivablesBufferFile, buffer);
  OpenAndClose();
  const Bytes written = ReadBytes(kReceivablesTypeFile);
  ASSERT_EQ(written.size(), types.size());
  EXPECT_TRUE(std::equal(written.begin() + 2 * kTypeRecordLength, written.end(),
                         types.begin() + 2 * kTypeRecordLength));
  EXPECT_EQ(ReadBytes(kReceivablesBufferFile), buffer);
}

TEST_F(ReceivablesFilesTest, HeldInformationFileAtCloseIsNamedAndTheRestStillCloses) {
  WriteBytes(kReceivablesInfoFile, CompanyReceivablesInfo());
  const Bytes buffer = NumberedRecords(2, transaction::kLength);
  WriteBytes(kReceivablesBufferFile, buffer);
  Receivables().Open();
  const Bytes info_after_open = ReadBytes(kReceivablesInfoFile);
  WriteBytes(kReceivablesBufferFile, {});
  const auto patience = subledger::SetHeldFilePatience(std::chrono::milliseconds(200));
  const platform::Handle holder =
      platform::CreateFile(kReceivablesInfoFile, platform::Access::kRead,
                           platform::ShareMode::kExclusive, platform::Disposition::kOpenExisting);
  ASSERT_NE(holder, platform::kInvalidHandle);
  try {
    Receivables().Close();
    ADD_FAILURE() << "the close wrote a held ARINFO.DAT";
  } catch (const datafiles::FlatFileError& error) {
    EXPECT_NE(std::string(error.what()).find("ARINFO.DAT"), std::string::npos);
  }
  platform::CloseHandle(holder);
  subledger::SetHeldFilePatience(patience);
  EXPECT_EQ(ReadBytes(kReceivablesBufferFile), buffer);
  EXPECT_EQ(Receivables().Table(kCustomers), nullptr);
  EXPECT_EQ(Receivables().Table(kBilling), nullptr);
  EXPECT_EQ(ReadBytes(kReceivablesInfoFile), info_after_open);
}

}  // namespace
}  // namespace qx::receivables
