// Colour themes and window placement: the parts of the common window set-up that do not need
// the GUI toolkit.
//
// A ColourTheme (USER_COLOR_TYPE) gives the grids their band colour. Themes 1 to 5 are built in;
// theme 6 is the user's own, its grid colour from CUSTOM_GRID_COLOR (red in the lowest byte).
#ifndef QX_CONFIG_THEMES_H_
#define QX_CONFIG_THEMES_H_

#include <cstdint>

#include "config/configuration.h"

namespace qx::config {

// A colour in the 0-240 HLS scale of the Windows colour dialogs.
struct Hls {
  int hue = 0;
  int luminance = 0;
  int saturation = 0;
  friend bool operator==(const Hls&, const Hls&) = default;
};

// The standard RGB to HLS conversion on the 0-240 scale (hue 160 for greys).
Hls RgbToHls(Rgb colour);

// The inverse conversion, rounding to the nearest byte.
Rgb HlsToRgb(Hls colour);

// The colour of a colour number: red in the lowest byte, then green, then blue.
Rgb ColourFromNumber(int32_t number);

// Rebuilds the grid band colours of the six themes in `config`: 1 to 5 from the built-in table,
// 6 from its CUSTOM_GRID_COLOR.
void RecomputeThemes(Configuration* config);

// The grid band colour of the current ColourTheme of Config(); a USER_COLOR_TYPE outside 1 to 6
// counts as the default theme 1.
Rgb GridBandColour();

struct WindowPlace {
  int left = 0;
  int top = 0;
  friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};

// Where a window of the given size is centred on a screen of the given size: a little above the
// middle, 5 pixels on Vista or later (whose title bars are taller), 3 before.
WindowPlace WindowPosition(int screen_width, int screen_height, int window_width, int window_height,
                           bool vista_or_later);

}  // namespace qx::config

#endif  // QX_CONFIG_THEMES_H_
