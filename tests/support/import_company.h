// Fixture companies for the import-run tests: the demo company made in a scratch folder, and
// the kinds' tables opened afterwards to see what a run left on file.
#ifndef QX_TESTS_SUPPORT_IMPORT_COMPANY_H_
#define QX_TESTS_SUPPORT_IMPORT_COMPANY_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/import_run.h"
#include "common/user_interface.h"
#include "datafiles/data_access.h"
#include "demo/demo_company.h"
#include "isam/engine.h"
#include "isam/file_block.h"
#include "payables/payables_files.h"
#include "payables/payables_import.h"
#include "platform/directories.h"
#include "receivables/receivables_files.h"
#include "receivables/receivables_import.h"
#include "support/company_fixture.h"
#include "support/files.h"
#include "support/scratch_directory.h"

namespace qx::app::testing {

// The year of every fixture company: the year start is 01/01/69 and period 13 is January 2569.
inline constexpr char kYear[] = "69";

// `kind` with the engine started for one station: a run's course does not depend on the engine's
// mode.
inline ImportKind OneStation(ImportKind kind) {
  kind.engine_mode = isam::kSingleUserMode;
  return kind;
}

// The payables kind with the engine started for one station.
inline ImportKind OneStationPayables() { return OneStation(payables::PayablesImport()); }

// The receivables kind with the engine started for one station.
inline ImportKind OneStationReceivables() { return OneStation(receivables::ReceivablesImport()); }

using qx::testing::ReadFile;
using qx::testing::WriteFile;

using qx::testing::RecordCount;

// A kind's file set opened in a company directory for looking at it, closed again (flat files
// written back as a run does) at the end of the scope.
class OpenedCompany {
 public:
  OpenedCompany(const std::string& directory, bool receivables)
      : previous_(platform::CurrentDirectory()),
        files_(receivables ? receivables::Receivables() : payables::Payables()) {
    platform::SetCurrentDirectory(directory);
    files_.Start(isam::kSingleUserMode);
  }
  ~OpenedCompany() {
    files_.End();
    platform::SetCurrentDirectory(previous_);
  }
  OpenedCompany(const OpenedCompany&) = delete;
  OpenedCompany& operator=(const OpenedCompany&) = delete;

  // The record that key `key_number` = `key` finds in `handle`; empty when none.
  static std::vector<uint8_t> Find(isam::DataFileHandle handle, int key_number,
                                   const std::string& key, size_t length) {
    int32_t reference = 0;
    datafiles::FindDataKey(handle, key_number, &reference, key);
    if (!datafiles::DataOk) return {};
    std::vector<uint8_t> record(length);
    datafiles::ReadDataRecord(handle, reference, record);
    return record;
  }

 private:
  std::string previous_;
  subledger::FileSet& files_;
};

// A demo company (year 69) in a scratch folder, and a scripted user interface for the run.
class ImportCompanyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    company_ = temp_.path() + "/company";
    demo::DemoCompanyOptions options;
    options.year = kYear;
    demo::MakeDemoCompany(company_, options);
    start_directory_ = platform::CurrentDirectory();
  }

  // The path of file `name` in the company's samples folder.
  std::string Sample(const std::string& name) const {
    return company_ + "/" + demo::kSamplesFolder + "/" + name;
  }

  // Runs `kind` on `csv_path` with the calls of earlier runs forgotten.
  ImportResult Run(const ImportKind& kind, const std::string& csv_path) {
    ui_.ClearCalls();
    return RunImport(kind, company_, csv_path);
  }

  // The texts of the calls of one kind in the last run.
  std::vector<std::string> Texts(common::ScriptedUserInterface::Kind kind) const {
    return ui_.Texts(kind);
  }

  qx::testing::ScratchDirectory temp_;
  std::string company_;
  std::string start_directory_;
  common::ScriptedUserInterface ui_;
  common::ScopedUserInterface scoped_ui_{&ui_};
};

}  // namespace qx::app::testing

#endif  // QX_TESTS_SUPPORT_IMPORT_COMPANY_H_
