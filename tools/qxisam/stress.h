// The stress run of qxisam: several processes open one table as separate stations and change it
// at random at the same time, each logging what it committed; the parent then checks the table
// against the union of the logs.
//
// The table is the run's own (a leftover of an earlier run is made anew; any other table of the
// name is refused): 77-byte records and three keys. Or it is a table in use by other programs
// (StressOptions::in_use), whose records of their own are left as they are.
//
//   record  OFFSET  SIZE  DESCRIPTION
//                0     4  zero (a live record)
//                4     1  'Q'
//                5     1  station (worker) number
//                6     4  sequence number of the record within its station
//               10     4  version: 0 when added, one more at each rewrite
//               14    63  bytes derived from station, sequence and version
//
//   key 1 (13 bytes, unique)      "W<station:2>-S<sequence:7>"
//   key 2 (5 bytes, duplicates)   "W<station:2>"
//   key 3 (14 bytes, unique)      "S<sequence:7>-W<station:2>"
//
// Each worker adds records with their keys (LockFileBlock, AddRecord, AddKey 1..3,
// UnlockFileBlock), finds and reads back its own records, rewrites them under a record lock and
// deletes them, retrying lock conflicts as the access layer does. Its log has one line per
// operation begun ("B ...") and one per operation committed, so the parent knows what was
// committed and what was cut short:
//
//   B A seq / A ref seq            add
//   B R ref seq version / R ...    rewrite to `version`
//   B D ref seq / D ref seq        delete
//   F error what                   stopped: the table is defective (10010), at `what`
//   E error what                   stopped: an unexpected engine error
//   X what                         stopped: the table did not read as committed
//
// Allowed outcomes: the table opens, checks clean (every live record listed once in every index,
// its first four bytes zero), and holds exactly the committed records with all their keys (a
// cut-short operation of a stopped or killed station is either not there or whole); or, when a
// station was killed, the table is flagged defective (10010) by the survivors or at the next
// open. A table that opens unflagged with any finding is damaged without a flag, the worst
// outcome: its users would go on working on it. Anything else is a failure.
#ifndef QX_TOOLS_QXISAM_STRESS_H_
#define QX_TOOLS_QXISAM_STRESS_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qx::isam {

struct StressOptions {
  std::string table;  // a base name as the engine takes it
  int processes = 4;
  int64_t operations = 100;  // per process
  uint64_t seed = 1;
  bool save_mode = false;
  bool kill_one = false;  // SIGKILL one worker at a random moment of the first half of its work,
                          // as a station losing power
  // The table is one in use, such as an import's own: it is not made, and the stations add,
  // rewrite and delete records of their own among its users' records while those users work
  // on it (see Layout in stress.cc). It is judged once no program has it open any more: checked
  // whole, and holding exactly the stations' committed records, whatever else it holds.
  bool in_use = false;
  // For tests: run in each worker's own process (1..processes) before its work and after it,
  // whatever its outcome; the fault sweep arms a fault in one station with them.
  std::function<void(int worker)> at_worker_start;
  std::function<void(int worker)> at_worker_end;
  // Where a run whose outcome is not allowed keeps its evidence (the table's files as the
  // stations left them, their logs, the report), in a directory seed-S (seed-S.2, ... beside an
  // earlier one); empty: TABLE.evidence.
  std::string evidence;
  // A worker that is expected to stop on an engine error (a fault was put into it): it counts
  // as a station that died, and its error is no finding. 0: none.
  int faulted_worker = 0;
};

enum class StressOutcome {
  kClean,    // whole, holding exactly what was committed
  kFlagged,  // flagged for repair (10010) after a station died
  kDamaged,  // opens without a flag, yet is inconsistent or does not hold what was committed
  kFailed,   // anything else: a worker's error or wrong read, a flag without a death
};

struct StressResult {
  bool started = false;  // false: the table could not be made (or a foreign table is there)
  bool allowed = false;  // the outcome is an allowed one: clean, or flagged after a death
  StressOutcome outcome = StressOutcome::kFailed;
  uint64_t seed = 0;
  std::vector<std::string> lines;  // the run's report
};

// Runs the stress test. The engine must not be started; the lock timing in force is used by
// every worker.
StressResult RunStress(const StressOptions& options);

// The counts of a campaign of runs.
struct StressCampaign {
  int clean = 0;
  int flagged = 0;
  int damaged = 0;  // damaged without a flag
  int failed = 0;
  std::vector<uint64_t> damaged_seeds;
  std::vector<uint64_t> failed_seeds;
};

// Repeats RunStress `runs` times with the seeds options.seed, options.seed + 1, ...; `each`
// sees every run's result as it ends. Stops early when a run cannot start.
StressCampaign RunStressCampaign(const StressOptions& options, int runs,
                                 const std::function<void(const StressResult&)>& each);

}  // namespace qx::isam

#endif  // QX_TOOLS_QXISAM_STRESS_H_
