/*
 * Tests StartDetached, which starts a program from an argument list. AppearsWithin polls every 10
 * ms until a file exists or the limit passes, which is how the test learns that the started
 * program ran.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/directories.h"
#include "support/files.h"
#include "support/scratch_directory.h"

namespace qx::platform {
namespace {

bool AppearsWithin(const std::string& path, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!FileExists(path)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST(ProcessTest, StartsProgramWithArgumentsAndLeavesNoChild) {
  qx::testing::ScratchDirectory dir;
  // The shell characters can only end up as the literal file name if the arguments reach the
  // program without passing through a shell.
  std::string path = dir / "a file; with $(shell) characters";
  ASSERT_TRUE(StartDetached({"touch", path}));
  EXPECT_TRUE(AppearsWithin(path, std::chrono::seconds(3)));
  int status = 0;
  // No child is left to wait for, so the started program is not a child still owned by this
  // process.
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(ProcessTest, FailsQuietlyWhenProgramCannotStart) {
  // An empty list, an empty program name, a missing path and a name found nowhere on the search
  // path all return false at once.
  EXPECT_FALSE(StartDetached({}));
  EXPECT_FALSE(StartDetached({""}));
  EXPECT_FALSE(StartDetached({"/nonexistent/qx-viewer", "log.txt"}));
  EXPECT_FALSE(StartDetached({"qx-no-such-program-anywhere"}));
}

}  // namespace
}  // namespace qx::platform
