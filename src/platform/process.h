// Starting other programs: the import log's viewer and the shell's "open" of a file.
#ifndef QX_PLATFORM_PROCESS_H_
#define QX_PLATFORM_PROCESS_H_

#include <string>
#include <vector>

namespace qx::platform {

// Starts the program argv[0] (looked up on PATH) with the arguments argv, never through a
// shell, and returns without waiting for it. The started program is not this process's child,
// so no zombie is left when it ends. False when argv is empty or the program cannot be started;
// nothing is reported.
bool StartDetached(const std::vector<std::string>& argv);

// Opens `path` in the desktop's default viewer for its type (xdg-open), without waiting.
bool OpenWithDefaultViewer(const std::string& path);

}  // namespace qx::platform

#endif  // QX_PLATFORM_PROCESS_H_
