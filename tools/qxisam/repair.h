// The repair of qxisam: rebuilds a table that a station left flagged or half-changed from its
// data file's live records, with this program's own key builders.
//
// The tables it can key are those whose keys the imports build (the payables and receivables
// documents and payments). For any other table it can only clear a modified flag that a station
// dying between two record rewrites left behind, and only when the check finds the records and
// indexes agreeing; anything more is refused.
//
// The rebuild goes through the temporary files of the suite's repair, so that an interrupted
// repair is offered back by the recovery dialog of the next open (NAME.SAV: the data file as it
// was; NAME.IX~: the index file as it was):
//   1. NAME.DAT is copied to NAME.SAV, and NAME.IX is renamed NAME.IX~.
//   2. The new data file is written as NAME~R.DAT: the same slots, the free chain made anew from
//      the slots whose first four bytes are not zero and from the half-added records, and the
//      modified flag clear. The new indexes are built into NAME~X.IX from every kept record.
//   3. The dialog file is emptied (a journal left in it would write old images over the new
//      index), NAME~X.IX becomes NAME.IX and NAME~R.DAT becomes NAME.DAT.
//   4. NAME.SAV and NAME.IX~ are deleted.
// A half-added record is a live record that an index which reads soundly (its walk whole and its
// EntryCount matching) does not list: a station died while adding (or deleting) it, so it is
// dropped, and the table is as before the interrupted call. Throughout, the repair holds the
// dialog file's open lock and the presence probe, so no station opens the table meanwhile.
#ifndef QX_TOOLS_QXISAM_REPAIR_H_
#define QX_TOOLS_QXISAM_REPAIR_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qx::isam {

enum class RepairOutcome {
  kRebuilt,      // the indexes and the free chain were rebuilt
  kFlagCleared,  // a table it cannot key: only the modified flag was set, now cleared
  kNothingToDo,  // (directories only) the table checks clean
  kRefused,      // left untouched, with the reason in the lines
  kFailed,       // the rebuild failed part-way; the table was put back as it was
};

struct RepairResult {
  RepairOutcome outcome = RepairOutcome::kRefused;
  std::vector<std::string> lines;  // what it found and did
  int32_t records_kept = 0;
  int32_t half_added = 0;       // live records dropped as half-added
  int32_t entries_dropped = 0;  // old index entries that named no kept record
};

struct RepairOptions {
  // Called after each numbered step above; false stops the repair there, leaving the files as
  // an interruption would (for tests of the recovery).
  std::function<bool(int step)> after_step;
  // Rebuild even a table that checks clean (a table named alone always is).
  bool only_when_damaged = false;
};

// Repairs the table `table` (a base name as the engine takes it, such as dir/APFILE02). The
// engine is started for the repair when it is not running, and stopped again.
RepairResult RepairTable(const std::string& table, const RepairOptions& options = {});

}  // namespace qx::isam

#endif  // QX_TOOLS_QXISAM_REPAIR_H_
