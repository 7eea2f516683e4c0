// The engine's result pair and its error numbers.
//
// Every public engine operation starts by setting EngineStatus to (true, 0). A failing step sets
// `ok` false and stores an error number; later steps look at `ok` and do nothing once it is
// false. Callers classify the number with ErrorClass() and show EngineErrorText().
#ifndef QX_ISAM_ENGINE_STATUS_H_
#define QX_ISAM_ENGINE_STATUS_H_

#include <cstdint>
#include <string_view>

namespace qx::isam {

struct EngineStatusPair {
  bool ok = true;
  int32_t error = 0;
};

// The engine's global result pair.
extern EngineStatusPair EngineStatus;

// Error numbers, named after what they report.
inline constexpr int32_t kErrInvalidPathName = 9900;
inline constexpr int32_t kErrTooManyOpenFiles = 9901;
inline constexpr int32_t kErrFileNotFound = 9903;
inline constexpr int32_t kErrInvalidHandle = 9904;
inline constexpr int32_t kErrInvalidAccessCode = 9908;
inline constexpr int32_t kErrPageBufferTooSmall = 10000;
inline constexpr int32_t kErrAddRecordRolledBack = 10001;
inline constexpr int32_t kErrDeleteRecordRolledBack = 10002;
inline constexpr int32_t kErrAddKeyRolledBack = 10003;
inline constexpr int32_t kErrDeleteKeyRolledBack = 10004;
inline constexpr int32_t kErrFileDefect = 10010;
inline constexpr int32_t kErrRecordLength = 10020;
inline constexpr int32_t kErrNoMemoryForDescriptors = 10030;
inline constexpr int32_t kErrInvalidKeyCount = 10050;
inline constexpr int32_t kErrKeyLengthInBlock = 10055;
inline constexpr int32_t kErrTooManyKeys = 10060;
inline constexpr int32_t kErrRead = 10070;
inline constexpr int32_t kErrWrite = 10075;
inline constexpr int32_t kErrFileBlockNotOpen = 10080;
inline constexpr int32_t kErrNoMemoryForMake = 10090;
inline constexpr int32_t kErrNoMemoryForOpen = 10100;
inline constexpr int32_t kErrPageSizeIncompatible = 10120;
inline constexpr int32_t kErrMaxKeyLenTooSmall = 10121;
inline constexpr int32_t kErrMaxPageSizeTooSmall = 10122;
inline constexpr int32_t kErrKeyTooLong = 10125;
inline constexpr int32_t kErrRecordZero = 10130;
inline constexpr int32_t kErrRecordOutOfRange = 10135;
inline constexpr int32_t kErrUndefinedAccess = 10140;
inline constexpr int32_t kErrFlushHandles = 10150;
inline constexpr int32_t kErrNotCorrectlyClosed = 10160;
inline constexpr int32_t kErrInvalidKeyNumber = 10164;
inline constexpr int32_t kErrConsistency = 10170;
inline constexpr int32_t kErrRepairFailed = 10180;
inline constexpr int32_t kErrKeyNotFound = 10200;
inline constexpr int32_t kErrDeleteKeyNotFound = 10220;
inline constexpr int32_t kErrDuplicateKey = 10230;
inline constexpr int32_t kErrNoLargerKey = 10250;
inline constexpr int32_t kErrNoStationFree = 10306;
inline constexpr int32_t kErrNetworkInit = 10310;
inline constexpr int32_t kErrCloseBlockLock = 10322;
inline constexpr int32_t kErrCloseRecordLocks = 10323;
inline constexpr int32_t kErrFileBlockLock = 10330;
inline constexpr int32_t kErrRecordLock = 10335;
inline constexpr int32_t kErrRecordLockMemory = 10337;
inline constexpr int32_t kErrSlotUnlock = 10340;
inline constexpr int32_t kErrStationUnlock = 10341;
inline constexpr int32_t kErrOpenUnlock = 10342;
inline constexpr int32_t kErrRecordUnlock = 10345;
inline constexpr int32_t kErrLockPrevents = 10355;
inline constexpr int32_t kErrNoMemoryForNetwork = 10356;
inline constexpr int32_t kErrNotExclusive = 10360;
inline constexpr int32_t kErrLockPreventsAtEnd = 10397;
inline constexpr int32_t kErrMustBeLocked = 10398;
inline constexpr int32_t kErrRefreshPrevented = 10399;
inline constexpr int32_t kErrInvalidFileBlock = 10445;
inline constexpr int32_t kErrAlreadyInitialised = 10450;
inline constexpr int32_t kErrTooFewBuffers = 10451;
inline constexpr int32_t kErrNotInitialised = 10455;

// Sets EngineStatus to (true, 0).
void ResetStatus();

// Sets EngineStatus to (false, error).
void SetError(int32_t error);

// Classifies EngineStatus.error: 0 none, 1 not found, 2 temporary conflict, 3 rolled back,
// 4 fatal.
int ErrorClass();

// Classifies `error` the same way.
int ErrorClassOf(int32_t error);

// The short English text of an error number; empty for numbers without one.
std::string_view EngineErrorText(int32_t error);

}  // namespace qx::isam

#endif  // QX_ISAM_ENGINE_STATUS_H_
