// The file-set mechanics, run over both kinds' descriptors: what each kind's bytes are (its
// defaults, its earlier layouts) is tested with the kind.
#include "subledger/file_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/cp874.h"
#include "common/dates.h"
#include "datafiles/fatal_error.h"
#include "isam/engine.h"
#include "payables/payables_files.h"
#include "payables/payables_layout.h"
#include "platform/file.h"
#include "receivables/receivables_files.h"
#include "receivables/receivables_layout.h"
#include "subledger/held_files.h"
#include "support/company_fixture.h"
#include "support/patience.h"
#include "support/payables_company.h"
#include "support/receivables_company.h"

namespace qx::subledger {
namespace {

using qx::testing::Bytes;
using qx::testing::NumberedRecords;
using qx::testing::ReadFileBytes;
using qx::testing::WriteFileBytes;

// The type record's name and account fields, at offsets 0 and 31, read without the kind's own
// layout.
constexpr common::ShortStringField kTypeName{0, 30};
constexpr common::ShortStringField kTypeAccount{31, 10};

// What a test needs to know of one kind's set, written out rather than read from the
// descriptor, so that a wrong descriptor shows.
struct Kind {
  const char* name;
  FileSet& (*files)();
  Bytes (*company_info)();  // trade account and other account set, see the two below
  const char* trade_account;
  const char* other_account;
  const char* info_file;
  const char* type_file;
  const char* buffer_file;
  // Each damaged buffer below is one record of this length plus a few bytes.
  size_t buffer_record_length;
  const char* trade_type_name;  // UTF-8
  const char* other_type_name;
  std::vector<const char*> tables;  // every table of the set
  common::ShortStringField other_account_field;
  common::ShortStringField last_use_date_field;
  // The order in which the suite's programs open the files: the type list before the buffer,
  // and a table opened only after the ledger.
  bool types_before_buffer;
  const char* table_after_ledger;  // nullptr: none
};

// Payables open the type list before the buffer and have no table waiting for the ledger.
// Receivables open the buffer first and make BIFILE01 only after the ledger.
const Kind& PayablesKind() {
  static const Kind kind{
      "payables", payables::Payables, payables::testing::CompanyPayablesInfo, "2100", "2110",
      "APINFO.DAT", "APTYPE.DAT", "APTBUF.DAT", 640, "เจ้าหนี้การค้า", "เจ้าหนี้อื่น",
      {"APFILE01", "APFILE02", "APFILE03", "APFILE04", "APFILE05", "POFILE01", "GLFILE01"},
      payables::info::kOtherCreditorsAccount, payables::info::kLastUseDate, true, nullptr};
  return kind;
}

const Kind& ReceivablesKind() {
  static const Kind kind{
      "receivables", receivables::Receivables, receivables::testing::CompanyReceivablesInfo,
      "1130", "1140", "ARINFO.DAT", "ARTYPE.DAT", "ARTBUF.DAT", 582, "ลูกหนี้การค้า", "ลูกหนี้อื่น",
      {"ARFILE01", "ARFILE02", "ARFILE03", "ARFILE04", "ARFILE05", "BIFILE01", "GLFILE01"},
      receivables::info::kOtherReceivablesAccount, receivables::info::kLastUseDate, false,
      "BIFILE01"};
  return kind;
}

// Copies record number index from a file of fixed-length records, counting from 0.
Bytes RecordOf(const Bytes& file, size_t length, size_t index) {
  return Bytes(file.begin() + static_cast<ptrdiff_t>(index * length),
               file.begin() + static_cast<ptrdiff_t>((index + 1) * length));
}

// A table counts as made when its NAME.DAT file exists in the current directory.
bool TableExists(const std::string& name) { return std::filesystem::exists(name + ".DAT"); }

// Each test enters a new scratch directory with a scripted interface and a single-station engine.
// The file set comes from the kind's accessor.
class FileSetTest : public ::testing::TestWithParam<const Kind*> {
 protected:
  const Kind& kind() const { return *GetParam(); }
  FileSet& files() const { return kind().files(); }

  void WriteCompanyInfo() { WriteFileBytes(kind().info_file, kind().company_info()); }

  void OpenAndClose() {
    files().Open();
    files().Close();
  }

  qx::testing::ScratchDirectory directory_{qx::testing::ScratchDirectory::Enter::kYes};
  common::ScriptedUserInterface ui_;
  common::ScopedUserInterface scoped_ui_{&ui_};
  qx::testing::SingleStationEngine engine_;
};

TEST_P(FileSetTest, EmptyFilesGetTheirDefaultsAndEveryTableIsMade) {
  WriteFileBytes(kind().info_file, {});
  OpenAndClose();
  // The empty information file becomes the descriptor's defaults plus today's date. The type list
  // gets 60 records: the trade and other type names, then zeros. The buffer stays empty, and
  // GLBOOK.DAT gets 30 records of 270 bytes.
  Bytes expected = files().descriptor().default_info();
  kind().last_use_date_field.Store(expected, common::TodayText());
  EXPECT_EQ(ReadFileBytes(kind().info_file), expected);
  const Bytes types = ReadFileBytes(kind().type_file);
  ASSERT_EQ(types.size(), 60 * kTypeRecordLength);
  EXPECT_EQ(kTypeName.Load(RecordOf(types, kTypeRecordLength, 0)),
            common::Tis(kind().trade_type_name));
  EXPECT_EQ(kTypeName.Load(RecordOf(types, kTypeRecordLength, 1)),
            common::Tis(kind().other_type_name));
  EXPECT_EQ(RecordOf(types, kTypeRecordLength, 2), Bytes(kTypeRecordLength, 0));
  EXPECT_TRUE(ReadFileBytes(kind().buffer_file).empty());
  EXPECT_EQ(ReadFileBytes("GLBOOK.DAT").size(), 30u * 270u);
  for (const char* table : kind().tables) EXPECT_TRUE(TableExists(table)) << table;
}

TEST_P(FileSetTest, EmptyTypeListTakesTheAccountsAndTheSettingsLoseTheOtherOne) {
  WriteCompanyInfo();
  files().Open();
  const Bytes types = ReadFileBytes(kind().type_file);
  ASSERT_EQ(types.size(), 60 * kTypeRecordLength);
  EXPECT_EQ(kTypeAccount.Load(RecordOf(types, kTypeRecordLength, 0)), kind().trade_account);
  EXPECT_EQ(kTypeAccount.Load(RecordOf(types, kTypeRecordLength, 1)), kind().other_account);
  Bytes expected_info = kind().company_info();
  // Filling an empty type list puts the accounts into type records 0 and 1. It also clears the
  // other account from the settings, leaving the rest of the company's bytes as they were.
  kind().other_account_field.Store(expected_info, "");
  EXPECT_EQ(ReadFileBytes(kind().info_file), expected_info);
  files().Close();
}

TEST_P(FileSetTest, TypeListThatIsNotEmptyIsLeftAsItIs) {
  WriteCompanyInfo();
  WriteFileBytes(kind().type_file, Bytes(kTypeRecordLength, 'T'));
  OpenAndClose();
  EXPECT_EQ(ReadFileBytes(kind().type_file), Bytes(kTypeRecordLength, 'T'));
  // When the type list already has records, the other account stays in the settings.
  EXPECT_EQ(kind().other_account_field.Load(ReadFileBytes(kind().info_file)), kind().other_account);
}

TEST_P(FileSetTest, RecordsBeyondTheSlotsAreKept) {
  WriteCompanyInfo();
  // 62 types whose first two are empty: the defaults go into 1 and 2, the rest stay.
  Bytes types = NumberedRecords(62, kTypeRecordLength);
  std::fill(types.begin(), types.begin() + 2 * kTypeRecordLength, 0);
  WriteFileBytes(kind().type_file, types);
  const Bytes buffer = NumberedRecords(12, kind().buffer_record_length);
  WriteFileBytes(kind().buffer_file, buffer);
  OpenAndClose();
  const Bytes written = ReadFileBytes(kind().type_file);
  // All 62 records stay. Only the first two are filled, and records from index 2 on come back
  // unchanged, as does the 12-record buffer.
  ASSERT_EQ(written.size(), types.size());
  EXPECT_EQ(kTypeAccount.Load(RecordOf(written, kTypeRecordLength, 0)), kind().trade_account);
  EXPECT_TRUE(std::equal(written.begin() + 2 * kTypeRecordLength, written.end(),
                         types.begin() + 2 * kTypeRecordLength));
  EXPECT_EQ(ReadFileBytes(kind().buffer_file), buffer);
}

TEST_P(FileSetTest, BufferKeepsItsRecordsAndTheLastUseDateIsToday) {
  Bytes info = kind().company_info();
  // The old last use date is replaced by today at close, while the buffer records come back
  // unchanged.
  kind().last_use_date_field.Store(info, "01/01/60");
  WriteFileBytes(kind().info_file, info);
  const Bytes buffer = NumberedRecords(3, kind().buffer_record_length);
  WriteFileBytes(kind().buffer_file, buffer);
  OpenAndClose();
  EXPECT_EQ(ReadFileBytes(kind().buffer_file), buffer);
  EXPECT_EQ(kind().last_use_date_field.Load(ReadFileBytes(kind().info_file)), common::TodayText());
}

TEST_P(FileSetTest, DamagedBufferStopsTheOpenAndIsLeftAlone) {
  WriteCompanyInfo();
  // A buffer one record plus 7 bytes long makes the open throw. The close after it leaves the file
  // untouched.
  const Bytes damaged(kind().buffer_record_length + 7, 'x');
  WriteFileBytes(kind().buffer_file, damaged);
  EXPECT_THROW(files().Open(), datafiles::FlatFileError);
  files().Close();
  EXPECT_EQ(ReadFileBytes(kind().buffer_file), damaged);
}

// The order of opening is the kind's own: whether the type list is made before the buffer
// fails, and whether a table waits for the ledger (here a ledger book file of a broken length).
TEST_P(FileSetTest, FilesAreOpenedInTheKindsOrder) {
  WriteCompanyInfo();
  WriteFileBytes(kind().buffer_file, Bytes(kind().buffer_record_length + 1, 'x'));
  EXPECT_THROW(files().Open(), datafiles::FlatFileError);
  // Forgetting the flat files before the close means nothing from the failed open is written back.
  files().ForgetFlatFiles();
  files().Close();
  // Whether the type file exists after the buffer failure shows which of the two the kind opens
  // first.
  EXPECT_EQ(std::filesystem::exists(kind().type_file), kind().types_before_buffer);

  WriteFileBytes(kind().buffer_file, {});
  // Now the buffer is valid and GLBOOK.DAT is 271 bytes, one over a 270-byte record, so the open
  // fails at the ledger. Every table except the ledger's must exist by then, apart from the kind's
  // table opened after it.
  WriteFileBytes("GLBOOK.DAT", Bytes(271, 1));
  EXPECT_THROW(files().Open(), datafiles::FlatFileError);
  files().ForgetFlatFiles();
  files().Close();
  for (const char* table : kind().tables) {
    if (std::string(table) == "GLFILE01") continue;
    const bool after_ledger = kind().table_after_ledger != nullptr &&
                              std::string(table) == kind().table_after_ledger;
    EXPECT_EQ(TableExists(table), !after_ledger) << table;
  }
}

// After a start that failed half-way the close writes no flat file back.
TEST_P(FileSetTest, ForgottenFlatFilesAreNotWrittenBack) {
  Bytes info = kind().company_info();
  kind().last_use_date_field.Store(info, "01/01/60");
  WriteFileBytes(kind().info_file, info);
  WriteFileBytes(kind().type_file, Bytes(kTypeRecordLength, 'T'));
  const Bytes buffer = NumberedRecords(2, kind().buffer_record_length);
  WriteFileBytes(kind().buffer_file, buffer);
  files().Open();  // GLBOOK.DAT is made empty; a close would write its 30 slots
  // The buffer is emptied on disk after the open so that any write-back would show. After
  // forgetting, the info file keeps its old date, the buffer stays empty and GLBOOK.DAT gets no
  // slots.
  WriteFileBytes(kind().buffer_file, {});
  files().ForgetFlatFiles();
  files().Close();
  EXPECT_EQ(ReadFileBytes(kind().info_file), info);
  EXPECT_TRUE(ReadFileBytes(kind().buffer_file).empty());
  EXPECT_TRUE(ReadFileBytes("GLBOOK.DAT").empty());
}

TEST_P(FileSetTest, HeldInformationFileAtCloseIsNamedAndTheRestStillCloses) {
  WriteCompanyInfo();
  const Bytes buffer = NumberedRecords(2, kind().buffer_record_length);
  WriteFileBytes(kind().buffer_file, buffer);
  files().Open();
  const Bytes info_after_open = ReadFileBytes(kind().info_file);
  WriteFileBytes(kind().buffer_file, {});
  // Patience for a held file is cut to 200 ms, so the close gives up on the held file quickly.
  qx::testing::ScopedHeldFilePatience patience(std::chrono::milliseconds(200));
  // An exclusive handle on the information file makes its write at close fail.
  const platform::Handle holder =
      platform::CreateFile(kind().info_file, platform::Access::kRead,
                           platform::ShareMode::kExclusive, platform::Disposition::kOpenExisting);
  ASSERT_NE(holder, platform::kInvalidHandle);
  try {
    files().Close();
    // The close must throw FlatFileError naming the information file.
    ADD_FAILURE() << "the close wrote a held " << kind().info_file;
  } catch (const datafiles::FlatFileError& error) {
    EXPECT_NE(std::string(error.what()).find(kind().info_file), std::string::npos);
  }
  platform::CloseHandle(holder);
  // The buffer is still written back: its two records return although it was emptied after the
  // open. Every table before GLFILE01, the last in the list, is released. The info file stays as
  // the open left it.
  EXPECT_EQ(ReadFileBytes(kind().buffer_file), buffer);
  for (size_t i = 0; i < kind().tables.size() - 1; ++i) {
    EXPECT_EQ(files().Table(i), nullptr) << kind().tables[i];
  }
  EXPECT_EQ(ReadFileBytes(kind().info_file), info_after_open);
}

TEST_P(FileSetTest, EngineThatCannotStartEndsTheProgram) {
  WriteCompanyInfo();
  // The fixture's engine is already running, so the start inside Start is refused. The program
  // ends with the fatal data error exit code and reports an error with the prefix checked below.
  // The engine is left uninitialised and no table is made.
  ASSERT_TRUE(isam::EngineInitialised());  // a second start is refused
  try {
    files().Start(isam::kSingleUserMode);
    ADD_FAILURE() << "the run went on without its engine";
  } catch (const common::ProgramEnd& end) {
    EXPECT_EQ(end.exit_code(), datafiles::kExitFatalDataError);
  }
  const std::vector<std::string> errors = ui_.Texts(common::ScriptedUserInterface::Kind::kError);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.front().substr(0, 7), "10450: ");
  EXPECT_FALSE(isam::EngineInitialised());
  EXPECT_FALSE(TableExists(kind().tables.front()));
}

// Runs each test once per kind, named payables or receivables.
INSTANTIATE_TEST_SUITE_P(BothKinds, FileSetTest,
                         ::testing::Values(&PayablesKind(), &ReceivablesKind()),
                         [](const ::testing::TestParamInfo<const Kind*>& info) {
                           return std::string(info.param->name);
                         });

}  // namespace
}  // namespace qx::subledger
