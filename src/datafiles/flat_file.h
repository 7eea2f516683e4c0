// Flat files: the small settings and list files of the suite (GLINFO.DAT, GLBOOK.DAT, APINFO.DAT,
// ARTYPE.DAT and their like). A flat file is a headerless run of fixed-length records, read and
// written whole, without locks; the last writer wins.
//
//   OFFSET               SIZE    DESCRIPTION
//   0                    L       record 1
//   L                    L       record 2
//   (n - 1) * L          L       record n
//
// where L is the record length of the file's layout. A file whose length is not a whole number
// of records has been cut short or written by something else; it is refused rather than read in
// part, so that writing it back later cannot lose the partial record.
//
// Failures are the run-time's I/O error: a FlatFileError naming the file, which stops the
// import run and is shown to the user.
#ifndef QX_DATAFILES_FLAT_FILE_H_
#define QX_DATAFILES_FLAT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace qx::datafiles {

// What failed on a flat file.
enum class FlatFileFailure {
  kOpen,    // it exists but cannot be opened
  kCreate,  // it cannot be created (or emptied for writing anew)
  kRead,    // a read failed
  kWrite,   // a write failed
  kLength,  // its length is not a whole number of records
};

// An I/O failure on a flat file. The message names the file and what went wrong.
class FlatFileError : public std::runtime_error {
 public:
  FlatFileError(const std::string& message, FlatFileFailure failure, uint32_t os_error)
      : std::runtime_error(message), failure_(failure), os_error_(os_error) {}
  // Which step failed.
  FlatFileFailure failure() const { return failure_; }
  // The operating system's error number (a Windows number), 0 when the failure had none.
  uint32_t os_error() const { return os_error_; }

 private:
  FlatFileFailure failure_;
  uint32_t os_error_;
};

using FlatRecord = std::vector<uint8_t>;

// What a flat file held when it was read.
struct FlatFileContents {
  bool existed = false;             // false: the file was missing and has been created empty
  std::vector<FlatRecord> records;  // every record, in file order
};

// Reads every record of `path` (record_length > 0). A missing file is created empty and gives
// no records. Throws FlatFileError when the file exists but cannot be opened or read, when it
// cannot be created, or when its length is not a multiple of record_length.
FlatFileContents ReadFlatFile(const std::string& path, size_t record_length);

// Writes `records`, each of record_length bytes, as the whole new content of `path`. They are
// written to `path`.new first, which then takes the file's place, so a failed write leaves the
// old file whole. Throws FlatFileError when it cannot be created or written, or cannot be
// replaced (32 while another program has it open).
void WriteFlatFile(const std::string& path, size_t record_length,
                   const std::vector<FlatRecord>& records);

// A fixed number of in-memory slots loaded from a flat file, with the records beyond the last
// slot kept as they were, so that writing the slots back does not lose them.
struct FlatFileSlots {
  std::vector<FlatRecord> slots;   // the slots, in order
  std::vector<FlatRecord> beyond;  // the file's records after the last slot
  size_t loaded = 0;               // how many slots were filled from the file

  // The slots followed by the records beyond them: what writing the slots back writes.
  std::vector<FlatRecord> AllRecords() const;
};

// Puts `records` into `slots` from the first on, as far as they go; the slots past the records
// keep what they held, and records past the last slot go to `beyond`.
FlatFileSlots FillSlots(std::vector<FlatRecord> slots, std::vector<FlatRecord> records);

}  // namespace qx::datafiles

#endif  // QX_DATAFILES_FLAT_FILE_H_
