/*
 * Counts how many data rows share each key, so a duplicate question is answered from that count.
 */
#include "payables/row_keys.h"

namespace qx::payables {

RowKeyCounts::RowKeyCounts(int row_count, const std::function<std::string(int)>& key_of) {
  // Row 0 is never counted, so at most row_count - 1 keys are reserved.
  if (row_count > 1) counts_.reserve(static_cast<size_t>(row_count - 1));
  for (int r = 1; r < row_count; ++r) ++counts_[key_of(r)];
}

bool RowKeyCounts::SharedByRows(const std::string& key) const {
  const auto found = counts_.find(key);
  // A count of one is the asking row itself, so two or more is needed to report a repeat.
  return found != counts_.end() && found->second >= 2;
}

}  // namespace qx::payables
