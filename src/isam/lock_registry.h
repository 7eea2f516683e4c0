// Byte-range locks with a per-process registry of the regions held.
//
// Operating-system byte-range locks do not nest, so the registry counts this process's holds:
// a second hold on a region already held only raises its count, and the region is unlocked in
// the operating system when the last hold goes. The registry has one entry per handle, sorted by
// handle, each with its regions sorted by start; both lists are arrays searched by binary
// search, grown 25 handles or 50 regions at a time, and never longer than 4000 entries.
//
// The lock primitive depends on the engine mode: in single-user mode it succeeds at once without
// touching the file; in network mode it tries the operating-system lock with the retry rule
//   elapsed := 0; repeat { elapsed += delay; try; success -> done;
//                          elapsed < total -> Sleep(delay) else fail }
// so the first attempt is immediate and there are at most ceil(total / delay) attempts.
#ifndef QX_ISAM_LOCK_REGISTRY_H_
#define QX_ISAM_LOCK_REGISTRY_H_

#include <chrono>
#include <cstdint>

#include "platform/file.h"

namespace qx::isam {

// The most handles, or regions of one handle, the registry holds.
inline constexpr int kMaxRegistryEntries = 4000;

// Retry constants of the lock primitive, in milliseconds.
inline constexpr uint16_t kDefaultRetryDelay = 64;
inline constexpr uint16_t kDefaultRetryTotal = 768;
inline constexpr uint16_t kFileLockFactor = 4;

enum class LockMode { kSingleUser, kNetwork };

// Chooses the lock and unlock primitives (InitEngine does this).
void SetLockMode(LockMode mode);

// The current lock mode.
LockMode CurrentLockMode();

// Changes the retry delay and total (defaults 64 and 768 ms); tests shorten them.
void SetLockTiming(uint16_t delay_ms, uint16_t total_ms);

// The longest this process has waited for a lock it did not get at the first attempt, from that
// attempt to the one that got it or the last one (for figures of how long stations wait).
std::chrono::microseconds LongestLockWait();

// The retry delay of record and own-slot locks.
uint16_t RetryDelay();

// The retry total of record and own-slot locks.
uint16_t RetryTotal();

// The retry total of the file-block and open locks: RetryTotal() * kFileLockFactor.
uint32_t FileLockTotal();

// Takes one hold on [start, start + length) for `handle`, trying the primitive with the retry
// rule when the region is not held yet. Fails when a region with the same start but another
// length is held, when the registry is full, or when the primitive fails.
bool LockRegion(platform::Handle handle, int64_t start, int64_t length, uint32_t delay,
                uint32_t total);

// LockRegion for a station that others should know is waiting: while it waits (from its first
// failed attempt), it also holds byte `knock` of the same handle, when that byte is free, and
// gives it back once it has the region or gives up. The byte is not in the registry. A knock
// below 0 is none.
bool LockRegionKnocking(platform::Handle handle, int64_t start, int64_t length, uint32_t delay,
                        uint32_t total, int64_t knock);

// Drops one hold on exactly [start, start + length); the last hold unlocks it.
bool UnlockRegion(platform::Handle handle, int64_t start, int64_t length);

// Unlocks every region of `handle`, highest start first, whatever its count, and forgets the
// handle. Stops with false at the first unlock that fails. A handle without regions succeeds.
bool ReleaseAllRegions(platform::Handle handle);

// The number of holds this process has on the region starting at `start` (0 when none).
int RegionHoldCount(platform::Handle handle, int64_t start);

// The number of handles with an entry in the registry.
int RegistryHandleCount();

// The number of operating-system lock attempts made so far (for tests of the retry rule).
int64_t LockAttemptCount();

}  // namespace qx::isam

#endif  // QX_ISAM_LOCK_REGISTRY_H_
