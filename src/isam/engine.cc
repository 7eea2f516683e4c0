/*
 * Holds the engine's one process-wide state and starts and stops it. InitEngine checks its
 * arguments, sets the lock mode and creates the page pool. ExitEngine closes every open file block
 * before dropping the pool. The initialised flag gates both calls, so they must alternate.
 */
#include "isam/engine.h"

#include <algorithm>

#include "isam/engine_state.h"
#include "isam/lock_registry.h"

namespace qx::isam {

// A function-local static, built at first use and shared by every caller.
EngineState& Engine() {
  static EngineState state;
  return state;
}

int InitEngine(uint8_t mode, int page_buffers) {
  ResetStatus();
  EngineState& engine = Engine();
  if (engine.initialised) {
    SetError(kErrAlreadyInitialised);
    return 0;
  }
  if (page_buffers < 8) {
    SetError(kErrTooFewBuffers);
    return 0;
  }
  engine.open_blocks.clear();
  if (mode != kSingleUserMode && mode != kNetworkMode) {
    SetError(kErrNetworkInit);
    return 0;
  }
  SetLockMode(mode == kSingleUserMode ? LockMode::kSingleUser : LockMode::kNetwork);
  engine.station_count = mode == kSingleUserMode ? 0 : kNetworkStationCount;
  engine.single_user = mode == kSingleUserMode;
  engine.network_present = mode != kSingleUserMode;
  engine.pool = PagePool::Create(page_buffers);
  if (!engine.pool) {
    SetError(kErrPageBufferTooSmall);
    return 0;
  }
  engine.initialised = true;
  // Returns the number of buffers the pool got, which may be fewer than were asked for.
  return engine.pool->size();
}

void ExitEngine() {
  ResetStatus();
  EngineState& engine = Engine();
  if (!engine.initialised) {
    SetError(kErrNotInitialised);
    return;
  }
  EngineStatusPair first;
  // Closing removes the block from the list, so always take the last one still there; a block
  // that refuses to close is skipped.
  size_t remaining = engine.open_blocks.size();
  while (remaining > 0) {
    DataFileHandle handle = engine.open_blocks[remaining - 1].get();
    CloseFileBlock(&handle);
    if (!EngineStatus.ok && first.ok) first = EngineStatus;
    // Each index is visited once, top down. After a close that removed the block, the list is one
    // shorter. After a refusal it is not, and remaining - 1 skips that block. With three blocks
    // and the last one refusing, indexes 2, 1 and 0 are closed in turn.
    remaining = std::min(remaining - 1, engine.open_blocks.size());
  }
  EngineStatus = first;
  // After any failure the engine stays started and keeps its pool for the blocks still open.
  if (!first.ok) return;
  engine.initialised = false;
  engine.pool.reset();
}

bool EngineInitialised() { return Engine().initialised; }

}  // namespace qx::isam
