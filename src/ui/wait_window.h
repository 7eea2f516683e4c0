// The wait window of the posting pass, `TForm_Wait`: borderless and on top, a lowered panel
// with "รอสักครู่..." in bold, and under it the row being posted of the rows to post with a
// progress bar, so that a long import is seen to move.
#ifndef QX_UI_WAIT_WINDOW_H_
#define QX_UI_WAIT_WINDOW_H_

#include <QWidget>

class QLabel;
class QProgressBar;

namespace qx::ui {

class WaitWindow : public QWidget {
 public:
  WaitWindow();

  // Shows that row `row` of `rows` is being posted. Changes the controls only; the caller
  // decides when the window is painted.
  void SetProgress(int row, int rows);

 private:
  QLabel* rows_label_;
  QProgressBar* bar_;
};

}  // namespace qx::ui

#endif  // QX_UI_WAIT_WINDOW_H_
