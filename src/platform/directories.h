// Directories, paths and the environment: the stand-ins for the Windows shell and file-system
// calls that the start-up, the company list and the import run use. The path separator is "/"
// wherever the system's own texts write "\", and the root of a drive is "/".
#ifndef QX_PLATFORM_DIRECTORIES_H_
#define QX_PLATFORM_DIRECTORIES_H_

#include <cstdint>
#include <string>

namespace qx::platform {

inline constexpr char kPathSeparator = '/';

// The process's current directory, or "" when it cannot be determined.
std::string CurrentDirectory();

// Makes `path` the current directory; false when it cannot be entered.
bool SetCurrentDirectory(const std::string& path);

// Creates the directory `path`, whose parent must exist; false when it cannot be created or
// already exists.
bool CreateDirectory(const std::string& path);

// Creates the directory `path` with every missing parent; true when it exists afterwards.
bool ForceDirectories(const std::string& path);

// True when `path` names a regular file (following symbolic links).
bool FileExists(const std::string& path);

// True when `path` names a directory (following symbolic links).
bool DirectoryExists(const std::string& path);

// Copies the file `from` to `to`. An existing `to` is replaced unless `failIfExists`, in which
// case the copy fails and `to` is left as it was. False on any failure.
bool CopyFile(const std::string& from, const std::string& to, bool failIfExists);

// The size in bytes of the file `path`, or -1 when it cannot be opened for reading (missing, a
// directory, or held without sharing by another open).
int64_t FileSizeOf(const std::string& path);

// The value of the environment variable `name`, "" when it is unset.
std::string GetEnvironmentVariable(const std::string& name);

// The per-user application-data folder: $APPDATA, else $XDG_CONFIG_HOME, else $HOME/.config
// (the first that is set and not empty), without a trailing separator.
std::string UserAppDataDirectory();

// The temporary folder: $TEMP, else $TMPDIR, else "/tmp" (the first that is set and not empty).
std::string TemporaryDirectory();

// True when the file system holding `path` (or its nearest existing parent) lies on a block
// device that the system marks removable. Unknown devices count as not removable.
bool IsRemovableDrive(const std::string& path);

// True when the block device MAJOR:MINOR is marked removable in the device tree under
// `sysDevBlock` (normally "/sys/dev/block"); a partition answers for its disk.
bool IsRemovableBlockDevice(const std::string& sysDevBlock, unsigned major, unsigned minor);

// `path` made absolute against the current directory, with "." and ".." parts resolved
// lexically (symbolic links are not followed). "" stays "".
std::string FullPath(const std::string& path);

}  // namespace qx::platform

#endif  // QX_PLATFORM_DIRECTORIES_H_
