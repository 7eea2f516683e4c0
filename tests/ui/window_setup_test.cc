/*
 * Tests for window setup: where CentredPosition places a window, and how PrepareWindow applies the
 * configured font face to a window's labels and grids while keeping their designed pixel sizes and
 * widths.
 */
#include "ui/window_setup.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

#include "config/configuration.h"
#include "qt_test_support.h"
#include "ui/message_dialogs.h"

namespace qx::ui {
namespace {

TEST(WindowSetupTest, CentresALittleAboveTheMiddle) {
  // (1024 - 494) / 2 = 265 across; down, half the screen minus half the window, 384 - 75, then 5
  // more up.
  EXPECT_EQ(CentredPosition(QSize(1024, 768), QSize(494, 150)), QPoint(265, 384 - 75 - 5));
  // Odd sizes halve with truncation: 199 / 2 = 99 and 89 / 2 = 44.
  EXPECT_EQ(CentredPosition(QSize(1024, 768), QSize(199, 89)), QPoint(512 - 99, 384 - 44 - 5));
}

TEST(WindowSetupTest, TheConfiguredFaceReachesTheWindowItsLabelsAndGridsKeepingTheirSizes) {
  config::ResetConfiguration();
  config::Config().custom_font_name = "Tlwg Typo";
  QWidget window;
  auto* label = new QLabel(QStringLiteral("ทดสอบ"), &window);
  label->setFont(DesignFont(12, true));
  auto* grid = new QTableWidget(2, 2, &window);
  window.resize(300, 200);
  PrepareWindow(&window);
  EXPECT_EQ(window.font().family(), QStringLiteral("Tlwg Typo"));
  EXPECT_EQ(label->font().family(), QStringLiteral("Tlwg Typo"));
  EXPECT_EQ(label->font().pixelSize(), 12);
  EXPECT_TRUE(label->font().bold());
  EXPECT_EQ(grid->font().family(), QStringLiteral("Tlwg Typo"));
  EXPECT_EQ(grid->horizontalHeader()->font().family(), QStringLiteral("Tlwg Typo"));
  config::ResetConfiguration();
}

TEST(WindowSetupTest, TheDialogWidthIsTakenWithTheDesignFaceBeforeTheConfiguredOne) {
  config::ResetConfiguration();
  // The reference width is measured under the default configuration, before the custom face is
  // set.
  const int designed = MessageDialog(MessageKind::kInformation, QString(60, u'W')).width();
  config::Config().custom_font_name = "Tlwg Mono";
  MessageDialog dialog(MessageKind::kInformation, QString(60, u'W'));
  PrepareWindow(&dialog);
  // PrepareWindow swaps the face but must not resize a dialog laid out with the design face.
  EXPECT_EQ(dialog.width(), designed);
  config::ResetConfiguration();
}

}  // namespace
}  // namespace qx::ui
