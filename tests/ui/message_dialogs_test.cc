/*
 * Checks the Qt message, yes/no and error dialogs by their child widgets' names, geometry and
 * text, and the keys that answer them. Layout checks build dialogs directly. Answers go through
 * WhenModalShown, which waits for the modal dialog and then presses keys in it. Each layout case
 * also saves a screenshot.
 */
#include "ui/message_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>

#include "qt_test_support.h"
#include "ui/qt_user_interface.h"

namespace qx::ui {
namespace {

using testing::Child;
using testing::WhenModalShown;

TEST(MessageDialogTest, CaptionAndWidthFollowTheKindAndTheText) {
  struct Case {
    const char* name;
    MessageKind kind;
    QString text;
    QString caption;
  };
  // "x" is short enough to land on the minimum width, and 120 W's make a label wide enough to grow
  // the dialog past it.
  const Case cases[] = {
      {"information", MessageKind::kInformation, QStringLiteral("การทำงานเสร็จเรียบร้อยแล้ว"),
       QStringLiteral("Information")},
      {"error", MessageKind::kError, QStringLiteral("File not found."), QStringLiteral("Error")},
      {"short", MessageKind::kError, QStringLiteral("x"), QStringLiteral("Error")},
      {"long", MessageKind::kInformation, QString(120, u'W'), QStringLiteral("Information")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageDialog dialog(c.kind, c.text);
    EXPECT_EQ(dialog.windowTitle(), c.caption);
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    auto* label = Child<QLabel>(&dialog, "Label1");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), c.text);
    EXPECT_EQ(label->pos(), QPoint(60, 12));
    EXPECT_EQ(dialog.height(), 88);
    // Width is the label's width plus 88, never under 198: a 200-pixel label gives 288, and a
    // 50-pixel one gives 198.
    EXPECT_EQ(dialog.width(), std::max(label->width() + 88, 198));
    auto* ok = Child<QPushButton>(&dialog, "Btn_OK");
    ASSERT_NE(ok, nullptr);
    // The OK button stays centred whatever the width.
    const int ok_centre = ok->mapTo(&dialog, ok->rect().center()).x();
    EXPECT_NEAR(ok_centre, dialog.width() / 2, 1);
    EXPECT_TRUE(ok->isDefault());
    testing::Screenshot(&dialog, (std::string("message_") + c.name).c_str());
  }
  EXPECT_EQ(MessageDialog(MessageKind::kError, QStringLiteral("x")).width(), 198);
}

TEST(MessageDialogTest, CtrlCCopiesTheMessageAndCtrlShiftCDoesNot) {
  MessageDialog dialog(MessageKind::kError, QStringLiteral("ไม่พบแฟ้ม USERDRV.INI"));
  dialog.show();
  QApplication::clipboard()->setText(QStringLiteral("before"));
  // Ctrl+Shift+C must not copy, so the clipboard keeps the sentinel text.
  QTest::keyClick(&dialog, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
  QTest::keyClick(&dialog, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ไม่พบแฟ้ม USERDRV.INI"));
  // Copying does not close the dialog.
  EXPECT_TRUE(dialog.isVisible());
}

TEST(MessageDialogTest, AnExplanationStandsUnderTheMessageAndWidensTheDialog) {
  const QString explanation = QStringLiteral("แฟ้มข้อมูลเสียหาย โปรดซ่อมแฟ้มด้วยโปรแกรมของระบบบัญชีก่อนใช้งานต่อ\nบรรทัดที่สอง");
  MessageDialog dialog(MessageKind::kError, QStringLiteral("x"), explanation);
  auto* lines = Child<QLabel>(&dialog, "Label_Explanation");
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->text(), explanation);
  // The explanation sits below the message, and its width also counts toward the dialog's width by
  // the same 88-pixel margin.
  EXPECT_GT(lines->y(), Child<QLabel>(&dialog, "Label1")->y());
  EXPECT_GE(dialog.width(), lines->width() + 88);
  EXPECT_GT(dialog.height(), 88);
  // CopyText joins the message and the explanation with one newline.
  EXPECT_EQ(dialog.CopyText(), QStringLiteral("x\n") + explanation);
}

TEST(YesNoDialogTest, AppendsAQuestionMarkUnlessTheTextEndsInOne) {
  // A text ending in '?' or '.' is shown unchanged; a text with no end mark gets '?'.
  const std::pair<QString, QString> cases[] = {
      {QStringLiteral("คุณต้องการนำเข้าข้อมูล"), QStringLiteral("คุณต้องการนำเข้าข้อมูล?")},
      {QStringLiteral("Restore?"), QStringLiteral("Restore?")},
      {QStringLiteral("Restore."), QStringLiteral("Restore.")},
  };
  for (const auto& [question, shown] : cases) {
    YesNoDialog dialog(question);
    EXPECT_EQ(Child<QLabel>(&dialog, "Label1")->text(), shown);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Confirm"));
  }
  testing::Screenshot(std::make_unique<YesNoDialog>(cases[0].first).get(), "yes_no_question");
  YesNoDialog dialog(QStringLiteral("x"));
  // A one-letter question gives the fixed size of 200 by 92.
  EXPECT_EQ(dialog.width(), 200);
  EXPECT_EQ(dialog.height(), 92);
}

// Each key answers as the dialog says: Enter the focused "&Yes", Esc no, the letters their
// buttons.
TEST(YesNoDialogTest, KeysAnswer) {
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool yes;
  };
  const Case cases[] = {
      {"Enter", Qt::Key_Return, Qt::NoModifier, true},
      {"Esc", Qt::Key_Escape, Qt::NoModifier, false},
      {"Y", Qt::Key_Y, Qt::NoModifier, true},
      {"N", Qt::Key_N, Qt::NoModifier, false},
      {"Alt+N", Qt::Key_N, Qt::AltModifier, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool focus_on_yes = false;
    WhenModalShown([&](QWidget* dialog) {
      // Recorded before the key is sent, so the check proves Yes held focus when the dialog
      // opened.
      focus_on_yes = dialog->focusWidget() == dialog->findChild<QPushButton*>("Btn_Yes");
      QTest::keyClick(dialog->focusWidget(), c.key, c.modifiers);
    });
    // AskYesNoDialog blocks in the dialog until the registered handler sends the key.
    EXPECT_EQ(AskYesNoDialog(QStringLiteral("คุณต้องการนำเข้าข้อมูล")), c.yes);
    EXPECT_TRUE(focus_on_yes);
  }
}

TEST(QtUserInterfaceTest, ErrorWithExplanationShowsTheLinesUnderTheMessage) {
  QtUserInterface ui;
  QString shown;
  WhenModalShown([&](QWidget* dialog) {
    shown = Child<QLabel>(dialog, "Label_Explanation")->text();
    testing::Screenshot(dialog, "fatal_error_with_explanation");
    QTest::keyClick(dialog, Qt::Key_Return);
  });
  // The trailing newline is dropped from the shown explanation.
  ui.ShowErrorWithExplanation("9903", "line one\nบรรทัดสอง\n");
  EXPECT_EQ(shown, QStringLiteral("line one\nบรรทัดสอง"));
}

}  // namespace
}  // namespace qx::ui
