// Small fixture companies for the subledger tests: records added to open tables with the keys a
// test gives, and numbered flat-file records. The company directory is a ScratchDirectory entered
// for the test, as a company directory is the current directory during a run.
#ifndef QX_TESTS_SUPPORT_COMPANY_FIXTURE_H_
#define QX_TESTS_SUPPORT_COMPANY_FIXTURE_H_

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "datafiles/data_access.h"
#include "isam/file_block.h"
#include "support/files.h"
#include "support/scratch_directory.h"

namespace qx::payables::testing {

using Bytes = std::vector<uint8_t>;

using qx::testing::ReadFileBytes;
using qx::testing::WriteFileBytes;

// `count` records of `length` bytes, record i (from 0) filled with the byte i + 1.
inline Bytes NumberedRecords(size_t count, size_t length) {
  Bytes bytes;
  for (size_t i = 0; i < count; ++i) bytes.insert(bytes.end(), length, static_cast<uint8_t>(i + 1));
  return bytes;
}

// Adds `record` to the open table `handle` with key i + 1 = keys[i]; returns its reference.
inline int32_t AddWithKeys(isam::DataFileHandle handle, std::span<const uint8_t> record,
                           const std::vector<std::string>& keys) {
  int32_t reference = 0;
  datafiles::AddDataRecord(
      handle, [&](std::span<const uint8_t>, int key) { return keys[static_cast<size_t>(key - 1)]; },
      static_cast<int>(keys.size()), &reference, record);
  return reference;
}

// Reads the record that key `key_number` = `key` finds in `handle`; empty when none.
inline Bytes FindRecord(isam::DataFileHandle handle, int key_number, const std::string& key,
                        size_t length) {
  int32_t reference = 0;
  datafiles::FindDataKey(handle, key_number, &reference, key);
  if (!datafiles::DataOk) return {};
  Bytes record(length);
  datafiles::ReadDataRecord(handle, reference, record);
  return record;
}

// Number of live records of an open table.
inline int32_t RecordCount(isam::DataFileHandle handle) {
  isam::FileBlockInfo info;
  isam::GetFileBlockInfo(handle, &info);
  return info.records_allocated - info.free_count;
}

}  // namespace qx::payables::testing

#endif  // QX_TESTS_SUPPORT_COMPANY_FIXTURE_H_
