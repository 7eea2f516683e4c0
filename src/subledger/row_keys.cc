/*
 * Counts each data row's key once, in a linear-probing table whose size is a power of two at least
 * twice the data rows. It then answers duplicate queries with a single probe.
 */
#include "subledger/row_keys.h"

#include <bit>
#include <utility>

namespace qx::subledger {

namespace {

uint64_t HashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }

}  // namespace

RowKeyCounts::RowKeyCounts(int row_count, KeyOf key_of) : key_of_(std::move(key_of)) {
  const size_t rows = row_count > 1 ? static_cast<size_t>(row_count - 1) : 0;
  // Example: row_count 5 gives 4 data rows, and 2*4+2 = 10 rounds up to 16 slots. The +2 leaves an
  // empty slot even with no rows, so Find always stops.
  slots_.resize(std::bit_ceil(2 * rows + 2));
  mask_ = slots_.size() - 1;
  for (int r = 1; r < row_count; ++r) {
    const std::string key = key_of_(r);
    const uint64_t hash = HashOf(key);
    Slot& slot = slots_[Find(key, hash)];
    // The first row with a key claims the slot; later rows only raise its count.
    if (slot.row == 0) slot = Slot{hash, static_cast<uint32_t>(r), 0};
    ++slot.count;
  }
}

size_t RowKeyCounts::Find(std::string_view key, uint64_t hash) const {
  for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
    const Slot& slot = slots_[i];
    if (slot.row == 0) return i;
    // On equal hashes the stored row's key is rebuilt and compared.
    if (slot.hash == hash && key_of_(static_cast<int>(slot.row)) == key) return i;
  }
}

bool RowKeyCounts::SharedByRows(const std::string& key) const {
  return slots_[Find(key, HashOf(key))].count >= 2;
}

}  // namespace qx::subledger
