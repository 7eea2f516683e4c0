// The three small dialogs of the company window, each a thin view over its part of the company
// window's model:
//   EntryEditorDialog     "Edit Company" (client 494 x 150): Edit1 the name (at most 50
//                         characters), Edit2 the data directory with a folder browser,
//                         cxButton1 "ตกลง" (also F10; disabled at first), Btn_Cancel "ยกเลิก" (Esc)
//   ReportTemplateView    "Report Template" (client 491 x 158): cxRadioButton1 the program's
//                         default, cxRadioButton2 a custom directory in Edit1, OK (F10), cancel
//   SearchBox             "ค้นหาชื่อกิจการ" (client 329 x 27): one field of at most 50 characters;
//                         Enter accepts, Esc gives the empty text
// The dialogs do no I/O of their own: the model's Accept() decides and reports.
#ifndef QX_UI_COMPANY_DIALOGS_H_
#define QX_UI_COMPANY_DIALOGS_H_

#include <QDialog>
#include <QString>
#include <QWidget>
#include <functional>

#include "company/company_window_model.h"

class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace qx::ui {

// A directory field with a button that browses the folders from the root, always giving full
// paths. The field carries `name` as its object name.
class PathField : public QWidget {
 public:
  PathField(QWidget* parent, const char* name);

  QLineEdit* edit() const { return edit_; }
  // Called with the new text after the user typed or browsed.
  void set_on_edited(std::function<void(const QString&)> on_edited) {
    on_edited_ = std::move(on_edited);
  }

 private:
  void Browse();

  QLineEdit* edit_;
  QToolButton* button_;
  std::function<void(const QString&)> on_edited_;
};

class EntryEditorDialog : public QDialog {
 public:
  // Over `editor`, which must outlive the dialog.
  explicit EntryEditorDialog(company::EntryEditor& editor);

  // OK or F10: closes with Accepted when the editor accepts, else moves the focus as it says.
  void Ok();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowEditorState();

  company::EntryEditor& editor_;
  QLineEdit* name_;
  PathField* directory_;
  QPushButton* ok_;
};

class ReportTemplateView : public QDialog {
 public:
  // Over `dialog`, which must outlive the view.
  explicit ReportTemplateView(company::ReportTemplateDialog& dialog);

  // OK or F10.
  void Ok();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  company::ReportTemplateDialog& dialog_;
  QRadioButton* default_;
  QRadioButton* custom_;
  PathField* path_;
};

class SearchBox : public QDialog {
 public:
  // Opens holding `typed`, the caret after it.
  explicit SearchBox(const QString& typed = {});

  // The text after Enter; the empty text after Esc.
  QString Result() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLineEdit* field_;
};

}  // namespace qx::ui

#endif  // QX_UI_COMPANY_DIALOGS_H_
