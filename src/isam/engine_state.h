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

}  // namespace qx::isam

#endif  // QX_ISAM_ENGINE_STATE_H_
