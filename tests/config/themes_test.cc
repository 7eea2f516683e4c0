/*
 * Checks the colour helpers: conversion between RGB and HLS on a 0–240 scale, colour numbers, the
 * grid band colour chosen by the colour theme, and window placement.
 */
#include "config/themes.h"

#include <gtest/gtest.h>

namespace qx::config {
namespace {

TEST(ColourConversionTest, RgbToHlsOnTheTwoFortyScale) {
  struct Case {
    Rgb rgb;
    Hls hls;
  };
  // Pure red, green and blue have hues 0, 80 and 160 with luminance 120; greys have saturation 0
  // and hue 160.
  for (const Case& c : {Case{{255, 0, 0}, {0, 120, 240}}, Case{{0, 255, 0}, {80, 120, 240}},
                        Case{{0, 0, 255}, {160, 120, 240}}, Case{{255, 255, 255}, {160, 240, 0}},
                        Case{{0, 0, 0}, {160, 0, 0}}, Case{{128, 128, 128}, {160, 120, 0}},
                        Case{{0xB8, 0xB8, 0xA0}, {40, 162, 35}}}) {
    EXPECT_EQ(RgbToHls(c.rgb), c.hls)
        << int(c.rgb.red) << "," << int(c.rgb.green) << "," << int(c.rgb.blue);
  }
}

TEST(ColourConversionTest, HlsToRgbInvertsTheConversion) {
  for (Rgb rgb : {Rgb{255, 0, 0}, Rgb{0, 255, 0}, Rgb{0, 0, 255}, Rgb{255, 255, 255}, Rgb{0, 0, 0},
                  Rgb{0xE8, 0xEE, 0xF5}}) {
    Rgb back = HlsToRgb(RgbToHls(rgb));
    // Round trips may differ by up to 2 per channel because the 240 scale rounds.
    EXPECT_NEAR(back.red, rgb.red, 2);
    EXPECT_NEAR(back.green, rgb.green, 2);
    EXPECT_NEAR(back.blue, rgb.blue, 2);
  }
}

TEST(ColourConversionTest, ColourNumberHasRedInTheLowestByte) {
  EXPECT_EQ(ColourFromNumber(0x00332211), (Rgb{0x11, 0x22, 0x33}));
  // -1 has every byte set, so every channel is 0xFF.
  EXPECT_EQ(ColourFromNumber(-1), (Rgb{0xFF, 0xFF, 0xFF}));
}

class GridBandColourTest : public testing::Test {
 protected:
  void SetUp() override { ResetConfiguration(); }
  void TearDown() override { ResetConfiguration(); }
};

TEST_F(GridBandColourTest, FollowsTheColourTheme) {
  struct Case {
    int32_t theme;
    Rgb colour;
  };
  // A custom colour number keeps red in the lowest byte, so theme 6 gives {A0, B0, C0};
  // RecomputeThemes runs after setting it and before the band colour is read.
  Config().custom_grid_color = 0x00C0B0A0;
  RecomputeThemes(&Config());
  for (const Case& c :
       {Case{1, {0xE8, 0xEE, 0xF5}}, Case{2, {0xE7, 0xEB, 0xF4}}, Case{3, {0xE3, 0xEA, 0xED}},
        Case{4, {0xEB, 0xEB, 0xE4}}, Case{5, {0xF6, 0xED, 0xF3}}, Case{6, {0xA0, 0xB0, 0xC0}},
        Case{0, {0xE8, 0xEE, 0xF5}}, Case{7, {0xE8, 0xEE, 0xF5}}}) {
    Config().user_color_type = c.theme;
    EXPECT_EQ(GridBandColour(), c.colour) << c.theme;
  }
}

TEST_F(GridBandColourTest, DefaultThemeBeforeAnyLoad) {
  // Straight after a reset the band colour is already theme 1's.
  EXPECT_EQ(GridBandColour(), (Rgb{0xE8, 0xEE, 0xF5}));
}

TEST(WindowPositionTest, CentresSlightlyAboveTheMiddle) {
  struct Case {
    int screen_width, screen_height, window_width, window_height;
    bool vista;
    WindowPlace place;
  };
  for (const Case& c :
       {Case{1024, 768, 494, 300, true, {265, 229}}, Case{1024, 768, 494, 301, true, {265, 229}},
        Case{1024, 768, 494, 300, false, {265, 231}}, Case{1025, 769, 495, 301, true, {265, 229}},
        Case{100, 100, 301, 303, true, {-100, -106}}}) {
    EXPECT_EQ(
        WindowPosition(c.screen_width, c.screen_height, c.window_width, c.window_height, c.vista),
        c.place)
        << c.window_width << "x" << c.window_height;
  }
}

}  // namespace
}  // namespace qx::config
