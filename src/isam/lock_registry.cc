/*
 * Keeps a per-process registry of the byte-range locks taken on file handles, so that nested locks
 * of the same region cost one OS lock and one OS unlock. Handles are kept sorted, and so are each
 * handle's regions by start, so both can be found by binary search. LockRegionKnocking takes the
 * OS lock only for a region not held yet, retrying with sleeps until the total time runs out.
 * UnlockRegion and ReleaseAllRegions drop regions and remove a handle's entry once it holds none.
 * In single-user mode the OS calls are skipped, but regions are still counted.
 */
#include "isam/lock_registry.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <vector>

namespace qx::isam {
namespace {

// Capacity steps for the handle list and for each handle's region list; MakeRoom caps both at
// kMaxRegistryEntries.
constexpr int kHandleGrowth = 25;
constexpr int kRegionGrowth = 50;

// A region is identified by its start alone; count is how many holds are outstanding, and the OS
// lock is released only when count would fall below 1.
struct Region {
  int64_t start;
  int64_t length;
  int count;
};

struct HandleEntry {
  platform::Handle handle;
  std::vector<Region> regions;
};

// attempts counts only calls that reach platform::LockFile through TryOsLock; single-user mode
// never gets that far.
struct Settings {
  LockMode mode = LockMode::kSingleUser;
  uint16_t delay = kDefaultRetryDelay;
  uint16_t total = kDefaultRetryTotal;
  int64_t attempts = 0;
};

Settings g_settings;
std::chrono::microseconds g_longest_wait{0};
// Sorted by handle for FindHandle's lower_bound; each entry's regions are sorted by start for
// FindRegion.
std::vector<HandleEntry> g_handles;

// Grows `list` by `step` entries of capacity when full; false when the limit or memory runs out.
template <typename T>
bool MakeRoom(std::vector<T>& list, int step) {
  // The cap is checked before spare capacity, so a list at the cap fails even with room left. A
  // full handle list of capacity 50 reserves 75, or the cap if that is smaller.
  if (list.size() >= static_cast<size_t>(kMaxRegistryEntries)) return false;
  if (list.size() < list.capacity()) return true;
  const size_t wanted =
      std::min<size_t>(list.capacity() + step, static_cast<size_t>(kMaxRegistryEntries));
  try {
    list.reserve(wanted);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Returns the insertion point, not a match: every caller must also compare the entry's handle.
std::vector<HandleEntry>::iterator FindHandle(platform::Handle handle) {
  return std::lower_bound(g_handles.begin(), g_handles.end(), handle,
                          [](const HandleEntry& e, platform::Handle h) { return e.handle < h; });
}

std::vector<Region>::iterator FindRegion(std::vector<Region>& regions, int64_t start) {
  return std::lower_bound(regions.begin(), regions.end(), start,
                          [](const Region& r, int64_t s) { return r.start < s; });
}

bool TryOsLock(platform::Handle handle, int64_t start, int64_t length) {
  ++g_settings.attempts;
  return platform::LockFile(handle, static_cast<uint64_t>(start), static_cast<uint64_t>(length));
}

// Notes how long a lock that was not had at the first attempt took to get, or to give up on.
class WaitWatch {
 public:
  ~WaitWatch() {
    if (!waiting_) return;
    const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - since_);
    g_longest_wait = std::max(g_longest_wait, waited);
  }
  void Waiting() {
    if (waiting_) return;
    waiting_ = true;
    since_ = std::chrono::steady_clock::now();
  }

 private:
  bool waiting_ = false;
  std::chrono::steady_clock::time_point since_;
};

bool UnlockPrimitive(platform::Handle handle, int64_t start, int64_t length) {
  if (g_settings.mode == LockMode::kSingleUser) return true;
  return platform::UnlockFile(handle, static_cast<uint64_t>(start), static_cast<uint64_t>(length));
}

// The knock byte of a wait, held while the wait lasts (see LockRegionKnocking). It is held
// outside the registry: the waiting call has the registry's entries in hand.
class Knock {
 public:
  Knock(platform::Handle handle, int64_t byte) : handle_(handle), byte_(byte) {}
  ~Knock() {
    if (held_) UnlockPrimitive(handle_, byte_, 1);
  }
  // One attempt, while it is not held yet.
  void Try() {
    if (!held_ && byte_ >= 0) held_ = platform::LockFile(handle_, static_cast<uint64_t>(byte_), 1);
  }

 private:
  platform::Handle handle_;
  int64_t byte_;
  bool held_ = false;
};

bool LockPrimitive(platform::Handle handle, int64_t start, int64_t length, uint32_t delay,
                   uint32_t total, int64_t knock) {
  if (g_settings.mode == LockMode::kSingleUser) return true;
  uint32_t elapsed = 0;
  WaitWatch watch;
  Knock knocking(handle, knock);
  for (;;) {
    // Each delay is counted before its attempt. With delay 100 and total 250, attempts run at
    // elapsed 100, 200 and 300, and the third failure returns false because 300 >= 250.
    elapsed += delay;
    if (TryOsLock(handle, start, length)) return true;
    // A zero delay can never use up the total, so it allows exactly one attempt.
    if (delay == 0 || elapsed >= total) return false;
    watch.Waiting();
    // The knock byte is tried on each waiting round until held; the Knock destructor releases it
    // on every return. A byte of -1, as LockRegion passes, means no knock.
    knocking.Try();
    platform::Sleep(delay);
  }
}

void RemoveHandleIfEmpty(std::vector<HandleEntry>::iterator entry) {
  if (entry->regions.empty()) g_handles.erase(entry);
}

}  // namespace

void SetLockMode(LockMode mode) { g_settings.mode = mode; }

LockMode CurrentLockMode() { return g_settings.mode; }

void SetLockTiming(uint16_t delay_ms, uint16_t total_ms) {
  g_settings.delay = delay_ms;
  g_settings.total = total_ms;
}

std::chrono::microseconds LongestLockWait() { return g_longest_wait; }

uint16_t RetryDelay() { return g_settings.delay; }

uint16_t RetryTotal() { return g_settings.total; }

uint32_t FileLockTotal() { return static_cast<uint32_t>(g_settings.total) * kFileLockFactor; }

bool LockRegion(platform::Handle handle, int64_t start, int64_t length, uint32_t delay,
                uint32_t total) {
  return LockRegionKnocking(handle, start, length, delay, total, -1);
}

bool LockRegionKnocking(platform::Handle handle, int64_t start, int64_t length, uint32_t delay,
                        uint32_t total, int64_t knock) {
  auto entry = FindHandle(handle);
  // A new entry goes in at its sorted place before the lock is tried; if the lock then fails,
  // RemoveHandleIfEmpty takes it out again.
  if (entry == g_handles.end() || entry->handle != handle) {
    // Growing the list moves it, so the place is kept as a position, not an iterator.
    const auto at = entry - g_handles.begin();
    if (!MakeRoom(g_handles, kHandleGrowth)) return false;
    entry = g_handles.insert(g_handles.begin() + at, HandleEntry{handle, {}});
  }
  auto& regions = entry->regions;
  auto region = FindRegion(regions, start);
  // A region already held at this start is only counted again, without an OS call. The same start
  // with another length is refused, not locked.
  if (region != regions.end() && region->start == start) {
    if (region->length != length) return false;
    ++region->count;
    return true;
  }
  if (!MakeRoom(regions, kRegionGrowth) ||
      !LockPrimitive(handle, start, length, delay, total, knock)) {
    RemoveHandleIfEmpty(entry);
    return false;
  }
  // The place is looked up again because MakeRoom may have reallocated the vector.
  regions.insert(FindRegion(regions, start), Region{start, length, 1});
  return true;
}

bool UnlockRegion(platform::Handle handle, int64_t start, int64_t length) {
  const auto entry = FindHandle(handle);
  if (entry == g_handles.end() || entry->handle != handle) return false;
  auto& regions = entry->regions;
  const auto region = FindRegion(regions, start);
  if (region == regions.end() || region->start != start || region->length != length) {
    return false;
  }
  // A nested hold is only uncounted; the OS range stays locked until the last holder unlocks.
  if (region->count > 1) {
    --region->count;
    return true;
  }
  if (!UnlockPrimitive(handle, start, length)) return false;
  regions.erase(region);
  RemoveHandleIfEmpty(entry);
  return true;
}

bool ReleaseAllRegions(platform::Handle handle) {
  const auto entry = FindHandle(handle);
  if (entry == g_handles.end() || entry->handle != handle) return true;
  auto& regions = entry->regions;
  // Regions are released from the last one back. A failed unlock returns at once, and the regions
  // not yet released stay registered under the entry.
  while (!regions.empty()) {
    const Region& last = regions.back();
    if (!UnlockPrimitive(handle, last.start, last.length)) return false;
    regions.pop_back();
  }
  g_handles.erase(entry);
  return true;
}

int RegionHoldCount(platform::Handle handle, int64_t start) {
  const auto entry = FindHandle(handle);
  if (entry == g_handles.end() || entry->handle != handle) return 0;
  const auto region = FindRegion(entry->regions, start);
  // A start that falls inside a held region but is not its start counts as not held.
  if (region == entry->regions.end() || region->start != start) return 0;
  return region->count;
}

int RegistryHandleCount() { return static_cast<int>(g_handles.size()); }

int64_t LockAttemptCount() { return g_settings.attempts; }

}  // namespace qx::isam
