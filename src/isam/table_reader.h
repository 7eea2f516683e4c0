// A read-only view of a table's files for the support tools: opens NAME.DAT and NAME.IX shared
// and for reading only, never writes, and checks every offset and count it reads against the
// buffers it has, so a damaged table can be examined without risk. It shares the layouts of
// data_file.h, index_file.h and btree.h with the engine.
#ifndef QX_ISAM_TABLE_READER_H_
#define QX_ISAM_TABLE_READER_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "isam/data_file.h"
#include "isam/index_file.h"
#include "platform/file.h"

namespace qx::isam {

// One index as the reader found it.
struct IndexView {
  IndexHeader header;
  int key_len = 0;
  int32_t section_offset = 0;
  int32_t header_error = 0;  // 10120..10122 when the header fails the open checks
};

class TableReader {
 public:
  TableReader() = default;
  ~TableReader();
  TableReader(const TableReader&) = delete;
  TableReader& operator=(const TableReader&) = delete;

  // Opens the table's data file and, when it has keys, its index file, and reads the headers.
  // False with *error describing why the table cannot be read.
  bool Open(const std::string& table_name, std::string* error);

  // The data header as read.
  const DataHeader& data() const { return data_; }

  // The data file's length in bytes.
  int64_t data_length() const { return data_length_; }

  // The index file's length in bytes (0 without one).
  int64_t index_length() const { return index_length_; }

  // True when the index headers could be laid out (KeyCount within 0..100, sound headers).
  bool indexes_usable() const { return indexes_usable_; }

  // The indexes 1..KeyCount (indexes()[i - 1]); empty when KeyCount is over 100.
  const std::vector<IndexView>& indexes() const { return indexes_; }

  // The sum of the PageByteSize values.
  int64_t section_size() const { return section_size_; }

  // Reads the first four bytes of data slot n; false when they lie outside the file.
  bool ReadSlotLink(int32_t n, int32_t* link) const;

  // Visits the first four bytes of each data slot first..last that lies inside the file, in
  // order, reading the file in large pieces: a check of a big table reads every slot's head.
  void VisitSlotLinks(int32_t first, int32_t last,
                      const std::function<void(int32_t, int32_t)>& visit) const;
  // Reads the first four bytes of page p of index i; false outside the file.
  bool ReadPageLink(int i, int32_t p, int32_t* link) const;

  // Reads the PageByteSize bytes of page p of index i into *bytes; false outside the file.
  bool ReadPage(int i, int32_t p, std::vector<uint8_t>* bytes) const;

  // Visits the entries of index i in key order (reference, key bytes, key length). Stops, and
  // returns false, at a page that cannot be read or used safely, a descent deeper than 8 levels
  // or a page met twice.
  bool WalkIndex(int i, const std::function<void(int32_t, const uint8_t*, int)>& visit) const;

 private:
  // Reads exactly `count` bytes at `position` of a file `length` bytes long; false when they
  // do not all lie inside it.
  bool ReadBytes(platform::Handle handle, int64_t length, int64_t position, uint32_t count,
                 void* out) const;
  // Reads the index headers in order, laying out the sections; false when one is unusable.
  bool ReadIndexHeaders();

  platform::Handle data_handle_ = platform::kInvalidHandle;
  platform::Handle index_handle_ = platform::kInvalidHandle;
  DataHeader data_;
  int64_t data_length_ = 0;
  int64_t index_length_ = 0;
  bool indexes_usable_ = false;
  std::vector<IndexView> indexes_;
  int64_t section_size_ = 0;
};

// Renders key bytes readably: printable ASCII as is, a backslash as "\\", others as "\xHH".
std::string EscapeKey(const uint8_t* bytes, int length);

}  // namespace qx::isam

#endif  // QX_ISAM_TABLE_READER_H_
