/*
 * Qt views for the company dialogs: a path field with a folder browser, the company entry editor,
 * the report template chooser and a one-line search box. The entry editor and the template chooser
 * each hold a company-side model. Every user edit is forwarded to that model, and its state is
 * read back to enable controls, place focus and decide whether to accept. In both of these dialogs
 * F10 acts as OK. Widgets use fixed geometry in fixed-size windows.
 */
#include "ui/company_dialogs.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "ui/text.h"
#include "ui/window_setup.h"

namespace qx::ui {
namespace {

constexpr Qt::WindowFlags kDialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, QRect place) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(place);
  return button;
}

QLabel* Label(QWidget* parent, const QString& text, int left, int top) {
  auto* label = new QLabel(text, parent);
  label->move(left, top);
  // Only the position is given, so the label is sized to its text.
  label->adjustSize();
  return label;
}

bool IsF10(QKeyEvent* event) {
  // Only a bare F10 counts; with a modifier held, the key goes to the base handling.
  return event->key() == Qt::Key_F10 && event->modifiers() == Qt::NoModifier;
}

}  // namespace

PathField::PathField(QWidget* parent, const char* name) : QWidget(parent) {
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QString::fromLatin1(name));
  button_ = new QToolButton(this);
  button_->setObjectName(QString::fromLatin1(name) + QStringLiteral("_Browse"));
  button_->setText(QStringLiteral("…"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(edit_);
  layout->addWidget(button_);
  // Focus given to the field goes to its line edit, so setFocus and the tab order land on the
  // text.
  setFocusProxy(edit_);
  // textEdited fires only on user typing, not on setText, so text set from a model is not echoed
  // back to it.
  connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (on_edited_) on_edited_(text);
  });
  connect(button_, &QToolButton::clicked, this, [this] { Browse(); });
}

void PathField::Browse() {
  // An empty field starts the browser at the filesystem root.
  const QString start = edit_->text().isEmpty() ? QStringLiteral("/") : edit_->text();
  const QString chosen = QFileDialog::getExistingDirectory(
      this, QString(), start, QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  // A cancelled browse gives an empty string and leaves the field and the callback untouched.
  if (chosen.isEmpty()) return;
  edit_->setText(chosen);
  // setText does not emit textEdited, so the chosen folder is reported to the callback here.
  if (on_edited_) on_edited_(chosen);
}

// --- EntryEditorDialog ---

EntryEditorDialog::EntryEditorDialog(company::EntryEditor& editor)
    : QDialog(nullptr, kDialogFlags), editor_(editor) {
  setObjectName("Form_OpenCompany_Edit");
  setWindowTitle(QStringLiteral("Edit Company"));
  setFont(DesignFont());
  setFixedSize(494, 150);
  Label(this, QStringLiteral("ชื่อกิจการ:"), 12, 14);
  name_ = new QLineEdit(this);
  name_->setObjectName("Edit1");
  // Typing is limited to the model's maximum name length.
  name_->setMaxLength(company::kMaxCompanyNameLength);
  name_->setGeometry(200, 10, 282, 24);
  Label(this, QStringLiteral("ไดเร็คทอรี่ของแฟ้มข้อมูล:"), 12, 52);
  directory_ = new PathField(this, "Edit2");
  directory_->setGeometry(200, 48, 282, 24);
  ok_ = Button(this, "cxButton1", QStringLiteral("ตกลง"), QRect(322, 112, 78, 26));
  ok_->setDefault(true);
  QPushButton* cancel = Button(this, "Btn_Cancel", QStringLiteral("ยกเลิก"), QRect(404, 112, 78, 26));
  // Tab moves from the name to the directory's line edit rather than to its wrapper widget.
  setTabOrder(name_, directory_->edit());

  // Loading the name with setText does not reach editor_.SetName, because textEdited fires only on
  // typing.
  name_->setText(FromUtf8(editor_.name()));
  // Sets the directory text, its enabled state and OK's enabled state from the editor before the
  // user acts.
  ShowEditorState();
  // The filter tells the editor each time focus enters the name field.
  name_->installEventFilter(this);
  connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
    editor_.SetName(ToUtf8(text));
    ShowEditorState();
  });
  directory_->set_on_edited(
      [this](const QString& text) { editor_.SetDirectory(ToUtf8(text)); });
  connect(ok_, &QPushButton::clicked, this, [this] { Ok(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The directory field follows the editor; the name field is the user's and is left alone.
void EntryEditorDialog::ShowEditorState() {
  const QString directory = FromUtf8(editor_.directory());
  // Compares first so that an unchanged directory is not set again, which would move the cursor.
  if (directory_->edit()->text() != directory) directory_->edit()->setText(directory);
  directory_->setEnabled(editor_.directory_enabled());
  ok_->setEnabled(editor_.ok_enabled());
}

void EntryEditorDialog::Ok() {
  // F10 reaches here even while the button is disabled, so the editor's OK flag is checked again.
  if (!editor_.ok_enabled()) return;
  if (editor_.Accept()) {
    accept();
    return;
  }
  // When the editor refuses, focus goes to the field it names: the directory for kDirectory,
  // otherwise the name.
  if (editor_.focus() == company::DialogFocus::kDirectory) {
    directory_->edit()->setFocus();
  } else {
    name_->setFocus();
  }
}

void EntryEditorDialog::keyPressEvent(QKeyEvent* event) {
  if (IsF10(event)) return Ok();
  QDialog::keyPressEvent(event);
}

void EntryEditorDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  name_->setFocus();
}

bool EntryEditorDialog::eventFilter(QObject* watched, QEvent* event) {
  // The event is not consumed; the base filter still decides its fate.
  if (watched == name_ && event->type() == QEvent::FocusIn) editor_.NameFocused();
  return QDialog::eventFilter(watched, event);
}

// --- ReportTemplateView ---

ReportTemplateView::ReportTemplateView(company::ReportTemplateDialog& dialog)
    : QDialog(nullptr, kDialogFlags), dialog_(dialog) {
  setObjectName("Form_OpenCompany_ReportTemplate");
  setWindowTitle(QStringLiteral("Report Template"));
  setFont(DesignFont());
  setFixedSize(491, 158);
  auto* group = new QGroupBox(QStringLiteral("กำหนดเท็มเพลตรายงาน"), this);
  group->setObjectName("cxGroupBox1");
  group->setGeometry(8, 6, 475, 106);
  default_ = new QRadioButton(QStringLiteral("ค่าปกติที่โปรแกรมกำหนดไว้"), group);
  default_->setObjectName("cxRadioButton1");
  default_->setGeometry(14, 26, 300, 22);
  custom_ = new QRadioButton(QStringLiteral("กำหนดเอง:"), group);
  custom_->setObjectName("cxRadioButton2");
  custom_->setGeometry(14, 58, 100, 22);
  path_ = new PathField(group, "Edit1");
  path_->setGeometry(116, 57, 347, 24);
  QPushButton* ok = Button(this, "cxButton1", QStringLiteral("ตกลง"), QRect(319, 122, 78, 26));
  ok->setDefault(true);
  QPushButton* cancel = Button(this, "Btn_Cancel", QStringLiteral("ยกเลิก"), QRect(403, 122, 78, 26));

  (dialog_.custom() ? custom_ : default_)->setChecked(true);
  // The path text and its enabled state are loaded before any signal is connected, so loading them
  // reports nothing back to the model.
  path_->edit()->setText(FromUtf8(dialog_.path()));
  path_->setEnabled(dialog_.path_enabled());
  // Each radio tells the model which choice was made and then rereads whether the path may be
  // edited.
  auto choose = [this](bool custom) {
    dialog_.SetCustom(custom);
    path_->setEnabled(dialog_.path_enabled());
  };
  // clicked fires only for user clicks, not for setChecked, so the initial check above does not
  // call SetCustom.
  connect(default_, &QRadioButton::clicked, this, [choose] { choose(false); });
  connect(custom_, &QRadioButton::clicked, this, [choose] { choose(true); });
  path_->set_on_edited([this](const QString& text) { dialog_.SetPath(ToUtf8(text)); });
  connect(ok, &QPushButton::clicked, this, [this] { Ok(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ReportTemplateView::Ok() {
  // A refused accept leaves the dialog open without moving focus.
  if (dialog_.Accept()) accept();
}

void ReportTemplateView::keyPressEvent(QKeyEvent* event) {
  if (IsF10(event)) return Ok();
  QDialog::keyPressEvent(event);
}

void ReportTemplateView::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The model chooses the first focus: the path edit for kPath, otherwise the default radio
  // button.
  if (dialog_.focus() == company::DialogFocus::kPath) {
    path_->edit()->setFocus();
  } else {
    default_->setFocus();
  }
}

// --- SearchBox ---

SearchBox::SearchBox(const QString& typed) : QDialog(nullptr, kDialogFlags) {
  setObjectName("Form_OpenCompany_Search");
  setWindowTitle(QStringLiteral("ค้นหาชื่อกิจการ"));
  setFont(DesignFont());
  // Just tall enough for the single line edit.
  setFixedSize(329, 27);
  field_ = new QLineEdit(this);
  field_->setObjectName("Edit1");
  field_->setMaxLength(company::kMaxSearchTextLength);
  field_->setGeometry(2, 2, 325, 23);
  field_->setText(typed);
  // The cursor starts after the text that was already typed, so further typing appends.
  field_->setCursorPosition(static_cast<int>(typed.size()));
  // Enter accepts. Closing the window rejects, and Result then gives an empty string.
  connect(field_, &QLineEdit::returnPressed, this, &QDialog::accept);
}

QString SearchBox::Result() const {
  // Any result other than Accepted gives an empty QString, the same as an accepted empty field.
  return result() == QDialog::Accepted ? field_->text() : QString();
}

void SearchBox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  field_->setFocus();
  // Undoes any selection that focusing may apply and puts the cursor at the end, so typing extends
  // the text instead of replacing it.
  field_->deselect();
  field_->setCursorPosition(static_cast<int>(field_->text().size()));
}

}  // namespace qx::ui
