// The file primitives the engine and the flat-file routines are written against: a small
// stand-in for the Windows file API (CreateFile, ReadFile, WriteFile, SetFilePointer,
// SetEndOfFile, FlushFileBuffers, CloseHandle, DeleteFile, MoveFile, LockFile, UnlockFile,
// GetLastError, Sleep) on POSIX descriptors.
//
// Failures are reported as Windows error numbers through LastError(), so the engine's mapping
// of error numbers works unchanged:
//    2 file not found        3 path not found (the parent directory is missing)
//    4 too many open files   5 access denied      6 invalid handle
//   12 invalid access        32 sharing violation 33 lock violation   87 invalid parameter
//  112 disk full            131 negative seek   183 already exists
//  158 not locked (an unlock of a range this handle does not hold)
//
// Share modes. An open without sharing fails with 32 while any other open of the file exists
// (in this or any other process) and keeps later opens out while it lasts. This is carried by
// flock(): LOCK_EX for an unshared open, LOCK_SH for a shared one, non-blocking, held for the
// life of the handle.
//
// Byte-range locks have LockFile semantics: exclusive, non-blocking, per handle (two handles of
// one process exclude each other), dropped on close, offsets up to and beyond 0x7FFFFFFF. They
// are open-file-description locks (F_OFD_SETLK): classic F_SETLK locks belong to the process
// and vanish when any descriptor of the file is closed. A request that overlaps a range the
// same handle already holds is refused with 33, as Windows refuses it (OFD locks would merge).
#ifndef QX_PLATFORM_FILE_H_
#define QX_PLATFORM_FILE_H_

#include <cstdint>
#include <string>

namespace qx::platform {

// A file handle. Values are small non-negative integers; kInvalidHandle marks a closed file.
using Handle = int;
inline constexpr Handle kInvalidHandle = -1;

// Windows error numbers reported by these primitives.
inline constexpr uint32_t kErrorFileNotFound = 2;
inline constexpr uint32_t kErrorPathNotFound = 3;
inline constexpr uint32_t kErrorTooManyOpenFiles = 4;
inline constexpr uint32_t kErrorAccessDenied = 5;
inline constexpr uint32_t kErrorInvalidHandle = 6;
inline constexpr uint32_t kErrorNotEnoughMemory = 8;
inline constexpr uint32_t kErrorInvalidAccess = 12;
inline constexpr uint32_t kErrorWriteFault = 29;
inline constexpr uint32_t kErrorReadFault = 30;
inline constexpr uint32_t kErrorSharingViolation = 32;
inline constexpr uint32_t kErrorLockViolation = 33;
inline constexpr uint32_t kErrorInvalidParameter = 87;
inline constexpr uint32_t kErrorDiskFull = 112;
inline constexpr uint32_t kErrorNegativeSeek = 131;
inline constexpr uint32_t kErrorNotLocked = 158;
inline constexpr uint32_t kErrorAlreadyExists = 183;

enum class ShareMode {
  kExclusive,  // share mode 0: no other open of the file while this one lasts
  kReadWrite,  // FILE_SHARE_READ | FILE_SHARE_WRITE
};

enum class Disposition {
  kOpenExisting,  // OPEN_EXISTING: fails with 2 when the file is missing
  kCreateAlways,  // CREATE_ALWAYS: creates the file, or empties an existing one
  kOpenAlways,    // OPEN_ALWAYS: opens the file, creating it when missing
};

enum class Access {
  kRead,       // GENERIC_READ
  kReadWrite,  // GENERIC_READ | GENERIC_WRITE
};

// The Windows error number of the most recent failed call on this thread (0 after success
// of calls that clear it; like GetLastError it is only meaningful right after a failure).
uint32_t LastError();

// Opens or creates `path`. Returns kInvalidHandle on failure with LastError() set. An existing
// file is emptied by kCreateAlways only after its share lock was obtained (a handle made by
// kCreateAlways is writable whatever `access` says). A directory cannot be opened (5).
Handle CreateFile(const std::string& path, Access access, ShareMode share, Disposition disposition);

// Reads up to `count` bytes at the current position; *done receives the number read (fewer at
// the end of the file, which is not a failure).
bool ReadFile(Handle handle, void* buffer, uint32_t count, uint32_t* done);

// Writes `count` bytes at the current position; *done receives the number written.
bool WriteFile(Handle handle, const void* buffer, uint32_t count, uint32_t* done);

// Reads or writes exactly at `position` without moving the current position (pread/pwrite).
// The engine uses these on its hot path; *done as above.
bool ReadAt(Handle handle, int64_t position, void* buffer, uint32_t count, uint32_t* done);
bool WriteAt(Handle handle, int64_t position, const void* buffer, uint32_t count, uint32_t* done);

enum class Whence { kBegin, kCurrent, kEnd };

// Moves the current position; returns the new position, or -1 on failure.
int64_t SetFilePointer(Handle handle, int64_t distance, Whence whence);

// Cuts or extends the file at the current position.
bool SetEndOfFile(Handle handle);

// Forces the file's data to the disk.
bool FlushFileBuffers(Handle handle);

// Forces to the disk the names in the directory that holds `path`: files made, renamed or
// deleted there. Windows' file systems keep names safe by themselves; here a file renamed into
// place, or a new file flushed with FlushFileBuffers, can still be gone after a power loss until
// its directory is flushed too.
bool FlushDirectoryOf(const std::string& path);

// Closes the handle; its share lock and every byte-range lock it holds are dropped. A handle
// that this layer did not open, or that is already closed, fails with 6.
bool CloseHandle(Handle handle);

// Length of the open file in bytes, or -1 on failure. Does not move the position.
int64_t FileSize(Handle handle);

// Locks [offset, offset + length) for this handle, exclusively and without waiting. Fails with
// 33 when another handle (of any process) holds an overlapping range, or when this handle
// already holds a range overlapping it. An empty range, or one ending past 2^63, fails with 87.
bool LockFile(Handle handle, uint64_t offset, uint64_t length);

// Releases exactly a range this handle locked. Fails with 158 when no such range is held.
bool UnlockFile(Handle handle, uint64_t offset, uint64_t length);

// Deletes a file. Like Windows for files opened without delete sharing, it fails with 32 while
// any handle (of any process) has the file open.
bool DeleteFile(const std::string& path);
// Renames `from` to `to`; fails with 183 when `to` exists, and with 32 while `from` is open.
bool MoveFile(const std::string& from, const std::string& to);
// Renames `from` to `to` in one step, replacing an existing `to` (MoveFileEx with
// MOVEFILE_REPLACE_EXISTING): a reader sees either the old file or the new one, never neither.
// Fails with 32 while either file is open, as a file opened without delete sharing cannot be
// replaced on Windows.
bool ReplaceFile(const std::string& from, const std::string& to);

// Blocks the calling thread for `milliseconds`.
void Sleep(uint32_t milliseconds);

}  // namespace qx::platform

#endif  // QX_PLATFORM_FILE_H_
