/*
 * Loads a flat file into a fixed number of zeroed slots and fills an empty type list with two
 * defaults. LoadSlots reads the file and lets FillSlots spread the records over the slots, keeping
 * any extra records. LoadedRecords puts back together what was read. FillDefaultTypes works on
 * type slots loaded this way.
 */
#include "subledger/subledger_files.h"

#include <utility>

#include "datafiles/record_fields.h"

namespace qx::subledger {

namespace {

// The offsets and lengths follow the 52-byte type record: the name at 0 and the account code at
// 31.
constexpr common::ShortStringField kTypeName{0, 30};
constexpr common::ShortStringField kTypeAccountCode{31, 10};

bool IsEmptyType(const datafiles::FlatRecord& type) {
  // Both fields must be empty. A name without a code, or a code without a name, keeps the slot as
  // an existing type.
  return kTypeName.Load(type).empty() && kTypeAccountCode.Load(type).empty();
}

void SetType(datafiles::FlatRecord& type, const DefaultType& value) {
  kTypeName.Store(type, value.name);
  kTypeAccountCode.Store(type, value.account_code);
}

}  // namespace

datafiles::FlatFileSlots LoadSlots(const std::string& path, size_t record_length,
                                   size_t slot_count) {
  datafiles::FlatFileContents contents = datafiles::ReadFlatFile(path, record_length);
  // Every slot starts as record_length zero bytes, so slots past the file's records stay zeroed.
  std::vector<datafiles::FlatRecord> slots(slot_count, datafiles::FlatRecord(record_length, 0));
  return datafiles::FillSlots(std::move(slots), std::move(contents.records));
}

std::vector<datafiles::FlatRecord> LoadedRecords(const datafiles::FlatFileSlots& slots) {
  std::vector<datafiles::FlatRecord> records(
      slots.slots.begin(), slots.slots.begin() + static_cast<ptrdiff_t>(slots.loaded));
  records.insert(records.end(), slots.beyond.begin(), slots.beyond.end());
  return records;
}

bool FillDefaultTypes(datafiles::FlatFileSlots& types, const DefaultType& first,
                      const DefaultType& second) {
  // With fewer than two slots, or with either slot in use, nothing changes.
  if (types.slots.size() < 2 || !IsEmptyType(types.slots[0]) || !IsEmptyType(types.slots[1])) {
    return false;
  }
  SetType(types.slots[0], first);
  SetType(types.slots[1], second);
  return true;
}

}  // namespace qx::subledger
