// Small fixture companies for the subledger tests: a scratch company directory that is the
// current directory while a test runs, flat files written and read whole, and records added to
// open tables with the keys a test gives.
#ifndef QX_TESTS_SUPPORT_COMPANY_FIXTURE_H_
#define QX_TESTS_SUPPORT_COMPANY_FIXTURE_H_

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "datafiles/data_access.h"
#include "isam/file_block.h"
#include "platform/directories.h"

namespace qx::payables::testing {

using Bytes = std::vector<uint8_t>;

// A fresh directory that is the current directory for the life of the object, then removed.
class CompanyDirectory {
 public:
  CompanyDirectory() : previous_(platform::CurrentDirectory()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "qx_ledgers_XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    platform::SetCurrentDirectory(path_);
  }
  ~CompanyDirectory() {
    platform::SetCurrentDirectory(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  CompanyDirectory(const CompanyDirectory&) = delete;
  CompanyDirectory& operator=(const CompanyDirectory&) = delete;

  // The directory, without a trailing "/".
  const std::string& path() const { return path_; }

 private:
  std::string previous_;
  std::string path_;
};

// The bytes of file `name`; empty when it is missing.
inline Bytes ReadBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Writes `bytes` as the whole of file `name`.
inline void WriteBytes(const std::string& name, const Bytes& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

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
