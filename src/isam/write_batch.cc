#include "isam/write_batch.h"

#include "isam/engine_state.h"
#include "isam/engine_status.h"
#include "isam/file_block.h"
#include "isam/lock_registry.h"
#include "isam/station_area.h"

namespace qx::isam {
namespace {

using Clock = WriteBatch::Clock;

// Tries `length` bytes from `start` once and gives them back at once: true when nobody held any.
bool RangeIsFree(EngineFile& dialog, int64_t start, int64_t length) {
  if (length <= 0) return true;
  if (!LockRegion(dialog.handle, start, length, 0, 0)) return false;
  UnlockRegion(dialog.handle, start, length);
  return true;
}

// The presence probe without this block's own station byte, which the probe's whole range
// would meet, and the open-request byte: true when no other station has the table open or is
// waiting to open it. A block that is not shared has nobody to meet.
bool NoOtherStation(FileBlock& block) {
  const NetworkRecord& net = *block.network;
  if (net.station == 0) return true;
  const int64_t own = kStationByteBase - net.station;
  const int64_t probe_end = kPresenceProbeStart + kPresenceProbeLength;
  return RangeIsFree(block.dialog_file, kPresenceProbeStart, own - kPresenceProbeStart) &&
         RangeIsFree(block.dialog_file, own + 1, probe_end - (own + 1)) &&
         RangeIsFree(block.dialog_file, kOpenRequestByte, 1);
}

}  // namespace

bool LockInBatch(FileBlock& block) {
  WriteBatch& batch = *block.batch;
  const Clock::time_point now = Clock::now();
  const bool asked = now >= batch.shared_until;
  const bool alone = asked && NoOtherStation(block);
  if (!LockBlock(block)) return false;
  if (alone) {
    // The records the batch adds and rewrites reach the file when it commits.
    block.data_file.write_back = block.write_back.get();
    batch.holding = true;
    batch.started = Clock::now();
    batch.unlocks = 0;
    ++batch.stats.batches;
  } else {
    batch.holding = false;
    if (asked) batch.shared_until = now + batch.limits.duration;
    ++batch.stats.shared_locks;
  }
  return true;
}

bool KeepLockInBatch(FileBlock& block) {
  WriteBatch& batch = *block.batch;
  if (!batch.holding) return false;
  ++batch.unlocks;
  // A change group that did not end whole has the table refused from its next lock on, as
  // without a batch: the batch ends here, so that the next lock is a real one.
  if (block.group.keep_flag) {
    batch.holding = false;
    return false;
  }
  if (batch.unlocks < batch.limits.unlocks &&
      Clock::now() - batch.started < batch.limits.duration &&
      (block.key_count == 0 || Engine().pool->KeepDirtyPages(block.index))) {
    ++batch.stats.kept_unlocks;
    return true;
  }
  batch.holding = false;
  return false;
}

void EndKeptBatches() {
  const EngineStatusPair status = EngineStatus;
  for (const std::unique_ptr<FileBlock>& block : Engine().open_blocks) {
    WriteBatch* batch = block->batch.get();
    if (batch == nullptr || !batch->holding) continue;
    batch->holding = false;
    batch->shared_until = Clock::now() + batch->limits.duration;
    if (block->network && block->network->locked) UnlockBlock(*block);
  }
  EngineStatus = status;
}

bool KnockForOpen(EngineFile& dialog) {
  return LockRegion(dialog.handle, kOpenRequestByte, 1, 0, 0);
}

void WithdrawKnock(EngineFile& dialog) { UnlockRegion(dialog.handle, kOpenRequestByte, 1); }

}  // namespace qx::isam
