// The import log window, where a refused import shows its log. The log on disk is code page 874
// with CR LF, which Linux editors misread, so the window shows its lines decoded, in a
// monospaced read-only view, with the file's path, and offers to copy them all, to save a UTF-8
// copy, and to open the file itself in the system's text editor. It is not modal: the user goes
// on with the main window while it is open.
#ifndef QX_UI_IMPORT_LOG_WINDOW_H_
#define QX_UI_IMPORT_LOG_WINDOW_H_

#include <QString>
#include <QWidget>
#include <optional>
#include <string>

class QLabel;
class QPlainTextEdit;

namespace qx::ui {

// The lines of a log file decoded from code page 874, joined by "\n" (CR LF and LF both end a
// line); nullopt when the file cannot be read.
std::optional<QString> ReadImportLog(const std::string& path);

class ImportLogWindow : public QWidget {
 public:
  ImportLogWindow();

  // Shows the log at `path` (UTF-8), replacing what the window showed; false, changing nothing,
  // when it cannot be read.
  bool Load(const std::string& path);

  // The lines shown.
  QString Text() const;
  // The path of the log shown.
  const std::string& path() const { return path_; }

  // Puts every line on the clipboard.
  void CopyAll() const;
  // Writes the lines as UTF-8 with LF line ends to `target`; false, after an error message, when
  // it cannot be written.
  bool SaveUtf8Copy(const QString& target);
  // Opens the log file in the system's text editor, without waiting.
  void OpenInEditor() const;

 private:
  void AskAndSaveUtf8Copy();

  std::string path_;
  QLabel* path_label_;
  QPlainTextEdit* view_;
};

}  // namespace qx::ui

#endif  // QX_UI_IMPORT_LOG_WINDOW_H_
