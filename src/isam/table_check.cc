/*
 * Checks a table without writing to it and collects what it finds in a TableCheckResult.
 * CheckTable opens a TableReader and runs Checker, which checks the data header, the record free
 * chain and live record heads, then each index's tree and page free chain. It then looks at the
 * dialog file: a station area, an empty journal, or a journal that JournalWalk steps through as
 * the replay would. Checker's record map (free_record_) is filled before the index checks read it.
 * Its per-index members are reset by CheckIndex before each tree walk.
 */
#include "isam/table_check.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>

#include "common/byte_order.h"
#include "isam/btree.h"
#include "isam/file_block.h"
#include "isam/journal.h"
#include "isam/station_area.h"
#include "isam/table_reader.h"

namespace qx::isam {
namespace {

// Beyond this many findings the check stops listing them; a table that damaged needs a rebuild
// whatever the details.
constexpr size_t kMaxFindings = 1000;

// Holds the state of one check run; construct it, call Run once, and read the results from the
// TableCheckResult it was given.
class Checker {
 public:
  // whole_table_ is true only for CheckScope::kTable; other scopes skip the per-record checks
  // (live record heads and records listed in each index).
  Checker(const TableReader& reader, CheckScope scope, TableCheckResult* result)
      : reader_(reader), whole_table_(scope == CheckScope::kTable), result_(result) {}

  // Order matters: CheckRecordChain fills free_record_, which the index checks use to size
  // entries_of_record_ and to spot entries pointing at free records. When the data header is
  // unsound, free_record_ stays empty and those record checks do nothing.
  void Run() {
    CheckDataHeader();
    if (data_sound_) CheckRecordChain();
    CheckIndexes();
  }

 private:
  // A bound on the keys of a subtree: an entry's reference and key, or none.
  struct Bound {
    bool present = false;
    int32_t reference = 0;
    std::string key;
  };

  // True once the findings are listed as far as they will be; a badly damaged big table would
  // otherwise spend its time describing records no one will read about.
  bool Full() const { return result_->findings.size() > kMaxFindings; }

  // The 1000th finding makes the size 1000; the next call adds the note instead, making 1001, so
  // Full turns true and every later finding is dropped.
  void Report(std::string line) {
    if (result_->findings.size() < kMaxFindings) {
      result_->findings.push_back(std::move(line));
    } else if (result_->findings.size() == kMaxFindings) {
      result_->findings.push_back("further findings not listed");
    }
  }

  void CheckDataHeader() {
    const DataHeader& d = reader_.data();
    result_->records_allocated = d.chain.allocated;
    if (d.modified_flag) {
      Report("data header: modified flag is set (a change was cut short; the table needs a "
             "rebuild)");
    }
    // A bad key count is reported but leaves data_sound_ set; CheckIndexes and the dialog check
    // skip themselves on it instead.
    if (d.key_count > kMaxKeyCount) {
      Report("data header: " + std::to_string(d.key_count) + " keys (at most 100)");
    }
    if (d.record_length < kMinRecordLength) {
      Report("data header: record length " + std::to_string(d.record_length) + " below 21");
      data_sound_ = false;
    }
    if (d.chain.allocated < 0 || d.chain.free_count < 0) {
      Report("data header: negative record or free count");
      data_sound_ = false;
    }
    if (!data_sound_) return;
    // Slot 0 comes before record 1 and each record n starts at n * record_length. For example, 10
    // records of 50 bytes need 550 bytes.
    const int64_t needed = (static_cast<int64_t>(d.chain.allocated) + 1) * d.record_length;
    if (reader_.data_length() < needed) {
      Report("data file: " + std::to_string(reader_.data_length()) + " bytes, records need " +
             std::to_string(needed));
    }
  }

  // Walks the free chain from first_free to kEndOfChain and marks each record it reaches. It stops
  // at the first link that is out of range, past the end or already seen, so a looping chain still
  // ends.
  void CheckRecordChain() {
    const DataHeader& d = reader_.data();
    // A damaged header may claim more records than the file holds; only those can be free.
    const int64_t in_file = reader_.data_length() / d.record_length - 1;
    free_record_.assign(
        static_cast<size_t>(std::max<int64_t>(0, std::min<int64_t>(d.chain.allocated, in_file))) +
            1,
        false);
    int32_t length = 0;
    int32_t slot = d.chain.first_free;
    while (slot != kEndOfChain) {
      if (slot < 1 || slot > d.chain.allocated) {
        Report("record free chain: link " + std::to_string(slot) + " out of range");
        break;
      }
      if (static_cast<size_t>(slot) >= free_record_.size()) {
        Report("record free chain: record " + std::to_string(slot) + " lies past the end");
        break;
      }
      // A record reached a second time means the chain loops.
      if (free_record_[slot]) {
        Report("record free chain: record " + std::to_string(slot) + " reached twice");
        break;
      }
      free_record_[slot] = true;
      ++length;
      const int32_t at = slot;
      if (!reader_.ReadSlotLink(at, &slot)) {
        Report("record free chain: record " + std::to_string(at) + " lies past the end");
        break;
      }
    }
    // The counts below use the walked length even when it differs from FreeCount.
    if (length != d.chain.free_count) {
      Report("record free chain: " + std::to_string(length) + " records, FreeCount " +
             std::to_string(d.chain.free_count));
    }
    result_->free_records = length;
    result_->live_records = d.chain.allocated - length;
    CheckLiveRecordHeads();
  }

  // The access layer tells a live record from a freed one by its first four bytes alone.
  void CheckLiveRecordHeads() {
    // Needs whole-table scope and at least one record slot (index 1).
    if (!whole_table_ || free_record_.size() < 2) return;
    reader_.VisitSlotLinks(1, static_cast<int32_t>(free_record_.size() - 1),
                           [&](int32_t slot, int32_t head) {
                             // A live record must hold zero in its first four bytes; free records
                             // and the checks after Full are skipped.
                             if (free_record_[slot] || head == 0 || Full()) return;
                             Report("record " + std::to_string(slot) +
                                    ": live, but its first four bytes hold " +
                                    std::to_string(head) + ", so it reads as freed");
                           });
  }

  // With too many keys the index views are not examined at all. Header errors are reported for
  // every index, but trees are only walked when the reader found the indexes usable.
  void CheckIndexes() {
    if (reader_.data().key_count > kMaxKeyCount) return;
    const auto& views = reader_.indexes();
    for (size_t i = 0; i < views.size(); ++i) {
      if (views[i].header_error != 0) {
        Report(IndexName(static_cast<int>(i) + 1) + "header fails the open check (error " +
               std::to_string(views[i].header_error) + ")");
      }
    }
    if (!reader_.indexes_usable()) return;
    result_->indexes.assign(views.size(), IndexFigures{});
    for (size_t i = 0; i < views.size(); ++i) CheckIndex(static_cast<int>(i) + 1);
  }

  static std::string IndexName(int i) { return "index " + std::to_string(i) + ": "; }

  // Sets index_, view_, figures_, page_used_, entries_of_record_ and leaf_depth_, which CheckPage,
  // CheckRecordsListed and CheckPageChain all read, so it must run before them.
  void CheckIndex(int i) {
    const IndexView& view = reader_.indexes()[i - 1];
    index_ = i;
    view_ = &view;
    figures_ = &result_->indexes[i - 1];
    const int32_t allocated = view.header.chain.allocated;
    if (allocated < 0 || view.header.chain.free_count < 0 || view.header.entry_count < 0) {
      Report(IndexName(i) + "negative page or entry count");
      return;
    }
    // Only the pages the file holds can be used or free, whatever the header claims.
    const int64_t in_file =
        reader_.section_size() > 0 ? reader_.index_length() / reader_.section_size() - 1 : 0;
    page_used_.assign(
        static_cast<size_t>(std::max<int64_t>(0, std::min<int64_t>(allocated, in_file))) + 1,
        false);
    leaf_depth_ = -1;
    // Sized like free_record_, so it is empty and counts nothing when the data header was unsound.
    entries_of_record_.assign(free_record_.size(), 0);
    const int32_t root = view.header.root_page;
    // A root of 0 is an empty tree; the tree count then stays 0 and must match EntryCount.
    if (root != 0) CheckPage(root, 1, Bound{}, Bound{});
    if (figures_->entries != view.header.entry_count) {
      Report(IndexName(i) + std::to_string(figures_->entries) + " entries in the tree, " +
             "EntryCount " + std::to_string(view.header.entry_count));
    }
    CheckRecordsListed();
    CheckPageChain();
  }

  // Every live record has exactly one entry in the index: a record the index lacks is lost to
  // every program that finds records through it.
  void CheckRecordsListed() {
    // Runs only with a sound data header and whole-table scope, and stops as soon as the findings
    // are full.
    if (!data_sound_ || !whole_table_) return;
    for (size_t n = 1; n < entries_of_record_.size() && !Full(); ++n) {
      if (free_record_[n] || entries_of_record_[n] == 1) continue;
      const std::string record = "record " + std::to_string(n);
      Report(IndexName(index_) +
             (entries_of_record_[n] == 0
                  ? record + " is live but has no entry"
                  : record + " has " + std::to_string(entries_of_record_[n]) + " entries"));
    }
  }

  // Marks a page as used by the tree. Refusing a page seen before stops loops and shared subtrees
  // from being walked twice, and this also keeps the recursion finite.
  bool ClaimPage(int32_t page, const std::string& where) {
    if (page < 1 || page > view_->header.chain.allocated) {
      Report(where + "child page " + std::to_string(page) + " out of range");
      return false;
    }
    if (static_cast<size_t>(page) >= page_used_.size()) {
      Report(where + "page " + std::to_string(page) + " lies past the end of the index file");
      return false;
    }
    if (page_used_[page]) {
      Report(where + "page " + std::to_string(page) + " reached twice");
      return false;
    }
    page_used_[page] = true;
    return true;
  }

  // CompareWithEntry compares the bound with the entry; the sign is flipped so a positive result
  // means the entry sorts after the bound.
  int Compare(const uint8_t* entry, const Bound& bound) const {
    SearchKey key{reinterpret_cast<const uint8_t*>(bound.key.data()),
                  static_cast<int>(bound.key.size()), bound.reference};
    return -CompareWithEntry(key, entry, view_->header.allow_duplicates);
  }

  static Bound BoundOf(const uint8_t* entry) {
    return Bound{
        true, EntryReference(entry),
        std::string(reinterpret_cast<const char*>(EntryKey(entry)), EntryKeyLength(entry))};
  }

  // Counts the entry against its record only when the reference is in range and inside
  // entries_of_record_. A free record is only detected while the data header is sound.
  void CheckEntryReference(const uint8_t* entry, const std::string& where, int e) {
    const int32_t reference = EntryReference(entry);
    const bool in_range = reference >= 1 && reference <= reader_.data().chain.allocated;
    if (in_range && static_cast<size_t>(reference) < entries_of_record_.size()) {
      ++entries_of_record_[reference];
    }
    if (!in_range || (data_sound_ && static_cast<size_t>(reference) < free_record_.size() &&
                      free_record_[reference])) {
      Report(where + "entry " + std::to_string(e) + " refers to record " +
             std::to_string(reference) + (in_range ? ", which is free" : ", out of range"));
    }
  }

  // Walks a subtree depth first. Each entry must lie strictly between the previous entry (or the
  // inherited low bound) and the high bound. For entries A and B with bounds L and H, child0 gets
  // (L, A), A's child gets (A, B) and B's child gets (B, H).
  void CheckPage(int32_t page, int depth, const Bound& low, const Bound& high) {
    const std::string where = IndexName(index_) + "page " + std::to_string(page) + ": ";
    // The page is claimed before the depth test, so a page that is too deep still counts as used
    // and is not reported as lost.
    if (!ClaimPage(page, IndexName(index_))) return;
    if (depth > kMaxHeight) {
      Report(where + "deeper than " + std::to_string(kMaxHeight) + " levels");
      return;
    }
    std::vector<uint8_t> bytes;
    if (!reader_.ReadPage(index_, page, &bytes)) {
      Report(where + "lies past the end of the index file");
      return;
    }
    ++figures_->pages;
    if (depth > figures_->depth) figures_->depth = depth;
    // A page whose shape fails is not examined further, and its entries are not counted.
    if (!CheckPageShape(bytes.data(), depth, where)) return;
    const int entry_size = view_->key_len + kEntryOverhead;
    const int count = PageCount(bytes.data());
    const bool leaf = PageChild0(bytes.data()) == 0;
    figures_->entries += count;
    Bound left = low;
    for (int e = 1; e <= count; ++e) {
      const uint8_t* entry = PageEntry(bytes.data(), entry_size, e);
      if ((left.present && Compare(entry, left) <= 0) ||
          (high.present && Compare(entry, high) >= 0)) {
        Report(where + "entry " + std::to_string(e) + " out of key order");
      }
      CheckEntryReference(entry, where, e);
      if (!leaf)
        CheckPage(ChildBefore(bytes.data(), entry_size, e), depth + 1, left, BoundOf(entry));
      left = BoundOf(entry);
    }
    if (!leaf)
      CheckPage(count == 0 ? PageChild0(bytes.data())
                           : EntryChild(PageEntry(bytes.data(), entry_size, count)),
                depth + 1, left, high);
  }

  // An entry's child holds the keys after it, so the subtree before entry e hangs from entry e -
  // 1, or from child0 when e is 1.
  static int32_t ChildBefore(const uint8_t* page, int entry_size, int e) {
    return e == 1 ? PageChild0(page) : EntryChild(PageEntry(page, entry_size, e - 1));
  }

  // Count, key lengths, leaf depth and child numbers of one page; false when its entries cannot
  // be examined safely.
  bool CheckPageShape(const uint8_t* page, int depth, const std::string& where) {
    const int count = PageCount(page);
    const int page_size = view_->header.page_size;
    // Reading more entries than a page holds would run past the page bytes, so the walk stops
    // here.
    if (count > page_size) {
      Report(where + std::to_string(count) + " entries (at most " + std::to_string(page_size) +
             ")");
      return false;
    }
    const bool root = depth == 1;
    // This is only reported; the walk goes on. For example, with page_size 10 a non-root page
    // needs at least 5 entries, while the root needs only 1.
    if ((root && count == 0) || (!root && count < page_size / 2)) {
      Report(where + "only " + std::to_string(count) + " entries");
    }
    const int entry_size = view_->key_len + kEntryOverhead;
    const bool leaf = PageChild0(page) == 0;
    for (int e = 1; e <= count; ++e) {
      const uint8_t* entry = PageEntry(page, entry_size, e);
      if (EntryKeyLength(entry) > view_->key_len) {
        Report(where + "entry " + std::to_string(e) + " has key length " +
               std::to_string(EntryKeyLength(entry)));
        return false;
      }
      // child0 decides whether the page is a leaf; every entry must agree with it, with a zero
      // child in a leaf and a nonzero child in an inner page.
      if (leaf != (EntryChild(entry) == 0)) {
        Report(where + "entry " + std::to_string(e) + " mixes leaf and inner children");
        return false;
      }
    }
    if (leaf) {
      // The first leaf reached sets the depth that every later leaf of this index must have.
      if (leaf_depth_ == -1) leaf_depth_ = depth;
      if (depth != leaf_depth_) {
        Report(where + "leaf at depth " + std::to_string(depth) + ", others at " +
               std::to_string(leaf_depth_));
      }
    }
    return true;
  }

  // Runs after the tree walk because it relies on page_used_. It walks the free chain the same way
  // as the record chain, reports free pages that are also in the tree, and then counts the pages
  // the file holds that are in neither.
  void CheckPageChain() {
    const IndexHeader& header = view_->header;
    const std::string where = IndexName(index_) + "page free chain: ";
    std::vector<bool> free_page(page_used_.size(), false);
    int32_t length = 0;
    int32_t page = header.chain.first_free;
    while (page != kEndOfChain) {
      if (page < 1 || page > header.chain.allocated) {
        Report(where + "link " + std::to_string(page) + " out of range");
        break;
      }
      if (static_cast<size_t>(page) >= free_page.size()) {
        Report(where + "page " + std::to_string(page) + " lies past the end of the index file");
        break;
      }
      if (free_page[page]) {
        Report(where + "page " + std::to_string(page) + " reached twice");
        break;
      }
      if (page_used_[page]) Report(where + "page " + std::to_string(page) + " is in the tree");
      free_page[page] = true;
      ++length;
      // ReadPageLink overwrites page with the next link in the chain.
      if (!reader_.ReadPageLink(index_, page, &page)) {
        Report(where + "a page lies past the end of the index file");
        break;
      }
    }
    if (length != header.chain.free_count) {
      Report(where + std::to_string(length) + " pages, FreeCount " +
             std::to_string(header.chain.free_count));
    }
    int32_t lost = 0;
    for (size_t p = 1; p < page_used_.size(); ++p) {
      if (!page_used_[p] && !free_page[p]) ++lost;
    }
    if (lost > 0) {
      Report(IndexName(index_) + std::to_string(lost) + " pages neither in the tree nor free");
    }
  }

  const TableReader& reader_;
  const bool whole_table_;
  TableCheckResult* result_;
  // Cleared when the record length or the counts make record offsets meaningless; it turns off the
  // chain walk and the checks that depend on free_record_.
  bool data_sound_ = true;
  // free_record_[n] is true when record n is on the free chain.
  std::vector<bool> free_record_;
  std::vector<int32_t> entries_of_record_;  // entries of the current index per record
  int index_ = 0;
  const IndexView* view_ = nullptr;
  IndexFigures* figures_ = nullptr;
  std::vector<bool> page_used_;
  // Stays -1 until the first leaf of the current index is reached.
  int leaf_depth_ = -1;
};

// Walks a dialog file that holds a journal as the replay would, without writing: every record
// must be of a listed kind, name a header or index of this table and a page within the index
// file, and fit in the file. Returns the finding, or "" when the journal replays.
class JournalWalk {
 public:
  JournalWalk(const TableReader& reader, const std::vector<uint8_t>& bytes)
      : reader_(reader), bytes_(bytes) {}

  // Starts at byte 1. Page and Header move at past each sound record. The walk returns at the
  // first bad record, giving its number and offset; otherwise it returns "" with the count of
  // sound records.
  std::string Run(int* records) {
    *records = 0;
    for (size_t at = 1;;) {
      // A word the file cannot hold any more ends the journal, as the end marker does.
      if (at + 2 > bytes_.size()) return "";
      const int kind = common::LoadLe16(&bytes_[at]);
      if (kind == kJournalEnd) return "";
      std::string why;
      // A kind from 1 to kMaxPageSize is a page record holding that many entries.
      if (kind >= 1 && kind <= kMaxPageSize) {
        why = Page(kind, at);
      } else if (kind == kHeaderRecordKind) {
        why = Header(at);
      } else {
        why = "a record of kind " + std::to_string(kind) + ", which no journal holds";
      }
      if (!why.empty()) return "record " + std::to_string(*records + 1) + " at " +
                               std::to_string(at) + ": " + why;
      ++*records;
    }
  }

 private:
  bool Fits(size_t at, size_t count) const { return at + count <= bytes_.size(); }

  // A page record holds its kind, the index number at offset 2, and the page number 8 bytes before
  // its end.
  std::string Page(int count, size_t& at) {
    if (!Fits(at, 4)) return "cut short";
    const int i = common::LoadLe16(&bytes_[at + 2]);
    if (i < 1 || i > static_cast<int>(reader_.indexes().size()) || !reader_.indexes_usable()) {
      return "a page of index " + std::to_string(i) + ", which the table lacks";
    }
    const IndexView& view = reader_.indexes()[i - 1];
    if (count > view.header.page_size) return std::to_string(count) + " entries on a page";
    const size_t size = PageRecordSize(count, view.key_len);
    if (!Fits(at, size)) return "cut short";
    const int32_t page = common::LoadLe32(&bytes_[at + size - 8]);
    // The page must be at least 1 and must lie wholly inside the index file at page * section size
    // + section offset.
    const int64_t place = static_cast<int64_t>(page) * reader_.section_size() + view.section_offset;
    if (page < 1 || place + view.header.page_byte_size > reader_.index_length()) {
      return "page " + std::to_string(page) + " of index " + std::to_string(i) +
             " lies outside the index file";
    }
    at += size;
    return "";
  }

  // A header record holds its kind, the header number at offset 2, the header image at offset 4,
  // and a link after the image. Header 0 is the data header; headers 1 to n are index headers.
  std::string Header(size_t& at) {
    if (!Fits(at, kHeaderRecordSize)) return "cut short";
    const int h = common::LoadLe16(&bytes_[at + 2]);
    const uint8_t* image = &bytes_[at + 4];
    const int32_t link = common::LoadLe32(&bytes_[at + 4 + kHeaderImageSize]);
    SlotChain chain;
    if (h == 0) {
      const DataHeader header = DecodeDataHeader(image);
      // The replayed data header must keep this table's record length and key count, and an index
      // header must keep its page byte size.
      if (header.record_length != reader_.data().record_length ||
          header.key_count != reader_.data().key_count) {
        return "a data header of another record length or key count";
      }
      chain = header.chain;
    } else if (h <= static_cast<int>(reader_.indexes().size()) && reader_.indexes_usable()) {
      const IndexHeader header = DecodeIndexHeader(image);
      if (header.page_byte_size != reader_.indexes()[h - 1].header.page_byte_size) {
        return "a header of index " + std::to_string(h) + " of another page size";
      }
      chain = header.chain;
    } else {
      return "a header of index " + std::to_string(h) + ", which the table lacks";
    }
    if (chain.allocated < 0) return "a header with a negative slot count";
    // When a link is present, the header's first free slot must lie within 1..allocated.
    if (link != kNoLink && (chain.first_free < 1 || chain.first_free > chain.allocated)) {
      return "a link for slot " + std::to_string(chain.first_free) + ", out of range";
    }
    at += kHeaderRecordSize;
    return "";
  }

  const TableReader& reader_;
  const std::vector<uint8_t>& bytes_;
};

// What the dialog file holds, and whether the next open accepts it.
void CheckDialogFile(const std::string& table_name, const TableReader& reader,
                     TableCheckResult* result) {
  TableFileNames names;
  // Without file names, nothing about the dialog file is recorded.
  if (!TableFileNamesFor(table_name, &names)) return;
  std::ifstream in(names.dialog, std::ios::binary);
  if (!in) {
    result->dialog = "none";
    return;
  }
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
  const int64_t length = static_cast<int64_t>(bytes.size());
  const std::string where = "dialog file: ";
  if (length == 1) {
    result->dialog = "an empty journal";
    return;
  }
  // Reached with 0 or 2 bytes.
  if (length < 3) {
    result->dialog = std::to_string(length) + " bytes";
    result->findings.push_back(where + std::to_string(length) +
                               " bytes, which every open refuses (a sound one has 1 byte or a "
                               "marker at offset 1)");
    return;
  }
  if (common::LoadLe16(&bytes[1]) == kStationAreaMarker) {
    const int64_t slot = SlotSizeFor(reader.data().key_count);
    // For example, 10 keys give S = 11 / 8 + 1 = 2; a length of 2005 gives q = 1001, a station
    // area for 1000 stations. A length of 2006 gives q = 1001 too, but 1001 * 2 is not 2003, so it
    // falls through. A length of 3 gives q = 0, which also falls through.
    const int64_t q = (length - kSlotAreaStart) / slot;
    if (q >= 1 && length - kSlotAreaStart == q * slot) {
      result->dialog = "a station area of " + std::to_string(q - 1) + " stations";
      return;
    }
    // Any other length reads as a journal: its first word, the marker, ends it at once.
    result->dialog = "a station area of an odd length, which the next open sets up anew";
    return;
  }
  int records = 0;
  const std::string why = JournalWalk(reader, bytes).Run(&records);
  if (!why.empty()) {
    result->dialog = "a damaged journal";
    // Dialog findings are added directly, without the Report limit.
    result->findings.push_back(where + "a journal the open cannot replay (10180): " + why);
    return;
  }
  // Only a journal holding records is pending; an end marker alone replays nothing.
  result->journal_pending = records > 0;
  result->dialog = "a journal of " + std::to_string(records) +
                   " record(s), which the next open replays";
}

}  // namespace

TableCheckResult CheckTable(const std::string& table_name, CheckScope scope) {
  TableCheckResult result;
  TableReader reader;
  // If the open fails, the result keeps readable false and the reader's error.
  if (!reader.Open(table_name, &result.read_error)) return result;
  result.readable = true;
  Checker(reader, scope, &result).Run();
  // The dialog check is skipped on a bad key count, as the index checks are, since the slot size
  // derives from the key count.
  if (reader.data().key_count <= kMaxKeyCount) CheckDialogFile(table_name, reader, &result);
  return result;
}

}  // namespace qx::isam
