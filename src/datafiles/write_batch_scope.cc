/*
 * Holds the process-wide batching switch and implements WriteBatchScope. The constructor begins a
 * batch on each non-null table and keeps only those where the begin succeeded; Close ends each
 * kept batch and sums its statistics. Both put back the engine status (Close also DataOk) that the
 * batch calls would otherwise change.
 */
#include "datafiles/write_batch_scope.h"

#include <exception>
#include <utility>

#include "datafiles/data_access.h"
#include "isam/engine_status.h"

namespace qx::datafiles {
namespace {

bool write_batching = true;

}  // namespace

void SetWriteBatching(bool on) { write_batching = on; }
bool WriteBatching() { return write_batching; }

WriteBatchScope::WriteBatchScope(std::vector<isam::DataFileHandle> tables,
                                 const isam::WriteBatchLimits& limits)
    : uncaught_at_open_(std::uncaught_exceptions()) {
  if (!write_batching) return;
  const isam::EngineStatusPair status = isam::EngineStatus;
  for (const isam::DataFileHandle table : tables) {
    if (table == nullptr) continue;
    isam::BeginWriteBatch(table, limits);
    if (isam::EngineStatus.ok) tables_.push_back(table);
  }
  isam::EngineStatus = status;
}

WriteBatchScope::~WriteBatchScope() {
  // Close is skipped only for an exception thrown after the scope opened, not for one already in
  // flight when it was made.
  if (std::uncaught_exceptions() > uncaught_at_open_) return;
  Close();
}

void WriteBatchScope::Close() {
  const isam::EngineStatusPair status = isam::EngineStatus;
  const bool data_ok = DataOk;
  // Emptying tables_ before the loop makes a second Close end nothing and add nothing.
  for (const isam::DataFileHandle table : std::exchange(tables_, {})) {
    isam::WriteBatchStats stats;
    isam::EndWriteBatch(table, &stats);
    stats_.batches += stats.batches;
    stats_.kept_unlocks += stats.kept_unlocks;
    stats_.shared_locks += stats.shared_locks;
    stats_.gave_way += stats.gave_way;
  }
  isam::EngineStatus = status;
  DataOk = data_ok;
}

}  // namespace qx::datafiles
