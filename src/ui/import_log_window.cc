/*
 * Reads a code page 874 log into a read-only plain-text view and offers a clipboard copy, a UTF-8
 * copy on disk, and the original file in the system viewer. ReadImportLog does the reading and
 * line-end handling; Load changes path_ and the view only after it succeeds, so a failed load
 * leaves the previous log shown. Copying and saving work from the view's text, not from the file.
 */
#include "ui/import_log_window.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <fstream>
#include <iterator>

#include "common/cp874.h"
#include "platform/process.h"
#include "ui/message_dialogs.h"
#include "ui/text.h"
#include "ui/window_setup.h"

namespace qx::ui {
namespace {

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

}  // namespace

std::optional<QString> ReadImportLog(const std::string& path) {
  // Binary mode keeps the stream from translating line ends, so the loop below sees every CR.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reaching the end of the file is normal; bad() catches only a read error.
  if (in.bad()) return std::nullopt;
  std::string lines;
  lines.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    // A CR is dropped only when an LF follows: "a\r\nb" becomes "a\nb", while a lone CR is kept.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    lines += bytes[i];
  }
  // One trailing line end is dropped so the view shows no empty last line: "x\r\n" gives "x". An
  // empty file gives the empty text, not nullopt.
  if (!lines.empty() && lines.back() == '\n') lines.pop_back();
  return FromCp874(lines);
}

ImportLogWindow::ImportLogWindow() : QWidget(nullptr, Qt::Window) {
  setObjectName("Form_ImportLog");
  setFont(DesignFont());
  path_label_ = new QLabel(this);
  path_label_->setObjectName("Label_Path");
  path_label_->setTextFormat(Qt::PlainText);
  path_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  view_ = new QPlainTextEdit(this);
  view_->setObjectName("Memo_Log");
  view_->setReadOnly(true);
  view_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The system's monospaced face for the Latin columns; Thai letters fall back to a Thai face,
  // which places the vowel and tone marks on their consonants (the Thai monospaced face sets them
  // beside it, which makes the text unreadable).
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(14);
  view_->setFont(mono);
  QPushButton* copy = Button(this, "Btn_CopyAll", QStringLiteral("&Copy all"));
  QPushButton* save = Button(this, "Btn_SaveUtf8", QStringLiteral("&Save UTF-8 copy..."));
  QPushButton* open = Button(this, "Btn_OpenEditor", QStringLiteral("&Open in text editor"));
  QPushButton* close = Button(this, "Btn_Close", QStringLiteral("Close"));
  connect(copy, &QPushButton::clicked, this, [this] { CopyAll(); });
  connect(save, &QPushButton::clicked, this, [this] { AskAndSaveUtf8Copy(); });
  connect(open, &QPushButton::clicked, this, [this] { OpenInEditor(); });
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(copy);
  buttons->addWidget(save);
  buttons->addWidget(open);
  buttons->addStretch();
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(path_label_);
  layout->addWidget(view_);
  layout->addLayout(buttons);
  resize(760, 420);
}

bool ImportLogWindow::Load(const std::string& path) {
  std::optional<QString> text = ReadImportLog(path);
  if (!text) return false;
  path_ = path;
  const QString shown = FromUtf8(path);
  // The title uses the last path segment: "/tmp/in/log.txt" gives "log.txt - Import log".
  setWindowTitle(shown.section(u'/', -1) + QStringLiteral(" - Import log"));
  path_label_->setText(shown);
  view_->setPlainText(*text);
  return true;
}

QString ImportLogWindow::Text() const { return view_->toPlainText(); }

void ImportLogWindow::CopyAll() const { QGuiApplication::clipboard()->setText(Text()); }

bool ImportLogWindow::SaveUtf8Copy(const QString& target) {
  QSaveFile file(target);
  QByteArray bytes = Text().toUtf8();
  // The final LF that ReadImportLog removed is put back; an empty log gives a zero-byte file.
  if (!bytes.isEmpty()) bytes += '\n';
  // QSaveFile writes to a temporary file and commit() replaces the target, so on any failure, a
  // short write included, the target is left untouched.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    ShowMessageDialog(MessageKind::kError,
                      QStringLiteral("ไม่สามารถบันทึกแฟ้ม ") + target + QStringLiteral(" ได้.\n") +
                          file.errorString());
    return false;
  }
  return true;
}

void ImportLogWindow::OpenInEditor() const { platform::OpenWithDefaultViewer(path_); }

void ImportLogWindow::AskAndSaveUtf8Copy() {
  // The suggested name appends to the log's own path, e.g. "imp.log" gives "imp.log.utf8.txt";
  // cancelling returns the empty text and nothing is written.
  const QString target = QFileDialog::getSaveFileName(
      this, QStringLiteral("Save UTF-8 copy"), FromUtf8(path_) + QStringLiteral(".utf8.txt"),
      QStringLiteral("*.txt (*.txt);;*.* (*)"), nullptr, QFileDialog::DontUseNativeDialog);
  if (!target.isEmpty()) SaveUtf8Copy(target);
}

}  // namespace qx::ui
