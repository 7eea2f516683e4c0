// Cost of the company list at its largest: a list of 900 rows (USERDRV_INI=9), every row an
// entry with a directory and some with a report-template directory, in a scratch start folder
// below $TMPDIR (or /tmp). Loading and saving go through the file system; a save forces the new
// list to the disk before it takes the old one's place, so its figure is mostly that of the disk.
//
//   bench_company_list [--benchmark_filter=REGEX]
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/user_interface.h"
#include "company/company_list.h"
#include "company/company_window_model.h"
#include "config/configuration.h"

namespace qx::company {
namespace {

namespace fs = std::filesystem;

constexpr int kRows = 900;

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// Rows 1..900 named "Company N" (the last one "Last Company"), each with a directory below the
// folder; every tenth has a template directory. The directories exist only for the rows that
// the choice and the editor use.
std::string ListContent(const std::string& folder) {
  std::string content;
  for (int row = 1; row <= kRows; ++row) {
    const std::string name = row == kRows ? "Last Company" : "Company " + std::to_string(row);
    content += name + ";" + folder + "/data/" + std::to_string(row);
    if (row % 10 == 0) content += "|" + folder + "/rept/" + std::to_string(row);
    content += "\r\n";
  }
  return content;
}

// A scratch start folder with the 900-row list, its settings and a console port that answers
// yes into the void; the configuration points at it while the benchmark runs.
class Scratch {
 public:
  Scratch() : out_(&sink_), ui_(true, out_), scoped_ui_(&ui_) {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/qxbench-XXXXXX";
    folder_ = mkdtemp(pattern.data());
    fs::create_directories(folder_ + "/data/1");
    config::ResetConfiguration();
    config::Configuration& config = config::Config();
    config.paths.start_directory = folder_;
    config.paths.company_list_directory = folder_;
    config.paths.shared_settings_file = folder_ + "/QXACC.INI";
    config.paths.configuration_file = folder_ + "/QXACC.CFG";
    WriteFile(folder_ + "/QXACC.INI", "USERDRV_INI=9\r\n");
    WriteFile(folder_ + "/QXACC.CFG", "LOOKANDFEEL=0\r\nOPENCOMPANY_DIR=" + folder_ +
                                          "/data/1\r\nOPENCOMPANY_COMPANY=Company 1\r\n"
                                          "OPENCOMPANY_SELECT=0\r\nOPENCOMPANY_COLPOSITION=335\r\n");
    WriteFile(folder_ + "/USERDRV9.INI", ListContent(folder_));
    config::LoadConfiguration();
  }
  ~Scratch() {
    std::error_code ignored;
    fs::current_path("/", ignored);
    fs::remove_all(folder_, ignored);
    config::ResetConfiguration();
  }
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  std::stringbuf sink_;
  std::ostream out_;
  common::ConsoleUserInterface ui_;
  common::ScopedUserInterface scoped_ui_;
};

void BM_ParseList(benchmark::State& state) {
  Scratch scratch;
  const std::string content = ListContent(scratch.folder());
  const RememberedSelection remembered{scratch.folder() + "/data/1", "COMPANY 1", false};
  for (auto _ : state) benchmark::DoNotOptimize(ParseCompanyList(content, kRows, remembered));
}
BENCHMARK(BM_ParseList)->Unit(benchmark::kMicrosecond);

// LoadCompanyList as the window runs it: the settings read again, then the list file.
void BM_LoadList(benchmark::State& state) {
  Scratch scratch;
  CompanyList list;
  for (auto _ : state) {
    LoadCompanyList(&list, nullptr);
    benchmark::DoNotOptimize(list);
  }
}
BENCHMARK(BM_LoadList)->Unit(benchmark::kMicrosecond);

void BM_ListContent(benchmark::State& state) {
  Scratch scratch;
  CompanyList list;
  LoadCompanyList(&list, nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(CompanyListContent(list));
}
BENCHMARK(BM_ListContent)->Unit(benchmark::kMicrosecond);

// SaveCompanyList: written beside, forced to the disk, renamed over the list.
void BM_SaveList(benchmark::State& state) {
  Scratch scratch;
  CompanyList list;
  LoadCompanyList(&list, nullptr);
  const std::string path = CompanyListPath();
  for (auto _ : state) SaveCompanyList(list, path, nullptr);
}
BENCHMARK(BM_SaveList)->Unit(benchmark::kMicrosecond);

// Creating and showing the window: the list-file checks, the settings and the load.
void BM_ModelOpen(benchmark::State& state) {
  Scratch scratch;
  for (auto _ : state) {
    CompanyWindowModel model;
    benchmark::DoNotOptimize(model.Open());
  }
}
BENCHMARK(BM_ModelOpen)->Unit(benchmark::kMicrosecond);

// One open model for the commands that follow, on the 900-row list.
class ModelBench {
 public:
  ModelBench() { model_.Open(); }
  CompanyWindowModel& model() { return model_; }

 private:
  Scratch scratch_;
  CompanyWindowModel model_;
};

void BM_ModelMoveDownAndUp(benchmark::State& state) {
  ModelBench bench;
  bench.model().SetCurrentRow(450);
  for (auto _ : state) {
    bench.model().MoveDown();
    bench.model().MoveUp();
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_ModelMoveDownAndUp)->Unit(benchmark::kMicrosecond);

// Insert at row 1 moves all 899 rows below it; removing the empty row moves them back.
void BM_ModelInsertAndRemoveAtTheTop(benchmark::State& state) {
  ModelBench bench;
  bench.model().SetCurrentRow(kRows);
  bench.model().Remove();  // the last row must be free for an insert
  bench.model().SetCurrentRow(1);
  for (auto _ : state) {
    bench.model().Insert();
    bench.model().Remove();
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_ModelInsertAndRemoveAtTheTop)->Unit(benchmark::kMicrosecond);

// Removing an entry asks first (answered yes); the removed entry is put back by an edit-free
// insert at the same row, so every round removes an entry.
void BM_ModelRemoveEntryAndInsert(benchmark::State& state) {
  ModelBench bench;
  bench.model().SetCurrentRow(1);
  for (auto _ : state) {
    bench.model().Remove();
    bench.model().Insert();
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_ModelRemoveEntryAndInsert)->Unit(benchmark::kMicrosecond);

// The worst searches: the only row that begins with the text is the last one, and a text that no
// name holds, which goes through all 900 names twice.
void BM_ModelSearch(benchmark::State& state, const char* text) {
  ModelBench bench;
  for (auto _ : state) benchmark::DoNotOptimize(bench.model().Search(text));
}
BENCHMARK_CAPTURE(BM_ModelSearch, last_row_begins, "last")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ModelSearch, contained_in_last_row, "T COMP")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ModelSearch, not_found, "zzz")->Unit(benchmark::kMicrosecond);

// The choice of the remembered entry with nothing to write: the directory check and the
// four-way comparison.
void BM_ModelChooseUnchanged(benchmark::State& state) {
  ModelBench bench;
  bench.model().SetCurrentRow(1);
  for (auto _ : state) benchmark::DoNotOptimize(bench.model().Choose());
}
BENCHMARK(BM_ModelChooseUnchanged)->Unit(benchmark::kMicrosecond);

// The entry editor on a row: filled, a name typed, accepted (the directory check) and applied.
void BM_ModelEditRow(benchmark::State& state) {
  ModelBench bench;
  bench.model().SetCurrentRow(1);
  for (auto _ : state) {
    EntryEditor editor = bench.model().BeginEdit();
    editor.SetName("Company 1");
    editor.Accept();
    bench.model().ApplyEdit(editor);
  }
}
BENCHMARK(BM_ModelEditRow)->Unit(benchmark::kMicrosecond);

void BM_ModelMenuState(benchmark::State& state) {
  ModelBench bench;
  int row = 0;
  for (auto _ : state) {
    bench.model().SetCurrentRow(row++ % kRows + 1);
    benchmark::DoNotOptimize(bench.model().ChooseEnabled());
    benchmark::DoNotOptimize(bench.model().ReportTemplateChecked());
    benchmark::DoNotOptimize(bench.model().RemoveCaption());
  }
}
BENCHMARK(BM_ModelMenuState)->Unit(benchmark::kMicrosecond);

// Closing after a change: the list saved (forced to the disk) and the directory restored.
void BM_ModelOpenChangeClose(benchmark::State& state) {
  Scratch scratch;
  for (auto _ : state) {
    CompanyWindowModel model;
    model.Open();
    model.MoveUp();
    model.Close();
  }
}
BENCHMARK(BM_ModelOpenChangeClose)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qx::company

BENCHMARK_MAIN();
