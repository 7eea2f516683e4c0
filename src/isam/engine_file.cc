/*
 * Wraps the platform's file calls for the engine and turns their failures into EngineStatus
 * errors, with one mapping per kind of call. Writes may be held in a file's WriteBack and reach
 * the disk later through WriteOutKept. Current-position reads and writes, length queries and
 * truncation all write the kept bytes out first, so the disk sees changes in call order. Before
 * any bytes of a writes_ahead file reach the disk, the write-ahead hook runs. A test seam can
 * refuse any write.
 */
#include "isam/engine_file.h"

#include <memory>
#include <new>
#include <utility>

#include "isam/engine_status.h"
#include "isam/lock_registry.h"
#include "isam/write_back.h"

namespace qx::isam {
namespace {

// Windows error 53, mapped together with path-not-found in the open, create and delete mappings.
constexpr uint32_t kErrorBadNetPath = 53;
// Size of the static zero buffer that WriteZeros falls back on.
constexpr uint32_t kZeroChunk = 1024;

int32_t MapOpenError(uint32_t win) {
  switch (win) {
    case platform::kErrorFileNotFound:
      return kErrFileNotFound;
    case platform::kErrorPathNotFound:
    case kErrorBadNetPath:
      return kErrInvalidPathName;
    case platform::kErrorTooManyOpenFiles:
      return kErrTooManyOpenFiles;
    case platform::kErrorInvalidAccess:
      return kErrInvalidAccessCode;
    default:
      return kErrUndefinedAccess;
  }
}

int32_t MapCreateError(uint32_t win) {
  switch (win) {
    case platform::kErrorPathNotFound:
    case kErrorBadNetPath:
      return kErrInvalidPathName;
    case platform::kErrorTooManyOpenFiles:
      return kErrTooManyOpenFiles;
    default:
      return kErrUndefinedAccess;
  }
}

int32_t MapDeleteError(uint32_t win) {
  switch (win) {
    case platform::kErrorFileNotFound:
      return kErrFileNotFound;
    case platform::kErrorPathNotFound:
    case kErrorBadNetPath:
      return kErrInvalidPathName;
    default:
      return kErrUndefinedAccess;
  }
}

// Used for every handle operation and for the hook's error; only an invalid handle gets its own
// number.
int32_t MapHandleError(uint32_t win) {
  return win == platform::kErrorInvalidHandle ? kErrInvalidHandle : kErrUndefinedAccess;
}

bool FailHandleOperation() {
  SetError(MapHandleError(platform::LastError()));
  return false;
}

// The write seam; empty outside tests, so every write pays one test of it.
WriteFailure g_write_failure;

// True when the write seam refuses this write; the failure is then a short write.
bool WriteRefused(const EngineFile& file, int64_t position, uint32_t count) {
  // The seam is consulted only when a test has set it.
  if (!g_write_failure || !g_write_failure(file.name, position, count)) return false;
  SetError(kErrWrite);
  return true;
}

std::function<uint32_t()> g_write_ahead;

// Runs the write-ahead hook before bytes of a data file reach it; false, with the error set,
// when what must come first could not be written.
bool WriteAhead(const EngineFile& file) {
  // Runs only for files flagged writes_ahead. A nonzero result is a Windows error, mapped like a
  // handle failure.
  if (!file.writes_ahead || !g_write_ahead) return true;
  const uint32_t error = g_write_ahead();
  if (error == 0) return true;
  SetError(MapHandleError(error));
  return false;
}

// True when the file has kept bytes.
bool HasKept(const EngineFile& file) { return file.write_back != nullptr && !file.write_back->empty(); }

bool PositionInRange(int64_t position) { return position >= 0 && position <= kMaxFileOffset; }

bool Truncate(EngineFile& file) {
  if (!platform::SetEndOfFile(file.handle)) return FailHandleOperation();
  return true;
}

bool CheckTransfer(bool done_ok, uint32_t done, uint32_t count, int32_t short_error) {
  if (!done_ok) return FailHandleOperation();
  // A short transfer that the platform reported as success gets the caller's error: 10070 for
  // reads, 10075 for writes.
  if (done < count) {
    SetError(short_error);
    return false;
  }
  return true;
}

}  // namespace

bool OpenEngineFile(EngineFile& file, bool shared) {
  const auto share = shared ? platform::ShareMode::kReadWrite : platform::ShareMode::kExclusive;
  const platform::Handle handle = platform::CreateFile(file.name, platform::Access::kReadWrite,
                                                       share, platform::Disposition::kOpenExisting);
  if (handle == platform::kInvalidHandle) {
    SetError(MapOpenError(platform::LastError()));
    return false;
  }
  file.handle = handle;
  file.exclusive = !shared;
  return true;
}

bool CreateEngineFile(EngineFile& file) {
  const platform::Handle handle =
      platform::CreateFile(file.name, platform::Access::kReadWrite, platform::ShareMode::kExclusive,
                           platform::Disposition::kCreateAlways);
  if (handle == platform::kInvalidHandle) {
    SetError(MapCreateError(platform::LastError()));
    return false;
  }
  file.handle = handle;
  file.exclusive = true;
  return true;
}

bool CloseEngineFile(EngineFile& file) {
  // Regions are released while the handle is still valid, before the close.
  ReleaseAllRegions(file.handle);
  if (!platform::CloseHandle(file.handle)) return FailHandleOperation();
  file.handle = platform::kInvalidHandle;
  return true;
}

bool DeleteEngineFile(const std::string& name) {
  if (!platform::DeleteFile(name)) {
    SetError(MapDeleteError(platform::LastError()));
    return false;
  }
  return true;
}

void SetWriteAheadHook(std::function<uint32_t()> hook) { g_write_ahead = std::move(hook); }

bool WriteOutKept(EngineFile& file) {
  if (!HasKept(file)) return true;
  if (!WriteAhead(file)) return false;
  WriteBack& kept = *file.write_back;
  // Runs are written in the write-back's order, after the hook has run once for all of them.
  for (const auto& [position, bytes] : kept.runs()) {
    uint32_t done = 0;
    const auto count = static_cast<uint32_t>(bytes.size());
    const bool ok = platform::WriteAt(file.handle, position, bytes.data(), count, &done);
    if (!CheckTransfer(ok, done, count, kErrWrite)) {
      // The runs before the failing one reached the file and are dropped. The failing run and the
      // later ones stay kept for another attempt.
      kept.DropBefore(position);
      return false;
    }
  }
  // kMaxFileOffset + 1 lies past every run, so this empties the write-back.
  kept.DropBefore(kMaxFileOffset + 1);
  return true;
}

bool ReadAt(EngineFile& file, int64_t position, uint32_t count, void* buffer) {
  if (!PositionInRange(position)) {
    SetError(kErrUndefinedAccess);
    return false;
  }
  if (HasKept(file)) {
    switch (file.write_back->Read(position, count, static_cast<uint8_t*>(buffer))) {
      case WriteBack::Cover::kAll:
        return true;
      // Partly kept: everything is written out first, so the file read below holds both the kept
      // bytes and the older ones.
      case WriteBack::Cover::kSome:
        if (!WriteOutKept(file)) return false;
        break;
      case WriteBack::Cover::kNone:
        break;
    }
  }
  uint32_t done = 0;
  const bool ok = platform::ReadAt(file.handle, position, buffer, count, &done);
  return CheckTransfer(ok, done, count, kErrRead);
}

bool ReadHere(EngineFile& file, uint32_t count, void* buffer) {
  if (!WriteOutKept(file)) return false;
  uint32_t done = 0;
  const bool ok = platform::ReadFile(file.handle, buffer, count, &done);
  return CheckTransfer(ok, done, count, kErrRead);
}

bool WriteAt(EngineFile& file, int64_t position, uint32_t count, const void* buffer) {
  if (!PositionInRange(position)) {
    SetError(kErrUndefinedAccess);
    return false;
  }
  // A write is kept only when it starts at or after from() and ends within the largest offset. A
  // zero count is never kept.
  const bool keep = file.write_back != nullptr && count > 0 &&
                    position >= file.write_back->from() && position + count <= kMaxFileOffset + 1;
  // The seam is asked before keeping, so a refused write is neither kept nor written.
  if (count > 0 && WriteRefused(file, position, count)) return false;
  if (keep && file.write_back->Keep(position, static_cast<const uint8_t*>(buffer), count)) {
    // Once more than kWriteBackLimit bytes are held they are written out, and that write decides
    // the result.
    return file.write_back->size() <= kWriteBackLimit || WriteOutKept(file);
  }
  // Without memory to keep it, the write goes to the file after the kept bytes.
  if (!WriteOutKept(file)) return false;
  // A count of 0 truncates: the pointer moves to position and the file ends there. Neither the
  // seam nor the hook is asked.
  if (count == 0) {
    if (platform::SetFilePointer(file.handle, position, platform::Whence::kBegin) < 0) {
      return FailHandleOperation();
    }
    return Truncate(file);
  }
  if (!WriteAhead(file)) return false;
  uint32_t done = 0;
  const bool ok = platform::WriteAt(file.handle, position, buffer, count, &done);
  return CheckTransfer(ok, done, count, kErrWrite);
}

bool WriteHere(EngineFile& file, uint32_t count, const void* buffer) {
  if (!WriteOutKept(file)) return false;
  if (count == 0) return Truncate(file);
  // The current position is not known here, so the seam is given -1.
  if (WriteRefused(file, -1, count)) return false;
  if (!WriteAhead(file)) return false;
  uint32_t done = 0;
  const bool ok = platform::WriteFile(file.handle, buffer, count, &done);
  return CheckTransfer(ok, done, count, kErrWrite);
}

int64_t FileLength(EngineFile& file) {
  // Kept bytes may lie past the file's end, so they go out before the length is taken. The pointer
  // is left at the end.
  if (!WriteOutKept(file)) return -1;
  const int64_t length = platform::SetFilePointer(file.handle, 0, platform::Whence::kEnd);
  if (length < 0) {
    FailHandleOperation();
    return -1;
  }
  return length;
}

bool WriteZeros(EngineFile& file, int64_t position, int64_t count) {
  if (count <= 0) return true;
  // When a zero-filled block for the whole count can be had, it goes out in a single write.
  // Otherwise the zeros go in 1024-byte pieces; 2500 bytes, for example, go as 1024, 1024 and 452.
  if (count > kZeroChunk && count <= kMaxFileOffset) {
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[count]());
    if (block) return WriteAt(file, position, static_cast<uint32_t>(count), block.get());
  }
  static const uint8_t kZeros[kZeroChunk] = {};
  while (count > 0) {
    const auto piece = static_cast<uint32_t>(count < kZeroChunk ? count : kZeroChunk);
    if (!WriteAt(file, position, piece, kZeros)) return false;
    position += piece;
    count -= piece;
  }
  return true;
}

void SetWriteFailure(WriteFailure failure) { g_write_failure = std::move(failure); }

bool FlushEngineFile(EngineFile& file, bool no_reopen, bool* flushed_in_place) {
  *flushed_in_place = true;
  if (platform::FlushFileBuffers(file.handle)) return true;
  const uint32_t win = platform::LastError();
  // Only a shortage of handles leads to the close and reopen; any other failure is reported as a
  // handle error.
  if (win != platform::kErrorTooManyOpenFiles) return FailHandleOperation();
  *flushed_in_place = false;
  if (no_reopen) {
    SetError(kErrFlushHandles);
    return false;
  }
  // The reopen is not shared, so the file ends up exclusive.
  return CloseEngineFile(file) && OpenEngineFile(file, false);
}

}  // namespace qx::isam
