/*
 * Reads and writes flat files whole as fixed-length records, with handles closed by FileCloser on
 * every exit and every failure thrown as a FlatFileError by Fail. ReadFlatFile opens the file, or
 * creates it empty when it is missing, checks that its length is a whole number of records and
 * slices it. WriteFlatFile packs the records to exact length, writes them to a side file forced to
 * disk, then puts that file in the old one's place. FillSlots and AllRecords map a file's records
 * onto a fixed set of slots and back, keeping any surplus records.
 */
#include "datafiles/flat_file.h"

#include <algorithm>
#include <utility>

#include "common/cp874.h"
#include "common/numbers.h"
#include "platform/file.h"

namespace qx::datafiles {
namespace {

using platform::Handle;

// The name a new content is written under before it replaces the file.
constexpr char kBesideSuffix[] = ".new";

// Closes the handle when the scope ends, whichever way it ends.
class FileCloser {
 public:
  // Copying is deleted so that each handle is closed exactly once.
  explicit FileCloser(Handle handle) : handle_(handle) {}
  ~FileCloser() { platform::CloseHandle(handle_); }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;

 private:
  Handle handle_;
};

// Always throws; the message joins the file's name as shown to users, a phrase for the failed
// step, and the operating system's error number.
[[noreturn]] void Fail(const std::string& path, FlatFileFailure failure, uint32_t os_error) {
  std::string what;
  switch (failure) {
    case FlatFileFailure::kOpen:
      what = "cannot be opened";
      break;
    case FlatFileFailure::kCreate:
      what = "cannot be created";
      break;
    case FlatFileFailure::kRead:
      what = "cannot be read";
      break;
    case FlatFileFailure::kWrite:
      what = "cannot be written";
      break;
    case FlatFileFailure::kLength:
      what = "has a damaged length";
      break;
  }
  throw FlatFileError(common::PathForMessage(path) + ": " + what + " (I/O error " +
                          common::IntToText(os_error) + ").",
                      failure, os_error);
}

Handle CreateEmpty(const std::string& path) {
  // Open-always rather than create-always: a file that appeared in the meantime is not emptied.
  Handle handle =
      platform::CreateFile(path, platform::Access::kReadWrite, platform::ShareMode::kReadWrite,
                           platform::Disposition::kOpenAlways);
  if (handle == platform::kInvalidHandle)
    Fail(path, FlatFileFailure::kCreate, platform::LastError());
  return handle;
}

// Reads in pieces of at most 2^30 bytes, since the platform takes a 32-bit count; 3 GiB, for
// example, takes at least three reads.
void ReadExactly(const std::string& path, Handle handle, uint8_t* buffer, size_t count) {
  while (count > 0) {
    uint32_t done = 0;
    const auto piece = static_cast<uint32_t>(std::min<size_t>(count, 1u << 30));
    if (!platform::ReadFile(handle, buffer, piece, &done)) {
      Fail(path, FlatFileFailure::kRead, platform::LastError());
    }
    // A read that returns no bytes before the count is reached means the file ended early; it is
    // reported as a read fault rather than looping for ever.
    if (done == 0) Fail(path, FlatFileFailure::kRead, platform::kErrorReadFault);
    buffer += done;
    count -= done;
  }
}

void WriteExactly(const std::string& path, Handle handle, const uint8_t* buffer, size_t count) {
  while (count > 0) {
    uint32_t done = 0;
    const auto piece = static_cast<uint32_t>(std::min<size_t>(count, 1u << 30));
    if (!platform::WriteFile(handle, buffer, piece, &done)) {
      Fail(path, FlatFileFailure::kWrite, platform::LastError());
    }
    // A write that moves no bytes is failed the same way, so the loop cannot spin.
    if (done == 0) Fail(path, FlatFileFailure::kWrite, platform::kErrorWriteFault);
    buffer += done;
    count -= done;
  }
}

std::vector<FlatRecord> ReadRecords(const std::string& path, Handle handle, size_t record_length) {
  const int64_t size = platform::FileSize(handle);
  // A negative size means the size could not be got.
  if (size < 0) Fail(path, FlatFileFailure::kRead, platform::LastError());
  const auto length = static_cast<size_t>(size);
  // Needs record_length > 0. For example, with L = 100 a file of 250 bytes leaves 50 over and is
  // refused with kLength and no OS error.
  if (length % record_length != 0) {
    throw FlatFileError(common::PathForMessage(path) + ": its length of " +
                            common::IntToText(size) + " bytes is not a whole number of " +
                            common::IntToText(static_cast<int64_t>(record_length)) +
                            "-byte records; the file is damaged and was left as it is.",
                        FlatFileFailure::kLength, 0);
  }
  std::vector<uint8_t> bytes(length);
  ReadExactly(path, handle, bytes.data(), length);
  std::vector<FlatRecord> records;
  records.reserve(length / record_length);
  // Record k (from 0) is the bytes from k * L up to (k + 1) * L.
  for (size_t offset = 0; offset < length; offset += record_length) {
    records.emplace_back(bytes.begin() + offset, bytes.begin() + offset + record_length);
  }
  return records;
}

// Writes `bytes` as the whole of the file `beside` and forces it to the disk; a file that cannot
// be written is deleted again. Failures name `path`, the file being written.
void WriteBeside(const std::string& path, const std::string& beside,
                 const std::vector<uint8_t>& bytes) {
  // Create-always with exclusive sharing empties any leftover side file and keeps other programs
  // out while it is written.
  Handle handle =
      platform::CreateFile(beside, platform::Access::kReadWrite, platform::ShareMode::kExclusive,
                           platform::Disposition::kCreateAlways);
  if (handle == platform::kInvalidHandle)
    Fail(path, FlatFileFailure::kCreate, platform::LastError());
  try {
    // The closer is inside the try, so the handle is closed during unwinding, before the catch
    // deletes the file.
    FileCloser closer(handle);
    WriteExactly(path, handle, bytes.data(), bytes.size());
    if (!platform::FlushFileBuffers(handle))
      Fail(path, FlatFileFailure::kWrite, platform::LastError());
  } catch (const FlatFileError&) {
    platform::DeleteFile(beside);
    throw;
  }
}

}  // namespace

FlatFileContents ReadFlatFile(const std::string& path, size_t record_length) {
  FlatFileContents contents;
  Handle handle =
      platform::CreateFile(path, platform::Access::kRead, platform::ShareMode::kReadWrite,
                           platform::Disposition::kOpenExisting);
  // Only "file not found" leads to creating it; any other open error is thrown as kOpen.
  if (handle == platform::kInvalidHandle) {
    const uint32_t error = platform::LastError();
    if (error != platform::kErrorFileNotFound) Fail(path, FlatFileFailure::kOpen, error);
    // The new empty file is closed again at once; the result has existed false and no records.
    FileCloser closer(CreateEmpty(path));
    return contents;
  }
  FileCloser closer(handle);
  contents.existed = true;
  contents.records = ReadRecords(path, handle, record_length);
  return contents;
}

void WriteFlatFile(const std::string& path, size_t record_length,
                   const std::vector<FlatRecord>& records) {
  std::vector<uint8_t> bytes;
  bytes.reserve(records.size() * record_length);
  for (const FlatRecord& record : records) {
    // Each record takes exactly its length in the file, cut or padded with zeros.
    bytes.insert(bytes.end(), record.begin(),
                 record.begin() + static_cast<ptrdiff_t>(std::min(record.size(), record_length)));
    // With L = 10, a 7-byte record gets 3 zero bytes, and a 12-byte record keeps only its first
    // 10.
    bytes.resize(bytes.size() + record_length - std::min(record.size(), record_length), 0);
  }
  // The new content is written beside the file and then put in its place in one step, so a
  // write that fails half-way (a full disk, a lost share) leaves the old file whole.
  const std::string beside = path + kBesideSuffix;
  WriteBeside(path, beside, bytes);
  // When the replace fails, the side file is removed and the old file stays as it was; the
  // replace's error is reported as kCreate.
  if (!platform::ReplaceFile(beside, path)) {
    const uint32_t error = platform::LastError();
    platform::DeleteFile(beside);
    Fail(path, FlatFileFailure::kCreate, error);
  }
}

std::vector<FlatRecord> FlatFileSlots::AllRecords() const {
  std::vector<FlatRecord> records = slots;
  records.insert(records.end(), beyond.begin(), beyond.end());
  return records;
}

// For example, 5 slots and 3 records give loaded 3, with slots 4 and 5 unchanged; 5 slots and 7
// records give loaded 5, with records 6 and 7 in beyond, in order.
FlatFileSlots FillSlots(std::vector<FlatRecord> slots, std::vector<FlatRecord> records) {
  FlatFileSlots result;
  result.loaded = std::min(slots.size(), records.size());
  for (size_t i = 0; i < result.loaded; ++i) slots[i] = std::move(records[i]);
  result.beyond.assign(std::make_move_iterator(records.begin() + result.loaded),
                       std::make_move_iterator(records.end()));
  result.slots = std::move(slots);
  return result;
}

}  // namespace qx::datafiles
