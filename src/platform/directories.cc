/*
 * Maps the Windows-style directory, environment and path calls onto POSIX and std::filesystem.
 * Most functions are thin wrappers that turn a failure into false or an empty string. CopyFile and
 * FileSizeOf open their source through the handle layer of platform/file.h, so its share locks
 * apply; the copy's destination is a plain descriptor locked with flock. IsRemovableDrive finds
 * the device of the nearest existing ancestor of a path and reads its sysfs flag.
 */
#include "platform/directories.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/file.h"

namespace qx::platform {
namespace {

namespace fs = std::filesystem;

// The first of the environment variables that is set and not empty, or "".
std::string FirstSetVariable(std::initializer_list<const char*> names) {
  // The order of `names` sets the priority, and a variable set to "" counts as unset.
  for (const char* name : names) {
    std::string value = GetEnvironmentVariable(name);
    if (!value.empty()) return value;
  }
  return "";
}

std::string HomeDirectory() {
  // The password entry is consulted only when HOME is unset or empty; when neither gives a
  // directory, the result is "".
  std::string home = GetEnvironmentVariable("HOME");
  if (!home.empty()) return home;
  const passwd* entry = ::getpwuid(::getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// The first line of a small sysfs attribute file, "" when it cannot be read.
std::string ReadAttribute(const fs::path& path) {
  // A file that cannot be opened leaves `line` empty, so the caller sees "".
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

bool WriteAll(int fd, const char* bytes, size_t count) {
  // Short writes are resumed at the first byte not yet written, and EINTR is retried. A return of
  // 0 counts as failure so that the loop cannot spin forever.
  while (count > 0) {
    ssize_t put = ::write(fd, bytes, count);
    if (put == -1 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    count -= static_cast<size_t>(put);
  }
  return true;
}

bool CopyContents(Handle from, int to) {
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    uint32_t got = 0;
    if (!ReadFile(from, buffer.data(), static_cast<uint32_t>(buffer.size()), &got)) return false;
    // ReadFile keeps reading until the buffer is full or the file ends, so 0 bytes means the end
    // of the file.
    if (got == 0) return true;
    if (!WriteAll(to, buffer.data(), got)) return false;
  }
}

// Opens the copy's destination the way Windows does: it is not replaced while another open
// holds it, so its share lock is taken before it is emptied.
int OpenCopyDestination(const std::string& to, bool failIfExists, mode_t mode) {
  // There is no O_TRUNC here, because the destination is emptied only after its lock is held.
  // O_EXCL makes a file that already exists fail when failIfExists is set.
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : 0);
  int fd = ::open(to.c_str(), flags, mode);
  if (fd == -1) return -1;
  // LOCK_NB makes a destination held by another open fail at once instead of waiting.
  if (::flock(fd, LOCK_EX | LOCK_NB) == -1 || ::ftruncate(fd, 0) == -1) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::string CurrentDirectory() {
  std::error_code error;
  // The error_code overload reports a failure instead of throwing.
  fs::path path = fs::current_path(error);
  return error ? "" : path.string();
}

bool SetCurrentDirectory(const std::string& path) {
  return !path.empty() && ::chdir(path.c_str()) == 0;
}

bool CreateDirectory(const std::string& path) {
  // The mode is still reduced by the process umask. An existing directory makes mkdir fail, so the
  // result is false.
  return !path.empty() && ::mkdir(path.c_str(), 0777) == 0;
}

bool ForceDirectories(const std::string& path) {
  if (path.empty()) return false;
  std::error_code error;
  // The error is ignored and the result comes from DirectoryExists, so a directory that already
  // exists returns true.
  fs::create_directories(path, error);
  return DirectoryExists(path);
}

bool FileExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
  Handle source =
      CreateFile(from, Access::kRead, ShareMode::kReadWrite, Disposition::kOpenExisting);
  if (source == kInvalidHandle) return false;
  struct stat info;
  bool copied = false;
  if (::fstat(source, &info) == 0) {
    // Only the permission bits of the source are passed, and open applies them only when it
    // creates the file.
    int destination = OpenCopyDestination(to, failIfExists, info.st_mode & 0777);
    if (destination != -1) {
      copied = CopyContents(source, destination);
      // The result of close also counts, since it can report a write that failed late.
      copied = ::close(destination) == 0 && copied;
      // A copy that failed half-way into a file of its own making leaves nothing behind.
      if (!copied && failIfExists) ::unlink(to.c_str());
    }
  }
  CloseHandle(source);
  return copied;
}

int64_t FileSizeOf(const std::string& path) {
  Handle handle =
      CreateFile(path, Access::kRead, ShareMode::kReadWrite, Disposition::kOpenExisting);
  if (handle == kInvalidHandle) return -1;
  // A failed fstat gives -1, which is passed through unchanged.
  int64_t size = FileSize(handle);
  CloseHandle(handle);
  return size;
}

std::string GetEnvironmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value == nullptr ? "" : value;
}

std::string UserAppDataDirectory() {
  std::string directory = FirstSetVariable({"APPDATA", "XDG_CONFIG_HOME"});
  // When HOME is also empty, the result is "/.config".
  return directory.empty() ? HomeDirectory() + "/.config" : directory;
}

std::string TemporaryDirectory() {
  std::string directory = FirstSetVariable({"TEMP", "TMPDIR"});
  return directory.empty() ? "/tmp" : directory;
}

bool IsRemovableDrive(const std::string& path) {
  // An empty path is checked as the current directory.
  fs::path existing = FullPath(path.empty() ? "." : path);
  struct stat info;
  // Parents are climbed until stat succeeds; "/" has no relative path, so if even it fails the
  // answer is false.
  while (::stat(existing.c_str(), &info) != 0) {
    if (!existing.has_relative_path()) return false;
    existing = existing.parent_path();
  }
  // st_dev is the device of the file system holding the path, not a device the path itself names.
  return IsRemovableBlockDevice("/sys/dev/block", major(info.st_dev), minor(info.st_dev));
}

bool IsRemovableBlockDevice(const std::string& sysDevBlock, unsigned major, unsigned minor) {
  std::error_code error;
  // canonical follows the MAJOR:MINOR link to the device's own directory; a number with no entry
  // gives an error and false.
  fs::path device = fs::canonical(
      fs::path(sysDevBlock) / (std::to_string(major) + ":" + std::to_string(minor)), error);
  if (error) return false;
  // A partition carries no "removable" attribute of its own; its disk is the parent entry.
  if (fs::exists(device / "partition", error)) device = device.parent_path();
  // Only the exact text "1" counts; an unreadable attribute reads as "" and so as not removable.
  return ReadAttribute(device / "removable") == "1";
}

std::string FullPath(const std::string& path) {
  if (path.empty()) return "";
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  // When the path cannot be made absolute, it is returned unnormalized.
  if (error) return path;
  std::string normal = absolute.lexically_normal().string();
  // Dropping a trailing "." or ".." leaves a "/" behind that the caller did not write.
  if (normal.size() > 1 && normal.back() == '/' && path.back() != '/') normal.pop_back();
  return normal;
}

}  // namespace qx::platform
