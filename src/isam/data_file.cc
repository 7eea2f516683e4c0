/*
 * Keeps the data file's header and record slots: header fields go to and from their 21 disk bytes,
 * and one free chain of slots serves both records and, through SlotPlace, index pages.
 * AllocateSlot pops the chain head by reading the next link from that slot's first four bytes, or
 * appends a new slot when the chain is empty. FreeSlot pushes a slot by writing the old head into
 * it. The record functions work on a DataHeader in memory and set its dirty flag. The header
 * itself reaches the disk only through WriteDataHeader.
 */
#include "isam/data_file.h"

#include "common/byte_order.h"
#include "isam/engine_status.h"

namespace qx::isam {
namespace {

// Records lie at n * record_length from byte 0, so slot 0 is the header. With a length of 64,
// record 3 starts at byte 192.
SlotPlace RecordPlace(const DataHeader& header) { return SlotPlace{header.record_length, 0}; }

// A link read from a free slot may be the chain end (-1) or a slot up to allocated. A link of 0
// would name the header slot.
bool LinkInRange(int32_t link, int32_t allocated) {
  return link != 0 && link >= kEndOfChain && link <= allocated;
}

}  // namespace

void EncodeDataHeader(const DataHeader& header, uint8_t* out) {
  common::StoreLe32(out + 0, header.chain.first_free);
  common::StoreLe32(out + 4, header.chain.free_count);
  common::StoreLe32(out + 8, header.chain.allocated);
  common::StoreLe32(out + 12, header.record_length);
  common::StoreLe32(out + 16, header.key_count);
  out[kModifiedFlagOffset] = 0;
}

DataHeader DecodeDataHeader(const uint8_t* in) {
  DataHeader header;
  header.chain.first_free = common::LoadLe32(in + 0);
  header.chain.free_count = common::LoadLe32(in + 4);
  header.chain.allocated = common::LoadLe32(in + 8);
  header.record_length = common::LoadLe32(in + 12);
  header.key_count = in[16];
  header.modified_flag = in[kModifiedFlagOffset] != 0;
  return header;
}

bool AllocateSlot(EngineFile& file, SlotChain& chain, SlotPlace place, int32_t* n, bool* reused) {
  // Empty chain: a new slot is appended at allocated + 1. A negative count, or one at INT32_MAX,
  // could not be incremented.
  if (chain.first_free == kEndOfChain) {
    if (chain.allocated < 0 || chain.allocated == INT32_MAX) {
      SetError(kErrConsistency);
      return false;
    }
    *reused = false;
    *n = ++chain.allocated;
    return true;
  }
  // A chain that names a slot past the end, or a count that says nothing is free, is not one the
  // engine wrote.
  if (chain.first_free < 1 || chain.first_free > chain.allocated || chain.free_count < 1) {
    SetError(kErrConsistency);
    return false;
  }
  uint8_t link_bytes[4];
  // The head slot's link is read and checked before the chain changes, so a failure leaves the
  // chain as it was. Example: head 5 whose link reads 2 gives *n = 5, head 2 and one fewer free.
  if (!ReadAt(file, place.Of(chain.first_free), 4, link_bytes)) return false;
  const int32_t link = common::LoadLe32(link_bytes);
  if (!LinkInRange(link, chain.allocated)) {
    SetError(kErrConsistency);
    return false;
  }
  *n = chain.first_free;
  *reused = true;
  chain.first_free = link;
  --chain.free_count;
  return true;
}

bool FreeSlot(EngineFile& file, SlotChain& chain, SlotPlace place, int32_t n) {
  // More free slots than slots: the header is damaged (and its count would overflow).
  if (chain.free_count < 0 || chain.free_count >= chain.allocated) {
    SetError(kErrConsistency);
    return false;
  }
  uint8_t link_bytes[4];
  // The old head, possibly -1, goes into slot n. Slot n becomes the head only after that write has
  // succeeded.
  common::StoreLe32(link_bytes, chain.first_free);
  if (!WriteAt(file, place.Of(n), 4, link_bytes)) return false;
  chain.first_free = n;
  ++chain.free_count;
  return true;
}

bool MakeDataFile(EngineFile& file, int32_t record_length, int32_t key_count) {
  // Slot 0 is zero-filled over a whole record length first, so the bytes past the 21 header bytes
  // read as zero.
  if (!CreateEngineFile(file) || !WriteZeros(file, 0, record_length)) return false;
  DataHeader header;
  header.record_length = record_length;
  header.key_count = key_count;
  return WriteDataHeader(file, header);
}

bool ReadDataHeader(EngineFile& file, DataHeader* header) {
  uint8_t bytes[kDataHeaderSize];
  if (!ReadAt(file, 0, kDataHeaderSize, bytes)) return false;
  *header = DecodeDataHeader(bytes);
  return true;
}

bool WriteDataHeader(EngineFile& file, DataHeader& header, bool modified) {
  uint8_t bytes[kDataHeaderSize];
  EncodeDataHeader(header, bytes);
  // The encoder always writes flag 0; the byte is overwritten here when the header is to stay
  // flagged.
  bytes[kModifiedFlagOffset] = modified ? 1 : 0;
  if (!WriteAt(file, 0, kDataHeaderSize, bytes)) return false;
  header.dirty = false;
  header.written = true;
  header.modified_flag = modified;
  return true;
}

bool WriteModifiedFlag(EngineFile& file, bool modified) {
  const uint8_t flag = modified ? 1 : 0;
  return WriteAt(file, kModifiedFlagOffset, 1, &flag);
}

bool AddDataRecord(EngineFile& file, DataHeader& header, const void* record, int32_t* n) {
  header.dirty = true;
  // The chain is copied before allocation, so a failed record write can restore the head it had.
  const SlotChain before = header.chain;
  if (!AllocateSlot(file, header.chain, RecordPlace(header), n, &header.reused)) return false;
  if (WriteAt(file, RecordPlace(header).Of(*n), header.record_length, record)) return true;
  // The slot was not filled: give it back so the header in memory matches the file again.
  if (header.reused) {
    header.chain.first_free = before.first_free;
    ++header.chain.free_count;
  } else {
    --header.chain.allocated;
  }
  return false;
}

bool DeleteDataRecord(EngineFile& file, DataHeader& header, int32_t n) {
  // The range is checked here because FreeSlot would write a link into any slot number it is
  // given.
  if (n < 1 || n > header.chain.allocated) {
    SetError(kErrRecordOutOfRange);
    return false;
  }
  header.dirty = true;
  return FreeSlot(file, header.chain, RecordPlace(header), n);
}

bool ReadDataRecord(EngineFile& file, const DataHeader& header, int32_t n, void* record) {
  return ReadAt(file, RecordPlace(header).Of(n), header.record_length, record);
}

bool WriteDataRecord(EngineFile& file, const DataHeader& header, int32_t n, const void* record) {
  if (n == 0) {
    SetError(kErrRecordZero);
    return false;
  }
  return WriteAt(file, RecordPlace(header).Of(n), header.record_length, record);
}

}  // namespace qx::isam
