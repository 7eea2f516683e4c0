// The common set-up of the program's windows: the design font, PrepareWindow (the configured
// font and the centring that every window but the main window gets when it is shown), and the
// row bands of a grid in the user's ColourTheme.
#ifndef QX_UI_WINDOW_SETUP_H_
#define QX_UI_WINDOW_SETUP_H_

#include <QFont>
#include <QPoint>
#include <QSize>

class QTableView;
class QWidget;

namespace qx::ui {

// The face the windows are designed in. Where it is not installed, the toolkit's font matching
// takes another face, and a face with the Thai letters for those.
inline constexpr char kDesignFontFamily[] = "Tahoma";

// The design font at `pixel_size` pixels high, bold when asked.
QFont DesignFont(int pixel_size = 15, bool bold = false);

// Where a window of `window` size is placed on a screen of `screen` size: centred, 5 pixels
// above the middle.
QPoint CentredPosition(QSize screen, QSize window);

// Readies a window that is about to be shown: when CUSTOMFONTNAME is set, the window, its labels
// and its grids (cells and headers) take that face, keeping their sizes and styles; the window
// is centred on its screen; pending events but the user's input are processed once, so that it
// paints in its place before the caller goes on.
void PrepareWindow(QWidget* window);

// Gives a grid its row bands: the ColourTheme's grid colour on the first data row and every
// second one after it, the system's window colour on the others.
void SetGridBands(QTableView* grid);

}  // namespace qx::ui

#endif  // QX_UI_WINDOW_SETUP_H_
