// Failing one call of the file primitives on purpose, so that tests can prove that every
// failure of the operating system ends in a message or an error number and leaves the data
// whole. A plan names a kind of call, which call of that kind fails (the Nth after arming) and
// the Windows error number it fails with; that one call fails without touching the file, every
// other call runs as usual.
//
// The hooks in the primitives exist only in a build configured with QX_FAULT_INJECTION (the
// sanitizer build of the tests); elsewhere the primitives carry no trace of them and an armed
// plan never fires. FaultInjectionBuilt() tells which build this is.
//
// The plan is process-wide and not guarded: arm it while no other thread uses the primitives.
// A process made by fork() inherits the plan and its counts.
#ifndef QX_PLATFORM_FAULT_INJECTION_H_
#define QX_PLATFORM_FAULT_INJECTION_H_

#include <cstdint>

namespace qx::platform {

// The kinds of call a plan can fail.
enum class FaultCall {
  kRead,    // ReadFile, ReadAt
  kWrite,   // WriteFile, WriteAt, SetEndOfFile
  kLock,    // LockFile
  kOpen,    // CreateFile
  kRename,  // MoveFile, ReplaceFile
  kFlush,   // FlushFileBuffers
};
inline constexpr int kFaultCallKinds = 6;

// True when the primitives of this build carry the hooks.
bool FaultInjectionBuilt();

// Makes call number `nth` (from 1) of kind `call`, counted from now, fail with Windows error
// `error`. Resets every count.
void ArmFault(FaultCall call, int64_t nth, uint32_t error);

// Fails nothing more; the counts go on. Also resets every count.
void DisarmFault();

// Calls of kind `call` since the last ArmFault or DisarmFault.
int64_t FaultCallCount(FaultCall call);

// True once the armed call has failed.
bool FaultFired();

// For the primitives: counts a call of kind `call`; true when it is the one to fail, with
// *error the error to report.
bool TakeFault(FaultCall call, uint32_t* error);

}  // namespace qx::platform

#endif  // QX_PLATFORM_FAULT_INJECTION_H_
