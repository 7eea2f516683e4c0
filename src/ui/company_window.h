// The company window, `TForm_OpenCompany` (caption "Select Directory", client 714 x 367): the
// company list as a grid, the check box for the automatic choice, and "เลือก", "แก้ไข", "ออก".
// A thin view over company::CompanyWindowModel: it shows what the model gives and turns the
// user's clicks, keys and menu into the model's commands.
//
// The grid, Grid1: a header row, then one row per entry; the name column (its stored width,
// resizable), the data directory (the rest of the width) and the hidden report-template column;
// whole rows selected, 26 pixels high, in the ColourTheme's bands, the RememberedCompany's row
// in bold. Keys in the window:
//   Enter            choose (when "เลือก" is enabled)     F10      choose
//   Esc              close with cancel                    F5       edit
//   Ins / Del        insert / remove                      F8       search
//   Ctrl+Up / Down   move the entry                       F9       report template
//   Ctrl+Shift+F5    open the list file                   a character from 32 to 254: search
//                                                         with that character typed
#ifndef QX_UI_COMPANY_WINDOW_H_
#define QX_UI_COMPANY_WINDOW_H_

#include <QDialog>
#include <QString>
#include <memory>
#include <string>

#include "company/company_window_model.h"

class QCheckBox;
class QMenu;
class QPushButton;
class QTableWidget;

namespace qx::ui {

class CompanyWindow : public QDialog {
 public:
  // Over `model`, which must outlive the window and is not opened yet.
  explicit CompanyWindow(company::CompanyWindowModel& model);

  // Opens the model and, unless that cancels, shows the window modally; closes the model on
  // every way out. True when a company was chosen (the model holds it).
  bool Run();

  // Opens the model and fills the window without showing it; false when the window must close
  // at once with cancel. Run() does this first; tests use it to drive the window shown with
  // show().
  bool Open();
  // True when Open() asked for the editor on row 1 at once.
  bool edit_first_row() const { return edit_first_row_; }
  // Closes the model (saving what changed) if it is open. Run() does this on every way out.
  void CloseModel();

  // The grid's popup menu for the current row, built as it is when opened.
  std::unique_ptr<QMenu> BuildPopupMenu();

  // The commands, as the keys, the buttons and the menu run them.
  void ChooseCurrent();
  void EditCurrent();
  void Insert();
  void Remove();
  void MoveUp();
  void MoveDown();
  void Search(const QString& typed);
  void ReportTemplate();
  void OpenListFile();

  // The grid.
  QTableWidget* grid() const { return grid_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void done(int result) override;

 private:
  bool HandleKey(QKeyEvent* event);
  void FillRows();
  void FillRow(int row);
  void ShowCurrentRow();
  void UpdateSelectEnabled();
  void ShowContextMenu(const QPoint& position);
  int RunDialog(QDialog* dialog);

  company::CompanyWindowModel& model_;
  QTableWidget* grid_;
  QCheckBox* auto_select_;
  QPushButton* select_;
  QPushButton* edit_;
  QPushButton* exit_;
  bool edit_first_row_ = false;
  bool model_open_ = false;
  bool filling_ = false;
};

// ChooseCompany: the company window over a new model, always shown. True when the user chose an
// entry with a directory; *company_directory then holds it (UTF-8 path).
bool ChooseCompany(std::string* company_directory);

}  // namespace qx::ui

#endif  // QX_UI_COMPANY_WINDOW_H_
