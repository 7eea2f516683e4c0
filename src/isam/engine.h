// The engine's public interface: start-up and shut-down, file blocks and their record and key
// operations, and the result pair every operation reports through.
//
// Calling order: InitEngine; MakeFileBlock once per table; OpenFileBlock; in network use, changes
// bracketed by LockFileBlock and UnlockFileBlock; CloseFileBlock; ExitEngine (which closes any
// block still open). Every operation sets EngineStatus; ErrorClass() tells a caller whether to
// retry (2), give up (4) or carry on (0, 1).
#ifndef QX_ISAM_ENGINE_H_
#define QX_ISAM_ENGINE_H_

#include <cstdint>

#include "isam/engine_status.h"
#include "isam/file_block.h"

namespace qx::isam {

inline constexpr uint8_t kSingleUserMode = 0;
inline constexpr uint8_t kNetworkMode = 2;

// Starts the engine in `mode` (0 single user, 2 network) with a pool of up to `page_buffers`
// buffers; returns the number allocated (0 on failure: 10450 already started, 10451 fewer than 8
// asked, 10310 unknown mode, 10000 fewer than 8 could be had).
int InitEngine(uint8_t mode, int page_buffers);

// Closes every open file block (continuing after failures, the first error being the result)
// and, when all closed cleanly, stops the engine. 10455 when it was not started.
void ExitEngine();

// True between a successful InitEngine and ExitEngine.
bool EngineInitialised();

}  // namespace qx::isam

#endif  // QX_ISAM_ENGINE_H_
