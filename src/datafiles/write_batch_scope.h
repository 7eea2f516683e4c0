// The scope a long pass of changes (the posting pass) opens over the tables it changes: while it
// is open, each table keeps its lock across this layer's calls as long as no other station has
// the table open, and writes its pages, headers and station area once per batch instead of once
// per call (isam/write_batch.h). The calls keep their meaning; only the moments at which changes
// reach the disk and the other stations differ, and another station waits at most one batch.
#ifndef QX_DATAFILES_WRITE_BATCH_SCOPE_H_
#define QX_DATAFILES_WRITE_BATCH_SCOPE_H_

#include <vector>

#include "isam/file_block.h"

namespace qx::datafiles {

// The batching switch: on by default. While it is off, a scope opens nothing and every call
// locks and commits on its own.
void SetWriteBatching(bool on);
bool WriteBatching();

class WriteBatchScope {
 public:
  // Opens a batch on each open table of `tables` (null handles are passed over).
  explicit WriteBatchScope(
      std::vector<isam::DataFileHandle> tables,
      const isam::WriteBatchLimits& limits = {.page_buffers = isam::kBatchPageBuffers});
  // Closes the scope, unless the program is ending on an error: a change cut short is then left
  // as it is, for the engine's shut-down to deal with.
  ~WriteBatchScope();

  WriteBatchScope(const WriteBatchScope&) = delete;
  WriteBatchScope& operator=(const WriteBatchScope&) = delete;

  // Ends every table's batch: what it kept is committed and its lock released. The engine's
  // status and DataOk are left as the last call of the pass set them; a commit that fails leaves
  // the table locked, and its close reports it. Closing twice does nothing more.
  void Close();

  // What the tables' batches did, summed, once the scope is closed.
  const isam::WriteBatchStats& stats() const { return stats_; }

 private:
  std::vector<isam::DataFileHandle> tables_;
  isam::WriteBatchStats stats_;
  int uncaught_at_open_ = 0;
};

}  // namespace qx::datafiles

#endif  // QX_DATAFILES_WRITE_BATCH_SCOPE_H_
