// Engine file I/O: the only way the engine reaches the disk.
//
// Each operation works on an EngineFile and reports through EngineStatus, turning the platform's
// Windows error numbers into engine error numbers:
//
//   operation                      Windows error -> engine error
//   open existing                  2 -> 9903; 3, 53 -> 9900; 4 -> 9901; 12 -> 9908; else 10140
//   create                         3, 53 -> 9900; 4 -> 9901; else 10140
//   delete                         2 -> 9903; 3, 53 -> 9900; else 10140
//   close, read, write, move,      6 -> 9904; else 10140
//   length, truncate, flush
//
// A read that returns fewer bytes than asked gives 10070; a short write gives 10075. File
// offsets are signed 32-bit values: a position outside 0..0x7FFFFFFF is refused as a failed move.
// Each operation returns EngineStatus.ok after it, for the caller's convenience.
#ifndef QX_ISAM_ENGINE_FILE_H_
#define QX_ISAM_ENGINE_FILE_H_

#include <cstdint>
#include <functional>
#include <string>

#include "platform/file.h"

namespace qx::isam {

class WriteBack;

// The largest file offset the engine uses.
inline constexpr int64_t kMaxFileOffset = 0x7FFFFFFF;

// The most bytes a file keeps in its write-back before it writes them out.
inline constexpr size_t kWriteBackLimit = size_t{8} << 20;

struct EngineFile {
  platform::Handle handle = platform::kInvalidHandle;
  std::string name;
  // True when the file was opened without sharing or was created.
  bool exclusive = false;
  // A data file of a table: before any of its bytes reach the file, the write-ahead hook runs.
  bool writes_ahead = false;
  // While set, writes from write_back->from() on are kept there instead of reaching the file,
  // and reads see them (write_back.h); WriteOutKept puts them in the file. Any other write,
  // and a read that the kept bytes cover only in part, writes them out first.
  WriteBack* write_back = nullptr;

  // True while the file holds an open handle.
  bool is_open() const { return handle != platform::kInvalidHandle; }
};

// Opens the existing file file.name for reading and writing; shared opens allow other readers
// and writers. On success exclusive := !shared.
bool OpenEngineFile(EngineFile& file, bool shared);

// Creates file.name (emptying an existing file) without sharing. On success exclusive := true.
bool CreateEngineFile(EngineFile& file);

// Releases every region this process holds on the handle, then closes it. On success the handle
// becomes invalid; after a failure it keeps its value.
bool CloseEngineFile(EngineFile& file);

// Deletes the named file.
bool DeleteEngineFile(const std::string& name);

// The write-ahead hook: what must reach the disk before any change of a table's data file does
// (the posting pass's record of the steps it begins). Empty: nothing. It returns 0 when that is
// on disk, else the Windows error that kept it off: the change then does not reach the data
// file either, and its write fails with that error.
void SetWriteAheadHook(std::function<uint32_t()> hook);

// Writes the kept bytes of `file` out, the write-ahead hook first; what could not be written
// stays kept. True when nothing is kept (any more).
bool WriteOutKept(EngineFile& file);

// Reads exactly `count` bytes at `position` into `buffer`.
bool ReadAt(EngineFile& file, int64_t position, uint32_t count, void* buffer);

// Reads exactly `count` bytes at the current position.
bool ReadHere(EngineFile& file, uint32_t count, void* buffer);

// Writes `count` bytes at `position`; a count of 0 truncates the file there.
bool WriteAt(EngineFile& file, int64_t position, uint32_t count, const void* buffer);

// Writes `count` bytes at the current position; a count of 0 truncates the file there.
bool WriteHere(EngineFile& file, uint32_t count, const void* buffer);

// Moves the current position to the end and returns the file length (-1 on failure).
int64_t FileLength(EngineFile& file);

// Writes `count` zero bytes at `position`, stopping at the first failure.
bool WriteZeros(EngineFile& file, int64_t position, int64_t count);

// A test seam standing for a disk that fails: asked before every write of one or more bytes,
// with the file's name, position and count; when it answers true the write fails as a short
// write (10075) and nothing reaches the file. Empty (no failures) unless a test sets it.
using WriteFailure = std::function<bool(const std::string& name, int64_t position, uint32_t count)>;

// Sets the write seam; an empty function removes it.
void SetWriteFailure(WriteFailure failure);

// Forces the file to the disk. *flushed_in_place starts true; when the platform runs out of
// handles it becomes false, and the file is closed and opened again (not shared, position 0)
// unless no_reopen, which gives 10150 instead.
bool FlushEngineFile(EngineFile& file, bool no_reopen, bool* flushed_in_place);

}  // namespace qx::isam

#endif  // QX_ISAM_ENGINE_FILE_H_
