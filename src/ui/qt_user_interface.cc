/*
 * Implements the user-interface port with the program's windows. System texts arrive as code page
 * 874 and go through FromCp874; explanations and paths arrive as UTF-8. The interface owns the
 * wait window and the import log window. It counts the override cursors it pushes so that each one
 * can be popped, and it limits progress painting with an elapsed timer.
 */
#include "ui/qt_user_interface.h"

#include <QApplication>
#include <QCursor>

#include "ui/import_log_window.h"
#include "ui/message_dialogs.h"
#include "ui/repair_dialog.h"
#include "ui/text.h"
#include "ui/wait_window.h"
#include "ui/window_setup.h"

namespace qx::ui {

QtUserInterface::QtUserInterface() = default;

// Every cursor pushed by SetBusyCursor(true) is popped, so no hourglass outlives the interface.
QtUserInterface::~QtUserInterface() {
  while (busy_depth_ > 0) SetBusyCursor(false);
}

void QtUserInterface::ShowInformation(const std::string& text) {
  ShowMessageDialog(MessageKind::kInformation, FromCp874(text));
}

void QtUserInterface::ShowError(const std::string& text) {
  ShowMessageDialog(MessageKind::kError, FromCp874(text));
}

void QtUserInterface::ShowErrorWithExplanation(const std::string& text,
                                               const std::string& explanation) {
  QString lines = FromUtf8(explanation);
  while (lines.endsWith(u'\n')) lines.chop(1);
  ShowMessageDialog(MessageKind::kError, FromCp874(text), lines);
}

bool QtUserInterface::AskYesNo(const std::string& text) { return AskYesNoDialog(FromCp874(text)); }

// The hourglass covers every window of the program, as the screen cursor of Windows did.
void QtUserInterface::SetBusyCursor(bool busy) {
  if (busy) {
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    ++busy_depth_;
  } else if (busy_depth_ > 0) {
    QApplication::restoreOverrideCursor();
    --busy_depth_;
  }
}

void QtUserInterface::ShowWaitWindow() {
  // Any earlier wait window is replaced. PrepareWindow runs after show, and the timer and the
  // paint count restart from here.
  wait_window_ = std::make_unique<WaitWindow>();
  wait_window_->show();
  PrepareWindow(wait_window_.get());
  since_paint_.start();
  progress_paints_ = 0;
}

void QtUserInterface::CloseWaitWindow() { wait_window_.reset(); }

void QtUserInterface::ShowPostingProgress(int row, int rows) {
  if (wait_window_ == nullptr) return;
  const bool first = progress_paints_ == 0;
  // Example: calls at 0, 40 and 120 ms for rows 1, 2 and 3 of 50 paint rows 1 and 3. Row 50 is
  // always painted.
  if (!first && row != rows && since_paint_.elapsed() < kProgressIntervalMs) return;
  since_paint_.restart();
  ++progress_paints_;
  wait_window_->SetProgress(row, rows);
  // Only painting: the user's input waits until the run is over, as it does without progress.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtUserInterface::OpenImportLog(const std::string& path) {
  if (log_window_ == nullptr) {
    auto window = std::make_unique<ImportLogWindow>();
    // If the log cannot be loaded on first use, log_window_ stays null, and the next call builds a
    // new window.
    if (!window->Load(path)) return;
    log_window_ = std::move(window);
  } else if (!log_window_->Load(path)) {
    return;
  }
  // Only a hidden window is placed, so a visible window the user has moved is not moved back.
  if (!log_window_->isVisible()) PrepareWindow(log_window_.get());
  log_window_->show();
  log_window_->raise();
  log_window_->activateWindow();
}

bool QtUserInterface::AskRestoreTemporaryFile(const common::TemporaryFileFacts& facts) {
  RepairDialog dialog(facts);
  PrepareWindow(&dialog);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace qx::ui
