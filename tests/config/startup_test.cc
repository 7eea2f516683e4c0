/*
 * Checks InitialiseStartup, which fills Config().paths and related settings from the start
 * directory and the APPDATA and TEMP variables. It also creates folders, takes a single-instance
 * lock and follows a company-list redirect file. The StartupTest fixture builds start, appdata and
 * temp directories in a scratch root. It points the two variables at them and enters the start
 * directory, and all of this is undone in reverse on destruction. The predicate passed to
 * InitialiseStartup says whether the drive is removable, and that choice decides where user data,
 * the configuration file and temporary files go.
 */
#include "config/startup.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "common/cp874.h"
#include "common/error_messages.h"
#include "config/configuration.h"
#include "platform/file.h"
#include "support/files.h"
#include "support/scratch_directory.h"

namespace qx::config {

using testing::CurrentDirectoryGuard;
using testing::ScratchDirectory;
namespace {

namespace fs = std::filesystem;

// Drive predicates for InitialiseStartup; each ignores the path it is given.
bool NeverRemovable(const std::string&) { return false; }
bool AlwaysRemovable(const std::string&) { return true; }

// Sets an environment variable for one test and restores it afterwards.
class EnvironmentGuard {
 public:
  EnvironmentGuard(const char* name, const std::string& value) : name_(name) {
    // The old value is kept only when the variable was set, so the destructor can tell unset from
    // empty and restore either state.
    if (const char* old = std::getenv(name)) previous_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~EnvironmentGuard() {
    if (previous_) {
      setenv(name_, previous_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is stored; the tests pass string literals, which outlive the guard.
  const char* name_;
  std::optional<std::string> previous_;
};

class StartupTest : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, so root_ exists before CreatedDirectory uses it,
  // and the directories exist before the guards point the environment and the current directory at
  // them; destruction leaves the start directory before the scratch root is deleted.
  StartupTest()
      : start_(CreatedDirectory("start")),
        app_data_(CreatedDirectory("appdata")),
        temp_(CreatedDirectory("temp")),
        app_data_guard_("APPDATA", app_data_),
        temp_guard_("TEMP", temp_),
        in_start_(start_) {
    ResetConfiguration();
  }
  ~StartupTest() override {
    ResetConfiguration();
    // Clears the error-message directory so a later test does not read messages from this test's
    // start directory.
    common::SetErrorMessageDirectory("");
  }

  std::string CreatedDirectory(const std::string& name) {
    fs::create_directory(root_ / name);
    // canonical needs an existing path, hence the create first; the resolved form is what the path
    // expectations compare against.
    return fs::canonical(root_ / name).string();
  }

  ScratchDirectory root_;
  std::string start_;
  std::string app_data_;
  std::string temp_;
  EnvironmentGuard app_data_guard_;
  EnvironmentGuard temp_guard_;
  CurrentDirectoryGuard in_start_;
};

// On a fixed drive user data goes to a created folder under APPDATA that holds the configuration
// file. TEMP gets a trailing separator and a qxacc_data subfolder, and the company list and shared
// settings default to the start directory and a bare file name.
TEST_F(StartupTest, FixedDriveUsesTheUserFolders) {
  ASSERT_EQ(InitialiseStartup(NeverRemovable), StartupResult::kStarted);
  const Paths& paths = Config().paths;
  EXPECT_EQ(paths.start_directory, start_);
  EXPECT_EQ(paths.user_data_directory, app_data_ + "/Tamarind Works");
  EXPECT_TRUE(fs::is_directory(paths.user_data_directory));
  EXPECT_EQ(paths.configuration_file, app_data_ + "/Tamarind Works/QXACC.CFG");
  EXPECT_EQ(paths.temp_directory, temp_ + "/");
  EXPECT_TRUE(fs::is_directory(temp_ + "/qxacc_data"));
  EXPECT_EQ(paths.company_list_directory, start_);
  EXPECT_EQ(paths.shared_settings_file, "QXACC.INI");
  EXPECT_EQ(Config().background_image, start_ + "/Wallpaper/Wallpaper_021.jpg");
  EXPECT_EQ(Config().company_bar_width, 6);
  EXPECT_EQ(fs::current_path().string(), start_);
}

// An import runs in the company's directory: the explanation of a data error still comes from the
// program's own file, not from a file of that name in the company folder.
TEST_F(StartupTest, ErrorMessagesComeFromTheStartDirectory) {
  // 9903 is just a message number present in both files, so the text shows which file was read.
  testing::WriteFile(start_ + "/QXERROR.MSG", "%ERROR%9903\r\nfrom the start directory\r\n");
  const std::string company = CreatedDirectory("company");
  testing::WriteFile(company + "/QXERROR.MSG", "%ERROR%9903\r\nfrom the company\r\n");
  ASSERT_EQ(InitialiseStartup(NeverRemovable), StartupResult::kStarted);
  CurrentDirectoryGuard in_company(company);
  std::ostringstream out;
  common::PrintErrorText(9903, out);
  EXPECT_EQ(out.str(), "from the start directory\n");
}

// On a removable drive everything is placed under the start directory, and the APPDATA folder is
// never created.
TEST_F(StartupTest, RemovableDriveKeepsEverythingBelowTheStartDirectory) {
  ASSERT_EQ(InitialiseStartup(AlwaysRemovable), StartupResult::kStarted);
  const Paths& paths = Config().paths;
  EXPECT_EQ(paths.user_data_directory, start_);
  EXPECT_EQ(paths.configuration_file, start_ + "/QXACC.CFG");
  EXPECT_EQ(paths.temp_directory, start_ + "/TEMP/");
  EXPECT_TRUE(fs::is_directory(start_ + "/TEMP/qxacc_data"));
  EXPECT_FALSE(fs::exists(app_data_ + "/Tamarind Works"));
}

TEST_F(StartupTest, TempPathIsMadeFullAndAnUnusableOneIsDropped) {
  {
    // A relative TEMP is entered from the StartDirectory.
    EnvironmentGuard relative_temp("TEMP", "temp/../temp");
    fs::create_directories(start_ + "/temp");
    ASSERT_EQ(InitialiseStartup(NeverRemovable), StartupResult::kStarted);
    EXPECT_EQ(Config().paths.temp_directory, start_ + "/temp/");
  }
  // A TEMP that does not exist leaves temp_directory empty and startup still succeeds.
  EnvironmentGuard missing_temp("TEMP", root_ / "missing");
  ASSERT_EQ(InitialiseStartup(NeverRemovable), StartupResult::kStarted);
  EXPECT_EQ(Config().paths.temp_directory, "");
}

TEST_F(StartupTest, UncreatableUserFolderFallsBackToTheStartDirectory) {
  // Two missing levels mean the user folder cannot be made, so startup falls back to the start
  // directory for data and configuration.
  EnvironmentGuard app_data("APPDATA", root_ / "missing/deeper");
  ASSERT_EQ(InitialiseStartup(NeverRemovable), StartupResult::kStarted);
  EXPECT_EQ(Config().paths.user_data_directory, start_);
  EXPECT_EQ(Config().paths.configuration_file, start_ + "/QXACC.CFG");
}

TEST_F(StartupTest, FreeSingleInstanceFileLetsTheProgramStart) {
  // A lock file that exists but is not held does not stop startup.
  testing::WriteFile(start_ + "/scpbat32.dat", "x");
  EXPECT_EQ(InitialiseStartup(NeverRemovable), StartupResult::kStarted);
}

TEST_F(StartupTest, SingleInstanceFileHeldByAnotherProcessEndsTheProgram) {
  testing::WriteFile(start_ + "/scpbat32.dat", "x");
  // ready tells the parent that the child holds the file, and release keeps the child holding it
  // until the parent has run its check.
  int ready[2];
  int release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    close(release[1]);  // so that the parent's close is seen as the end of the pipe
    platform::Handle held =
        platform::CreateFile(start_ + "/scpbat32.dat", platform::Access::kReadWrite,
                             platform::ShareMode::kExclusive, platform::Disposition::kOpenExisting);
    // The child reports 'n' when it could not open the file, so the parent fails on a clear
    // expectation instead of a misleading result.
    char byte = held == platform::kInvalidHandle ? 'n' : 'y';
    (void)!write(ready[1], &byte, 1);
    (void)!read(release[0], &byte, 1);
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  EXPECT_EQ(byte, 'y');
  EXPECT_EQ(InitialiseStartup(NeverRemovable), StartupResult::kAnotherInstanceRunning);
  close(release[1]);
  int status = 0;
  // Once the child has exited its handle is gone, so a second startup in the same process
  // succeeds.
  waitpid(child, &status, 0);
  EXPECT_EQ(InitialiseStartup(NeverRemovable), StartupResult::kStarted);
  close(ready[0]);
  close(ready[1]);
  close(release[0]);
}

// USERDRV.DIR redirects the company list to the directory on its first line, but only when that
// directory exists; otherwise both settings keep their start-directory defaults.
TEST_F(StartupTest, CompanyListRedirect) {
  struct Case {
    const char* name;
    std::string file;  // content of USERDRV.DIR; empty: no file
    std::string directory;
    std::string shared_settings;
  };
  const std::string list = CreatedDirectory("list");
  const std::string thai = CreatedDirectory("รายการ");
  for (const Case& c :
       {Case{"NoFile", "", start_, "QXACC.INI"},
        Case{"ExistingDirectory", list + "\r\nignored\r\n", list, list + "/QXACC.INI"},
        Case{"TrailingSeparator", list + "/", list, list + "/QXACC.INI"},
        Case{"RelativeDirectoryMadeFull", "../list", list, list + "/QXACC.INI"},
        Case{"MissingDirectory", list + "/absent\r\n", start_, "QXACC.INI"},
        Case{"EmptyFirstLine", "\r\n" + list, start_, "QXACC.INI"},
        Case{"ThaiNameInCodePage874", common::Tis(thai), thai, thai + "/QXACC.INI"},
        Case{"NulEndsTheName", list + std::string("\0/absent", 8), list, list + "/QXACC.INI"},
        Case{"LongMissingName", list + "/" + std::string(300, 'd'), start_, "QXACC.INI"},
        Case{"MegabyteOfBinary", std::string(1 << 20, '\xA5') + "\r" + list, start_,
             "QXACC.INI"}}) {
    // Each case starts from a reset configuration and no leftover redirect file, so no case
    // depends on the one before it.
    ResetConfiguration();
    fs::remove(start_ + "/USERDRV.DIR");
    if (!c.file.empty()) testing::WriteFile(start_ + "/USERDRV.DIR", c.file);
    ASSERT_EQ(InitialiseStartup(NeverRemovable), StartupResult::kStarted);
    EXPECT_EQ(Config().paths.company_list_directory, c.directory) << c.name;
    EXPECT_EQ(Config().paths.shared_settings_file, c.shared_settings) << c.name;
  }
}

}  // namespace
}  // namespace qx::config
