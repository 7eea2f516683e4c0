#include "datafiles/fatal_error.h"

#include <iostream>
#include <sstream>
#include <string>
#include <utility>

#include "common/error_messages.h"
#include "common/numbers.h"
#include "common/user_interface.h"
#include "isam/engine.h"

namespace qx::datafiles {
namespace {

// Set when the program ends in the middle of a locked change; the shut-down is then skipped.
bool change_cut_short = false;

// The explanation goes to standard output, where the console tools' users read it, and under
// the second message, since a windowed program's user sees no console.
[[noreturn]] void Report(int32_t code, std::string_view text) {
  std::ostringstream explanation;
  common::PrintErrorText(code, explanation);
  common::ShowError(common::IntToText(code) + ": " + std::string(isam::EngineErrorText(code)));
  common::Ui().ShowErrorWithExplanation(std::string(text), explanation.str());
  std::cout << explanation.str();
  std::cout.flush();
  EndProgramFromData(kExitFatalDataError);
}

}  // namespace

void EnsureEngineShutDownAtProgramEnd() {
  // Registered once for the life of the process. ExitEngine closes every block still open; the
  // check keeps a second shut-down (or one after the run's own ExitEngine) harmless.
  [[maybe_unused]] static const int hook = common::AddCleanupHook([] {
    const bool leave_engine = std::exchange(change_cut_short, false);
    if (!leave_engine && isam::EngineInitialised()) isam::ExitEngine();
  });
}

void EndProgramFromData(int exit_code) {
  EnsureEngineShutDownAtProgramEnd();
  common::EndProgram(exit_code);
}

void FatalDataError(int32_t code, std::string_view text) { Report(code, text); }

void FatalDataErrorInChange(int32_t code) {
  change_cut_short = true;
  Report(code, {});
}

}  // namespace qx::datafiles
