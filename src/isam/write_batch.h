// Write batches: a long pass of changes on a network block (the import posting thousands of
// rows) that keeps the file-block lock across many of its lock-change-unlock steps while no
// other station has the table open.
//
// Inside a batch, UnlockFileBlock leaves the lock held and the dirty pages, index headers, data
// header and station area in memory, and the records the batch adds and rewrites are kept there
// too (write_back.h); they are written once, when the batch ends, the records first. A batch ends
// when it has lasted its time (about 20 ms) or taken its number of unlocks, when the pass closes
// the scope, and when the block is closed. Each new batch first asks whether another station is
// there: one holding a station byte (it has the table open), or one knocking at the request byte
// (it waits for the open lock, which the held file-block lock covers, or for the file-block lock
// or its own slot). While one is, every lock is taken and released per call as without a batch,
// so another station waits at most one batch; the question is asked again a batch's time later.
// And while one knocks, the pass gives way before each lock it takes: it holds nothing and waits
// until the knock is gone (the waiting station got its lock) or a little longer than that
// station's retry delay.
//
// What reaches the disk is the same as per call: the same operations in the same order, and a
// station area whose slots hold the union of the headers each call would have published. Only
// the moments differ. A process that dies inside a batch leaves the data file's modified flag
// set, as one dying inside a call does, and the table is refused (10010) until it is repaired.
//
// REQUEST BYTE. A station of this system that finds the open lock, the file-block lock or its
// own slot taken holds byte 0x7FFF0000 of the dialog file while it waits (when it is free:
// another station may hold it already; lock_registry.h). It lies just below the presence probe's
// range, so no station byte and no probe of the suite's programs meets it. Moving it breaks the
// batching and the giving way of older builds, not the sharing protocol.
#ifndef QX_ISAM_WRITE_BATCH_H_
#define QX_ISAM_WRITE_BATCH_H_

#include <chrono>
#include <cstdint>

#include "isam/engine_file.h"

namespace qx::isam {

struct FileBlock;

inline constexpr int64_t kRequestByte = 0x7FFF0000;

// When a batch ends, whichever comes first; and the room the batches may take in the pool.
struct WriteBatchLimits {
  std::chrono::microseconds duration{20000};
  int64_t unlocks = 2000;
  // The page pool grows to this many buffers, as memory allows, when the scope opens, and keeps
  // them: a batch keeps the pages it changes in the pool until it commits, and with more of them
  // than the pool holds, some would be written and read back in the middle of the batch. 0:
  // the pool stays as it is.
  int page_buffers = 0;
};

// The pool a posting pass's batches take: the pages a batch of 20 ms changes on tables of a
// million documents, with the paths above them.
inline constexpr int kBatchPageBuffers = 4000;

// What the batches of a block did, for tests and figures.
struct WriteBatchStats {
  int64_t batches = 0;        // locks kept across unlocks
  int64_t kept_unlocks = 0;   // unlocks that left the lock held
  int64_t shared_locks = 0;   // locks taken per call because another station was there
  int64_t gave_way = 0;       // locks before which the pass gave way to a knocking station
};

// The batch state of a block while its scope is open.
struct WriteBatch {
  using Clock = std::chrono::steady_clock;

  WriteBatchLimits limits;
  WriteBatchStats stats;
  bool holding = false;            // the lock held now is kept across unlocks
  Clock::time_point started;       // when the held lock was taken
  int64_t unlocks = 0;             // unlocks kept in the current batch
  Clock::time_point shared_until;  // another station was there: per call until then
};

// Takes the file-block lock of a network block in a batch scope: kept across unlocks when no
// other station is there, per call otherwise. The lock itself is LockFileBlock's.
bool LockInBatch(FileBlock& block);

// True when an unlock in a batch scope keeps the lock: the batch has time and unlocks left.
// False when the batch is over; the caller then unlocks as without a batch.
bool KeepLockInBatch(FileBlock& block);

// Ends the current batch of every block that keeps its lock: what it kept is committed and the
// lock released, and the block locks per call for a batch's time. For a pass about to wait for
// another station, so that it holds nothing while it waits. EngineStatus is left as it was.
void EndKeptBatches();

}  // namespace qx::isam

#endif  // QX_ISAM_WRITE_BATCH_H_
