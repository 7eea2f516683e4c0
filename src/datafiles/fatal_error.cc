#include "datafiles/fatal_error.h"

#include <iostream>
#include <string>

#include "common/error_messages.h"
#include "common/numbers.h"
#include "common/user_interface.h"
#include "isam/engine.h"

namespace qx::datafiles {

void EnsureEngineShutDownAtProgramEnd() {
  // Registered once for the life of the process. ExitEngine closes every block still open; the
  // check keeps a second shut-down (or one after the run's own ExitEngine) harmless.
  [[maybe_unused]] static const int hook = common::AddCleanupHook([] {
    if (isam::EngineInitialised()) isam::ExitEngine();
  });
}

void EndProgramFromData(int exit_code) {
  EnsureEngineShutDownAtProgramEnd();
  common::EndProgram(exit_code);
}

void FatalDataError(int32_t code, std::string_view text) {
  common::ShowError(common::IntToText(code) + ": " + std::string(isam::EngineErrorText(code)));
  common::ShowError(std::string(text));
  common::PrintErrorText(code, std::cout);
  std::cout.flush();
  EndProgramFromData(kExitFatalDataError);
}

}  // namespace qx::datafiles
