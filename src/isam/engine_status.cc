/*
 * Holds the engine's global result pair, overwrites it on reset or error, sorts error numbers into
 * classes and maps them to short texts. ResetStatus and SetError replace both fields of
 * EngineStatus at once. ErrorClass applies ErrorClassOf to the stored error. EngineErrorText looks
 * the number up in a table kept sorted by number, where several numbers share one text.
 */
#include "isam/engine_status.h"

#include <algorithm>
#include <iterator>

namespace qx::isam {

// Its default member initialisers make it (true, 0) before any operation resets it.
EngineStatusPair EngineStatus;

namespace {

struct ErrorText {
  int32_t number;
  std::string_view text;
};

// Each of these texts is shared by more than one number in the table below; 10001 to 10004 all
// give the save-mode text.
constexpr char kSaveModeText[] = "Serious I/O error occurred while in save mode";
constexpr char kNoFileBlockMemory[] = "Insufficient memory to allocate Fileblock";
constexpr char kLockPrevents[] = "A lock prevents the operation";
constexpr char kNonRemoveableLock[] =
    "Close of Fileblock not possible because of a non-removeable lock";
constexpr char kRecordZero[] = "Record 0 must not be accessed";
constexpr char kRecordLockFailed[] = "Record lock attempt failed";
constexpr char kUnlockFailed[] = "Fileblock unlock attempt failed";

// Sorted by number, searched by binary search.
constexpr ErrorText kErrorTexts[] = {
    {9900, "Invalid path name"},
    {9901, "Too many open files"},
    {9903, "File not found"},
    {9904, "Invalid handle"},
    {9908, "Invalid access code"},
    {10000, "Page buffer is smaller than MaxHeight"},
    {10001, kSaveModeText},
    {10002, kSaveModeText},
    {10003, kSaveModeText},
    {10004, kSaveModeText},
    {10010, "File defect, that can be corrected by reindexing"},
    {10020, "Record length less than 22 or more than 2147483647 bytes"},
    {10030, "Insufficient memory"},
    {10050, "Invalid number of keys specified"},
    {10055, "Key too long"},
    {10060, "Too many keys, or file read error"},
    {10070, "File read error"},
    {10075, "File write error"},
    {10080, "Fileblock not open"},
    {10090, kNoFileBlockMemory},
    {10100, kNoFileBlockMemory},
    {10120, "PageSize incompatible with Fileblock"},
    {10121, "MaxKeyLen too small"},
    {10122, "MaxPageSize too small"},
    {10125, "Key too long"},
    {10130, kRecordZero},
    {10135, kRecordZero},
    {10140, "Access not possible, undefined error"},
    {10150, "Insufficient handles for flush of network Fileblock"},
    {10160, "Fileblock not correctly closed"},
    {10164, "Invalid key number"},
    {10170, "Consistency of Fileblock endangered"},
    {10180, "Attempt to repair Fileblock failed"},
    {10200, "No matching key found"},
    {10220, "Key to delete was not found"},
    {10230, "Cannot add duplicate key"},
    {10250, "No larger key found"},
    {10306, "Too many Fileblock accesses"},
    {10310, "Network initialization error"},
    {10322, kNonRemoveableLock},
    {10323, kNonRemoveableLock},
    {10330, "Fileblock lock attempt failed"},
    {10335, kRecordLockFailed},
    {10337, "Record lock attempt failed because of insufficient memory"},
    {10340, kUnlockFailed},
    {10341, kUnlockFailed},
    {10342, kUnlockFailed},
    {10345, "Record unlock attempt failed"},
    {10355, kLockPrevents},
    {10356, kNoFileBlockMemory},
    {10360, "No repair during open, because theFileblock is not exclusively used"},
    {10397, kLockPrevents},
    {10398, "Fileblock must be locked"},
    {10399, kLockPrevents},
    {10445, "Invalid Fileblock"},
    {10450, "Initialization already done"},
    {10451, ""},
    {10455, "Initialization not yet done"},
};

}  // namespace

void ResetStatus() { EngineStatus = {true, 0}; }

void SetError(int32_t error) { EngineStatus = {false, error}; }

// The checks run in order and the first match wins: 10250 gives 1 (inside 10200..10299), 10330
// gives 2, 10003 gives 3, and an unlisted number such as 10070 falls through to 4.
int ErrorClassOf(int32_t error) {
  if (error == 0) return 0;
  if (error == kErrFileNotFound || (error >= 10200 && error <= 10299)) return 1;
  switch (error) {
    case 9900:
    case 10306:
    case 10330:
    case 10335:
    case 10355:
    case 10360:
    case 10397:
    case 10399:
      return 2;
    default:
      break;
  }
  // The range covers 10001..10009, though the table names only 10001 to 10004.
  if (error >= 10001 && error <= 10009) return 3;
  return 4;
}

int ErrorClass() { return ErrorClassOf(EngineStatus.error); }

std::string_view EngineErrorText(int32_t error) {
  // lower_bound needs kErrorTexts sorted ascending by number; it yields the first entry whose
  // number is not below `error`.
  const auto it = std::lower_bound(
      std::begin(kErrorTexts), std::end(kErrorTexts), error,
      [](const ErrorText& entry, int32_t number) { return entry.number < number; });
  // A number missing from the table lands on a larger one or the end: 10005 lands on 10010 and
  // gets an empty view, the same result as 10451, whose text is empty.
  if (it == std::end(kErrorTexts) || it->number != error) return {};
  return it->text;
}

}  // namespace qx::isam
