/*
 * Builds the message dialog and the yes/no dialog by hand with fixed pixel geometry. Local helpers
 * make the standard picture, a text label sized to its text, and the bottom panel that holds the
 * buttons. SizeDialog then fixes the client size and centres that panel on the bottom edge. Each
 * free function builds its dialog on the stack, passes it to PrepareWindow for the configured font
 * and the screen position, runs it modally, and destroys it on return.
 */
#include "ui/message_dialogs.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

#include "ui/window_setup.h"

namespace qx::ui {
namespace {

constexpr int kPictureSize = 32;
constexpr int kMargin = 12;
constexpr int kExtraWidth = 88;  // the picture, the margins and the space right of the text
constexpr int kButtonWidth = 66;
constexpr int kButtonHeight = 25;
// Every dialog height keeps room for this panel, plus 8 pixels above it and 4 below.
constexpr int kPanelHeight = 29;

QLabel* Picture(QWidget* parent, QStyle::StandardPixmap which) {
  auto* picture = new QLabel(parent);
  picture->setObjectName("Image1");
  // The style's own message-box icon is scaled to 32 x 32, so the picture follows the platform's
  // look.
  picture->setPixmap(parent->style()->standardIcon(which).pixmap(kPictureSize, kPictureSize));
  picture->setGeometry(kMargin, kMargin, kPictureSize, kPictureSize);
  return picture;
}

// The text label at `left`, sized to its text in the design font.
QLabel* TextLabel(QWidget* parent, const QString& text, int left) {
  auto* label = new QLabel(text, parent);
  label->setObjectName("Label1");
  label->setTextFormat(Qt::PlainText);
  label->setFont(DesignFont());
  label->move(left, kMargin);
  // The size is taken after the design font is set, and callers read the label's width to widen
  // the dialog.
  label->adjustSize();
  return label;
}

// The bottom panel that holds the buttons; SizeDialog keeps it centred at the bottom.
QWidget* BottomPanel(QWidget* parent, int panel_width) {
  auto* panel = new QWidget(parent);
  panel->setObjectName("Panel1");
  panel->resize(panel_width, kPanelHeight);
  return panel;
}

// setFixedSize stops the user from resizing. The panel is centred at the bottom: for a width of
// 300, a 160-wide panel sits at left 70 and top height − 29.
void SizeDialog(QDialog* dialog, QWidget* panel, int width, int height) {
  dialog->setFixedSize(width, height);
  panel->move((width - panel->width()) / 2, height - panel->height());
}

}  // namespace

MessageDialog::MessageDialog(MessageKind kind, const QString& text, const QString& explanation)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowStaysOnTopHint),
      text_(text),
      explanation_(explanation) {
  constexpr int kTextLeft = 60;
  constexpr int kClientHeight = 88;
  constexpr int kMinimumWidth = 198;
  setObjectName("Form_DisplayMessage");
  setFont(DesignFont());
  const bool information = kind == MessageKind::kInformation;
  setWindowTitle(information ? QStringLiteral("Information") : QStringLiteral("Error"));
  Picture(this, information ? QStyle::SP_MessageBoxInformation : QStyle::SP_MessageBoxCritical);
  QLabel* label = TextLabel(this, text, kTextLeft);
  // Example: a text 150 pixels wide gives 150 + 88 = 238; a text 80 wide gives 168, which is
  // raised to the minimum of 198.
  int width = std::max(label->width() + kExtraWidth, kMinimumWidth);
  int height = kClientHeight;
  // The explanation is placed below this point, and the height grows from it.
  int text_bottom = label->y() + label->height();
  if (!explanation.isEmpty()) {
    auto* lines = new QLabel(explanation, this);
    lines->setObjectName("Label_Explanation");
    lines->setTextFormat(Qt::PlainText);
    // Only the explanation can be selected with the mouse; the main text cannot.
    lines->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lines->setFont(DesignFont());
    lines->move(kTextLeft, text_bottom + 8);
    lines->adjustSize();
    width = std::max(width, lines->width() + kExtraWidth);
    text_bottom = lines->y() + lines->height();
  }
  // Example: a label at top 12 and 15 high ends at 27, giving 27 + 8 + 29 + 4 = 68, so the height
  // stays 88. Only a taller text or an explanation can raise it.
  height = std::max(height, text_bottom + 8 + kPanelHeight + 4);
  QWidget* panel = BottomPanel(this, 160);
  auto* ok = new QPushButton(QStringLiteral("OK"), panel);
  ok->setObjectName("Btn_OK");
  // Left 47 centres the 66-wide button in the 160-wide panel: (160 − 66) / 2 = 47.
  ok->setGeometry(47, 2, kButtonWidth, kButtonHeight);
  // As the default button, it is pressed by Enter wherever the focus is inside the dialog.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  SizeDialog(this, panel, width, height);
  ok->setFocus();
}

QString MessageDialog::CopyText() const {
  // With no explanation, only the text is copied, without a trailing newline.
  return explanation_.isEmpty() ? text_ : text_ + u'\n' + explanation_;
}

void MessageDialog::keyPressEvent(QKeyEvent* event) {
  // The modifiers must equal Ctrl alone, so Ctrl+Shift+C or Ctrl+Alt+C falls through. Returning
  // without calling the base class keeps the dialog open.
  if (event->key() == Qt::Key_C && event->modifiers() == Qt::ControlModifier) {
    QGuiApplication::clipboard()->setText(CopyText());
    return;
  }
  // Every other key reaches QDialog, where Esc rejects and Enter presses the default button.
  QDialog::keyPressEvent(event);
}

YesNoDialog::YesNoDialog(const QString& question)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint) {
  constexpr int kTextLeft = 64;
  constexpr int kClientHeight = 92;
  constexpr int kMinimumWidth = 200;
  setObjectName("Form_AskForYesNo");
  setFont(DesignFont());
  setWindowTitle(QStringLiteral("Confirm"));
  QString text = question;
  // Example: "Delete the file" becomes "Delete the file?", while "Continue." stays as it is. An
  // empty question becomes "?".
  if (!text.endsWith(u'?') && !text.endsWith(u'.')) text += u'?';
  Picture(this, QStyle::SP_MessageBoxQuestion);
  QLabel* label = TextLabel(this, text, kTextLeft);
  const int width = std::max(label->width() + kExtraWidth, kMinimumWidth);
  const int height = std::max(kClientHeight, label->y() + label->height() + 8 + kPanelHeight + 4);
  QWidget* panel = BottomPanel(this, 150);
  yes_ = new QPushButton(QStringLiteral("&Yes"), panel);
  yes_->setObjectName("Btn_Yes");
  // The two 66-wide buttons span 7 to 73 and 78 to 144 of the 150-wide panel.
  yes_->setGeometry(7, 2, kButtonWidth, kButtonHeight);
  yes_->setDefault(true);
  no_ = new QPushButton(QStringLiteral("&No"), panel);
  no_->setObjectName("Btn_No");
  no_->setGeometry(78, 2, kButtonWidth, kButtonHeight);
  connect(yes_, &QPushButton::clicked, this, &QDialog::accept);
  connect(no_, &QPushButton::clicked, this, &QDialog::reject);
  SizeDialog(this, panel, width, height);
}

// The focus is set each time the dialog is shown, so "&Yes" holds it when exec begins.
void YesNoDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  yes_->setFocus();
}

void YesNoDialog::keyPressEvent(QKeyEvent* event) {
  // The keypad flag is removed, so Y or N typed together with it still counts as an unmodified
  // key.
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (modifiers == Qt::NoModifier || modifiers == Qt::AltModifier) {
    // click() emits clicked, which accepts or rejects the dialog through the connections made in
    // the constructor.
    if (event->key() == Qt::Key_Y) return yes_->click();
    if (event->key() == Qt::Key_N) return no_->click();
  }
  QDialog::keyPressEvent(event);
}

void ShowMessageDialog(MessageKind kind, const QString& text, const QString& explanation) {
  MessageDialog dialog(kind, text, explanation);
  // PrepareWindow runs after the constructor has fixed the size, so the centring uses the final
  // width and height.
  PrepareWindow(&dialog);
  dialog.exec();
}

bool AskYesNoDialog(const QString& question) {
  YesNoDialog dialog(question);
  PrepareWindow(&dialog);
  // Only "&Yes" accepts; Esc, the close box and "&No" reject, so all of them give false.
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace qx::ui
