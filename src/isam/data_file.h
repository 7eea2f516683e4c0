// The data file NAME.DAT: fixed-length record slots, slot 0 holding the header.
//
// Slot n starts at byte n * RecordLength. Slots 1..RecordsAllocated hold records, live or free.
// A record's reference number is its slot number. Integers are little-endian.
//
// Header (slot 0; the rest of slot 0 is zero when the file is made):
//
//   OFFSET  SIZE  DESCRIPTION
//        0     4  FirstFree: slot of the first free record, -1 when none
//        4     4  FreeCount: records in the free chain
//        8     4  RecordsAllocated: highest slot ever allocated
//       12     4  RecordLength: slot length in bytes (at least 21)
//       16     4  KeyCount: number of indexes, 0..100; only the low byte is read back
//       20     1  ModifiedFlag: 1 while changes are under way and not committed
//
// A header write always writes these 21 bytes with ModifiedFlag 0. Before the first change
// after an open, lock or flush the engine sets byte 20 alone to 1, so a file left half-changed
// by a crash is refused at the next open.
//
// Free record: its first four bytes link to the next free slot (-1 ends the chain); the rest
// keeps what was last written. The chain is last-in, first-out, FreeCount long, and every link
// lies in -1..RecordsAllocated and is never 0. The same chain, with pages in place of records,
// keeps the free pages of each index (index_file.h).
#ifndef QX_ISAM_DATA_FILE_H_
#define QX_ISAM_DATA_FILE_H_

#include <cstdint>

#include "isam/engine_file.h"

namespace qx::isam {

inline constexpr int kDataHeaderSize = 21;
inline constexpr int kModifiedFlagOffset = 20;
inline constexpr int32_t kMinRecordLength = 21;
inline constexpr int kMaxKeyCount = 100;
inline constexpr int32_t kEndOfChain = -1;

// The free chain fields shared by the data header and the index headers.
struct SlotChain {
  int32_t first_free = kEndOfChain;
  int32_t free_count = 0;
  int32_t allocated = 0;  // RecordsAllocated or PagesAllocated
};

// Where slot n of a chain lies: n * stride + base.
struct SlotPlace {
  int64_t stride = 0;
  int64_t base = 0;

  // The byte offset of slot n.
  int64_t Of(int32_t n) const { return static_cast<int64_t>(n) * stride + base; }
};

// The data header as kept in memory (descriptor 0 of a file block).
struct DataHeader {
  SlotChain chain;
  int32_t record_length = 0;
  int32_t key_count = 0;
  bool modified_flag = false;  // byte 20 as read at open, then as this block last wrote it
  bool dirty = false;          // differs from the disk
  bool written = false;        // written since the block was last locked
  bool reused = false;         // the last allocation came from the free chain
};

// Encodes the 21 header bytes with ModifiedFlag 0.
void EncodeDataHeader(const DataHeader& header, uint8_t* out);

// Decodes 21 header bytes; KeyCount is the low byte of its field.
DataHeader DecodeDataHeader(const uint8_t* in);

// Takes a slot from the chain, or appends one: sets *n and *reused. An inconsistent chain gives
// 10170 and changes nothing.
bool AllocateSlot(EngineFile& file, SlotChain& chain, SlotPlace place, int32_t* n, bool* reused);

// Puts slot n at the head of the chain, writing the old head into its first four bytes.
bool FreeSlot(EngineFile& file, SlotChain& chain, SlotPlace place, int32_t n);

// Creates file.name as an empty data file (slot 0 only) and leaves it open.
bool MakeDataFile(EngineFile& file, int32_t record_length, int32_t key_count);

// Reads the header into *header (flags cleared).
bool ReadDataHeader(EngineFile& file, DataHeader* header);

// Writes the header with ModifiedFlag 0, or 1 when `modified` (a change group of save mode keeps
// the table flagged while it lasts); marks it clean and written.
bool WriteDataHeader(EngineFile& file, DataHeader& header, bool modified = false);

// Writes byte 20 alone.
bool WriteModifiedFlag(EngineFile& file, bool modified);

// Allocates a record slot and writes `record` there; an allocation whose write fails is undone.
bool AddDataRecord(EngineFile& file, DataHeader& header, const void* record, int32_t* n);

// Frees record n, which must lie in 1..RecordsAllocated (10135 otherwise).
bool DeleteDataRecord(EngineFile& file, DataHeader& header, int32_t n);

// Reads record n (no range check: 0 reads the header slot, beyond the end gives 10070).
bool ReadDataRecord(EngineFile& file, const DataHeader& header, int32_t n, void* record);

// Writes record n; n = 0 gives 10130.
bool WriteDataRecord(EngineFile& file, const DataHeader& header, int32_t n, const void* record);

}  // namespace qx::isam

#endif  // QX_ISAM_DATA_FILE_H_
