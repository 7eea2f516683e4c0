// The save-mode journal in the dialog file NAME.DIA: before-images of the pages and headers an
// operation is about to change, replayed to roll a failed or interrupted operation back.
//
// What reaches the disk before what:
//   1. A page's image is appended before the page's first change within an operation; a page
//      is journaled at most once per operation, and pages allocated by the operation never.
//   2. A header's image is appended before that header can reach the disk changed: the data
//      header before a record is freed, or right after an allocation and before the record is
//      written; an index header before a deletion touches the tree, or at an insertion's first
//      page allocation, or else at its end, before anything is written back.
//   3. A block that commits by itself (no network record, or single-user engine) flushes the
//      dialog file after each header record and before any journaled page is written to the
//      index file, so the images are on the disk before the changes they protect. A shared
//      block relies on the order of its writes instead: a station that dies loses none of them.
//   4. The journal is cleared only after the operation's pages and headers are written (and,
//      committing by itself, flushed).
//   5. A replay writes only before-images, so replaying one journal twice gives the same result.
//   6. A shared block journals only under the file-block lock, which clears the dialog file to
//      its first byte; the station area is written back at the unlock. A dialog file without
//      the station-area marker therefore tells every other station that a change was cut short,
//      and the next refresh or open replays it.
//   7. A record that straddles a page of the dialog file (4096 bytes) is appended as the end word
//      2000, then its other bytes, then its first word over the end word: a kill cuts a write
//      short at a page's end, and a record cut off by the end of the file would read as a
//      damaged journal. A journal's first record is kept within the file's first page (a long
//      page record is preceded by its index header's image), since at offset 1 the end word is
//      the station area's mark. The files hold the same records either way.
//   8. A record rewrite (PutRecord) has no image here: the modified flag stands over it instead,
//      raised before the record is written and lowered after (RewriteRecord in file_block.cc).
//
// Dialog file in save mode: byte 0 (any value), then records up to the end of the file or up to
// a uint16 2000, which ends the journal (a valid station area reads as an empty journal).
//
// Page before-image, first word 1..62 = e, the page's entry count (14 + e * (KeyLen_i + 9)
// bytes; the page's disk image with its bytes 2-3, the low half of child 0, replaced by i):
//
//     OFFSET     SIZE  DESCRIPTION            (E = KeyLen_i + 9, the entry size)
//          0        2  e
//          2        2  index number i
//          4  2 + e*E  the page's bytes 4 .. 6 + e*E - 1: the high half of child 0, the entries
//    6 + e*E        4  page number
//   10 + e*E        4  child 0
//
// Header before-image, first word 1000 (36 bytes):
//
//   OFFSET  SIZE  DESCRIPTION
//        0     2  1000
//        2     2  header number h: 0 the data header, 1..KeyCount an index header
//        4    28  the image: an index header (index_file.h), or the data header's bytes 0..20
//                 (KeyCount as an int32, byte 20 zero) followed by seven zero bytes
//       32     4  link: -2, or the value to put back into the first four bytes of the slot
//                 the image names as FirstFree (it was taken from the free chain)
//
// End of journal: the word 2000. Any other first word (0 included) is a damaged journal.
#ifndef QX_ISAM_JOURNAL_H_
#define QX_ISAM_JOURNAL_H_

#include <cstdint>
#include <utility>
#include <vector>

#include "isam/btree.h"
#include "isam/file_block.h"
#include "isam/index_file.h"

namespace qx::isam {

inline constexpr uint16_t kHeaderRecordKind = 1000;
inline constexpr uint16_t kJournalEnd = 2000;
inline constexpr int32_t kNoLink = -2;
inline constexpr int kHeaderImageSize = 28;
inline constexpr int kHeaderRecordSize = 4 + kHeaderImageSize + 4;

// Bytes of the page record of a page holding `entries` entries of `key_len`-byte keys.
int PageRecordSize(int entries, int key_len);

// The journal of one save-mode file block: it appends the before-images the B-tree and the page
// pool announce, each page once per operation.
class DialogJournal : public ChangeJournal {
 public:
  explicit DialogJournal(FileBlock& block) : block_(block) {}

  // Starts an operation: no page and no header journaled yet.
  void BeginOperation();

  // Remembers index `index`'s header as it is before an insertion; it is appended at the first
  // page allocation of that index, or by AppendPendingIndexHeader.
  void HoldIndexHeader(int index);

  // Appends the held index header (link -2) unless it already is in the journal.
  bool AppendPendingIndexHeader();

  // Puts a held header that never reached the journal back in memory (a failed insertion).
  void RestoreHeldHeader();

  // Appends a before-image of the data header.
  bool AppendDataHeader(const DataHeader& image, int32_t link);

  // Appends two data-header records in one write, so the journal never holds the first alone.
  bool AppendDataHeaders(const DataHeader& first, int32_t first_link, const DataHeader& second,
                         int32_t second_link);

  // Appends a before-image of index `index`'s header.
  bool AppendIndexHeader(int index, const IndexHeader& image, int32_t link);

  // Appends the page's image the first time the operation changes it.
  bool BeforePageChange(int index, int32_t page, const uint8_t* image) override;

  // Notes the new page (never journaled) and appends a held header at the first allocation.
  bool AfterPageAllocated(int index, int32_t page, bool reused) override;

  // A block committing by itself flushes the journal before a journaled page is written.
  bool BeforeJournaledPageWrite() override;

 private:
  // Appends bytes at the end of the dialog file.
  bool Append(const uint8_t* bytes, uint32_t count);
  // Appends a header record, flushing it when the block commits by itself.
  bool AppendHeader(int number, const uint8_t* image, int32_t link);
  // Appends `count` header records laid out in `records`, flushing as AppendHeader does.
  bool AppendHeaderRecords(const uint8_t* records, int count);
  bool Journaled(int index, int32_t page) const;

  FileBlock& block_;
  std::vector<std::pair<int, int32_t>> pages_;  // (index, page) journaled or new this operation
  std::vector<uint8_t> record_;
  int held_index_ = 0;  // the index whose header waits, 0 when none
  IndexHeader held_header_;
};

// Empties the journal: the dialog file keeps only its first byte (flushed when the block commits
// by itself).
bool ClearJournal(FileBlock& block);

// Restores every before-image in the dialog file, in order, then clears it. The block's cached
// pages are dropped first. A damaged journal or a failed read or write gives 10180.
bool JournalReplay(FileBlock& block);

// Save-mode AddRecord: journals the data header, adds and writes the header back; commits, or
// rolls back giving 10001.
void JournaledAddRecord(FileBlock& block, const void* record, int32_t* reference);

// Save-mode DeleteRecord of a reference already checked; rolls back giving 10002.
void JournaledDeleteRecord(FileBlock& block, int32_t reference);

// Save-mode AddKey; *added false for a key already present. Rolls back giving 10003.
void JournaledAddKey(FileBlock& block, int index, const SearchKey& key, bool* added);

// Save-mode DeleteKey; *removed false for a key not present. Rolls back giving 10004.
void JournaledDeleteKey(FileBlock& block, int index, const SearchKey& key, bool* removed);

}  // namespace qx::isam

#endif  // QX_ISAM_JOURNAL_H_
