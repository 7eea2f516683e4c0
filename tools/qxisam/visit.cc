#include "qxisam/visit.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "isam/engine.h"
#include "isam/lock_registry.h"
#include "platform/file.h"

// The stations are processes of their own, as on different computers: the engine is a
// process-wide state. Each reports through a pipe.

namespace qx::isam {
namespace {

using Clock = std::chrono::steady_clock;

struct StationReport {
  int64_t longest_wait_us = 0;
  int64_t reads = 0;
  int64_t rewrites = 0;
  int32_t error = 0;  // the engine error that stopped the station, 0 when none
  char what = ' ';    // 'O' open, 'L' lock, 'R' read, 'W' write, 'U' unlock, 'C' close
};

class Station {
 public:
  Station(const VisitOptions& options, int number)
      : options_(options), random_(options.seed * 7919 + number) {}

  StationReport Run() {
    if (InitEngine(kNetworkMode, 64) == 0) return Stop('O');
    if (!Retried([&] { OpenFileBlock(&handle_, options_.table, true, false); })) return Stop('O');
    const Clock::time_point end = Clock::now() + options_.duration;
    std::vector<uint8_t> record;
    for (int n = 0; Clock::now() < end; ++n) {
      if (n > 0 && options_.pause.count() > 0) {
        platform::Sleep(static_cast<uint32_t>(options_.pause.count()));
      }
      FileBlockInfo info;
      GetFileBlockInfo(handle_, &info);
      record.resize(info.record_length);
      if (info.records_allocated == 0) {
        // Nothing on file yet as far as this station knows: reading the header's slot takes
        // the other stations' changes in.
        if (!Retried([&] { GetRecord(handle_, 0, record.data(), false); })) return Stop('R');
        platform::Sleep(1);
        continue;
      }
      const int32_t reference =
          1 + static_cast<int32_t>(random_() % static_cast<uint64_t>(info.records_allocated));
      if (n % 2 == 0) {
        if (!Retried([&] { GetRecord(handle_, reference, record.data(), false); })) {
          return Stop('R');
        }
        ++report_.reads;
        continue;
      }
      if (!Retried([&] { LockFileBlock(handle_); })) return Stop('L');
      GetRecord(handle_, reference, record.data(), false);
      if (!EngineStatus.ok) return Stop('R');
      if (record[0] == 0 && record[1] == 0 && record[2] == 0 && record[3] == 0) {
        PutRecord(handle_, reference, record.data(), false);
        if (!EngineStatus.ok) return Stop('W');
        ++report_.rewrites;
      }
      UnlockFileBlock(handle_);
      if (!EngineStatus.ok) return Stop('U');
    }
    CloseFileBlock(&handle_);
    if (!EngineStatus.ok) return Stop('C');
    ExitEngine();
    report_.longest_wait_us = std::max(report_.longest_wait_us,
                                       static_cast<int64_t>(LongestLockWait().count()));
    return report_;
  }

 private:
  // Calls `call` until it succeeds or fails other than by a lock conflict, as the access layer
  // does (without its question), and notes the wait.
  template <typename Call>
  bool Retried(Call call) {
    const Clock::time_point start = Clock::now();
    for (int conflicts = 0;; ++conflicts) {
      call();
      if (EngineStatus.ok || ErrorClass() != 2 || conflicts == 900) break;
    }
    const auto waited =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    // A call that got its lock at once took no longer than its own work; only waits count.
    if (waited > 1000) report_.longest_wait_us = std::max(report_.longest_wait_us, waited);
    return EngineStatus.ok;
  }

  StationReport Stop(char what) {
    report_.error = EngineStatus.error != 0 ? EngineStatus.error : -1;
    report_.what = what;
    report_.longest_wait_us = std::max(report_.longest_wait_us,
                                       static_cast<int64_t>(LongestLockWait().count()));
    return report_;
  }

  const VisitOptions& options_;
  std::mt19937_64 random_;
  DataFileHandle handle_ = nullptr;
  StationReport report_;
};

}  // namespace

VisitResult RunVisit(const VisitOptions& options) {
  VisitResult result;
  std::vector<pid_t> pids;
  std::vector<int> pipes;
  for (int s = 1; s <= options.processes; ++s) {
    int fds[2];
    if (pipe(fds) != 0) break;
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      const StationReport report = Station(options, s).Run();
      [[maybe_unused]] const ssize_t n = write(fds[1], &report, sizeof report);
      _exit(0);
    }
    close(fds[1]);
    pids.push_back(pid);
    pipes.push_back(fds[0]);
  }
  result.ok = static_cast<int>(pids.size()) == options.processes;
  for (size_t i = 0; i < pids.size(); ++i) {
    StationReport report;
    const bool reported = read(pipes[i], &report, sizeof report) == sizeof report;
    close(pipes[i]);
    int status = 0;
    waitpid(pids[i], &status, 0);
    char line[160];
    if (!reported) {
      std::snprintf(line, sizeof line, "station %zu: no report", i + 1);
      result.ok = false;
    } else {
      std::snprintf(line, sizeof line,
                    "station %zu: %lld reads, %lld rewrites, longest lock wait %.1f ms%s", i + 1,
                    static_cast<long long>(report.reads), static_cast<long long>(report.rewrites),
                    report.longest_wait_us / 1000.0, report.error != 0 ? ", STOPPED" : "");
      if (report.error != 0) {
        result.ok = false;
        char stop[80];
        std::snprintf(stop, sizeof stop, " (error %d at %c)", report.error, report.what);
        std::string text = line;
        text += stop;
        std::snprintf(line, sizeof line, "%s", text.c_str());
      }
      result.reads += report.reads;
      result.rewrites += report.rewrites;
      result.longest_wait =
          std::max(result.longest_wait, std::chrono::microseconds(report.longest_wait_us));
    }
    result.lines.push_back(line);
  }
  return result;
}

}  // namespace qx::isam
