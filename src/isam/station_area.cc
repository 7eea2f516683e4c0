#include "isam/station_area.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <random>

#include "common/byte_order.h"
#include "isam/engine_state.h"
#include "isam/engine_status.h"
#include "isam/journal.h"
#include "isam/lock_registry.h"
#include "isam/write_batch.h"

namespace qx::isam {
namespace {

struct Range {
  int64_t start;
  int64_t length;
};

NetworkRecord& Net(FileBlock& block) { return *block.network; }

platform::Handle Dialog(const FileBlock& block) { return block.dialog_file.handle; }

int64_t OwnSlotStart(const NetworkRecord& net) {
  return kSlotAreaStart + static_cast<int64_t>(net.station) * net.slot_size;
}

// The two ranges of the other-slots lock: every slot below the own one (slot 0 included) and
// every slot above it.
Range OtherSlotsBelow(const NetworkRecord& net) {
  return {kSlotAreaStart, static_cast<int64_t>(net.station) * net.slot_size};
}

Range OtherSlotsAbove(const NetworkRecord& net) {
  return {OwnSlotStart(net) + net.slot_size,
          static_cast<int64_t>(net.max_station - net.station) * net.slot_size};
}

ChangeBitmap AllOnes() {
  ChangeBitmap bits;
  bits.fill(0xFF);
  return bits;
}

bool HasBit(const ChangeBitmap& bits, int j) { return (bits[j / 8] >> (j % 8)) & 1; }

void SetBit(ChangeBitmap& bits, int j) { bits[j / 8] |= static_cast<uint8_t>(1 << (j % 8)); }

// True when the bitmap names every header, so every slot simply becomes it and the area need
// not be read first.
bool NamesEveryHeader(const ChangeBitmap& bits, int key_count) {
  for (int j = 0; j <= key_count; ++j) {
    if (!HasBit(bits, j)) return false;
  }
  return true;
}

// The headers changed since the lock: dirty, or written while locked.
ChangeBitmap ChangedHeaders(const FileBlock& block) {
  ChangeBitmap bits{};
  if (block.data.dirty || block.data.written) SetBit(bits, 0);
  for (int j = 1; j <= block.key_count; ++j) {
    const IndexDescriptor& index = block.index.at(j);
    if (index.dirty || index.written) SetBit(bits, j);
  }
  return bits;
}

// Sets every slot of `slots` (`length` bytes of whole slots) to `bits`.
void FillSlots(uint8_t* slots, size_t length, const uint8_t* bits, int s) {
  if (length == 0) return;
  std::memcpy(slots, bits, s);
  for (size_t filled = s; filled < length;) {
    const size_t count = std::min(filled, length - filled);
    std::memcpy(slots + filled, slots, count);
    filled += count;
  }
}

// ORs `bits` into every slot of `slots`.
void MergeIntoSlots(uint8_t* slots, size_t length, const uint8_t* bits, int s) {
  if (std::all_of(bits, bits + s, [](uint8_t b) { return b == 0; })) return;
  for (size_t at = 0; at < length; at += s) {
    for (int i = 0; i < s; ++i) slots[at + i] |= bits[i];
  }
}

// Tells every other station that the headers in `bits` changed, and clears the own slot. The
// whole area goes in one write from offset 1 (the marker and every slot), read first in one
// read unless the bitmap names every header.
bool Publish(FileBlock& block, const ChangeBitmap& bits) {
  NetworkRecord& net = Net(block);
  const int s = net.slot_size;
  std::vector<uint8_t>& buffer = net.area_buffer;
  try {
    buffer.resize(2 + static_cast<size_t>(net.area_size));
  } catch (const std::bad_alloc&) {
    SetError(kErrNoMemoryForNetwork);
    return false;
  }
  common::StoreLe16(buffer.data(), kStationAreaMarker);
  uint8_t* area = buffer.data() + 2;
  const size_t slots_bytes = static_cast<size_t>(net.max_station) * s;  // slots 1..max
  if (NamesEveryHeader(bits, block.key_count)) {
    std::memset(area, 0, s);  // slot 0
    FillSlots(area + s, slots_bytes, bits.data(), s);
  } else {
    if (!ReadAt(block.dialog_file, kSlotAreaStart, net.area_size, area)) return false;
    MergeIntoSlots(area + s, slots_bytes, bits.data(), s);
  }
  if (net.station > 0) std::memset(area + static_cast<size_t>(net.station) * s, 0, s);
  return WriteAt(block.dialog_file, 1, static_cast<uint32_t>(buffer.size()), buffer.data());
}

// Re-reads header j, which another station changed. An index also loses its cursor and its
// cached pages. A header whose record or page layout changed cannot come from a sound station
// and would make this block read at wrong offsets.
bool RereadHeader(FileBlock& block, int j) {
  if (j == 0) {
    DataHeader header;
    if (!ReadDataHeader(block.data_file, &header)) return false;
    if (header.record_length != block.data.record_length ||
        header.key_count != block.data.key_count) {
      SetError(kErrConsistency);
      return false;
    }
    // The flag stays as this block last wrote it: the byte on the disk is not this block's view.
    header.modified_flag = block.data.modified_flag;
    block.data = header;
    return true;
  }
  if (!RereadIndexHeader(block.index, j)) return false;
  block.index.at(j).cursor.valid = false;
  Engine().pool->DropIndexPages(block.index, j);
  return true;
}

// Brings this station's view up to date with the headers named in `bits`. A failure part-way
// leaves resetPending, so the next refresh re-reads everything.
bool Apply(FileBlock& block, const ChangeBitmap& bits) {
  NetworkRecord& net = Net(block);
  if (HasBit(bits, block.key_count + 1)) {
    const uint8_t zeros[kMaxSlotSize] = {};
    if (!WriteAt(block.dialog_file, OwnSlotStart(net), net.slot_size, zeros)) {
      net.reset_pending = true;
      return false;
    }
  }
  for (int j = 0; j <= block.key_count; ++j) {
    if (HasBit(bits, j) && !RereadHeader(block, j)) {
      net.reset_pending = true;
      return false;
    }
  }
  return true;
}

// Takes the other-slots lock, one attempt per range; a range taken is given back when the
// other cannot be had.
bool LockOtherSlots(FileBlock& block) {
  const NetworkRecord& net = Net(block);
  const Range below = OtherSlotsBelow(net);
  const Range above = OtherSlotsAbove(net);
  if (below.length > 0 && !LockRegion(Dialog(block), below.start, below.length, 0, 0)) {
    return false;
  }
  if (above.length > 0 && !LockRegion(Dialog(block), above.start, above.length, 0, 0)) {
    if (below.length > 0) UnlockRegion(Dialog(block), below.start, below.length);
    return false;
  }
  return true;
}

bool UnlockOtherSlots(FileBlock& block) {
  const NetworkRecord& net = Net(block);
  const Range below = OtherSlotsBelow(net);
  const Range above = OtherSlotsAbove(net);
  bool ok = true;
  if (above.length > 0) ok = UnlockRegion(Dialog(block), above.start, above.length);
  if (below.length > 0) ok = UnlockRegion(Dialog(block), below.start, below.length) && ok;
  return ok;
}

// The dialog file lost its station area (a change was cut short, or the file was damaged):
// replay it as a journal, re-read every header and set the area up again. Unlocked, every
// other slot is taken first, so no station reads or writes while this happens.
bool Rebuild(FileBlock& block, bool already_locked, bool* others_held) {
  ResetStatus();
  if (!already_locked) {
    if (!LockOtherSlots(block)) {
      SetError(kErrFileBlockLock);
      return false;
    }
    *others_held = true;
  }
  if (!JournalReplay(block) || !Apply(block, AllOnes())) return false;
  if (already_locked && InSaveMode(block)) {
    // The unlock publishes all ones; until then the dialog file serves as this lock's journal.
    Net(block).publish_all_pending = true;
  } else if (!Publish(block, AllOnes())) {
    return false;
  }
  if (!already_locked) {
    *others_held = false;
    if (!UnlockOtherSlots(block)) {
      SetError(kErrSlotUnlock);
      return false;
    }
  }
  return true;
}

// Reads the marker and the own slot, and applies what they say; a missing marker or a failed
// read rebuilds the area. Both come in one read, from the file's start to the end of the own
// slot: a file too short for the slot fails either way, so the outcome is that of two reads, for
// one system call less on every refresh.
bool RefreshUnderSlot(FileBlock& block, bool already_locked, bool* others_held) {
  NetworkRecord& net = Net(block);
  const int64_t slot_at = OwnSlotStart(net);
  std::vector<uint8_t>& head = net.area_buffer;
  head.resize(static_cast<size_t>(slot_at + net.slot_size));
  ChangeBitmap bits{};
  if (ReadAt(block.dialog_file, 0, static_cast<uint32_t>(head.size()), head.data()) &&
      common::LoadLe16(head.data() + 1) == kStationAreaMarker) {
    std::memcpy(bits.data(), head.data() + slot_at, net.slot_size);
    if (net.reset_pending) {
      bits = AllOnes();
      net.reset_pending = false;
    }
    return Apply(block, bits);
  }
  return Rebuild(block, already_locked, others_held);
}

// A data file whose modified flag is set under the file-block lock was left half-changed by a
// station that died between its first change and the end of its unlock: nobody else could have
// set it while this station waited for the lock. Carrying on from this station's view would
// overwrite the flag at the unlock and hide the damage, so the table is defective. (A flag this
// block raised itself, by a change made without the lock, is its own to clear.)
bool RefuseHalfChangedTable(FileBlock& block) {
  if (block.data.modified_flag) return true;
  uint8_t flag = 0;
  if (!ReadAt(block.data_file, kModifiedFlagOffset, 1, &flag)) return false;
  if (flag == 0) return true;
  SetError(kErrFileDefect);
  return false;
}

void ClearWrittenFlags(FileBlock& block) {
  block.data.written = false;
  for (IndexDescriptor& index : block.index.indexes) index.written = false;
}

// Writes back what the block changed under the lock. The data header, whose modified flag says
// whether the table is committed, goes last, after the other stations have been told: a station
// dying before that leaves the flag set, and the table is refused rather than read stale.
bool CommitChanges(FileBlock& block) {
  NetworkRecord& net = Net(block);
  const ChangeBitmap bits = net.publish_all_pending ? AllOnes() : ChangedHeaders(block);
  const bool data_header_changed = block.data.dirty || block.data.written;
  // The records a write batch kept go first, as the calls that made them did.
  if (!WriteOutKept(block.data_file) || !WritePagesAndHeaders(block, false) ||
      !Publish(block, bits)) {
    return false;
  }
  net.publish_all_pending = false;
  // A change group that did not end whole leaves the table flagged for repair.
  // A change group that did not end whole leaves the table flagged for repair, and this
  // station's own next lock refuses it like any other's.
  const bool flagged = block.group.keep_flag;
  const bool written = data_header_changed ? WriteDataHeader(block.data_file, block.data, flagged)
                                           : WriteModifiedFlag(block.data_file, flagged);
  if (!written) return false;
  block.data.modified_flag = false;
  return true;
}

uint32_t ClockSeed() {
  return static_cast<uint32_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

// Takes a free station byte, starting at a random station and going down, wrapping from 1 to
// the highest, until every station was tried once.
bool ChooseStation(FileBlock& block) {
  NetworkRecord& net = Net(block);
  if (net.max_station >= 1) {
    std::minstd_rand generator(ClockSeed());
    int32_t k = std::uniform_int_distribution<int32_t>(1, net.max_station)(generator);
    for (int32_t tried = 0; tried < net.max_station; ++tried) {
      if (LockRegion(Dialog(block), kStationByteBase - k, 1, 0, 0)) {
        net.station = k;
        return true;
      }
      k = k == 1 ? net.max_station : k - 1;
    }
  }
  SetError(kErrNoStationFree);
  return false;
}

// True while a write batch keeps the file-block lock with no other station there.
bool KeptAlone(const FileBlock& block) {
  return block.network->locked && block.batch != nullptr && block.batch->holding;
}

// Places on the data file the record locks taken while the batch kept the file-block lock, as
// the lock is about to be released: from then on another station may ask for them. Nobody else
// can hold one yet, so each is taken at once (10335 when it is not).
bool PlaceRecordLocks(FileBlock& block) {
  std::vector<int32_t>& unplaced = Net(block).unplaced_record_locks;
  while (!unplaced.empty()) {
    const int64_t start = static_cast<int64_t>(unplaced.back()) * block.data.record_length;
    if (!LockRegion(block.data_file.handle, start, kRecordLockLength, 0, 0)) {
      SetError(kErrRecordLock);
      return false;
    }
    unplaced.pop_back();
  }
  return true;
}

}  // namespace

int32_t SlotSizeFor(int key_count) { return (key_count + 1) / 8 + 1; }

int64_t StationAreaLength(int key_count, int station_count) {
  return kSlotAreaStart + static_cast<int64_t>(SlotSizeFor(key_count)) * (station_count + 1);
}

bool CheckDialogFile(EngineFile& dialog, int key_count, bool shared, DialogState* state,
                     int64_t* length) {
  *length = FileLength(dialog);
  if (*length < 0) return false;
  if (*length == 1) {
    *state = DialogState::kEmpty;
    return true;
  }
  uint8_t marker[2];
  if (!ReadAt(dialog, 1, 2, marker)) return false;
  *state = DialogState::kNeedsRecovery;
  if (common::LoadLe16(marker) != kStationAreaMarker) return true;
  const int64_t slot = SlotSizeFor(key_count);
  const int64_t q = (*length - kSlotAreaStart) / slot;
  const bool count_fits = shared ? q > 1 : q == 1;
  if (count_fits && *length - kSlotAreaStart == q * slot) *state = DialogState::kValid;
  return true;
}

bool NoStationPresent(EngineFile& dialog) {
  if (!LockRegion(dialog.handle, kPresenceProbeStart, kPresenceProbeLength, 0, 0)) return false;
  UnlockRegion(dialog.handle, kPresenceProbeStart, kPresenceProbeLength);
  return true;
}

bool AttachNetworkRecord(FileBlock& block, int64_t dialog_length, bool shared) {
  block.network.reset(new (std::nothrow) NetworkRecord());
  if (!block.network) {
    SetError(kErrNoMemoryForNetwork);
    return false;
  }
  NetworkRecord& net = Net(block);
  net.slot_size = SlotSizeFor(block.key_count);
  net.area_size = static_cast<int32_t>(dialog_length - kSlotAreaStart);
  net.max_station = net.area_size / net.slot_size - 1;
  return !shared || ChooseStation(block);
}

bool ReleaseStation(FileBlock& block) {
  const NetworkRecord& net = Net(block);
  if (net.station == 0) return true;
  if (UnlockRegion(Dialog(block), kStationByteBase - net.station, 1)) return true;
  SetError(kErrStationUnlock);
  return false;
}

bool InitialiseStationSlots(FileBlock& block) { return Publish(block, AllOnes()); }

bool Refresh(FileBlock& block, bool already_locked) {
  NetworkRecord& net = Net(block);
  if (!already_locked &&
      !LockRegionKnocking(Dialog(block), OwnSlotStart(net), net.slot_size, RetryDelay(),
                          RetryTotal(), kRequestByte)) {
    SetError(kErrUndefinedAccess);
    return false;
  }
  bool others_held = false;
  if (RefreshUnderSlot(block, already_locked, &others_held)) {
    net.temp_lock = !already_locked;
    return true;
  }
  if (!already_locked) {
    const EngineStatusPair failure = EngineStatus;
    if (others_held) UnlockOtherSlots(block);
    UnlockRegion(Dialog(block), OwnSlotStart(net), net.slot_size);
    EngineStatus = failure;
  }
  return false;
}

bool ReleaseOwnSlot(FileBlock& block) {
  NetworkRecord& net = Net(block);
  net.temp_lock = false;
  return UnlockRegion(Dialog(block), OwnSlotStart(net), net.slot_size);
}

bool LockBlock(FileBlock& block) {
  NetworkRecord& net = Net(block);
  if (!LockRegionKnocking(Dialog(block), kSlotAreaStart, net.area_size, RetryDelay(),
                          FileLockTotal(), kRequestByte)) {
    SetError(kErrFileBlockLock);
    return false;
  }
  if (!Refresh(block, true) || !RefuseHalfChangedTable(block) ||
      (InSaveMode(block) && !ClearJournal(block))) {
    const EngineStatusPair failure = EngineStatus;
    UnlockRegion(Dialog(block), kSlotAreaStart, net.area_size);
    EngineStatus = failure;
    return false;
  }
  net.locked = true;
  ClearWrittenFlags(block);
  return true;
}

bool CommitAndPublish(FileBlock& block) {
  if (InSaveMode(block)) {
    // Every operation wrote its changes back already; the unlock only sets the station area up
    // again (the lock cleared it for the journal) and tells every station to re-read.
    block.data.dirty = false;
    if (!Publish(block, AllOnes())) return false;
    Net(block).publish_all_pending = false;
  } else if (block.modified) {
    if (!CommitChanges(block)) return false;
  } else {
    return true;
  }
  return !Engine().single_user || FlushForBlock(block, block.dialog_file);
}

bool UnlockBlock(FileBlock& block) {
  NetworkRecord& net = Net(block);
  if (!CommitAndPublish(block) || !PlaceRecordLocks(block)) return false;
  if (!UnlockRegion(Dialog(block), kSlotAreaStart, net.area_size)) {
    SetError(kErrSlotUnlock);
    return false;
  }
  net.locked = false;
  if (Engine().network_present) block.modified = false;
  // Writes are kept only while a batch holds the lock.
  if (block.data_file.write_back != nullptr && block.data_file.write_back->empty()) {
    block.data_file.write_back = nullptr;
  }
  return true;
}

bool LockRecordOf(FileBlock& block, int32_t n) {
  std::vector<int32_t>& locks = Net(block).record_locks;
  if (std::find(locks.begin(), locks.end(), n) != locks.end()) return true;
  try {
    locks.push_back(n);
  } catch (const std::bad_alloc&) {
    SetError(kErrRecordLockMemory);
    return false;
  }
  if (KeptAlone(block)) {
    try {
      Net(block).unplaced_record_locks.push_back(n);
      return true;
    } catch (const std::bad_alloc&) {
      locks.pop_back();
      SetError(kErrRecordLockMemory);
      return false;
    }
  }
  const int64_t start = static_cast<int64_t>(n) * block.data.record_length;
  if (LockRegion(block.data_file.handle, start, kRecordLockLength, RetryDelay(), RetryTotal())) {
    return true;
  }
  locks.pop_back();
  SetError(kErrRecordLock);
  return false;
}

bool UnlockRecordOf(FileBlock& block, int32_t n) {
  std::vector<int32_t>& locks = Net(block).record_locks;
  const auto held = std::find(locks.begin(), locks.end(), n);
  if (held == locks.end()) return true;
  locks.erase(held);
  std::vector<int32_t>& unplaced = Net(block).unplaced_record_locks;
  const auto kept = std::find(unplaced.begin(), unplaced.end(), n);
  if (kept != unplaced.end()) {
    unplaced.erase(kept);
    return true;
  }
  const int64_t start = static_cast<int64_t>(n) * block.data.record_length;
  if (UnlockRegion(block.data_file.handle, start, kRecordLockLength)) return true;
  SetError(kErrRecordUnlock);
  return false;
}

}  // namespace qx::isam
