// The duplicate test between the rows of an import file. Each row's compared key (what will be
// stored as its document's unique key) is counted once per run, so "another row has the same
// key" is one hash lookup instead of a walk over every other row.
//
// The count lives in one flat open-addressing table of (64-bit hash, row, count) slots, at most
// half full: a probe touches one or two cache lines however many rows the file has, where a
// node-based map would chase a pointer per probe through memory that outgrows the caches. Keys
// are not stored: on an equal hash the row's key is built again and compared, so a hash
// collision can never make two different keys count as one.
#ifndef QX_SUBLEDGER_ROW_KEYS_H_
#define QX_SUBLEDGER_ROW_KEYS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qx::subledger {

class RowKeyCounts {
 public:
  // The compared key of data row r.
  using KeyOf = std::function<std::string(int r)>;

  // Counts key_of(r) for the data rows r = 1 .. row_count - 1. `key_of` is kept for comparing
  // keys of equal hash and must stay valid as long as this object.
  RowKeyCounts(int row_count, KeyOf key_of);

  // True when at least two data rows have `key`, so a row with `key` repeats another row.
  bool SharedByRows(const std::string& key) const;

 private:
  struct Slot {
    uint64_t hash = 0;
    uint32_t row = 0;    // a row with this key; 0 marks an empty slot
    uint32_t count = 0;  // rows with this key
  };

  // The slot holding `key`, or the empty slot where it would go.
  size_t Find(std::string_view key, uint64_t hash) const;

  KeyOf key_of_;
  std::vector<Slot> slots_;
  size_t mask_ = 0;
};

}  // namespace qx::subledger

#endif  // QX_SUBLEDGER_ROW_KEYS_H_
