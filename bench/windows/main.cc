// Benchmarks of the windows, run on the offscreen platform (QT_QPA_PLATFORM=offscreen is set
// when nothing else is):
//
//   qxbench-windows company-window [ROUNDS]
//       a company list of 900 rows (USERDRV_INI=9): opening the window until it is painted,
//       scrolling to the last row and back, and a search typed into the window; the median and
//       the worst of ROUNDS rounds (default 20)
//   qxbench-windows posting [ROWS] [ROUNDS]
//       two demo companies with clean payables files of ROWS rows (default 100000), imported side
//       by side: one through the main window with the wait window and its progress, the other by
//       qximport-batch --yes; ROUNDS rounds (default 1), each on fresh companies, the order
//       alternating, so that a noisy machine weighs on both alike. The fresh companies are
//       written to disk before either import, so that neither pays for the other's writeback.
//       Each side's wall time and processor time (user + system) are given: on a machine that
//       other work shares, the wall time mostly measures the waiting for a processor, and the
//       processor time is the fair figure of what each side costs.
//   qxbench-windows ports [ROWS] [ROUNDS]
//       the same, but the batch side is the console port's import run in this very process
//       (qximport-batch's port answering yes), so that only the ports differ: what the windows,
//       the wait window and its progress cost, apart from what one process costs beside another
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/import_run.h"
#include "common/user_interface.h"
#include "company/company_window_model.h"
#include "config/configuration.h"
#include "payables/payables_import.h"
#include "ui/company_window.h"
#include "ui/main_window.h"
#include "ui/qt_user_interface.h"

namespace {

namespace fs = std::filesystem;

double Milliseconds(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }

struct Figures {
  std::vector<double> samples;
  double Median() {
    std::sort(samples.begin(), samples.end());
    const size_t middle = samples.size() / 2;
    return samples.size() % 2 == 1 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
  }
  double Worst() const { return *std::max_element(samples.begin(), samples.end()); }
};

// Answers every modal dialog shown from now on by pressing its default button (Enter).
void AnswerDialogsWithEnter() {
  auto* timer = new QTimer;
  timer->setInterval(1);
  QObject::connect(timer, &QTimer::timeout, [] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr || !dialog->isVisible()) return;
    QWidget* target = dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
  });
  timer->start();
}

fs::path ScratchFolder(const char* name) {
  fs::path folder = fs::temp_directory_path() / (std::string("qxbench-") + name + "-" +
                                                 std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

int CompanyWindow(int rounds) {
  const fs::path root = ScratchFolder("company-window");
  const std::string list = root.string();
  qx::config::ResetConfiguration();
  {
    std::ofstream(root / "QXACC.INI", std::ios::binary) << "USERDRV_INI=9\r\n";
    std::ofstream out(root / "USERDRV9.INI", std::ios::binary);
    for (int i = 1; i <= 900; ++i) {
      out << "Company " << i << ";" << list << "/data" << i << "\r\n";
    }
  }
  qx::config::Configuration& config = qx::config::Config();
  config.paths.start_directory = list;
  config.paths.company_list_directory = list;
  config.paths.shared_settings_file = list + "/QXACC.INI";
  config.paths.configuration_file = list + "/QXACC.CFG";
  fs::current_path(root);
  qx::common::ScriptedUserInterface quiet;
  qx::common::ScopedUserInterface scoped(&quiet);
  AnswerDialogsWithEnter();

  Figures open, scroll, search;
  int rows = 0;
  for (int round = 0; round < rounds; ++round) {
    QElapsedTimer timer;
    timer.start();
    qx::company::CompanyWindowModel model;
    qx::ui::CompanyWindow window(model);
    if (!window.Open()) {
      std::fprintf(stderr, "the company list could not be opened\n");
      return 1;
    }
    window.show();
    window.repaint();
    QCoreApplication::processEvents();
    open.samples.push_back(Milliseconds(timer));
    rows = window.grid()->rowCount();

    timer.restart();
    window.grid()->setCurrentCell(rows - 1, 0);
    window.grid()->scrollToBottom();
    window.repaint();
    window.grid()->setCurrentCell(0, 0);
    window.grid()->scrollToTop();
    window.repaint();
    scroll.samples.push_back(Milliseconds(timer));

    timer.restart();
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_9, Qt::NoModifier, QStringLiteral("9"));
    QApplication::sendEvent(window.grid(), &typed);  // the box opens holding "9"; Enter finds
    window.repaint();
    search.samples.push_back(Milliseconds(timer));
    if (window.grid()->currentRow() != 8) {
      std::fprintf(stderr, "the search did not find Company 9 (row %d)\n", window.grid()->currentRow() + 1);
      return 1;
    }
    window.CloseModel();
  }
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(root);
  std::printf("company window, %d rows, %d rounds (median / worst, ms):\n", rows, rounds);
  std::printf("  open     %8.2f / %8.2f\n", open.Median(), open.Worst());
  std::printf("  scroll   %8.2f / %8.2f\n", scroll.Median(), scroll.Worst());
  std::printf("  search   %8.2f / %8.2f\n", search.Median(), search.Worst());
  return 0;
}

// A demo company whose clean payables file holds `rows` rows, made by qxdemo in a process of its
// own, so that the windowed import's process holds nothing the making left behind.
bool MakeCompany(const std::string& directory, int rows) {
  const std::string command = std::string(QX_BUILD_BIN_DIR "/qxdemo '") + directory +
                              "' --rows " + std::to_string(rows) + " >/dev/null";
  return std::system(command.c_str()) == 0;
}

// Processor time (user + system) in seconds of this process or of its waited-for children.
double ProcessorSeconds(int who) {
  struct rusage usage {};
  getrusage(who, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// What one import cost; wall < 0 when it failed.
struct Cost {
  double wall = -1;
  double processor = 0;
};

// The batch tool on `company`'s clean payables file.
Cost BatchImport(const std::string& company) {
  const std::string command = std::string(QX_BUILD_BIN_DIR "/qximport-batch --company '") +
                              company + "' --ap '" + company + "/samples/ap_clean.csv' --yes 2>/dev/null";
  const double processor = ProcessorSeconds(RUSAGE_CHILDREN);
  QElapsedTimer timer;
  timer.start();
  const int status = std::system(command.c_str());
  Cost cost;
  cost.wall = timer.nsecsElapsed() / 1e9;
  cost.processor = ProcessorSeconds(RUSAGE_CHILDREN) - processor;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) cost.wall = -1;
  return cost;
}

// The same import through the console port of qximport-batch, in this process.
Cost ConsoleImport(const std::string& company) {
  std::ostringstream messages;
  qx::common::ConsoleUserInterface ui(true, messages);
  qx::common::ScopedUserInterface scoped(&ui);
  const std::string file = company + "/samples/ap_clean.csv";
  const double processor = ProcessorSeconds(RUSAGE_SELF);
  QElapsedTimer timer;
  timer.start();
  const qx::app::ImportResult result =
      qx::app::ImportFile(qx::payables::PayablesImport(), company, file);
  Cost cost;
  cost.wall = timer.nsecsElapsed() / 1e9;
  cost.processor = ProcessorSeconds(RUSAGE_SELF) - processor;
  if (result.outcome != qx::app::ImportOutcome::kPosted || result.program_end) cost.wall = -1;
  return cost;
}

// The same import through the main window: the file named, "&Next >" pressed, the question and
// the finish message answered with Enter.
Cost WindowedImport(const std::string& company) {
  qx::ui::QtUserInterface ui;
  qx::common::ScopedUserInterface scoped(&ui);
  qx::ui::MainWindow window(company);
  window.show();
  window.findChild<QLineEdit*>("Inp_1")->setText(QString::fromStdString(company + "/samples/ap_clean.csv"));
  const double processor = ProcessorSeconds(RUSAGE_SELF);
  QElapsedTimer timer;
  timer.start();
  window.findChild<QPushButton*>("cxButton1")->click();
  Cost cost;
  cost.wall = timer.nsecsElapsed() / 1e9;
  cost.processor = ProcessorSeconds(RUSAGE_SELF) - processor;
  std::printf("  (the wait window was painted %d times)\n", ui.progress_paints());
  if (window.program_end()) cost.wall = -1;
  return cost;
}

// `in_process`: the batch side is ConsoleImport rather than qximport-batch.
int Posting(int rows, int rounds, bool in_process) {
  const char* const other = in_process ? "console port" : "qximport-batch";
  Cost (*const import_other)(const std::string&) = in_process ? ConsoleImport : BatchImport;
  const fs::path root = ScratchFolder("posting");
  setenv("APPDATA", (root / "settings").c_str(), 1);
  setenv("TEMP", (root / "temp").c_str(), 1);
  fs::create_directories(root / "settings");
  fs::create_directories(root / "temp");
  AnswerDialogsWithEnter();
  Figures batch_wall, windowed_wall, batch_processor, windowed_processor;
  for (int round = 0; round < rounds; ++round) {
    const std::string for_batch = (root / ("batch" + std::to_string(round))).string();
    const std::string for_windows = (root / ("windows" + std::to_string(round))).string();
    if (!MakeCompany(for_batch, rows) || !MakeCompany(for_windows, rows)) {
      std::fprintf(stderr, "the demo companies could not be made\n");
      return 1;
    }
    ::sync();
    Cost b, w;
    if (round % 2 == 0) {
      b = import_other(for_batch);
      w = WindowedImport(for_windows);
    } else {
      w = WindowedImport(for_windows);
      b = import_other(for_batch);
    }
    if (b.wall < 0 || w.wall < 0) {
      std::fprintf(stderr, "an import failed (batch %.3f, windowed %.3f)\n", b.wall, w.wall);
      return 1;
    }
    std::printf("round %d: %s %.3f s (processor %.3f s), windowed %.3f s (processor "
                "%.3f s): wall %+.1f%%, processor %+.1f%%\n",
                round + 1, other, b.wall, b.processor, w.wall, w.processor, (w.wall / b.wall - 1) * 100,
                (w.processor / b.processor - 1) * 100);
    batch_wall.samples.push_back(b.wall);
    windowed_wall.samples.push_back(w.wall);
    batch_processor.samples.push_back(b.processor);
    windowed_processor.samples.push_back(w.processor);
  }
  const double bw = batch_wall.Median(), ww = windowed_wall.Median();
  const double bp = batch_processor.Median(), wp = windowed_processor.Median();
  std::printf("posting %d payables rows, median of %d: %s %.3f s, windowed %.3f s, "
              "windowed %+.1f%%\n", rows, rounds, other, bw, ww, (ww / bw - 1) * 100);
  std::printf("  processor time: %s %.3f s, windowed %.3f s, windowed %+.1f%%\n", other, bp,
              wp, (wp / bp - 1) * 100);
  fs::remove_all(root);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  setvbuf(stdout, nullptr, _IOLBF, 0);  // each round's line as it comes, also into a file
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "company-window") return CompanyWindow(argc > 2 ? std::atoi(argv[2]) : 20);
  if (what == "posting" || what == "ports") {
    return Posting(argc > 2 ? std::atoi(argv[2]) : 100000, argc > 3 ? std::atoi(argv[3]) : 1,
                   what == "ports");
  }
  std::fprintf(stderr, "usage: qxbench-windows company-window [ROUNDS] | posting|ports [ROWS] "
                       "[ROUNDS]\n");
  return 2;
}
