// What the window tests share: one QApplication on the offscreen platform for the whole test
// program, answering the modal dialog a command opens, and screenshots for people to look at.
#ifndef QX_TESTS_UI_QT_TEST_SUPPORT_H_
#define QX_TESTS_UI_QT_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>

namespace qx::ui::testing {

// Runs `answer` on the next modal dialog once it is shown (the command that opens it runs
// after this call and blocks in the dialog). A dialog that never comes fails the test after ten
// seconds of wall time instead of hanging it; the wait is generous because a loaded machine
// (a sanitizer build beside other work) can take seconds to show a dialog.
inline void WhenModalShown(std::function<void(QWidget*)> answer) {
  constexpr int kPatienceMs = 10000;
  // Owned by the application, so that a timer whose deletion is still pending at the end goes
  // with it.
  auto* timer = new QTimer(qApp);
  timer->setInterval(5);
  QElapsedTimer waited;
  waited.start();
  QObject::connect(timer, &QTimer::timeout, [timer, waited, answer]() {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr || !dialog->isVisible()) {
      if (waited.elapsed() < kPatienceMs) return;
      ADD_FAILURE() << "no modal dialog was shown";
    } else {
      // A window manager would activate the dialog; the offscreen platform is asked to, so that
      // focus moves as the user sees it.
      dialog->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(dialog, kPatienceMs));
      answer(dialog);
    }
    timer->stop();
    timer->deleteLater();
  });
  timer->start();
}

// Shows `window` and waits until it is the active window, as a user's click would make it.
inline void ShowActive(QWidget* window) {
  window->show();
  window->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(window, 10000));
}

// Types `text` into `widget` one character at a time, as key presses that carry the character
// (QTest's own typing knows only Latin-1).
inline void TypeText(QWidget* widget, const QString& text) {
  for (QChar character : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
    QApplication::sendEvent(widget, &press);
  }
}

// The child of `parent` named `name` of type T; fails the test when there is none.
template <typename T>
T* Child(const QObject* parent, const char* name) {
  T* child = parent->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << "no control named " << name;
  return child;
}

// Writes `widget` as it is drawn into the screenshots folder as NAME.png.
inline void Screenshot(QWidget* widget, const char* name) {
  QDir().mkpath(QStringLiteral(QX_SCREENSHOT_DIR));
  widget->grab().save(QStringLiteral(QX_SCREENSHOT_DIR "/") + QString::fromLatin1(name) +
                      QStringLiteral(".png"));
}

}  // namespace qx::ui::testing

#endif  // QX_TESTS_UI_QT_TEST_SUPPORT_H_
