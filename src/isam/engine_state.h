// The engine's process-wide state: the mode chosen by InitEngine, the page pool and the list of
// open file blocks. Only the engine's own units use it; callers go through engine.h.
#ifndef QX_ISAM_ENGINE_STATE_H_
#define QX_ISAM_ENGINE_STATE_H_

#include <memory>
#include <vector>

#include "isam/file_block.h"
#include "isam/page_pool.h"

namespace qx::isam {

inline constexpr int kNetworkStationCount = 1000;

struct EngineState {
  bool initialised = false;
  bool single_user = true;
  bool network_present = false;
  int station_count = 0;
  std::unique_ptr<PagePool> pool;
  std::vector<std::unique_ptr<FileBlock>> open_blocks;
};

// The one engine state of the process.
EngineState& Engine();

// True when the block is in save mode with its journal attached.
bool InSaveMode(const FileBlock& block);

// True when the block commits each step to the disk by itself, flushing as it goes: it has no
// network record, or the engine runs single user. A shared block relies on the protocol instead.
bool CommitsByItself(const FileBlock& block);

// True when a flush of the block may not close and reopen a file (network use).
bool NoReopenOnFlush(const FileBlock& block);

// Writes the block's dirty pages (giving their buffers up when asked) and dirty index headers.
bool WritePagesAndHeaders(FileBlock& block, bool give_up);

// Flushes `file` for the block, moving to its end when the flush had to reopen it.
bool FlushForBlock(const FileBlock& block, EngineFile& file);

// Save mode: raises the modified flag for an open change group that has not raised it yet. Runs
// at the end of each change, before its journal is cleared.
bool RaiseGroupFlag(FileBlock& block);

// True when a save-mode change group holds the modified flag raised.
bool GroupFlagRaised(const FileBlock& block);

}  // namespace qx::isam

#endif  // QX_ISAM_ENGINE_STATE_H_
