/*
 * Sets the fonts, positions and grid colours of windows. PrepareWindow takes a window that is
 * already built and sized. It sets the configured custom font family on the window, its labels,
 * and its grids with their headers, then moves the window to the place config::WindowPosition
 * computes for its screen. Finally it lets pending non-input events run.
 */
#include "ui/window_setup.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QTableView>
#include <QWidget>

#include "config/configuration.h"
#include "config/themes.h"
#include "platform/system.h"
#include "ui/text.h"

namespace qx::ui {
namespace {

// Vista and later draw taller title bars; the centring makes up for them as the program always
// did.
constexpr int kVistaMajorVersion = 6;

void SetFamily(QWidget* widget, const QString& family) {
  QFont font = widget->font();
  font.setFamily(family);
  widget->setFont(font);
}

void ApplyCustomFont(QWidget* window) {
  const std::string& name = config::Config().custom_font_name;
  // With no custom font configured, every window keeps the design font.
  if (name.empty()) return;
  const QString family = FromCp874(name);
  SetFamily(window, family);
  // Labels are set one by one because labels with their own font, such as the bold ones, do not
  // take the window's font. SetFamily changes only the family, so their size and weight are kept.
  for (QLabel* label : window->findChildren<QLabel*>()) SetFamily(label, family);
  for (QTableView* grid : window->findChildren<QTableView*>()) {
    SetFamily(grid, family);
    SetFamily(grid->horizontalHeader(), family);
    SetFamily(grid->verticalHeader(), family);
  }
}

}  // namespace

QFont DesignFont(int pixel_size, bool bold) {
  QFont font(QString::fromLatin1(kDesignFontFamily));
  font.setPixelSize(pixel_size);
  font.setBold(bold);
  return font;
}

QPoint CentredPosition(QSize screen, QSize window) {
  const config::WindowPlace place =
      config::WindowPosition(screen.width(), screen.height(), window.width(), window.height(),
                             platform::WindowsMajorVersion() >= kVistaMajorVersion);
  return QPoint(place.left, place.top);
}

void PrepareWindow(QWidget* window) {
  ApplyCustomFont(window);
  // Without the window's screen, the primary screen is used; with no screen at all, the window
  // stays where it is.
  QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
  if (screen != nullptr) {
    // The screen's top-left corner is added, so on a second screen the centred offset is measured
    // from that screen.
    window->move(screen->geometry().topLeft() + CentredPosition(screen->geometry().size(),
                                                                 window->size()));
  }
  // Pending paints and layouts run here, while keystrokes and clicks wait.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void SetGridBands(QTableView* grid) {
  const config::Rgb band = config::GridBandColour();
  QPalette palette = grid->palette();
  const QColor window_colour = QGuiApplication::palette().color(QPalette::Base);
  // Base takes the band colour and AlternateBase the application's usual base colour, so the rows
  // alternate between the band and the normal background.
  palette.setColor(QPalette::Base, QColor(band.red, band.green, band.blue));
  palette.setColor(QPalette::AlternateBase, window_colour);
  grid->setPalette(palette);
  grid->setAlternatingRowColors(true);
}

}  // namespace qx::ui
