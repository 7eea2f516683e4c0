// The two message dialogs every message of the program goes through: the message dialog with
// its one OK button (information or error) and the yes/no question. Each is made for one call,
// shown modally and destroyed.
//
//   message dialog        caption "Information" or "Error", no title-bar buttons, always on top;
//                         picture 32 x 32 at (12, 12); the text at (60, 12) sized to itself;
//                         a panel of 160 x 29 centred at the bottom holding "OK" (the default);
//                         client height 88, client width the text's width + 88, never below 198
//   yes/no dialog         caption "Confirm", the close box only; picture at (12, 12); the
//                         question at (64, 12); a panel of 150 x 29 holding "&Yes" (the default,
//                         focused) and "&No"; client height 92, never narrower than 200
//
// The width is taken with the design font, before PrepareWindow gives the configured face.
// An explanation (the lines of a fatal data error's section of the error-message file) stands
// under the message text and widens and heightens the dialog as it needs.
#ifndef QX_UI_MESSAGE_DIALOGS_H_
#define QX_UI_MESSAGE_DIALOGS_H_

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace qx::ui {

enum class MessageKind { kInformation = 1, kError = 2 };

// The message dialog, `TForm_DisplayMessage`. Enter presses "OK", Esc closes, Ctrl+C (without
// Shift or Alt) copies the message, and its explanation if any, to the clipboard and leaves the
// dialog open.
class MessageDialog : public QDialog {
 public:
  MessageDialog(MessageKind kind, const QString& text, const QString& explanation = {});

  // The text as shown, the explanation's lines after it.
  QString CopyText() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString text_;
  QString explanation_;
};

// The yes/no dialog, `TForm_AskForYesNo`. The question gets "?" appended unless it ends in "?"
// or ".". Enter presses the focused button ("&Yes" at first), Esc and the close box answer no,
// Y and N (with or without Alt) choose the buttons. exec() gives Accepted for yes.
class YesNoDialog : public QDialog {
 public:
  explicit YesNoDialog(const QString& question);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QPushButton* yes_;
  QPushButton* no_;
};

// Shows the message dialog modally and returns when it is closed.
void ShowMessageDialog(MessageKind kind, const QString& text, const QString& explanation = {});

// Asks the question modally; true when the user chose "&Yes".
bool AskYesNoDialog(const QString& question);

}  // namespace qx::ui

#endif  // QX_UI_MESSAGE_DIALOGS_H_
