#include "ui/wait_window.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>

#include "ui/text.h"
#include "ui/window_setup.h"

namespace qx::ui {

WaitWindow::WaitWindow()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("Form_Wait");
  setFont(DesignFont());
  setFixedSize(300, 92);
  // Placed by hand rather than by a layout: a new count then repaints the label and the bar
  // alone, without measuring the text again and laying out the window anew.
  auto* panel = new QFrame(this);
  panel->setObjectName("Panel1");
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setGeometry(rect());
  auto* caption = new QLabel(QStringLiteral("รอสักครู่..."), panel);
  caption->setObjectName("Label_Wait");
  caption->setFont(DesignFont(15, true));
  caption->setAlignment(Qt::AlignCenter);
  caption->setGeometry(10, 6, 280, 26);
  rows_label_ = new QLabel(panel);
  rows_label_->setObjectName("Label_Rows");
  rows_label_->setAlignment(Qt::AlignCenter);
  rows_label_->setGeometry(10, 34, 280, 24);
  bar_ = new QProgressBar(panel);
  bar_->setObjectName("ProgressBar1");
  bar_->setTextVisible(false);
  bar_->setGeometry(10, 66, 280, 12);
  SetProgress(0, 0);
}

void WaitWindow::SetProgress(int row, int rows) {
  rows_label_->setText(rows > 0 ? QStringLiteral("รายการที่ %1 จาก %2")
                                      .arg(WithThousands(row), WithThousands(rows))
                                : QString());
  const int maximum = rows > 0 ? rows : 1;
  if (bar_->maximum() != maximum) bar_->setRange(0, maximum);
  bar_->setValue(rows > 0 ? row : 0);
}

}  // namespace qx::ui
