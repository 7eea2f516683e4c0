/*
 * Exercises the directory, path and environment helpers against a fresh scratch directory per
 * test. The tests cover changing, creating and probing directories, copying files under overwrite
 * and sharing rules, sizing files and resolving full paths. They also check that per-user and
 * temporary folders are chosen from environment variables in a fixed fallback order, and that
 * removable block devices are told apart in a device tree built inside the scratch directory.
 * ScopedVariable changes one environment variable for a scope and restores it on destruction, so
 * several stacked on one name undo in reverse order.
 */
#include "platform/directories.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/file.h"
#include "support/files.h"
#include "support/scratch_directory.h"

namespace qx::platform {
namespace {

using qx::testing::ScratchDirectory;

// Sets or unsets an environment variable for one test and puts the old value back afterwards.
class ScopedVariable {
 public:
  // The old value is read before Set overwrites it. An unset variable leaves old_ empty, so the
  // destructor unsets the variable again rather than setting it to an empty string.
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~ScopedVariable() { Set(old_); }
  // Copying is deleted so that each change is undone by exactly one destructor.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  // An empty optional unsets the variable, while an empty string sets it to empty. The lookup
  // tests below treat an empty value as absent either way.
  void Set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name_, value->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

class DirectoriesTest : public ::testing::Test {
 protected:
  // Each test gets its own directory; `/` joins a relative name onto its path and yields a string.
  ScratchDirectory dir_;
};

TEST_F(DirectoriesTest, CurrentDirectoryCanBeEnteredAndLeft) {
  std::string previous = CurrentDirectory();
  ASSERT_FALSE(previous.empty());
  ASSERT_TRUE(SetCurrentDirectory(dir_.path()));
  // The expected value is the canonical form of the scratch path, so CurrentDirectory must report
  // the fully resolved path even when the scratch path passes through a symbolic link.
  EXPECT_EQ(CurrentDirectory(), std::filesystem::canonical(dir_.path()).string());
  // A change to a missing folder or to an empty name returns false.
  EXPECT_FALSE(SetCurrentDirectory(dir_ / "missing"));
  EXPECT_FALSE(SetCurrentDirectory(""));
  // The current directory is shared by the whole process, so it is restored for the tests that
  // follow.
  ASSERT_TRUE(SetCurrentDirectory(previous));
}

TEST_F(DirectoriesTest, CreateDirectoryMakesOneLevelOnly) {
  EXPECT_TRUE(CreateDirectory(dir_ / "one"));
  EXPECT_FALSE(CreateDirectory(dir_ / "one"));  // already there
  // A missing parent makes the call fail, and the parent is not created either, as the next line
  // checks.
  EXPECT_FALSE(CreateDirectory(dir_ / "two/three"));
  EXPECT_FALSE(DirectoryExists(dir_ / "two"));
}

TEST_F(DirectoriesTest, ForceDirectoriesMakesMissingParents) {
  EXPECT_TRUE(ForceDirectories(dir_ / "a/b/c"));
  EXPECT_TRUE(DirectoryExists(dir_ / "a/b/c"));
  // A trailing slash names the same directory, and an existing directory counts as success.
  EXPECT_TRUE(ForceDirectories(dir_ / "a/b/c/"));  // exists: still true
  qx::testing::WriteFile(dir_ / "file", "x");
  // A regular file in the middle of the path stops creation.
  EXPECT_FALSE(ForceDirectories(dir_ / "file/sub"));
  EXPECT_FALSE(ForceDirectories(""));
}

TEST_F(DirectoriesTest, ExistenceTellsFilesFromDirectories) {
  qx::testing::WriteFile(dir_ / "file", "x");
  std::filesystem::create_symlink(dir_ / "file", dir_ / "link");
  EXPECT_TRUE(FileExists(dir_ / "file"));
  // A symbolic link to a file counts as a file.
  EXPECT_TRUE(FileExists(dir_ / "link"));
  EXPECT_FALSE(FileExists(dir_.path()));
  EXPECT_FALSE(FileExists(dir_ / "missing"));
  EXPECT_TRUE(DirectoryExists(dir_.path()));
  EXPECT_FALSE(DirectoryExists(dir_ / "file"));
  EXPECT_FALSE(DirectoryExists(dir_ / "missing"));
}

TEST_F(DirectoriesTest, CopyFileReplacesOnlyWhenAllowed) {
  qx::testing::WriteFile(dir_ / "USERDRV.INI", "companies");
  qx::testing::WriteFile(dir_ / "USERDRV1.INI", "old");
  // When the third argument is true an existing destination is refused: the copy fails and the old
  // contents stay.
  EXPECT_FALSE(CopyFile(dir_ / "USERDRV.INI", dir_ / "USERDRV1.INI", true));
  EXPECT_EQ(qx::testing::ReadFile(dir_ / "USERDRV1.INI"), "old");
  EXPECT_TRUE(CopyFile(dir_ / "USERDRV.INI", dir_ / "USERDRV1.INI", false));
  EXPECT_EQ(qx::testing::ReadFile(dir_ / "USERDRV1.INI"), "companies");
  EXPECT_TRUE(CopyFile(dir_ / "USERDRV.INI", dir_ / "USERDRV2.INI", true));
  EXPECT_EQ(qx::testing::ReadFile(dir_ / "USERDRV2.INI"), "companies");
  // A missing source leaves no destination behind.
  EXPECT_FALSE(CopyFile(dir_ / "MISSING.INI", dir_ / "USERDRV3.INI", false));
  EXPECT_FALSE(FileExists(dir_ / "USERDRV3.INI"));
  EXPECT_FALSE(CopyFile(dir_ / "USERDRV.INI", dir_ / "nodir/USERDRV.INI", false));
}

TEST_F(DirectoriesTest, CopyFileRespectsOpenFiles) {
  qx::testing::WriteFile(dir_ / "FROM.INI", "new");
  qx::testing::WriteFile(dir_ / "TO.INI", "held");
  Handle held =
      CreateFile(dir_ / "TO.INI", Access::kRead, ShareMode::kReadWrite, Disposition::kOpenExisting);
  // The destination is open for reading with full sharing in this process, yet the copy is still
  // refused and the destination is untouched.
  EXPECT_FALSE(CopyFile(dir_ / "FROM.INI", dir_ / "TO.INI", false));
  EXPECT_EQ(qx::testing::ReadFile(dir_ / "TO.INI"), "held");
  CloseHandle(held);
  // An exclusive open of the source blocks the copy as well.
  held = CreateFile(dir_ / "FROM.INI", Access::kRead, ShareMode::kExclusive,
                    Disposition::kOpenExisting);
  EXPECT_FALSE(CopyFile(dir_ / "FROM.INI", dir_ / "TO.INI", false));
  EXPECT_EQ(qx::testing::ReadFile(dir_ / "TO.INI"), "held");
  CloseHandle(held);
  EXPECT_FALSE(CopyFile(dir_ / "TO.INI", dir_ / "TO.INI", false));  // onto itself
  EXPECT_EQ(qx::testing::ReadFile(dir_ / "TO.INI"), "held");
}

TEST_F(DirectoriesTest, FileSizeOfNeedsAnOpenableFile) {
  qx::testing::WriteFile(dir_ / "TABLE.SAV", std::string(100000, 'x'));
  EXPECT_EQ(FileSizeOf(dir_ / "TABLE.SAV"), 100000);
  // FileSizeOf gives -1 for a missing file, for a directory, and for a file that another handle
  // holds exclusively.
  EXPECT_EQ(FileSizeOf(dir_ / "TABLE.DAT"), -1);
  EXPECT_EQ(FileSizeOf(dir_.path()), -1);
  Handle held = CreateFile(dir_ / "TABLE.SAV", Access::kRead, ShareMode::kExclusive,
                           Disposition::kOpenExisting);
  EXPECT_EQ(FileSizeOf(dir_ / "TABLE.SAV"), -1);
  CloseHandle(held);
}

TEST(EnvironmentTest, UserAppDataFallsBackInOrder) {
  ScopedVariable appdata("APPDATA", "/roaming");
  ScopedVariable config("XDG_CONFIG_HOME", "/xdg");
  ScopedVariable home("HOME", "/home/user");
  EXPECT_EQ(UserAppDataDirectory(), "/roaming");
  // A second change stacked on APPDATA captures "/roaming" and restores it first, before appdata
  // restores the original value at the end of the test. The empty value is passed over just like a
  // missing one.
  ScopedVariable no_appdata("APPDATA", "");
  EXPECT_EQ(UserAppDataDirectory(), "/xdg");
  ScopedVariable no_config("XDG_CONFIG_HOME", std::nullopt);
  // With both earlier variables out of the way, the result is HOME with "/.config" appended.
  EXPECT_EQ(UserAppDataDirectory(), "/home/user/.config");
  // An unset variable reads back as an empty string.
  EXPECT_EQ(GetEnvironmentVariable("XDG_CONFIG_HOME"), "");
  EXPECT_EQ(GetEnvironmentVariable("HOME"), "/home/user");
}

TEST(EnvironmentTest, TemporaryDirectoryFallsBackInOrder) {
  ScopedVariable temp("TEMP", "/temp");
  ScopedVariable tmpdir("TMPDIR", "/tmpdir");
  EXPECT_EQ(TemporaryDirectory(), "/temp");
  // The order is TEMP, then TMPDIR, then the fixed "/tmp". An unset TEMP and an empty TMPDIR are
  // both skipped.
  ScopedVariable no_temp("TEMP", std::nullopt);
  EXPECT_EQ(TemporaryDirectory(), "/tmpdir");
  ScopedVariable no_tmpdir("TMPDIR", "");
  EXPECT_EQ(TemporaryDirectory(), "/tmp");
}

// A device tree laid out as the kernel's: /sys/dev/block/MAJ:MIN links to the device's folder,
// and a partition's folder lies inside its disk's.
TEST_F(DirectoriesTest, RemovableDevicesFollowPartitionsToTheirDisk) {
  namespace fs = std::filesystem;
  // A disk folder may hold a removable file, and a partition folder nested in it holds a partition
  // file.
  fs::create_directories(dir_ / "devices/sdb/sdb1");
  fs::create_directories(dir_ / "devices/sda/sda1");
  fs::create_directories(dir_ / "devices/loop0");
  fs::create_directories(dir_ / "dev/block");
  qx::testing::WriteFile(dir_ / "devices/sdb/removable", "1\n");
  qx::testing::WriteFile(dir_ / "devices/sdb/sdb1/partition", "1\n");
  qx::testing::WriteFile(dir_ / "devices/sda/removable", "0\n");
  qx::testing::WriteFile(dir_ / "devices/sda/sda1/partition", "1\n");
  // The relative link targets resolve from dev/block, two levels below the scratch root, into the
  // devices folder.
  fs::create_directory_symlink("../../devices/sdb", dir_ / "dev/block/8:16");
  fs::create_directory_symlink("../../devices/sdb/sdb1", dir_ / "dev/block/8:17");
  fs::create_directory_symlink("../../devices/sda/sda1", dir_ / "dev/block/8:1");
  fs::create_directory_symlink("../../devices/loop0", dir_ / "dev/block/7:0");
  std::string root = dir_ / "dev/block";
  EXPECT_TRUE(IsRemovableBlockDevice(root, 8, 16));
  // 8:17 is a partition, so its answer comes from the removable file of its parent sdb, which
  // holds 1. 8:1 follows sda1 up to sda, which holds 0.
  EXPECT_TRUE(IsRemovableBlockDevice(root, 8, 17));
  EXPECT_FALSE(IsRemovableBlockDevice(root, 8, 1));
  EXPECT_FALSE(IsRemovableBlockDevice(root, 7, 0));   // no attribute: unknown
  EXPECT_FALSE(IsRemovableBlockDevice(root, 0, 42));  // no such device
}

TEST_F(DirectoriesTest, RemovableDriveOfMissingPathIsThatOfItsParent) {
  // The missing path has no device of its own, so its answer must match that of the scratch
  // directory it would lie under.
  EXPECT_EQ(IsRemovableDrive(dir_ / "missing/deeper"), IsRemovableDrive(dir_.path()));
}

TEST(FullPathTest, ResolvesAgainstCurrentDirectory) {
  std::string current = CurrentDirectory();
  struct Case {
    std::string path;
    std::string full;
  } cases[] = {
      {"data/APFILE01", current + "/data/APFILE01"},
      {"/co/a/../b", "/co/b"},
      {"/co/a/.", "/co/a"},
      {"/co/a/..", "/co"},
      {"/co/a/", "/co/a/"},
      {"/co//a", "/co/a"},
      {"/", "/"},
      {"", ""},
  };
  // A relative path is prefixed with the current directory. `.` and `..` segments and doubled
  // slashes are folded, a trailing slash is kept, and an empty path stays empty. For "/co/a/.."
  // the dropped segment takes its slash with it, giving "/co".
  for (const Case& c : cases) EXPECT_EQ(FullPath(c.path), c.full) << c.path;
}

}  // namespace
}  // namespace qx::platform
