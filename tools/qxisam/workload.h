// The benchmark workload: a table shaped like the payables transaction table APFILE02 (640-byte
// records, seven keys of 46, 47, 40, 30, 46, 47 and 52 bytes, keys 3, 4 and 5 with duplicates),
// rows with deterministic content, and the engine side of the run: records added the way the
// import adds a transaction (LockFileBlock, AddRecord, AddKey for keys 1..7, UnlockFileBlock),
// then lookups of existing keys of index 3. The same rows are also added to a second table in
// one write-batch scope, as the posting pass adds them. qxisam bench and the side-by-side
// benchmark share it.
#ifndef QX_TOOLS_QXISAM_WORKLOAD_H_
#define QX_TOOLS_QXISAM_WORKLOAD_H_

#include <cstdint>
#include <string>
#include <vector>

#include "isam/file_block.h"

namespace qx::isam {

inline constexpr int32_t kWorkloadRecordLength = 640;
inline constexpr int kWorkloadKeyCount = 7;
inline constexpr int kWorkloadKeyLengths[kWorkloadKeyCount] = {46, 47, 40, 30, 46, 47, 52};
inline constexpr bool kWorkloadDuplicates[kWorkloadKeyCount] = {false, false, true, true,
                                                                true,  false, false};

// The key-descriptor block of the workload table.
KeyBlock WorkloadKeyBlock();

// Key `key` (1..7) of row `row`, space-padded to the key's length.
std::string WorkloadKey(int64_t row, int key);

// The 640 bytes of row `row` (its first four bytes zero, as a live record's are).
std::vector<uint8_t> WorkloadRecord(int64_t row);

// The rows whose index-3 keys the lookups use, drawn from 0..records-1 with a fixed seed.
std::vector<int64_t> WorkloadLookups(int64_t records, int64_t count);

struct WorkloadResult {
  double add_per_second = 0;
  double batched_add_per_second = 0;  // the same adds in a write-batch scope (network use)
  double find_per_second = 0;
  int64_t finds_missed = 0;  // lookups that did not find their key (0 when all is well)
};

// How the workload opens its table and adds its rows.
struct WorkloadMode {
  bool network = true;
  bool save_mode = false;
  bool change_groups = false;  // each row's record and keys as one change group, as the access
                               // layer adds them
};

// Makes the table `table`, adds `records` rows and looks up `records` keys of index 3 through
// the engine, which must be started; for network use without save mode, also makes the table
// `table`B and adds the same rows to it in a write-batch scope. False with *error set when an
// engine call fails.
bool RunEngineWorkload(const std::string& table, int64_t records, const WorkloadMode& mode,
                       WorkloadResult* result, std::string* error);

// Deletes the data, index and dialog files of the table and of its batched twin.
void RemoveWorkloadTable(const std::string& table);

}  // namespace qx::isam

#endif  // QX_TOOLS_QXISAM_WORKLOAD_H_
