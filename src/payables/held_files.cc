/*
 * Retries flat-file reads and writes while another program holds the file, pausing between
 * attempts until the caller's patience runs out. It then raises an error that names the path and
 * the OS error code.
 */
#include "payables/held_files.h"

#include <thread>

#include "common/numbers.h"
#include "platform/file.h"

namespace qx::payables {

namespace {

constexpr std::chrono::milliseconds kPause{100};

// Only sharing and lock violations count as held; any other failure is rethrown at once.
bool HeldByAnother(const datafiles::FlatFileError& error) {
  return error.os_error() == platform::kErrorSharingViolation ||
         error.os_error() == platform::kErrorLockViolation;
}

// Runs `attempt` until it does not fail on a held file, or until `patience` has passed.
template <typename Attempt>
auto WhileHeld(const std::string& path, std::chrono::milliseconds patience, Attempt attempt) {
  const auto give_up_at = std::chrono::steady_clock::now() + patience;
  for (;;) {
    try {
      return attempt();
    } catch (const datafiles::FlatFileError& error) {
      if (!HeldByAnother(error)) throw;
      // The deadline is checked after a failed attempt, so even zero patience makes one attempt.
      if (std::chrono::steady_clock::now() >= give_up_at) {
        // The new error keeps the original failure kind and OS code, so callers can still tell a
        // failed create from a failed read.
        throw datafiles::FlatFileError(
            path + ": another program holds the file; it could not be used (I/O error " +
                common::IntToText(error.os_error()) + ").",
            error.failure(), error.os_error());
      }
    }
    std::this_thread::sleep_for(kPause);
  }
}

}  // namespace

datafiles::FlatFileContents ReadHeldFlatFile(const std::string& path, size_t record_length,
                                             std::chrono::milliseconds patience) {
  return WhileHeld(path, patience, [&] { return datafiles::ReadFlatFile(path, record_length); });
}

void WriteHeldFlatFile(const std::string& path, size_t record_length,
                       const std::vector<datafiles::FlatRecord>& records,
                       std::chrono::milliseconds patience) {
  WhileHeld(path, patience, [&] { datafiles::WriteFlatFile(path, record_length, records); });
}

}  // namespace qx::payables
