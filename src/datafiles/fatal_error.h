// How the data layer ends the program: after a fatal engine error, after a refused record size,
// and when the user answers "No" to the interrupted-repair or the lock-conflict question.
//
// Each goes through the program's one ending mechanism (common::EndProgram): the run stops on
// the spot, because EndProgram throws ProgramEnd, so nothing more is written to any data file;
// the engine is shut down by a cleanup hook, which closes every open file block so that its
// station byte and locks are released for the other stations (unless a change was cut short,
// see FatalDataErrorInChange); and the program exits with one of the codes below, which the
// console tools pass on as their exit status.
#ifndef QX_DATAFILES_FATAL_ERROR_H_
#define QX_DATAFILES_FATAL_ERROR_H_

#include <cstdint>
#include <string_view>

namespace qx::datafiles {

// Exit codes of the program ends this layer causes (0-2 belong to the tools' ordinary results).
inline constexpr int kExitFatalDataError = 3;        // a table cannot be used
inline constexpr int kExitRepairDeclined = 4;        // "No" to putting a repair's file back
inline constexpr int kExitLockConflictDeclined = 5;  // "No" after 900 lock conflicts

// Makes sure that ending the program shuts the engine down (closing its open file blocks) when
// it is running. Idempotent; OpenDataFile calls it, so every run that opened a table has it.
void EnsureEngineShutDownAtProgramEnd();

// Ends the program with `exit_code` through common::EndProgram, the engine shut down first.
[[noreturn]] void EndProgramFromData(int exit_code);

// Reports an engine error that the run cannot get past and ends the program: the error number
// with the engine's English text, then `text` (an empty message when none is given), then the
// error-message file's section for the number on standard output.
[[noreturn]] void FatalDataError(int32_t code, std::string_view text = {});

// FatalDataError for an error in the middle of a change made under a table's lock. The engine
// is then left as it is: closing the locked table would commit its half-made change and clear
// the mark that tells the suite's repair program the table needs rebuilding. Its locks and
// station go with the process when the program exits.
[[noreturn]] void FatalDataErrorInChange(int32_t code);

}  // namespace qx::datafiles

#endif  // QX_DATAFILES_FATAL_ERROR_H_
