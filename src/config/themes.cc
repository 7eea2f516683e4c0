/*
 * Converts colours between RGB bytes and HLS on a 0-240 scale in rounded integer steps, and uses
 * them to build the six cached grid band colours that GridBandColour picks by USER_COLOR_TYPE. The
 * cache is only as current as the last RecomputeThemes call, so that call must run again after
 * CUSTOM_GRID_COLOR changes. WindowPosition centres a window on the screen.
 */
#include "config/themes.h"

#include <algorithm>

namespace qx::config {

namespace {

constexpr int kHlsMax = 240;
constexpr int kRgbMax = 255;
// The hue given to colours without one (greys).
constexpr int kUndefinedHue = kHlsMax * 2 / 3;

// Theme 4 is this colour with its luminance raised to kTheme4Luminance.
constexpr Rgb kTheme4Base{0xB8, 0xB8, 0xA0};
constexpr int kTheme4Luminance = 218;

int HueToRgb(int n1, int n2, int hue) {
  if (hue < 0) hue += kHlsMax;
  if (hue > kHlsMax) hue -= kHlsMax;
  // The hue circle is cut into sixths of 40: the value rises from n1 to n2 below 40, stays n2 up
  // to 120, falls back until 160 and is n1 after; adding 20 rounds to the nearest step.
  if (hue < kHlsMax / 6) return n1 + ((n2 - n1) * hue + kHlsMax / 12) / (kHlsMax / 6);
  if (hue < kHlsMax / 2) return n2;
  if (hue < kHlsMax * 2 / 3) {
    return n1 + ((n2 - n1) * (kHlsMax * 2 / 3 - hue) + kHlsMax / 12) / (kHlsMax / 6);
  }
  return n1;
}

uint8_t ToByte(int value) { return static_cast<uint8_t>(std::clamp(value, 0, kRgbMax)); }

// The channel's distance below the highest channel, scaled to 0-40 and rounded.
int Delta(int high, int channel, int range) {
  return ((high - channel) * (kHlsMax / 6) + range / 2) / range;
}

}  // namespace

Hls RgbToHls(Rgb colour) {
  const int r = colour.red, g = colour.green, b = colour.blue;
  const int high = std::max({r, g, b});
  const int low = std::min({r, g, b});
  Hls hls;
  hls.luminance = ((high + low) * kHlsMax + kRgbMax) / (2 * kRgbMax);
  if (high == low) {
    hls.hue = kUndefinedHue;
    return hls;
  }
  const int range = high - low;
  const int sum = high + low;
  hls.saturation = hls.luminance <= kHlsMax / 2
                       ? (range * kHlsMax + sum / 2) / sum
                       : (range * kHlsMax + (2 * kRgbMax - sum) / 2) / (2 * kRgbMax - sum);
  const int r_delta = Delta(high, r, range);
  const int g_delta = Delta(high, g, range);
  const int b_delta = Delta(high, b, range);
  if (r == high) {
    hls.hue = b_delta - g_delta;
  } else if (g == high) {
    hls.hue = kHlsMax / 3 + r_delta - b_delta;
  } else {
    hls.hue = kHlsMax * 2 / 3 + g_delta - r_delta;
  }
  if (hls.hue < 0) hls.hue += kHlsMax;
  if (hls.hue > kHlsMax) hls.hue -= kHlsMax;
  return hls;
}

Rgb HlsToRgb(Hls colour) {
  const int lum = colour.luminance, sat = colour.saturation, hue = colour.hue;
  if (sat == 0) {
    const uint8_t grey = ToByte(lum * kRgbMax / kHlsMax);
    return {grey, grey, grey};
  }
  const int magic2 = lum <= kHlsMax / 2 ? (lum * (kHlsMax + sat) + kHlsMax / 2) / kHlsMax
                                        : lum + sat - (lum * sat + kHlsMax / 2) / kHlsMax;
  const int magic1 = 2 * lum - magic2;
  auto channel = [&](int h) {
    return ToByte((HueToRgb(magic1, magic2, h) * kRgbMax + kHlsMax / 2) / kHlsMax);
  };
  // Red is read a third of the circle ahead of the hue and blue a third behind it.
  return {channel(hue + kHlsMax / 3), channel(hue), channel(hue - kHlsMax / 3)};
}

Rgb ColourFromNumber(int32_t number) {
  // Cast to unsigned so negative numbers keep their bits; the top byte is ignored, so 0x123456
  // gives red 0x56, green 0x34 and blue 0x12.
  const auto bits = static_cast<uint32_t>(number);
  return {static_cast<uint8_t>(bits & 0xFF), static_cast<uint8_t>((bits >> 8) & 0xFF),
          static_cast<uint8_t>((bits >> 16) & 0xFF)};
}

void RecomputeThemes(Configuration* config) {
  // For B8 B8 A0 this yields hue 40, saturation 35 and luminance 162; with the luminance raised to
  // 218, HlsToRgb gives 235 235 228.
  Hls theme4 = RgbToHls(kTheme4Base);
  theme4.luminance = kTheme4Luminance;
  config->theme_grid_colours = {
      Rgb{0xE8, 0xEE, 0xF5}, Rgb{0xE7, 0xEB, 0xF4}, Rgb{0xE3, 0xEA, 0xED},
      HlsToRgb(theme4),      Rgb{0xF6, 0xED, 0xF3}, ColourFromNumber(config->custom_grid_color),
  };
}

Rgb GridBandColour() {
  const Configuration& config = Config();
  // Any type outside 1-6 falls back to theme 1, keeping the index within the array.
  const int theme =
      config.user_color_type >= 1 && config.user_color_type <= 6 ? config.user_color_type : 1;
  return config.theme_grid_colours[theme - 1];
}

// For a 1024 by 768 screen and a 301 by 201 window on Vista or later: 512 - 150 = 362 across and
// 384 - 100 - 5 = 279 down.
WindowPlace WindowPosition(int screen_width, int screen_height, int window_width, int window_height,
                           bool vista_or_later) {
  // C++ division rounds toward zero, as the placement rule asks.
  return {screen_width / 2 - window_width / 2,
          screen_height / 2 - window_height / 2 - (vista_or_later ? 5 : 3)};
}

}  // namespace qx::config
