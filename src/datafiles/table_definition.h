// The shape of one ISAM table as a subledger opens it: its name, record length and indexes. The
// access layer creates a missing table from this shape.
#ifndef QX_DATAFILES_TABLE_DEFINITION_H_
#define QX_DATAFILES_TABLE_DEFINITION_H_

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "isam/file_block.h"

namespace qx::datafiles {

// One index: its key length (1..100) and whether equal keys are allowed.
struct IndexDefinition {
  uint8_t key_length;
  bool duplicates;
};

struct TableDefinition {
  std::string_view name;  // base name without extension, such as "APFILE01"
  int32_t record_length;
  std::vector<IndexDefinition> indexes;

  // Number of indexes.
  int KeyCount() const { return static_cast<int>(indexes.size()); }

  // The key length of index `key_number` (1-based); 0 outside the table's indexes.
  size_t KeyLength(int key_number) const {
    if (key_number < 1 || key_number > KeyCount()) return 0;
    return indexes[key_number - 1].key_length;
  }

  // `key` cut to the length of index `key_number`, as the index stores it.
  std::string CutKey(std::string key, int key_number) const {
    key.resize(std::min(key.size(), KeyLength(key_number)));
    return key;
  }

  // The 200-byte key-descriptor block: pair i at bytes 2i-2, 2i-1 is (key length, duplicates).
  isam::KeyBlock KeyBlock() const {
    isam::KeyBlock block{};
    for (size_t i = 0; i < indexes.size(); ++i) {
      block[2 * i] = indexes[i].key_length;
      block[2 * i + 1] = indexes[i].duplicates ? 1 : 0;
    }
    return block;
  }
};

}  // namespace qx::datafiles

#endif  // QX_DATAFILES_TABLE_DEFINITION_H_
