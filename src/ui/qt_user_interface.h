// The user-interface port in windows: messages and questions as the program's dialogs, the
// hourglass as the application's cursor, the wait window with the posting progress, the import
// log window, and the interrupted-repair dialog. Lives on the user-interface thread, after the
// QApplication is made.
#ifndef QX_UI_QT_USER_INTERFACE_H_
#define QX_UI_QT_USER_INTERFACE_H_

#include <QElapsedTimer>
#include <memory>

#include "common/user_interface.h"

namespace qx::ui {

class ImportLogWindow;
class WaitWindow;

class QtUserInterface : public common::UserInterface {
 public:
  // The shortest time between two paintings of the posting progress.
  static constexpr int kProgressIntervalMs = 100;

  QtUserInterface();
  ~QtUserInterface() override;

  void ShowInformation(const std::string& text) override;
  void ShowError(const std::string& text) override;
  // The error dialog with the explanation's lines under the message.
  void ShowErrorWithExplanation(const std::string& text, const std::string& explanation) override;
  bool AskYesNo(const std::string& text) override;
  void SetBusyCursor(bool busy) override;
  void ShowWaitWindow() override;
  void CloseWaitWindow() override;
  // Updates the wait window, painting it at most every kProgressIntervalMs and at the last row.
  void ShowPostingProgress(int row, int rows) override;
  // Shows the log in the import log window, made on first use and refreshed after; a log that
  // cannot be read shows nothing and reports nothing.
  void OpenImportLog(const std::string& path) override;
  bool AskRestoreTemporaryFile(const common::TemporaryFileFacts& facts) override;

  // The wait window while it is shown, else nullptr.
  WaitWindow* wait_window() const { return wait_window_.get(); }
  // The import log window once a log was shown, else nullptr.
  ImportLogWindow* log_window() const { return log_window_.get(); }
  // How often the posting progress was painted since the wait window was shown.
  int progress_paints() const { return progress_paints_; }

 private:
  std::unique_ptr<WaitWindow> wait_window_;
  std::unique_ptr<ImportLogWindow> log_window_;
  QElapsedTimer since_paint_;
  int busy_depth_ = 0;
  int progress_paints_ = 0;
};

}  // namespace qx::ui

#endif  // QX_UI_QT_USER_INTERFACE_H_
