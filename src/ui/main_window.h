// The main window, `TForm_Import_Main` (client 537 x 120, fixed size, centred): the CSV file to
// import with its browse button, "AP" or "AR", "&Next >" and "&Close", the red warning and the
// version. Its caption is the CompanyDirectory. "&Next >" runs the import in its handler; the
// window is then ready for the next file, the field and the option unchanged.
//
//   control             object name          at (left, top), size     text
//   label               Label1               10, 8                    "File to import (.csv):"
//   file field          Inp_1                10, 32; width 517        tab order 2; "..." inside
//   option AP           cxRadioButton_AP     446, 10; 41 x 22         checked at start; tab 0
//   option AR           cxRadioButton_AR     490, 10; 45 x 22         tab 1
//   "&Next >"           cxButton1            181, 65; 85 x 25         Enter; disabled at start
//   "&Close"            cxButton2            270, 65; 85 x 25         tab 4
//   warning             Label_Warning        108, 97                  red, bold, 12 pixels
//   version             Label_Version        495, 97                  "V 0.35", 11 pixels
#ifndef QX_UI_MAIN_WINDOW_H_
#define QX_UI_MAIN_WINDOW_H_

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QFileDialog;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace qx::ui {

class MainWindow : public QWidget {
 public:
  // The window for the company in `company_directory` (UTF-8 path).
  explicit MainWindow(std::string company_directory);

  // Called when the window has closed (the program's end); by default nothing.
  void set_on_closed(std::function<void()> on_closed) { on_closed_ = std::move(on_closed); }
  // Set when an import ended the program: the exit code. The window has closed itself then.
  std::optional<int> program_end() const { return program_end_; }

  // "&Next >": the file named in the field is imported as the option says, unless it does not
  // exist ("File not found.", nothing else changes).
  void Next();
  // The browse button: the file-open dialog; a chosen file's full path fills the field, and the
  // focus moves to "&Next >" when it is enabled by then.
  void Browse();
  // The file-open dialog the browse button runs: the filter "*.csv;*.txt" or "*.*", an existing
  // file only; the current directory is left as it is.
  std::unique_ptr<QFileDialog> MakeFileDialog();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void UpdateNextEnabled();

  std::string company_directory_;
  QLineEdit* file_field_;
  QToolButton* browse_;
  QRadioButton* ap_;
  QRadioButton* ar_;
  QPushButton* next_;
  QPushButton* close_;
  std::function<void()> on_closed_;
  std::optional<int> program_end_;
};

}  // namespace qx::ui

#endif  // QX_UI_MAIN_WINDOW_H_
