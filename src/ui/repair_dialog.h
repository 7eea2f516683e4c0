// The question after an interrupted repair, `TForm_FixRecov` (caption "Attention!", client
// 496 x 345): why the temporary file may hold the only good copy, the file found, the two sizes
// in bold, and "&Yes" (the default, focused) or "&No". exec() gives Accepted for yes; Esc and
// the close box answer no.
#ifndef QX_UI_REPAIR_DIALOG_H_
#define QX_UI_REPAIR_DIALOG_H_

#include <QDialog>

#include "common/user_interface.h"

class QPushButton;

namespace qx::ui {

class RepairDialog : public QDialog {
 public:
  explicit RepairDialog(const common::TemporaryFileFacts& facts);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QPushButton* yes_;
};

}  // namespace qx::ui

#endif  // QX_UI_REPAIR_DIALOG_H_
