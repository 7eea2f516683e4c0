/*
 * Gives a read-only, bounds-checked view of a table's data file and index files. Open reads the
 * data header and, for a KeyCount of 1..kMaxKeyCount, every index header. Those headers lay out
 * the index file as repeated sections, one page of each index per section: page p of index i lies
 * at p * section_size_ + that index's section_offset. Every read passes through ReadBytes, which
 * checks it against the file length taken at open. The other readers need a successful Open first,
 * and WalkIndex also needs indexes_usable_.
 */
#include "isam/table_reader.h"

#include <algorithm>
#include <cstdio>

#include "isam/btree.h"
#include "isam/engine_status.h"
#include "isam/file_block.h"

namespace qx::isam {
namespace {

// Other processes keep reading and writing, so a table another program has open can still be
// examined.
platform::Handle OpenForReading(const std::string& path) {
  return platform::CreateFile(path, platform::Access::kRead, platform::ShareMode::kReadWrite,
                              platform::Disposition::kOpenExisting);
}

std::string OpenFailure(const std::string& path) {
  return "cannot open " + path + " (error " + std::to_string(platform::LastError()) + ")";
}

// Bounds the in-order walk: the pages of one descent, so a cycle ends it.
struct WalkState {
  const TableReader* reader;
  int index;
  const IndexView* view;
  const std::function<void(int32_t, const uint8_t*, int)>* visit;
  int32_t path[kMaxHeight];
  int depth = 0;
};

bool PageUsable(const std::vector<uint8_t>& bytes, const IndexView& view) {
  IndexDescriptor descriptor;
  descriptor.header = view.header;
  descriptor.key_len = view.key_len;
  return PageIsSound(bytes.data(), descriptor);
}

// Page 0 ends a branch successfully. path holds only the ancestors of the current page: the page
// is pushed before its children are walked and popped after, so a cycle back to an ancestor, or a
// descent past kMaxHeight levels, stops the walk with false.
bool WalkPage(WalkState& state, int32_t page) {
  if (page == 0) return true;
  if (state.depth == kMaxHeight) return false;
  for (int i = 0; i < state.depth; ++i) {
    if (state.path[i] == page) return false;
  }
  std::vector<uint8_t> bytes;
  if (!state.reader->ReadPage(state.index, page, &bytes) || !PageUsable(bytes, *state.view)) {
    return false;
  }
  state.path[state.depth++] = page;
  const int entry_size = state.view->key_len + kEntryOverhead;
  // In-order: child0, then each entry, numbered from 1, followed by its right child. After the
  // first failure no further entry is visited.
  bool ok = WalkPage(state, PageChild0(bytes.data()));
  for (int e = 1; ok && e <= PageCount(bytes.data()); ++e) {
    const uint8_t* entry = PageEntry(bytes.data(), entry_size, e);
    (*state.visit)(EntryReference(entry), EntryKey(entry), EntryKeyLength(entry));
    ok = WalkPage(state, EntryChild(entry));
  }
  --state.depth;
  return ok;
}

}  // namespace

TableReader::~TableReader() {
  if (data_handle_ != platform::kInvalidHandle) platform::CloseHandle(data_handle_);
  if (index_handle_ != platform::kInvalidHandle) platform::CloseHandle(index_handle_);
}

bool TableReader::ReadBytes(platform::Handle handle, int64_t length, int64_t position,
                            uint32_t count, void* out) const {
  // This is written as count > length - position so the sum cannot overflow: with length 100 and
  // position 96, a count of 4 passes and a count of 5 fails.
  if (position < 0 || position > length || count > length - position) return false;
  uint32_t done = 0;
  return platform::ReadAt(handle, position, out, count, &done) && done == count;
}

bool TableReader::Open(const std::string& table_name, std::string* error) {
  TableFileNames names;
  if (!TableFileNamesFor(table_name, &names)) {
    *error = "table name too long";
    return false;
  }
  data_handle_ = OpenForReading(names.data);
  if (data_handle_ == platform::kInvalidHandle) {
    *error = OpenFailure(names.data);
    return false;
  }
  data_length_ = platform::FileSize(data_handle_);
  uint8_t header[kDataHeaderSize];
  if (!ReadBytes(data_handle_, data_length_, 0, kDataHeaderSize, header)) {
    *error = names.data + " is shorter than its header";
    return false;
  }
  data_ = DecodeDataHeader(header);
  // With no keys there is no index file to open, and the table counts as usable. Above
  // kMaxKeyCount nothing is laid out and the indexes are unusable, yet Open still succeeds so the
  // data file can be examined.
  if (data_.key_count == 0 || data_.key_count > kMaxKeyCount) {
    indexes_usable_ = data_.key_count == 0;
    return true;
  }
  index_handle_ = OpenForReading(names.index);
  if (index_handle_ == platform::kInvalidHandle) {
    *error = OpenFailure(names.index);
    return false;
  }
  index_length_ = platform::FileSize(index_handle_);
  indexes_usable_ = ReadIndexHeaders();
  return true;
}

bool TableReader::ReadIndexHeaders() {
  indexes_.assign(data_.key_count, IndexView{});
  int64_t offset = 0;
  bool usable = true;
  for (IndexView& view : indexes_) {
    uint8_t bytes[kIndexHeaderSize];
    // Each section offset depends on the PageByteSize of the headers before it. After one bad
    // header, the later ones are marked kErrRead without being read.
    if (!usable || offset > kMaxFileOffset ||
        !ReadBytes(index_handle_, index_length_, offset, kIndexHeaderSize, bytes)) {
      view.header_error = kErrRead;
      usable = false;
      continue;
    }
    view.section_offset = static_cast<int32_t>(offset);
    view.header = DecodeIndexHeader(bytes);
    view.header_error = CheckIndexHeader(view.header, &view.key_len);
    if (view.header_error != 0) usable = false;
    offset += view.header.page_byte_size;
  }
  // This is the stride from one page number to the next within every index.
  section_size_ = offset;
  return usable;
}

bool TableReader::ReadSlotLink(int32_t n, int32_t* link) const {
  uint8_t bytes[4];
  const int64_t position = static_cast<int64_t>(n) * data_.record_length;
  if (!ReadBytes(data_handle_, data_length_, position, 4, bytes)) return false;
  *link = common::LoadLe32(bytes);
  return true;
}

void TableReader::VisitSlotLinks(int32_t first, int32_t last,
                                 const std::function<void(int32_t, int32_t)>& visit) const {
  const int64_t length = data_.record_length;
  if (length < 4 || first < 0) return;
  // With a record length of 100 and a file of 1050 bytes, slots 0..9 are visited. The partial
  // bytes of slot 10 are not.
  const int64_t in_file = data_length_ / length;  // slots 0..in_file-1 lie wholly inside
  const int64_t end = std::min<int64_t>(static_cast<int64_t>(last) + 1, in_file);
  constexpr int64_t kPieceBytes = 1 << 20;
  // Reads about 1 MiB at a time. With a record length of 100, that is 10485 slots per read. A
  // failed read ends the visit without notice.
  const int64_t per_piece = std::max<int64_t>(1, kPieceBytes / length);
  std::vector<uint8_t> piece;
  for (int64_t n = first; n < end; n += per_piece) {
    const int64_t slots = std::min(per_piece, end - n);
    piece.resize(static_cast<size_t>(slots * length));
    if (!ReadBytes(data_handle_, data_length_, n * length, static_cast<uint32_t>(piece.size()),
                   piece.data())) {
      return;
    }
    for (int64_t k = 0; k < slots; ++k) {
      visit(static_cast<int32_t>(n + k), static_cast<int32_t>(common::LoadLe32(&piece[k * length])));
    }
  }
}

bool TableReader::ReadPageLink(int i, int32_t p, int32_t* link) const {
  uint8_t bytes[4];
  const int64_t position = static_cast<int64_t>(p) * section_size_ + indexes_[i - 1].section_offset;
  if (!ReadBytes(index_handle_, index_length_, position, 4, bytes)) return false;
  *link = common::LoadLe32(bytes);
  return true;
}

bool TableReader::ReadPage(int i, int32_t p, std::vector<uint8_t>* bytes) const {
  const IndexView& view = indexes_[i - 1];
  const int64_t position = static_cast<int64_t>(p) * section_size_ + view.section_offset;
  // The buffer is zero-filled to kMaxPageBytes whatever the page size, so nothing past
  // PageByteSize holds stale bytes. Page numbers start at 1, since 0 means no page.
  bytes->assign(kMaxPageBytes, 0);
  return p >= 1 && ReadBytes(index_handle_, index_length_, position, view.header.page_byte_size,
                             bytes->data());
}

bool TableReader::WalkIndex(int i,
                            const std::function<void(int32_t, const uint8_t*, int)>& visit) const {
  if (!indexes_usable_ || i < 1 || i > static_cast<int>(indexes_.size())) return false;
  // The path starts zeroed and at depth 0, and the walk begins at the root page from the header.
  WalkState state{this, i, &indexes_[i - 1], &visit, {}, 0};
  return WalkPage(state, indexes_[i - 1].header.root_page);
}

// For the bytes 'A', 0x00 and a backslash, the result is A\x00 followed by two backslashes.
std::string EscapeKey(const uint8_t* bytes, int length) {
  std::string out;
  for (int i = 0; i < length; ++i) {
    const uint8_t c = bytes[i];
    if (c == '\\') {
      out += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace qx::isam
