// qximport32 from start to end: the display, start-up initialisation, the company window, then
// the main window until it closes.
#ifndef QX_UI_PROGRAM_H_
#define QX_UI_PROGRAM_H_

#include <string>

namespace qx::ui {

// The exit code of a program that cannot reach a display.
inline constexpr int kExitNoDisplay = 2;

// The platforms to try, in order, when the user named none: the desktop's, then the offscreen
// one, which the program takes as "no display" unless it was asked for by name. `display` and
// `wayland_display` are the values of DISPLAY and WAYLAND_DISPLAY.
std::string PlatformsToTry(const std::string& display, const std::string& wayland_display);

// Runs the program; returns its exit code. Without a display it writes one line on stderr and
// returns kExitNoDisplay.
int RunQxImport32(int argc, char** argv);

}  // namespace qx::ui

#endif  // QX_UI_PROGRAM_H_
