/*
 * Builds the fixed 496 x 345 question shown after an interrupted repair. It holds a word-wrapped
 * explanation, three label-and-value rows for the file found and the two sizes, a closing
 * question, and "&Yes" and "&No" buttons. The values come from TemporaryFileFacts as code page 874
 * and are shown in the bold 15-pixel design font. Only "&Yes" makes exec() return Accepted.
 */
#include "ui/repair_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "ui/text.h"
#include "ui/window_setup.h"

namespace qx::ui {
namespace {

// The static is built once, on the first call, by joining three literals.
const QString& Explanation() {
  static const QString text =
      QStringLiteral("เนื่องจาก โปรแกรมได้ตรวจพบแฟ้ม .SAV หรือ .IX~ ซึ่งเป็นแฟ้มชั่วคราวที่ถูกสร้างขึ้นขณะทำการ ") +
      QStringLiteral("\"แก้ไขแฟ้มข้อมูลที่เสียหาย\"") +
      QStringLiteral(
          " ซึ่งจะถูกลบเมื่อการทำงานเสร็จสมบูรณ์ แต่หากการทำงานยังไม่สมบูรณ์ เช่น ผู้ใช้ยกเลิกเอง, "
          "ไฟดับ หรือปิดเครื่องกลางคัน แฟ้มดังกล่าวจะยังคงอยู่ ดังนั้น "
          "จึงขอให้ท่านทำการตรวจสอบขนาดของแฟ้มทั้งสอง ซึ่งถ้าหากแฟ้มใดมีขนาดใหญ่กว่า "
          "ก็น่าจะเป็นแฟ้มข้อมูลจริงของท่าน จึงควรลบแฟ้มข้อมูลที่ไม่ถูกต้องและเปลี่ยนแฟ้ม .SAV หรือ "
          ".IX~ กลับมาใช้งาน (หรือแก้ไข) ตามปกติ (ควรมีการสำรองข้อมูลก่อนทำขั้นตอนนี้)");
  return text;
}

// Each label is sized to its text. Bold labels get DesignFont(15, true); the others keep the
// dialog's font.
QLabel* Label(QWidget* parent, const char* name, const QString& text, int left, int top,
              bool bold = false) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  if (bold) label->setFont(DesignFont(15, true));
  label->move(left, top);
  label->adjustSize();
  return label;
}

}  // namespace

RepairDialog::RepairDialog(const common::TemporaryFileFacts& facts)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint) {
  setObjectName("Form_FixRecov");
  setWindowTitle(QStringLiteral("Attention!"));
  setFont(DesignFont());
  setFixedSize(496, 345);
  auto* explanation = new QLabel(Explanation(), this);
  explanation->setObjectName("Label1");
  explanation->setWordWrap(true);
  // The explanation wraps within 464 pixels, and its 206-pixel height ends above the first row at
  // 222.
  explanation->setGeometry(16, 10, 464, 206);
  explanation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // All three values start at left 200, so they line up in one column whatever the widths of the
  // labels.
  constexpr int kValueLeft = 200;
  Label(this, "Label2", QStringLiteral("แฟ้มข้อมูลที่ตรวจพบ:"), 16, 222);
  // The rows are 22 pixels apart, at tops 222, 244 and 266; the question follows at 290.
  Label(this, "Label_FName", FromCp874(facts.temporary_file), kValueLeft, 222, true);
  Label(this, "Label4", QStringLiteral("ขนาดของ .SAV หรือ .IX~:"), 16, 244);
  Label(this, "Label_Sav", FromCp874(facts.temporary_size), kValueLeft, 244, true);
  Label(this, "Label5", QStringLiteral("ขนาดของ .DAT หรือ .IX:"), 16, 266);
  Label(this, "Label_Dat", FromCp874(facts.regular_size), kValueLeft, 266, true);
  Label(this, "Label3", QStringLiteral("ท่านต้องการเปลี่ยนแฟ้มชั่วคราวกลับมาเป็นแฟ้มข้อมูลปกติ?"), 16, 290);
  yes_ = new QPushButton(QStringLiteral("&Yes"), this);
  yes_->setObjectName("Btn_Yes");
  // The buttons span 330 to 405 and 410 to 485, inside the 496-pixel width.
  yes_->setGeometry(330, 314, 75, 25);
  yes_->setDefault(true);
  auto* no = new QPushButton(QStringLiteral("&No"), this);
  no->setObjectName("Btn_No");
  no->setGeometry(410, 314, 75, 25);
  connect(yes_, &QPushButton::clicked, this, &QDialog::accept);
  connect(no, &QPushButton::clicked, this, &QDialog::reject);
}

// The focus is set on each show, so Enter answers yes at first.
void RepairDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  yes_->setFocus();
}

}  // namespace qx::ui
