/*
 * Runs the main window for one company directory: the user picks AP or AR, names a file, and Next
 * imports it with the import of that kind. Next stays disabled while the field is empty. When an
 * import ends the program, the result is kept in program_end_ and the window closes, and
 * closeEvent then calls on_closed_. The window has a fixed size, absolute child geometry, and
 * opens centred on the primary screen.
 */
#include "ui/main_window.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>

#include "app/import_run.h"
#include "payables/payables_import.h"
#include "platform/directories.h"
#include "receivables/receivables_import.h"
#include "ui/text.h"
#include "ui/window_setup.h"

namespace qx::ui {
namespace {

// Used both for the fixed size and for centring on the screen.
constexpr int kClientWidth = 537;
constexpr int kClientHeight = 120;

// Only positions the label; callers size it with adjustSize() after setting its font.
QLabel* Label(QWidget* parent, const char* name, const QString& text, int left, int top) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->move(left, top);
  return label;
}

}  // namespace

MainWindow::MainWindow(std::string company_directory)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      company_directory_(std::move(company_directory)) {
  setObjectName("MainForm");
  setFont(DesignFont());
  setWindowTitle(FromUtf8(company_directory_));
  setFixedSize(kClientWidth, kClientHeight);

  Label(this, "Label1", QStringLiteral("File to import (.csv):"), 10, 8)->adjustSize();

  ap_ = new QRadioButton(QStringLiteral("AP"), this);
  ap_->setObjectName("cxRadioButton_AP");
  ap_->setGeometry(446, 10, 41, 22);
  // Both radio buttons share this parent and are auto-exclusive, so exactly one stays checked from
  // here on.
  ap_->setChecked(true);
  ar_ = new QRadioButton(QStringLiteral("AR"), this);
  ar_->setObjectName("cxRadioButton_AR");
  ar_->setGeometry(490, 10, 45, 22);

  file_field_ = new QLineEdit(this);
  file_field_->setObjectName("Inp_1");
  file_field_->setMaxLength(32767);
  file_field_->setGeometry(10, 32, 517, 24);
  // The browse button is a child of the field, inside its right edge; its geometry is computed
  // from the field's size set just above, and the 24-pixel text margin keeps typed text from
  // running under it.
  browse_ = new QToolButton(file_field_);
  browse_->setObjectName("Inp_1_Browse");
  browse_->setText(QStringLiteral("…"));
  browse_->setCursor(Qt::ArrowCursor);
  // NoFocus keeps the button out of the tab chain set below.
  browse_->setFocusPolicy(Qt::NoFocus);
  browse_->setGeometry(file_field_->width() - 24, 1, 23, file_field_->height() - 2);
  file_field_->setTextMargins(0, 0, 24, 0);

  next_ = new QPushButton(QStringLiteral("&Next >"), this);
  next_->setObjectName("cxButton1");
  next_->setGeometry(181, 65, 85, 25);
  next_->setEnabled(false);
  close_ = new QPushButton(QStringLiteral("&Close"), this);
  close_->setObjectName("cxButton2");
  close_->setGeometry(270, 65, 85, 25);

  QLabel* warning = Label(this, "Label_Warning",
                          QStringLiteral("*** WARNING: FOR TECHNICAL SUPPORT ONLY! ***"), 108, 97);
  warning->setFont(DesignFont(12, true));
  warning->setStyleSheet(QStringLiteral("color: red"));
  warning->adjustSize();
  QLabel* version = Label(this, "Label_Version", QStringLiteral("V 0.35"), 495, 97);
  version->setFont(DesignFont(11));
  version->adjustSize();

  setTabOrder(ap_, ar_);
  setTabOrder(ar_, file_field_);
  setTabOrder(file_field_, next_);
  setTabOrder(next_, close_);

  // Typing and both radio clicks re-evaluate Next.
  connect(file_field_, &QLineEdit::textChanged, this, [this] { UpdateNextEnabled(); });
  connect(ap_, &QRadioButton::clicked, this, [this] { UpdateNextEnabled(); });
  connect(ar_, &QRadioButton::clicked, this, [this] { UpdateNextEnabled(); });
  connect(browse_, &QToolButton::clicked, this, [this] { Browse(); });
  connect(next_, &QPushButton::clicked, this, [this] { Next(); });
  connect(close_, &QPushButton::clicked, this, &QWidget::close);

  // Centres on the primary screen: a 1920 x 1080 screen at the origin gives x = (1920 - 537) / 2 =
  // 691 and y = (1080 - 120) / 2 = 480. Without a screen the default placement stays.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    move(area.x() + (area.width() - kClientWidth) / 2, area.y() + (area.height() - kClientHeight) / 2);
  }
}

// Written per option, as the window always had it: one of the two is always checked, so only
// the field decides.
void MainWindow::UpdateNextEnabled() {
  const bool has_text = !file_field_->text().isEmpty();
  next_->setEnabled((ap_->isChecked() && has_text) || (ar_->isChecked() && has_text));
}

void MainWindow::Next() {
  // The name is used as typed. A relative one is taken from the directory current at the
  // click, where its existence is tested too, not from the company directory that the run
  // enters before it opens the file.
  const std::string typed = ToUtf8(file_field_->text());
  // An existing name is made absolute here, before the import changes directory; a name that does
  // not exist is passed on as typed.
  const std::string file = platform::FileExists(typed) ? platform::FullPath(typed) : typed;
  // AR checked picks the receivables import; otherwise it is payables.
  const app::ImportKind& kind =
      ar_->isChecked() ? receivables::ReceivablesImport() : payables::PayablesImport();
  const app::ImportResult result = app::ImportFile(kind, company_directory_, file);
  // Without a program end the window stays open for another file.
  if (result.program_end) {
    program_end_ = result.program_end;
    close();
  }
}

std::unique_ptr<QFileDialog> MainWindow::MakeFileDialog() {
  auto dialog = std::make_unique<QFileDialog>(this);
  dialog->setObjectName("OpenDialog1");
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setOption(QFileDialog::ReadOnly);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setNameFilters({QStringLiteral("*.csv;*.txt (*.csv *.txt)"), QStringLiteral("*.* (*)")});
  dialog->setSizeGripEnabled(true);
  return dialog;
}

void MainWindow::Browse() {
  std::unique_ptr<QFileDialog> dialog = MakeFileDialog();
  // Cancelling or selecting nothing leaves the field as it was.
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return;
  file_field_->setText(dialog->selectedFiles().constFirst());
  // The focus moves to Next only when the new text has enabled it.
  if (next_->isEnabled()) next_->setFocus();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // Enter anywhere in the window clicks Next when enabled and is swallowed otherwise; other keys
  // go to the base class.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (next_->isEnabled()) next_->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Each time the window is shown the caret starts in the file field.
  file_field_->setFocus();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  // The base class handles the event first; on_closed_ is optional and runs only when set.
  if (on_closed_) on_closed_();
}

}  // namespace qx::ui
