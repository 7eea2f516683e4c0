/*
 * Checks how the program chooses its Qt platforms and how it fails without a display; the second
 * check runs the built binary in a child shell.
 */
#include "ui/program.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace qx::ui {
namespace {

TEST(ProgramTest, TriesTheDesktopsPlatformThenTheOffscreenOne) {
  // An X display alone, or no display at all, gives xcb then offscreen. A Wayland socket puts
  // wayland first and keeps xcb only when an X display is also set.
  EXPECT_EQ(PlatformsToTry(":0", ""), "xcb;offscreen");
  EXPECT_EQ(PlatformsToTry("", ""), "xcb;offscreen");
  EXPECT_EQ(PlatformsToTry("", "wayland-0"), "wayland;offscreen");
  EXPECT_EQ(PlatformsToTry(":0", "wayland-0"), "wayland;xcb;offscreen");
}

// Without a display the program says so in one line and ends with its code; it does not crash.
TEST(ProgramTest, WithoutADisplayTheProgramSaysSoInOneLine) {
  // The cases are no display at all, an X display the test expects to find no server on, and xcb
  // forced with no DISPLAY.
  for (const char* environment : {"env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM",
                                   "env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:97",
                                   "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb"}) {
    SCOPED_TRACE(environment);
    const std::string command =
        std::string(environment) + " " QX_BUILD_BIN_DIR "/qximport32 2>&1 >/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), kExitNoDisplay);
    // The only newline is the last character, so the message is exactly one line.
    EXPECT_EQ(output.find('\n'), output.size() - 1) << output;
    EXPECT_NE(output.find("no display"), std::string::npos) << output;
    EXPECT_NE(output.find("qximport-batch"), std::string::npos) << output;
  }
}

}  // namespace
}  // namespace qx::ui
