/*
 * Runs ReadFlatFile or WriteFlatFile in a retry loop. A sharing or lock violation is tried again
 * every 100 ms until the patience has passed, and is then thrown again with a message naming the
 * file as held, keeping the first error's failure and OS error. Any other FlatFileError passes
 * through at once.
 */
#include "subledger/held_files.h"

#include <thread>
#include <utility>

#include "common/cp874.h"
#include "common/numbers.h"
#include "platform/file.h"

namespace qx::subledger {

namespace {

constexpr std::chrono::milliseconds kPause{100};

// Shared by every call; SetHeldFilePatience swaps it and returns the old value so a test can put
// it back.
std::chrono::milliseconds g_patience = kHeldFilePatience;

bool HeldByAnother(const datafiles::FlatFileError& error) {
  return error.os_error() == platform::kErrorSharingViolation ||
         error.os_error() == platform::kErrorLockViolation;
}

// Runs `attempt` until it does not fail on a held file, or until the patience has run out.
template <typename Attempt>
auto WhileHeld(const std::string& path, Attempt attempt) {
  // The deadline is fixed before the first attempt and counts the attempts' own time, so 5000 ms
  // allows at most about fifty pauses.
  const auto give_up_at = std::chrono::steady_clock::now() + g_patience;
  for (;;) {
    try {
      return attempt();
    } catch (const datafiles::FlatFileError& error) {
      if (!HeldByAnother(error)) throw;
      // The deadline is checked only after an attempt has failed, so one attempt always runs, even
      // with zero patience.
      if (std::chrono::steady_clock::now() >= give_up_at) {
        throw datafiles::FlatFileError(
            common::PathForMessage(path) +
                ": another program holds the file; it could not be used (I/O error " +
                common::IntToText(error.os_error()) + ").",
            error.failure(), error.os_error());
      }
    }
    std::this_thread::sleep_for(kPause);
  }
}

}  // namespace

std::chrono::milliseconds SetHeldFilePatience(std::chrono::milliseconds patience) {
  return std::exchange(g_patience, patience);
}

datafiles::FlatFileContents ReadHeldFlatFile(const std::string& path, size_t record_length) {
  return WhileHeld(path, [&] { return datafiles::ReadFlatFile(path, record_length); });
}

void WriteHeldFlatFile(const std::string& path, size_t record_length,
                       const std::vector<datafiles::FlatRecord>& records) {
  WhileHeld(path, [&] { datafiles::WriteFlatFile(path, record_length, records); });
}

}  // namespace qx::subledger
