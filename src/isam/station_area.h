// The station area of the dialog file NAME.DIA, and the sharing protocol of network file blocks.
//
// Every station (open network file block) owns a slot of change bits in the dialog file. A
// station that changed headers sets their bits in every other station's slot when it unlocks;
// a station about to read looks at its own slot and re-reads what others changed, dropping the
// cached pages of those indexes. S = (KeyCount + 1) div 8 + 1 bytes; D = the file's length.
//
//   OFFSET     SIZE  DESCRIPTION
//        0        1  written once when the file is made; no meaning
//        1        2  2000 once the station area is set up (an empty journal, see journal.h)
//        3        S  slot 0: no bitmap; its first byte is the open lock byte
//    3 + k*S      S  slot k (k = 1..max station): station k's change bitmap
//
//   D = 3 + S * (stations + 1): 3 + 1001 * S for the 1000 stations of network mode. A valid file
//   made with another number of stations keeps its length.
//
// Change bitmap: bit j lies in byte j div 8 at bit j mod 8 (least significant first). Bit 0 is
// the data header, bits 1..KeyCount the index headers, and bit KeyCount + 1 the "all" bit: the
// whole slot was set to ones (the station must also clear its slot).
//
// LOCK PLACES. WARNING: the suite's other programs take exactly these byte ranges of the same
// files. Moving, resizing or reordering any of them breaks compatibility with every program that
// shares the tables: two programs would no longer exclude each other.
//
//   LOCK                            FILE  START               LENGTH               RETRY (ms)
//   open lock                       .DIA  3                   1                    64 / 3072
//   file-block lock (every slot)    .DIA  3                   D - 3                64 / 3072
//   own-slot lock of station k      .DIA  3 + k*S             S                    64 / 768
//   other-slots lock of station k   .DIA  3                   k*S                  one attempt
//                                   .DIA  3 + (k+1)*S         (max - k)*S          one attempt
//   station byte of station k       .DIA  0x7FFFFFFF - k      1                    one attempt
//   presence probe                  .DIA  0x7FFF0001          0xFFFF               one attempt
//   record lock of record n         .DAT  n * RecordLength    4                    64 / 768
//
// The file-block lock covers every slot, so it excludes other writers, every station's refresh
// and every open; readers take only their own slot and proceed together. Record locks are
// independent of all of these. The station byte is held from open to close, so the presence
// probe fails exactly while some station has the block open.
#ifndef QX_ISAM_STATION_AREA_H_
#define QX_ISAM_STATION_AREA_H_

#include <array>
#include <cstdint>

#include "isam/data_file.h"
#include "isam/engine_file.h"
#include "isam/file_block.h"

namespace qx::isam {

inline constexpr uint16_t kStationAreaMarker = 2000;
inline constexpr int64_t kSlotAreaStart = 3;
inline constexpr int64_t kOpenLockStart = 3;
inline constexpr int64_t kOpenLockLength = 1;
inline constexpr int64_t kStationByteBase = 0x7FFFFFFF;  // station k's byte is base - k
inline constexpr int64_t kPresenceProbeStart = 0x7FFF0001;
inline constexpr int64_t kPresenceProbeLength = 0xFFFF;
inline constexpr int64_t kRecordLockLength = 4;

// The widest slot: 100 keys need bits 0..101.
inline constexpr int kMaxSlotSize = (kMaxKeyCount + 1) / 8 + 1;

// A change bitmap; only the first S bytes are used.
using ChangeBitmap = std::array<uint8_t, kMaxSlotSize>;

// S = (KeyCount + 1) div 8 + 1.
int32_t SlotSizeFor(int key_count);

// D of a new station area for `station_count` stations.
int64_t StationAreaLength(int key_count, int station_count);

// What an existing dialog file holds, as the open sees it.
enum class DialogState { kAbsent, kEmpty, kValid, kNeedsRecovery };

// Checks an open dialog file: one byte is empty; a 2000 marker with whole slots of this block's
// size, more than one (shared) or exactly one (not shared), is valid; anything else needs
// recovery. *length receives the file's length. False when a read fails (10070 for 0 or 2 bytes).
bool CheckDialogFile(EngineFile& dialog, int key_count, bool shared, DialogState* state,
                     int64_t* length);

// The presence probe: true when no station byte is held by anyone, that is no other station has
// the block open.
bool NoStationPresent(EngineFile& dialog);

// Gives the block its network record for a dialog file of `dialog_length` bytes (D) and, when
// shared, a station number: 10356 without memory, 10306 when every station byte is taken.
bool AttachNetworkRecord(FileBlock& block, int64_t dialog_length, bool shared);

// Releases the block's station byte (10341 on failure); nothing when not shared.
bool ReleaseStation(FileBlock& block);

// Sets up the station area of an empty dialog file: ones in every other station's slot.
bool InitialiseStationSlots(FileBlock& block);

// Takes the other stations' changes in. Unlocked (already_locked false) it first takes the own
// slot (10140 when it cannot) and keeps it as the operation's lock (temp_lock), releasing it on
// failure. A dialog file without the station-area marker is replayed as a journal and rebuilt,
// under the other-slots lock when unlocked (10330 when it cannot be had).
bool Refresh(FileBlock& block, bool already_locked);

// Releases the own-slot lock a refresh kept for the operation.
bool ReleaseOwnSlot(FileBlock& block);

// Takes the file-block lock (10330), takes the other stations' changes in, refuses a table a
// dead station left half-changed (10010), and in save mode clears the journal. Nothing is held
// after a failure.
bool LockBlock(FileBlock& block);

// Writes back and commits the changes made under the lock and tells the other stations which
// headers changed. The block stays locked.
bool CommitAndPublish(FileBlock& block);

// Commits and publishes, then releases the file-block lock (10340). A failure to commit leaves
// the block locked.
bool UnlockBlock(FileBlock& block);

// Locks the first four bytes of record n, once per block however often asked (10335, 10337).
bool LockRecordOf(FileBlock& block, int32_t n);

// Releases a record lock of the block (10345); nothing when n is not locked by it.
bool UnlockRecordOf(FileBlock& block, int32_t n);

}  // namespace qx::isam

#endif  // QX_ISAM_STATION_AREA_H_
