#include "platform/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/fault_injection.h"

namespace qx::platform {
namespace {

constexpr uint32_t kErrorGeneralFailure = 31;
constexpr uint32_t kErrorNotSameDevice = 17;
constexpr uint32_t kErrorFilenameTooLong = 206;
constexpr uint32_t kErrorCantResolveFilename = 1921;

thread_local uint32_t last_error = 0;

bool Fail(uint32_t error) {
  last_error = error;
  return false;
}

bool Succeed() {
  last_error = 0;
  return true;
}

// True, with the error set, when the fault plan fails this call (see fault_injection.h). Without
// the hooks it is a constant false and the compiler drops every use.
#ifdef QX_FAULT_INJECTION
bool Injected(FaultCall call) {
  uint32_t error = 0;
  if (!TakeFault(call, &error)) return false;
  Fail(error);
  return true;
}
#else
constexpr bool Injected(FaultCall) { return false; }
#endif

// The Windows error number closest to an errno value. Callers override the few values whose
// meaning depends on the operation (EWOULDBLOCK, EIO, ENOENT, EBADF).
uint32_t ErrorOfErrno(int error) {
  switch (error) {
    case ENOENT:
      return kErrorFileNotFound;
    case ENOTDIR:
      return kErrorPathNotFound;
    case EMFILE:
    case ENFILE:
      return kErrorTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ENOTEMPTY:
      return kErrorAccessDenied;
    case EBADF:
      return kErrorInvalidHandle;
    case ENOMEM:
      return kErrorNotEnoughMemory;
    case EBUSY:
    case ETXTBSY:
      return kErrorSharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kErrorDiskFull;
    case EEXIST:
      return kErrorAlreadyExists;
    case EINVAL:
    case EOVERFLOW:
      return kErrorInvalidParameter;
    case ENAMETOOLONG:
      return kErrorFilenameTooLong;
    case ELOOP:
      return kErrorCantResolveFilename;
    case EXDEV:
      return kErrorNotSameDevice;
    default:
      return kErrorGeneralFailure;
  }
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_not_of('/');
  slash = slash == std::string::npos ? std::string::npos : path.rfind('/', slash);
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Windows tells a missing file (2) from a missing directory on the way to it (3); POSIX says
// ENOENT for both.
uint32_t ErrorOfPathErrno(int error, const std::string& path) {
  if (error == ENOENT && !IsDirectory(ParentOf(path))) return kErrorPathNotFound;
  return ErrorOfErrno(error);
}

bool FailWithPathErrno(int error, const std::string& path) {
  return Fail(ErrorOfPathErrno(error, path));
}

// A write or truncate on a descriptor opened for reading only reports EBADF (or EINVAL for
// ftruncate); Windows calls that an access denial, and keeps 6 for handles that are not open.
uint32_t ErrorOfHandleErrno(Handle handle, int error) {
  bool open = ::fcntl(handle, F_GETFD) != -1;
  if (open && (error == EBADF || error == EINVAL)) return kErrorAccessDenied;
  return ErrorOfErrno(error);
}

struct Range {
  uint64_t offset;
  uint64_t length;
};

bool Overlaps(const Range& a, const Range& b) {
  return a.offset < b.offset + b.length && b.offset < a.offset + a.length;
}

// The byte ranges each open handle holds. We keep this table instead of relying on the kernel
// alone because open-file-description locks merge an overlapping request from the same handle
// where Windows refuses it, and because UnlockFile must refuse a range that was not locked
// exactly as given. Presence in the table is also what makes a handle valid for CloseHandle.
class HandleTable {
 public:
  void Add(Handle handle) {
    std::lock_guard<std::mutex> guard(mutex_);
    ranges_[handle].clear();
  }

  bool Remove(Handle handle) {
    std::lock_guard<std::mutex> guard(mutex_);
    return ranges_.erase(handle) == 1;
  }

  bool Contains(Handle handle) {
    std::lock_guard<std::mutex> guard(mutex_);
    return ranges_.count(handle) == 1;
  }

  // Runs `lock` for a range that neither this handle nor (through the kernel) any other holds,
  // and records the range when it succeeds.
  template <typename LockFunction>
  bool Lock(Handle handle, Range range, LockFunction lock) {
    std::lock_guard<std::mutex> guard(mutex_);
    auto entry = ranges_.find(handle);
    if (entry == ranges_.end()) return Fail(kErrorInvalidHandle);
    for (const Range& held : entry->second) {
      if (Overlaps(held, range)) return Fail(kErrorLockViolation);
    }
    if (!lock()) return false;
    entry->second.push_back(range);
    return Succeed();
  }

  template <typename UnlockFunction>
  bool Unlock(Handle handle, Range range, UnlockFunction unlock) {
    std::lock_guard<std::mutex> guard(mutex_);
    auto entry = ranges_.find(handle);
    if (entry == ranges_.end()) return Fail(kErrorInvalidHandle);
    std::vector<Range>& held = entry->second;
    for (auto it = held.begin(); it != held.end(); ++it) {
      if (it->offset != range.offset || it->length != range.length) continue;
      if (!unlock()) return false;
      held.erase(it);
      return Succeed();
    }
    return Fail(kErrorNotLocked);
  }

 private:
  std::mutex mutex_;
  std::unordered_map<Handle, std::vector<Range>> ranges_;
};

// The table outlives every static object that might still close a handle during exit, so it is
// built in static storage and never destroyed.
HandleTable& Handles() {
  alignas(HandleTable) static unsigned char storage[sizeof(HandleTable)];
  static HandleTable* table = ::new (storage) HandleTable;
  return *table;
}

bool SetRangeLock(Handle handle, Range range, short type) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(range.offset);
  lock.l_len = static_cast<off_t>(range.length);
  while (::fcntl(handle, F_OFD_SETLK, &lock) == -1) {
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES || errno == ENOLCK) return Fail(kErrorLockViolation);
    return Fail(ErrorOfErrno(errno));
  }
  return true;
}

// A range of zero bytes, or one that reaches past what an off_t can address, cannot be given to
// the kernel as it stands (a zero length there means "to the end of the file and beyond").
bool IsLockableRange(Range range) {
  constexpr uint64_t kLimit = static_cast<uint64_t>(std::numeric_limits<off_t>::max());
  return range.length != 0 && range.offset <= kLimit && range.length <= kLimit - range.offset;
}

int OpenFlags(Access access, Disposition disposition) {
  int flags = O_CLOEXEC;
  // Emptying the file needs a writable descriptor whatever access was asked for.
  bool writable = access == Access::kReadWrite || disposition == Disposition::kCreateAlways;
  flags |= writable ? O_RDWR : O_RDONLY;
  if (disposition != Disposition::kOpenExisting) flags |= O_CREAT;
  return flags;
}

// Takes the share lock of an open, which stands for the Windows share mode.
bool TakeShareLock(int fd, ShareMode share) {
  int operation = (share == ShareMode::kExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  while (::flock(fd, operation) == -1) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return Fail(kErrorSharingViolation);
    return Fail(ErrorOfErrno(errno));
  }
  return true;
}

// Makes `path` as a new file that already carries its exclusive share lock when it appears
// under its name: it is made under a private name in the same directory, locked, and linked into
// place. Returns the descriptor; -1 when another process made the file first (*made false) or
// when it cannot be made this way (*made false, *usable false: no hard links, a name too long),
// with errno set.
int CreateLockedByLink(const std::string& path, bool* usable) {
  static std::atomic<unsigned> serial{0};
  *usable = true;
  const std::string scratch =
      path + ".qxnew-" + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1));
  int fd = ::open(scratch.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd == -1) {
    *usable = errno == ENOENT;  // a missing directory fails the plain way just the same
    return -1;
  }
  int error = 0;
  if (::flock(fd, LOCK_EX | LOCK_NB) == -1 || ::link(scratch.c_str(), path.c_str()) == -1) {
    error = errno;
  }
  ::unlink(scratch.c_str());
  if (error == 0) return fd;
  ::close(fd);
  *usable = error == EEXIST;
  errno = error;
  return -1;
}

// Opens or creates `path` for an unshared open. A file this open creates carries its share lock
// before any other process can open it by name, as on Windows, where a station opening a table
// that is being made gets a sharing violation instead of an empty file. *locked tells whether
// the share lock is already held.
int OpenOrCreateLocked(const std::string& path, Access access, Disposition disposition,
                       bool* locked) {
  const int existing_flags = OpenFlags(access, disposition) & ~O_CREAT;
  for (int attempt = 0; attempt < 100; ++attempt) {
    *locked = false;
    int fd = ::open(path.c_str(), existing_flags);
    if (fd != -1 || errno != ENOENT) {
      if (fd == -1) FailWithPathErrno(errno, path);
      return fd;
    }
    bool usable = true;
    fd = CreateLockedByLink(path, &usable);
    if (fd != -1) {
      *locked = true;
      return fd;
    }
    if (!usable) break;
    if (errno == ENOENT) {
      FailWithPathErrno(errno, path);
      return -1;
    }
  }
  // Where the file system cannot link, make the file in place as well as it can be done there.
  int fd = ::open(path.c_str(), OpenFlags(access, disposition), 0666);
  if (fd == -1) FailWithPathErrno(errno, path);
  return fd;
}

// Windows refuses to delete or rename a file that is open without delete sharing, which is how
// every handle here is opened. A file whose exclusive share lock cannot be had is open.
bool IsOpenElsewhere(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd == -1) return false;
  struct stat info;
  bool busy = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              ::flock(fd, LOCK_EX | LOCK_NB) == -1 && errno == EWOULDBLOCK;
  ::close(fd);
  return busy;
}

// ENOENT from a rename means either that `from` is missing or that the directory of `to` is.
bool FailMove(int error, const std::string& from) {
  struct stat info;
  if (error == ENOENT && ::lstat(from.c_str(), &info) == 0) return Fail(kErrorPathNotFound);
  return FailWithPathErrno(error, from);
}

}  // namespace

uint32_t LastError() { return last_error; }

Handle CreateFile(const std::string& path, Access access, ShareMode share,
                  Disposition disposition) {
  if (Injected(FaultCall::kOpen)) return kInvalidHandle;
  if (path.empty()) {
    Fail(kErrorPathNotFound);
    return kInvalidHandle;
  }
  bool locked = false;
  int fd = -1;
  if (share == ShareMode::kExclusive && disposition != Disposition::kOpenExisting) {
    fd = OpenOrCreateLocked(path, access, disposition, &locked);
  } else {
    fd = ::open(path.c_str(), OpenFlags(access, disposition), 0666);
    if (fd == -1) FailWithPathErrno(errno, path);
  }
  if (fd == -1) return kInvalidHandle;
  struct stat info;
  if (::fstat(fd, &info) == -1 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    Fail(kErrorAccessDenied);
    return kInvalidHandle;
  }
  bool ready = locked || TakeShareLock(fd, share);
  if (ready && disposition == Disposition::kCreateAlways && ::ftruncate(fd, 0) == -1) {
    ready = Fail(ErrorOfErrno(errno));
  }
  if (!ready) {
    ::close(fd);
    return kInvalidHandle;
  }
  Handles().Add(fd);
  Succeed();
  return fd;
}

bool ReadFile(Handle handle, void* buffer, uint32_t count, uint32_t* done) {
  *done = 0;
  if (Injected(FaultCall::kRead)) return false;
  auto* bytes = static_cast<uint8_t*>(buffer);
  while (*done < count) {
    ssize_t got = ::read(handle, bytes + *done, count - *done);
    if (got == 0) break;
    if (got == -1) {
      if (errno == EINTR) continue;
      return Fail(errno == EIO ? kErrorReadFault : ErrorOfHandleErrno(handle, errno));
    }
    *done += static_cast<uint32_t>(got);
  }
  return Succeed();
}

bool WriteFile(Handle handle, const void* buffer, uint32_t count, uint32_t* done) {
  *done = 0;
  if (Injected(FaultCall::kWrite)) return false;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  while (*done < count) {
    ssize_t put = ::write(handle, bytes + *done, count - *done);
    if (put == -1) {
      if (errno == EINTR) continue;
      return Fail(errno == EIO ? kErrorWriteFault : ErrorOfHandleErrno(handle, errno));
    }
    *done += static_cast<uint32_t>(put);
  }
  return Succeed();
}

bool ReadAt(Handle handle, int64_t position, void* buffer, uint32_t count, uint32_t* done) {
  *done = 0;
  if (Injected(FaultCall::kRead)) return false;
  if (position < 0) return Fail(kErrorNegativeSeek);
  auto* bytes = static_cast<uint8_t*>(buffer);
  while (*done < count) {
    ssize_t got = ::pread(handle, bytes + *done, count - *done, position + *done);
    if (got == 0) break;
    if (got == -1) {
      if (errno == EINTR) continue;
      return Fail(errno == EIO ? kErrorReadFault : ErrorOfHandleErrno(handle, errno));
    }
    *done += static_cast<uint32_t>(got);
  }
  return Succeed();
}

bool WriteAt(Handle handle, int64_t position, const void* buffer, uint32_t count, uint32_t* done) {
  *done = 0;
  if (Injected(FaultCall::kWrite)) return false;
  if (position < 0) return Fail(kErrorNegativeSeek);
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  while (*done < count) {
    ssize_t put = ::pwrite(handle, bytes + *done, count - *done, position + *done);
    if (put == -1) {
      if (errno == EINTR) continue;
      return Fail(errno == EIO ? kErrorWriteFault : ErrorOfHandleErrno(handle, errno));
    }
    *done += static_cast<uint32_t>(put);
  }
  return Succeed();
}

int64_t SetFilePointer(Handle handle, int64_t distance, Whence whence) {
  int origin = whence == Whence::kBegin     ? SEEK_SET
               : whence == Whence::kCurrent ? SEEK_CUR
                                            : SEEK_END;
  off_t position = ::lseek(handle, static_cast<off_t>(distance), origin);
  if (position == -1) {
    Fail(errno == EINVAL ? kErrorNegativeSeek : ErrorOfHandleErrno(handle, errno));
    return -1;
  }
  Succeed();
  return position;
}

bool SetEndOfFile(Handle handle) {
  if (Injected(FaultCall::kWrite)) return false;
  off_t position = ::lseek(handle, 0, SEEK_CUR);
  if (position == -1) return Fail(ErrorOfHandleErrno(handle, errno));
  while (::ftruncate(handle, position) == -1) {
    if (errno == EINTR) continue;
    return Fail(ErrorOfHandleErrno(handle, errno));
  }
  return Succeed();
}

bool FlushFileBuffers(Handle handle) {
  if (Injected(FaultCall::kFlush)) return false;
  if (::fsync(handle) == -1) {
    return Fail(errno == EIO ? kErrorWriteFault : ErrorOfHandleErrno(handle, errno));
  }
  return Succeed();
}

bool FlushDirectoryOf(const std::string& path) {
  const std::string directory = ParentOf(path);
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd == -1) return Fail(errno == ENOENT ? kErrorPathNotFound : ErrorOfErrno(errno));
  const int error = ::fsync(fd) == -1 ? errno : 0;
  ::close(fd);
  if (error != 0) return Fail(ErrorOfErrno(error));
  return Succeed();
}

bool CloseHandle(Handle handle) {
  // Only handles this layer opened are closed, so a stale handle value cannot close a descriptor
  // that something else owns now.
  if (!Handles().Remove(handle)) return Fail(kErrorInvalidHandle);
  // The descriptor is gone even when close reports an error (EINTR or EIO on Linux).
  if (::close(handle) == -1 && errno != EINTR) return Fail(ErrorOfErrno(errno));
  return Succeed();
}

int64_t FileSize(Handle handle) {
  struct stat info;
  if (::fstat(handle, &info) == -1) {
    Fail(ErrorOfErrno(errno));
    return -1;
  }
  Succeed();
  return info.st_size;
}

bool LockFile(Handle handle, uint64_t offset, uint64_t length) {
  if (Injected(FaultCall::kLock)) return false;
  Range range{offset, length};
  if (!IsLockableRange(range)) return Fail(kErrorInvalidParameter);
  return Handles().Lock(handle, range, [&] { return SetRangeLock(handle, range, F_WRLCK); });
}

bool UnlockFile(Handle handle, uint64_t offset, uint64_t length) {
  Range range{offset, length};
  return Handles().Unlock(handle, range, [&] { return SetRangeLock(handle, range, F_UNLCK); });
}

bool DeleteFile(const std::string& path) {
  if (IsOpenElsewhere(path)) return Fail(kErrorSharingViolation);
  if (::unlink(path.c_str()) == -1) return FailWithPathErrno(errno, path);
  return Succeed();
}

bool MoveFile(const std::string& from, const std::string& to) {
  if (Injected(FaultCall::kRename)) return false;
  if (IsOpenElsewhere(from)) return Fail(kErrorSharingViolation);
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return Succeed();
  }
  if (errno != EINVAL) return FailMove(errno, from);
  // Filesystems without RENAME_NOREPLACE: check, then rename.
  struct stat info;
  if (::lstat(to.c_str(), &info) == 0) return Fail(kErrorAlreadyExists);
  if (::rename(from.c_str(), to.c_str()) == -1) return FailMove(errno, from);
  return Succeed();
}

bool ReplaceFile(const std::string& from, const std::string& to) {
  if (Injected(FaultCall::kRename)) return false;
  if (IsOpenElsewhere(from) || IsOpenElsewhere(to)) return Fail(kErrorSharingViolation);
  if (::rename(from.c_str(), to.c_str()) == -1) return FailMove(errno, from);
  return Succeed();
}

void Sleep(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace qx::platform
