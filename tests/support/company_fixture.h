// Small fixture companies for the subledger tests: records added to open tables with the keys a
// test gives, numbered flat-file records, the engine started for one station, and the test base
// that opens a kind's company for each test. The company directory is a ScratchDirectory entered
// for the test, as a company directory is the current directory during a run.
#ifndef QX_TESTS_SUPPORT_COMPANY_FIXTURE_H_
#define QX_TESTS_SUPPORT_COMPANY_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <span>
#include <string>
#include <vector>

#include "common/cp874.h"
#include "common/user_interface.h"
#include "datafiles/data_access.h"
#include "isam/engine.h"
#include "isam/file_block.h"
#include "ledger/ledger_files.h"
#include "subledger/file_set.h"
#include "support/files.h"
#include "support/scratch_directory.h"

namespace qx::testing {

using Bytes = std::vector<uint8_t>;

// `count` records of `length` bytes, record i (from 0) filled with the byte i + 1.
inline Bytes NumberedRecords(size_t count, size_t length) {
  Bytes bytes;
  for (size_t i = 0; i < count; ++i) bytes.insert(bytes.end(), length, static_cast<uint8_t>(i + 1));
  return bytes;
}

// Adds `record` to the open table `handle` with key i + 1 = keys[i]; returns its reference.
inline int32_t AddWithKeys(isam::DataFileHandle handle, std::span<const uint8_t> record,
                           const std::vector<std::string>& keys) {
  int32_t reference = 0;
  datafiles::AddDataRecord(
      handle, [&](std::span<const uint8_t>, int key) { return keys[static_cast<size_t>(key - 1)]; },
      static_cast<int>(keys.size()), &reference, record);
  return reference;
}

// Reads the record that key `key_number` = `key` finds in `handle`; empty when none.
inline Bytes FindRecord(isam::DataFileHandle handle, int key_number, const std::string& key,
                        size_t length) {
  int32_t reference = 0;
  datafiles::FindDataKey(handle, key_number, &reference, key);
  if (!datafiles::DataOk) return {};
  Bytes record(length);
  datafiles::ReadDataRecord(handle, reference, record);
  return record;
}

// Number of live records of an open table.
inline int32_t RecordCount(isam::DataFileHandle handle) {
  isam::FileBlockInfo info;
  isam::GetFileBlockInfo(handle, &info);
  return info.records_allocated - info.free_count;
}

// Adds an account to GLFILE01 with key 1 `code`.
inline void AddAccount(const std::string& code) {
  const Bytes record(ledger::kAccountLength, 0);
  AddWithKeys(ledger::Ledger().accounts, record, {code, "B" + code, "C" + code});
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

// What a kind's fixture company is made of.
struct FixtureCompany {
  subledger::FileSet& files;
  Bytes info;                             // the information record
  void (*add_party)(const std::string&);  // adds a creditor or customer
  std::vector<std::string> parties;
  std::vector<std::string> accounts;
};

// A kind's company for each test: its information file written, the engine started for one
// station, the kind's set opened (FileSet::Open), its parties and accounts added, all behind a
// scripted user interface; the set is closed after the test.
class SubledgerCompanyTest : public ::testing::Test {
 protected:
  explicit SubledgerCompanyTest(FixtureCompany company) : company_(std::move(company)) {}

  void SetUp() override {
    WriteFileBytes(company_.files.descriptor().info_file, company_.info);
    engine_ = std::make_unique<SingleStationEngine>();
    try {
      company_.files.Open();
    } catch (const common::ProgramEnd&) {
      for (const auto& call : ui_.calls()) ADD_FAILURE() << common::Cp874ToUtf8(call.text);
      throw;
    }
    open_ = true;
    for (const std::string& code : company_.parties) company_.add_party(code);
    for (const std::string& code : company_.accounts) AddAccount(code);
  }
  void TearDown() override {
    if (open_) company_.files.Close();
    engine_.reset();
  }

  ScratchDirectory directory_{ScratchDirectory::Enter::kYes};
  common::ScriptedUserInterface ui_;
  common::ScopedUserInterface scoped_ui_{&ui_};
  std::unique_ptr<SingleStationEngine> engine_;

 private:
  FixtureCompany company_;
  bool open_ = false;
};

}  // namespace qx::testing

#endif  // QX_TESTS_SUPPORT_COMPANY_FIXTURE_H_
