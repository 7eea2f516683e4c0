// The duplicate test between the rows of an import file. Each row's compared key (what will be
// stored as its document's unique key) is counted once per run, so "another row has the same
// key" is one hash lookup instead of a walk over every other row.
#ifndef QX_PAYABLES_ROW_KEYS_H_
#define QX_PAYABLES_ROW_KEYS_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qx::payables {

class RowKeyCounts {
 public:
  // Counts key_of(r) for the data rows r = 1 .. row_count - 1.
  RowKeyCounts(int row_count, const std::function<std::string(int)>& key_of);

  // True when at least two data rows have `key`, so a row with `key` repeats another row.
  bool SharedByRows(const std::string& key) const;

 private:
  std::unordered_map<std::string, uint32_t> counts_;
};

}  // namespace qx::payables

#endif  // QX_PAYABLES_ROW_KEYS_H_
