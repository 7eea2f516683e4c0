// qxisam: the table tool for support staff.
//
//   qxisam check TABLE                    integrity check; exit 0 clean, 1 findings, 2 unreadable
//   qxisam check DIR                      the same for every table of a directory (each NAME.DAT
//                                         with a NAME.IX beside it), one line per table
//   qxisam repair TABLE                   rebuilds the table's indexes and free chain from its
//                                         live records (tables whose keys the imports build),
//                                         or clears a lone modified flag of another table
//   qxisam repair DIR                     the same for every table of a directory that needs it
//                                         exit 0 repaired or nothing to do, 1 refused or failed
//   qxisam dump TABLE [--index N]         header figures and the entries of each index in order
//   qxisam bench DIR [--records N] [--keep] [--single-user] [--save-mode]
//                                         adds and finds in a scratch table DIR/QXBENCH, in
//                                         network mode as the import runs unless --single-user;
//                                         with --save-mode, rows added change by change and as
//                                         change groups, side by side
//   qxisam stress TABLE --processes P --ops N [--seed S] [--save-mode] [--kill-one] [--in-use]
//                [--runs R] [--evidence DIR]
//                                         P stations change the table at once; exit 0 when the
//                                         outcome is an allowed one, 1 otherwise. With --in-use,
//                                         the table is one other programs use (an import's own):
//                                         the stations work among its records and it is judged
//                                         once no program has it open. With --runs,
//                                         R runs over the seeds S, S+1, ...: counts of tables
//                                         clean, flagged and damaged without a flag; exit 1 when
//                                         any is damaged without a flag or a run failed. A run
//                                         not allowed keeps the table's files as the stations
//                                         left them, their logs and its report in
//                                         DIR/seed-S (--evidence DIR; TABLE.evidence/seed-S)
//   qxisam visit TABLE --processes P --seconds S [--pause-ms M]
//                                         P stations read and rewrite (as it is) the records of
//                                         a table another program is changing, for S seconds,
//                                         M ms apart;
//                                         each one's longest lock wait; exit 0 when no station
//                                         met an error and none waited over 0.2 s, else 1
//
// TABLE is a base name as the engine takes it (APFILE02, some/dir/APFILE02).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "isam/engine.h"
#include "isam/table_check.h"
#include "isam/table_reader.h"
#include "qxisam/repair.h"
#include "qxisam/stress.h"
#include "qxisam/visit.h"
#include "qxisam/workload.h"

namespace {

using qx::isam::IndexView;
using qx::isam::TableReader;

constexpr int kExitClean = 0;
constexpr int kExitFindings = 1;
constexpr int kExitUnreadable = 2;

int Usage() {
  std::fprintf(stderr,
               "usage: qxisam check TABLE|DIR\n"
               "       qxisam repair TABLE|DIR\n"
               "       qxisam dump TABLE [--index N]\n"
               "       qxisam bench DIR [--records N] [--keep] [--single-user] [--save-mode]\n"
               "       qxisam stress TABLE --processes P --ops N [--seed S] [--save-mode] "
               "[--kill-one] [--in-use] [--runs R]\n"
               "                     [--evidence DIR]\n"
               "       qxisam visit TABLE --processes P --seconds S [--pause-ms M]\n");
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

// The tables of a directory: every NAME.DAT with NAME.IX beside it, names as stored.
std::vector<std::string> TablesIn(const std::string& dir) {
  std::vector<std::string> tables;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() <= 4 || !name.ends_with(".DAT") || !entry.is_regular_file(error)) continue;
    const std::string base = name.substr(0, name.size() - 4);
    if (std::filesystem::is_regular_file(entry.path().parent_path() / (base + ".IX"), error)) {
      tables.push_back(base);
    }
  }
  std::sort(tables.begin(), tables.end());
  return tables;
}

int CheckDirectory(const std::string& dir) {
  const std::vector<std::string> tables = TablesIn(dir);
  if (tables.empty()) std::printf("%s: no tables\n", dir.c_str());
  int worst = kExitClean;
  for (const std::string& table : tables) {
    const qx::isam::TableCheckResult result = qx::isam::CheckTable(dir + "/" + table);
    if (!result.readable) {
      std::printf("%s: cannot be read: %s\n", table.c_str(), result.read_error.c_str());
      worst = kExitUnreadable;
      continue;
    }
    std::printf("%s: %d records allocated, %d live, %d free, %zu indexes: ", table.c_str(),
                result.records_allocated, result.live_records, result.free_records,
                result.indexes.size());
    if (result.findings.empty()) {
      std::printf("no inconsistencies found\n");
      continue;
    }
    std::printf("%zu finding(s), the first: %s\n", result.findings.size(),
                result.findings.front().c_str());
    worst = std::max(worst, kExitFindings);
  }
  return worst;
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
  std::printf("; dialog file: %s", result.dialog.c_str());
  std::printf("\n%s: %s\n", table.c_str(),
              result.findings.empty()
                  ? "no inconsistencies found"
                  : (std::to_string(result.findings.size()) + " finding(s)").c_str());
  return result.findings.empty() ? kExitClean : kExitFindings;
}

// Repairs one table; true unless it was refused or failed.
bool RepairOne(const std::string& table, bool only_when_damaged) {
  qx::isam::RepairOptions options;
  options.only_when_damaged = only_when_damaged;
  const qx::isam::RepairResult result = qx::isam::RepairTable(table, options);
  for (const std::string& line : result.lines) std::printf("%s\n", line.c_str());
  return result.outcome != qx::isam::RepairOutcome::kRefused &&
         result.outcome != qx::isam::RepairOutcome::kFailed;
}

int Repair(const std::string& target) {
  std::error_code error;
  if (!std::filesystem::is_directory(target, error)) {
    return RepairOne(target, false) ? kExitClean : kExitFindings;
  }
  const std::vector<std::string> tables = TablesIn(target);
  if (tables.empty()) std::printf("%s: no tables\n", target.c_str());
  bool all = true;
  for (const std::string& table : tables) all = RepairOne(target + "/" + table, true) && all;
  return all ? kExitClean : kExitFindings;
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

// Runs the workload once into *result; false after reporting why it failed.
bool BenchOnce(const std::string& table, long long records, bool keep,
               const qx::isam::WorkloadMode& mode, qx::isam::WorkloadResult* result) {
  const uint8_t engine_mode = mode.network ? qx::isam::kNetworkMode : qx::isam::kSingleUserMode;
  if (qx::isam::InitEngine(engine_mode, 500) == 0) {
    std::fprintf(stderr, "qxisam: the engine did not start (error %d)\n",
                 qx::isam::EngineStatus.error);
    return false;
  }
  std::string error;
  const bool ok = qx::isam::RunEngineWorkload(table, records, mode, result, &error);
  qx::isam::ExitEngine();
  if (!keep) qx::isam::RemoveWorkloadTable(table);
  if (!ok) std::fprintf(stderr, "qxisam: %s\n", error.c_str());
  return ok;
}

void PrintRates(const char* label, const qx::isam::WorkloadResult& result, bool batched) {
  std::printf("add%s: %.0f records/s\n", label, result.add_per_second);
  if (batched) {
    std::printf("add in a write batch: %.0f records/s (%.2f times)\n",
                result.batched_add_per_second,
                result.batched_add_per_second / result.add_per_second);
  }
  std::printf("find%s: %.0f finds/s\n", label, result.find_per_second);
}

// Runs the benchmark workload; in network mode (the import's: InitEngine(2, 500), the table
// opened for network use) unless single_user. With save mode it runs twice, side by side: each
// row's changes on their own, then each row as one change group, as the access layer adds it.
int Bench(const std::string& dir, long long records, bool keep, bool single_user,
          bool save_mode) {
  std::printf("mode: %s%s\n", single_user ? "single user" : "network",
              save_mode ? ", save mode" : "");
  const std::string table = dir + "/QXBENCH";
  qx::isam::WorkloadMode mode;
  mode.network = !single_user;
  mode.save_mode = save_mode;
  std::vector<qx::isam::WorkloadResult> results;
  for (const bool grouped : save_mode ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
    mode.change_groups = grouped;
    qx::isam::WorkloadResult result;
    if (!BenchOnce(table, records, keep && grouped == save_mode, mode, &result)) {
      return kExitFindings;
    }
    if (save_mode) {
      PrintRates(grouped ? " (each row one change group)" : " (each change on its own)", result,
                 false);
    } else {
      PrintRates("", result, !single_user);
    }
    results.push_back(result);
  }
  for (const qx::isam::WorkloadResult& result : results) {
    if (result.finds_missed > 0) {
      std::printf("missed: %lld finds\n", static_cast<long long>(result.finds_missed));
      return kExitFindings;
    }
  }
  return kExitClean;
}

// Repeats kill runs over seeds and counts how the table ended.
int StressCampaign(const qx::isam::StressOptions& options, int runs) {
  const qx::isam::StressCampaign campaign =
      qx::isam::RunStressCampaign(options, runs, [](const qx::isam::StressResult& result) {
        const char* outcome = "failed";
        switch (result.outcome) {
          case qx::isam::StressOutcome::kClean:
            outcome = "clean";
            break;
          case qx::isam::StressOutcome::kFlagged:
            outcome = "flagged";
            break;
          case qx::isam::StressOutcome::kDamaged:
            outcome = "DAMAGED WITHOUT A FLAG";
            break;
          case qx::isam::StressOutcome::kFailed:
            break;
        }
        std::printf("seed %llu: %s\n", static_cast<unsigned long long>(result.seed), outcome);
        if (result.outcome == qx::isam::StressOutcome::kDamaged ||
            result.outcome == qx::isam::StressOutcome::kFailed) {
          for (const std::string& line : result.lines) std::printf("  %s\n", line.c_str());
        }
        std::fflush(stdout);
      });
  std::printf("runs: %d; clean: %d; flagged: %d; damaged without a flag: %d; failed: %d\n",
              campaign.clean + campaign.flagged + campaign.damaged + campaign.failed,
              campaign.clean, campaign.flagged, campaign.damaged, campaign.failed);
  return campaign.damaged == 0 && campaign.failed == 0 ? kExitClean : kExitFindings;
}

int Stress(const qx::isam::StressOptions& options) {
  const qx::isam::StressResult result = qx::isam::RunStress(options);
  for (const std::string& line : result.lines) std::printf("%s\n", line.c_str());
  if (!result.started) return kExitUnreadable;
  return result.allowed ? kExitClean : kExitFindings;
}

uint64_t ClockSeed() {
  return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) %
         1000000007;
}

int Visit(const qx::isam::VisitOptions& options) {
  const qx::isam::VisitResult result = qx::isam::RunVisit(options);
  for (const std::string& line : result.lines) std::printf("%s\n", line.c_str());
  const bool waited_long = result.longest_wait > std::chrono::milliseconds(200);
  std::printf("visit: %lld reads, %lld rewrites, longest lock wait %.1f ms%s\n",
              static_cast<long long>(result.reads), static_cast<long long>(result.rewrites),
              result.longest_wait.count() / 1000.0, waited_long ? " (over 0.2 s)" : "");
  return result.ok && !waited_long ? kExitClean : kExitFindings;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2) return Usage();
  const std::string& command = args[0];
  long long index = 0;
  long long records = 20000;
  bool keep = false;
  bool single_user = false;
  bool bench_save_mode = false;
  long long runs = 0;
  long long processes = 0;
  long long operations = 0;
  long long seed = 0;
  long long seconds = 0;
  long long pause_ms = 0;
  qx::isam::StressOptions stress;
  stress.table = args[1];
  stress.seed = ClockSeed();
  for (size_t i = 2; i < args.size(); ++i) {
    if (command == "dump" && args[i] == "--index") {
      if (!NumberAfter(args, &i, &index)) return Usage();
    } else if (command == "bench" && args[i] == "--records") {
      if (!NumberAfter(args, &i, &records)) return Usage();
    } else if (command == "bench" && args[i] == "--keep") {
      keep = true;
    } else if (command == "bench" && args[i] == "--single-user") {
      single_user = true;
    } else if (command == "bench" && args[i] == "--save-mode") {
      bench_save_mode = true;
    } else if (command == "visit" && args[i] == "--processes") {
      if (!NumberAfter(args, &i, &processes) || processes > 255) return Usage();
    } else if (command == "visit" && args[i] == "--seconds") {
      if (!NumberAfter(args, &i, &seconds)) return Usage();
    } else if (command == "visit" && args[i] == "--pause-ms") {
      if (!NumberAfter(args, &i, &pause_ms) || pause_ms > 60000) return Usage();
    } else if (command == "stress" && args[i] == "--runs") {
      if (!NumberAfter(args, &i, &runs) || runs > 100000) return Usage();
    } else if (command == "stress" && args[i] == "--processes") {
      if (!NumberAfter(args, &i, &processes) || processes > 255) return Usage();
    } else if (command == "stress" && args[i] == "--ops") {
      if (!NumberAfter(args, &i, &operations)) return Usage();
    } else if (command == "stress" && args[i] == "--seed") {
      if (!NumberAfter(args, &i, &seed)) return Usage();
      stress.seed = static_cast<uint64_t>(seed);
    } else if (command == "stress" && args[i] == "--save-mode") {
      stress.save_mode = true;
    } else if (command == "stress" && args[i] == "--kill-one") {
      stress.kill_one = true;
    } else if (command == "stress" && args[i] == "--in-use") {
      stress.in_use = true;
    } else if (command == "stress" && args[i] == "--evidence" && i + 1 < args.size()) {
      stress.evidence = args[++i];
    } else {
      return Usage();
    }
  }
  if (command == "check") {
    std::error_code error;
    if (std::filesystem::is_directory(args[1], error)) return CheckDirectory(args[1]);
    return Check(args[1]);
  }
  if (command == "dump") return Dump(args[1], static_cast<int>(index));
  if (command == "repair") return Repair(args[1]);
  if (command == "bench") return Bench(args[1], records, keep, single_user, bench_save_mode);
  if (command == "stress") {
    if (processes == 0 || operations == 0) return Usage();
    stress.processes = static_cast<int>(processes);
    stress.operations = operations;
    if (runs > 0) return StressCampaign(stress, static_cast<int>(runs));
    return Stress(stress);
  }
  if (command == "visit") {
    if (processes == 0 || seconds == 0) return Usage();
    qx::isam::VisitOptions visit;
    visit.table = args[1];
    visit.processes = static_cast<int>(processes);
    visit.duration = std::chrono::seconds(seconds);
    visit.seed = stress.seed;
    visit.pause = std::chrono::milliseconds(pause_ms);
    return Visit(visit);
  }
  return Usage();
}
