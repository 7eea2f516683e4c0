#include "ui/program.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "common/user_interface.h"
#include "config/startup.h"
#include "ui/company_window.h"
#include "ui/main_window.h"
#include "ui/qt_user_interface.h"
#include "ui/text.h"
#include "ui/window_setup.h"

namespace qx::ui {
namespace {

constexpr char kOffscreen[] = "offscreen";

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Sets the platforms to try: the one the user named, or the desktop's, and then the offscreen
// one, so that a display that cannot be reached gives a message instead of the toolkit's abort.
// True when the offscreen platform was asked for by name (tests and benchmarks run so).
bool ChoosePlatform() {
  const std::string named = Environment("QT_QPA_PLATFORM");
  if (named == kOffscreen) return true;
  const std::string platforms =
      named.empty() ? PlatformsToTry(Environment("DISPLAY"), Environment("WAYLAND_DISPLAY"))
                    : named + ";" + kOffscreen;
  setenv("QT_QPA_PLATFORM", platforms.c_str(), 1);
  return false;
}

// Silences the toolkit while it looks for a display: what it would say of one it cannot reach
// (or of the offscreen stand-in) is said in the program's own line.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString&) {
  if (type == QtFatalMsg) std::abort();
}

int RunWindows() {
  if (config::InitialiseStartup() == config::StartupResult::kAnotherInstanceRunning) return 0;
  std::string company_directory;
  if (!ChooseCompany(&company_directory)) return 0;
  MainWindow window(company_directory);
  window.set_on_closed([] { QCoreApplication::quit(); });
  window.show();
  QApplication::exec();
  return window.program_end().value_or(0);
}

}  // namespace

std::string PlatformsToTry(const std::string& display, const std::string& wayland_display) {
  std::string platforms;
  if (!wayland_display.empty()) platforms += "wayland;";
  if (!display.empty() || wayland_display.empty()) platforms += "xcb;";
  return platforms + kOffscreen;
}

int RunQxImport32(int argc, char** argv) {
  const bool offscreen_asked = ChoosePlatform();
  const QtMessageHandler previous = qInstallMessageHandler(QuietMessages);
  QApplication application(argc, argv);
  qInstallMessageHandler(previous);
  if (!offscreen_asked && QGuiApplication::platformName() == QLatin1String(kOffscreen)) {
    std::fprintf(stderr,
                 "qximport32: no display to show its windows on (DISPLAY is not set or cannot "
                 "be reached); qximport-batch imports without one.\n");
    return kExitNoDisplay;
  }
  QApplication::setFont(DesignFont());
  QApplication::setQuitOnLastWindowClosed(false);
  QtUserInterface ui;
  common::ScopedUserInterface scoped_ui(&ui);
  try {
    return RunWindows();
  } catch (const common::ProgramEnd& end) {
    return end.exit_code();
  } catch (const std::exception& error) {
    ui.ShowError(std::string(error.what()));
    return 1;
  }
}

}  // namespace qx::ui
