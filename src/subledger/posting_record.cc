#include "subledger/posting_record.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/byte_order.h"
#include "common/cp874.h"
#include "common/numbers.h"
#include "isam/engine_file.h"

namespace qx::subledger {
namespace {

constexpr char kMagic[8] = {'Q', 'X', 'P', 'O', 'S', 'T', '0', '3'};
constexpr int64_t kHeaderSize = 24;
constexpr size_t kEntrySize = 28;
constexpr size_t kChecked = 20;  // the entry's bytes its checksum covers
constexpr uint32_t kMaxImage = 6000;
constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

PostingRecord* current = nullptr;

uint64_t Fnv(const uint8_t* bytes, size_t count, uint64_t hash = kFnvOffset) {
  for (size_t i = 0; i < count; ++i) {
    hash ^= bytes[i];
    hash *= kFnvPrime;
  }
  return hash;
}

void Store64(uint8_t* out, uint64_t value) {
  common::StoreLe32(out, static_cast<int32_t>(static_cast<uint32_t>(value)));
  common::StoreLe32(out + 4, static_cast<int32_t>(static_cast<uint32_t>(value >> 32)));
}

uint64_t Load64(const uint8_t* in) {
  return static_cast<uint64_t>(static_cast<uint32_t>(common::LoadLe32(in))) |
         static_cast<uint64_t>(static_cast<uint32_t>(common::LoadLe32(in + 4))) << 32;
}

// A 64-bit digest of an image, eight bytes at a time: two images that differ anywhere give
// different digests but for a chance of one in 2^64.
uint64_t Digest(std::span<const uint8_t> image) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  const auto mix = [](uint64_t h) {
    h *= kMultiplier;
    return h ^ (h >> 29);
  };
  uint64_t h = mix(kFnvOffset ^ image.size());
  size_t at = 0;
  for (; at + 8 <= image.size(); at += 8) h = mix(h ^ Load64(image.data() + at));
  if (at < image.size()) {
    uint8_t tail[8] = {};
    std::memcpy(tail, image.data() + at, image.size() - at);
    h = mix(h ^ Load64(tail));
  }
  return mix(h);
}

// What an entry keeps of an image: the length and digest of its first 6000 bytes.
std::pair<uint32_t, uint64_t> Kept(std::span<const uint8_t> image) {
  image = image.first(std::min<size_t>(image.size(), kMaxImage));
  return {static_cast<uint32_t>(image.size()), Digest(image)};
}

[[noreturn]] void Fail(const std::string& path, const char* what) {
  throw PostingRecordError(common::PathForMessage(path) + ": " + what + " (I/O error " +
                           common::IntToText(static_cast<int64_t>(platform::LastError())) + ").");
}

std::vector<uint8_t> ReadAll(const std::string& path, bool* opened) {
  std::vector<uint8_t> bytes;
  const platform::Handle handle =
      platform::CreateFile(path, platform::Access::kRead, platform::ShareMode::kReadWrite,
                           platform::Disposition::kOpenExisting);
  *opened = handle != platform::kInvalidHandle;
  if (!*opened) return bytes;
  const int64_t size = platform::FileSize(handle);
  bytes.resize(size > 0 ? static_cast<size_t>(size) : 0);
  uint32_t done = 0;
  if (!bytes.empty() &&
      !platform::ReadAt(handle, 0, bytes.data(), static_cast<uint32_t>(bytes.size()), &done)) {
    done = 0;
  }
  bytes.resize(done);
  platform::CloseHandle(handle);
  return bytes;
}

}  // namespace

bool HashFile(const std::string& path, uint64_t* size, uint64_t* hash) {
  const platform::Handle handle =
      platform::CreateFile(path, platform::Access::kRead, platform::ShareMode::kReadWrite,
                           platform::Disposition::kOpenExisting);
  if (handle == platform::kInvalidHandle) return false;
  *size = 0;
  *hash = kFnvOffset;
  std::vector<uint8_t> buffer(1 << 16);
  bool ok = true;
  for (;;) {
    uint32_t done = 0;
    if (!platform::ReadFile(handle, buffer.data(), static_cast<uint32_t>(buffer.size()), &done)) {
      ok = false;
      break;
    }
    if (done == 0) break;
    *hash = Fnv(buffer.data(), done, *hash);
    *size += done;
  }
  platform::CloseHandle(handle);
  return ok;
}

PostingRecord::PostingRecord(std::string path, uint64_t file_size, uint64_t file_hash)
    : path_(std::move(path)),
      file_size_(file_size),
      file_hash_(file_hash),
      handle_(platform::kInvalidHandle) {}

PostingRecord::~PostingRecord() {
  // A pass that did not end by itself leaves its entries whole: saying a step began that made
  // no change is harmless, since every step is judged.
  WritePending();
  if (current == this) {
    current = nullptr;
    isam::SetWriteAheadHook({});
  }
  if (handle_ != platform::kInvalidHandle) platform::CloseHandle(handle_);
}

bool PostingRecord::Load(std::string* why) {
  bool opened = false;
  const std::vector<uint8_t> bytes = ReadAll(path_, &opened);
  if (!opened) return false;
  if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, 8) != 0) {
    *why = "damaged or cut short";
    return false;
  }
  if (Load64(&bytes[8]) != file_size_ || Load64(&bytes[16]) != file_hash_) {
    *why = "made for another file, or for this file before it changed";
    return false;
  }
  size_t at = kHeaderSize;
  while (at + 12 <= bytes.size()) {
    const uint8_t* p = &bytes[at];
    const int row = common::LoadLe32(p);
    const int step = common::LoadLe32(p + 4);
    const uint32_t length = static_cast<uint32_t>(common::LoadLe32(p + 8));
    if (length > kMaxImage || row < 1 || step < 1) {
      *why = "damaged";
      return false;
    }
    if (at + kEntrySize > bytes.size()) break;  // cut short by the crash
    if (Load64(p + kChecked) != Fnv(p, kChecked)) {
      // Only the last entry can be cut short; a bad one with more after it is damage.
      if (at + kEntrySize < bytes.size()) {
        *why = "damaged";
        return false;
      }
      break;
    }
    images_.try_emplace({row, step}, length, Load64(p + 12));
    last_row_begun_ = std::max(last_row_begun_, row);
    at += kEntrySize;
  }
  valid_length_ = static_cast<int64_t>(at);
  return true;
}

void PostingRecord::Start(bool resuming) {
  resuming_ = resuming;
  handle_ = platform::CreateFile(path_, platform::Access::kReadWrite,
                                 platform::ShareMode::kReadWrite,
                                 platform::Disposition::kOpenAlways);
  if (handle_ == platform::kInvalidHandle) Fail(path_, "cannot be created");
  if (!resuming) {
    uint8_t header[kHeaderSize];
    std::memcpy(header, kMagic, 8);
    Store64(header + 8, file_size_);
    Store64(header + 16, file_hash_);
    uint32_t done = 0;
    if (!platform::WriteAt(handle_, 0, header, kHeaderSize, &done) || done != kHeaderSize) {
      Fail(path_, "cannot be written");
    }
    valid_length_ = kHeaderSize;
  }
  // A tail cut short by the crash goes, so that new entries follow the last whole one. The
  // record, and its name in the directory, reach the disk before the pass changes any table, so
  // that even the machine going down cannot leave a begun pass without its record. The entries
  // are left to the system like the tables' own writes, which the pass does not force to the
  // disk either: forcing each one would cost a disk round trip per row.
  if (platform::SetFilePointer(handle_, valid_length_, platform::Whence::kBegin) < 0 ||
      !platform::SetEndOfFile(handle_) || !platform::FlushFileBuffers(handle_) ||
      !platform::FlushDirectoryOf(path_)) {
    Fail(path_, "cannot be written");
  }
  current = this;
  isam::SetWriteAheadHook([this] { return WritePending(); });
}

void PostingRecord::BeginRow(int r) {
  row_ = r;
  step_ = 0;
}

void PostingRecord::Close() {
  WritePending();
  if (current == this) {
    current = nullptr;
    isam::SetWriteAheadHook({});
  }
  if (handle_ != platform::kInvalidHandle) platform::CloseHandle(handle_);
  handle_ = platform::kInvalidHandle;
}

void PostingRecord::Finish() {
  Close();
  platform::DeleteFile(path_);
}

bool PostingRecord::BeginStep(std::span<const uint8_t> current_bytes,
                              const std::function<bool()>& present) {
  ++step_;
  if (resuming_) {
    if (current_bytes.empty()) {
      if (present && present()) return false;
    } else {
      const auto image = images_.find({row_, step_});
      if (image != images_.end() && image->second != Kept(current_bytes)) {
        return false;
      }
    }
  }
  Append(current_bytes);
  return true;
}

void PostingRecord::Append(std::span<const uint8_t> image) {
  if (handle_ == platform::kInvalidHandle) return;
  const auto [length, digest] = Kept(image);
  uint8_t entry[kEntrySize];
  common::StoreLe32(entry, row_);
  common::StoreLe32(entry + 4, step_);
  common::StoreLe32(entry + 8, static_cast<int32_t>(length));
  Store64(entry + 12, digest);
  Store64(entry + kChecked, Fnv(entry, kChecked));
  pending_.insert(pending_.end(), entry, entry + kEntrySize);
}

uint32_t PostingRecord::WritePending() {
  if (pending_.empty() || handle_ == platform::kInvalidHandle) return 0;
  uint32_t done = 0;
  const auto count = static_cast<uint32_t>(pending_.size());
  if (!platform::WriteAt(handle_, valid_length_, pending_.data(), count, &done) || done != count) {
    // A write cut short without an error is a full disk.
    const uint32_t error =
        platform::LastError() != 0 ? platform::LastError() : platform::kErrorDiskFull;
    // Whatever reached the file would later read as a cut entry with whole ones after it.
    if (done != 0) {
      platform::SetFilePointer(handle_, valid_length_, platform::Whence::kBegin);
      platform::SetEndOfFile(handle_);
    }
    return error;
  }
  valid_length_ += count;
  pending_.clear();
  return 0;
}

bool BeginPostingStep(std::span<const uint8_t> current_bytes,
                      const std::function<bool()>& present) {
  return current == nullptr || current->BeginStep(current_bytes, present);
}

}  // namespace qx::subledger
