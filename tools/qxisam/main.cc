// qxisam: the table tool for support staff.
//
//   qxisam check TABLE                    integrity check; exit 0 clean, 1 findings, 2 unreadable
//   qxisam dump TABLE [--index N]         header figures and the entries of each index in order
//   qxisam bench DIR [--records N] [--keep]
//                                         adds and finds in a scratch table DIR/QXBENCH
//
// TABLE is a base name as the engine takes it (APFILE02, some/dir/APFILE02).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "isam/engine.h"
#include "isam/table_check.h"
#include "isam/table_reader.h"
#include "isam/workload.h"

namespace {

using qx::isam::IndexView;
using qx::isam::TableReader;

constexpr int kExitClean = 0;
constexpr int kExitFindings = 1;
constexpr int kExitUnreadable = 2;

int Usage() {
  std::fprintf(stderr,
               "usage: qxisam check TABLE\n"
               "       qxisam dump TABLE [--index N]\n"
               "       qxisam bench DIR [--records N] [--keep]\n");
  return kExitUnreadable;
}

// Reads a positive number following an option; false when it is missing or malformed.
bool NumberAfter(const std::vector<std::string>& args, size_t* i, long long* value) {
  if (*i + 1 >= args.size()) return false;
  char* end = nullptr;
  *value = std::strtoll(args[*i + 1].c_str(), &end, 10);
  ++*i;
  return end != nullptr && *end == '\0' && *value > 0;
}

int Check(const std::string& table) {
  const qx::isam::TableCheckResult result = qx::isam::CheckTable(table);
  if (!result.readable) {
    std::printf("%s: cannot be read: %s\n", table.c_str(), result.read_error.c_str());
    return kExitUnreadable;
  }
  for (const std::string& finding : result.findings) std::printf("%s\n", finding.c_str());
  std::printf("%s: %d records allocated, %d live, %d free", table.c_str(), result.records_allocated,
              result.live_records, result.free_records);
  for (size_t i = 0; i < result.indexes.size(); ++i) {
    std::printf("; index %zu: %d entries, %d pages, depth %d", i + 1, result.indexes[i].entries,
                result.indexes[i].pages, result.indexes[i].depth);
  }
  std::printf("\n%s: %s\n", table.c_str(),
              result.findings.empty()
                  ? "no inconsistencies found"
                  : (std::to_string(result.findings.size()) + " finding(s)").c_str());
  return result.findings.empty() ? kExitClean : kExitFindings;
}

void DumpIndex(const TableReader& reader, int i) {
  const IndexView& view = reader.indexes()[i - 1];
  const qx::isam::IndexHeader& h = view.header;
  std::printf(
      "index %d: key length %d, %s, page size %d, entries %d, pages allocated %d, root %d, "
      "first free page %d, free pages %d\n",
      i, view.key_len, h.allow_duplicates ? "duplicates" : "unique", h.page_size, h.entry_count,
      h.chain.allocated, h.root_page, h.chain.first_free, h.chain.free_count);
  const bool whole = reader.WalkIndex(i, [](int32_t reference, const uint8_t* key, int length) {
    std::printf("  \"%s\" -> %d\n", qx::isam::EscapeKey(key, length).c_str(), reference);
  });
  if (!whole) std::printf("  (the tree is damaged here; run qxisam check)\n");
}

int Dump(const std::string& table, int only_index) {
  TableReader reader;
  std::string error;
  if (!reader.Open(table, &error)) {
    std::printf("%s: cannot be read: %s\n", table.c_str(), error.c_str());
    return kExitUnreadable;
  }
  const qx::isam::DataHeader& d = reader.data();
  std::printf(
      "%s: record length %d, records allocated %d, first free %d, free records %d, keys %d, "
      "modified flag %d\n",
      table.c_str(), d.record_length, d.chain.allocated, d.chain.first_free, d.chain.free_count,
      d.key_count, d.modified_flag ? 1 : 0);
  for (size_t i = 0; i < reader.indexes().size(); ++i) {
    const IndexView& view = reader.indexes()[i];
    if (only_index != 0 && only_index != static_cast<int>(i) + 1) continue;
    if (view.header_error != 0) {
      std::printf("index %zu: header unusable (error %d)\n", i + 1, view.header_error);
      continue;
    }
    if (reader.indexes_usable()) DumpIndex(reader, static_cast<int>(i) + 1);
  }
  return kExitClean;
}

int Bench(const std::string& dir, long long records, bool keep) {
  if (qx::isam::InitEngine(qx::isam::kSingleUserMode, 500) == 0) {
    std::fprintf(stderr, "qxisam: the engine did not start (error %d)\n",
                 qx::isam::EngineStatus.error);
    return kExitUnreadable;
  }
  const std::string table = dir + "/QXBENCH";
  qx::isam::WorkloadResult result;
  std::string error;
  const bool ok = qx::isam::RunEngineWorkload(table, records, false, &result, &error);
  qx::isam::ExitEngine();
  if (!keep) qx::isam::RemoveWorkloadTable(table);
  if (!ok) {
    std::fprintf(stderr, "qxisam: %s\n", error.c_str());
    return kExitFindings;
  }
  std::printf("add: %.0f records/s\n", result.add_per_second);
  std::printf("find: %.0f finds/s\n", result.find_per_second);
  if (result.finds_missed > 0) {
    std::printf("missed: %lld finds\n", static_cast<long long>(result.finds_missed));
    return kExitFindings;
  }
  return kExitClean;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2) return Usage();
  const std::string& command = args[0];
  long long index = 0;
  long long records = 20000;
  bool keep = false;
  for (size_t i = 2; i < args.size(); ++i) {
    if (command == "dump" && args[i] == "--index") {
      if (!NumberAfter(args, &i, &index)) return Usage();
    } else if (command == "bench" && args[i] == "--records") {
      if (!NumberAfter(args, &i, &records)) return Usage();
    } else if (command == "bench" && args[i] == "--keep") {
      keep = true;
    } else {
      return Usage();
    }
  }
  if (command == "check") return Check(args[1]);
  if (command == "dump") return Dump(args[1], static_cast<int>(index));
  if (command == "bench") return Bench(args[1], records, keep);
  return Usage();
}
