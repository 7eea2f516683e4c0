// The visit of qxisam: stations that read and rewrite a table while another program (an import)
// is changing it, and report how long they waited for its locks.
//
// Each of P processes opens TABLE for network use as a station of its own and, until S seconds
// have passed, works as a reader or a writer in turn, pausing between operations when asked:
//   reader  reads a live record at random (GetRecord with the other stations' changes taken
//           in first, which takes the station's own slot lock)
//   writer  takes the table's lock, reads a live record at random and writes it back as it is,
//           and unlocks (a commit that changes no record, so the other program's totals stay
//           exact)
// A lock conflict (error class 2) is retried as the access layer retries it. Each station notes
// its longest wait for a lock (the engine's retries and its own together) and the conflicts it
// gave up on. The records a station reads must be whole (their first four bytes zero or a free
// link; nothing else is judged).
#ifndef QX_TOOLS_QXISAM_VISIT_H_
#define QX_TOOLS_QXISAM_VISIT_H_

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace qx::isam {

struct VisitOptions {
  std::string table;
  int processes = 4;
  std::chrono::milliseconds duration{3000};
  std::chrono::milliseconds pause{0};  // between two operations of a station, as a user's
                                       // program leaves between its reads and writes
  uint64_t seed = 1;
};

struct VisitResult {
  bool ok = false;                        // every station ran to its end without an error
  std::chrono::microseconds longest_wait{0};
  int64_t reads = 0;
  int64_t rewrites = 0;
  std::vector<std::string> lines;         // one per station, and what went wrong
};

// Runs the visit; the engine must not be started in this process.
VisitResult RunVisit(const VisitOptions& options);

}  // namespace qx::isam

#endif  // QX_TOOLS_QXISAM_VISIT_H_
