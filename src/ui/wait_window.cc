#include "ui/wait_window.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "ui/text.h"
#include "ui/window_setup.h"

namespace qx::ui {

WaitWindow::WaitWindow()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("Form_Wait");
  setFont(DesignFont());
  auto* panel = new QFrame(this);
  panel->setObjectName("Panel1");
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* caption = new QLabel(QStringLiteral("รอสักครู่..."), panel);
  caption->setObjectName("Label_Wait");
  caption->setFont(DesignFont(15, true));
  caption->setAlignment(Qt::AlignCenter);
  rows_label_ = new QLabel(panel);
  rows_label_->setObjectName("Label_Rows");
  rows_label_->setAlignment(Qt::AlignCenter);
  bar_ = new QProgressBar(panel);
  bar_->setObjectName("ProgressBar1");
  bar_->setTextVisible(false);
  bar_->setFixedHeight(12);
  auto* inner = new QVBoxLayout(panel);
  inner->setContentsMargins(10, 6, 10, 8);
  inner->setSpacing(4);
  inner->addWidget(caption);
  inner->addWidget(rows_label_);
  inner->addWidget(bar_);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(panel);
  setFixedSize(300, 92);
  SetProgress(0, 0);
}

void WaitWindow::SetProgress(int row, int rows) {
  rows_label_->setText(rows > 0 ? QStringLiteral("รายการที่ %1 จาก %2")
                                      .arg(WithThousands(row), WithThousands(rows))
                                : QString());
  bar_->setRange(0, rows > 0 ? rows : 1);
  bar_->setValue(rows > 0 ? row : 0);
}

}  // namespace qx::ui
