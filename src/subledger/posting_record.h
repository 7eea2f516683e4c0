// The posting record: a small file beside the import log that a posting pass writes ahead of
// its changes, so that a pass cut short by a crash can be finished exactly once its tables are
// repaired.
//
// It names the CSV file (its size and a hash of its bytes), then holds one entry per step begun,
// in order: the row, the step's number within the row, and what the step was about to change as
// it stood (the account record before a totals update; nothing for an add), kept as its length
// and a 64-bit digest of its bytes. The steps of a row are the changes its posting makes, in
// their fixed order: adding the document, adding its payment or receipt, updating the account's
// totals.
//
// A pass that finishes an interrupted one posts every row again, step by step, and passes over
// each step that took effect: an add whose record is on file (a repaired table holds a record
// whole or not at all), a totals update whose account record no longer matches the length and
// digest kept before it. The changes of one table reach its file in order, so when the pass
// comes to an update that did not take effect, the record is as it was before that update
// again. The tables may keep changes in memory for a while (write batches), so the record makes
// no claim about what reached them; it only lets each step be judged.
//
// An entry is a few bytes whatever the record's size, and the entries wait in memory until a
// change of a table's data file is about to reach the disk (the engine's write-ahead hook):
// then they are written first, in one write. A write batch that keeps its records until it
// commits thus writes the entries of all its rows at once, and a change never reaches a table
// before the entry of its step reaches the record: when the entries cannot be written, the
// table's write fails instead (with the error of the record's write), as any failed write of
// the table would.
//
//   header (24 bytes): "QXPOST03", CSV file size (8), CSV file hash (FNV-1a 64, 8)
//   entry (28 bytes): row (4), step (4), image length n (4, at most 6000),
//          image digest (8), checksum of the entry's first 20 bytes (FNV-1a 64, 8)
// An entry cut short at the end is one a crash interrupted: its step had not begun.
#ifndef QX_SUBLEDGER_POSTING_RECORD_H_
#define QX_SUBLEDGER_POSTING_RECORD_H_

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/file.h"

namespace qx::subledger {

// The posting record cannot be created or its header written (the message names it and the
// I/O error): the pass does not begin.
class PostingRecordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The FNV-1a hash of a file's bytes and its size; false when it cannot be read.
bool HashFile(const std::string& path, uint64_t* size, uint64_t* hash);

class PostingRecord {
 public:
  // The record at `path` for the CSV file of `file_size` bytes hashing to `file_hash`.
  PostingRecord(std::string path, uint64_t file_size, uint64_t file_hash);
  ~PostingRecord();
  PostingRecord(const PostingRecord&) = delete;
  PostingRecord& operator=(const PostingRecord&) = delete;

  // Reads a record an interrupted pass of the same file left. True when there is one to resume
  // from; false when there is none, and false with *why set when a file is there but is
  // damaged, cut short in its header or belongs to another CSV file (it is not trusted).
  bool Load(std::string* why);

  // The last row the interrupted pass began (0 when none), as Load read it.
  int last_row_begun() const { return last_row_begun_; }

  // Makes this the current record of the posting pass (see BeginPostingStep); `resuming`: the
  // pass finishes the one Load read, judging each step. Throws PostingRecordError when the
  // record cannot be created or its header written.
  void Start(bool resuming);

  // Row r begins.
  void BeginRow(int r);

  // The pass ended by itself: the record is closed and is no longer current. The file stays
  // until the tables the pass changed are closed, so that a crash before then can still be
  // finished (see Finish).
  void Close();

  // The pass ended by itself and its tables are closed: the record is closed and removed.
  void Finish();

  // Used by BeginPostingStep.
  bool BeginStep(std::span<const uint8_t> current, const std::function<bool()>& present);

 private:
  void Append(std::span<const uint8_t> image);
  // Writes the entries waiting in memory after the last whole one: 0, or the Windows error of
  // the write that failed (they wait on, and a piece of them that reached the file is cut off).
  uint32_t WritePending();

  std::string path_;
  uint64_t file_size_;
  uint64_t file_hash_;
  bool resuming_ = false;
  int row_ = 0;
  int step_ = 0;
  int last_row_begun_ = 0;
  int64_t valid_length_ = 0;
  // (row, step) -> the image's length and digest
  std::map<std::pair<int, int>, std::pair<uint32_t, uint64_t>> images_;
  platform::Handle handle_;
  std::vector<uint8_t> pending_;  // entries not written yet
};

// Starts the next step of the row being posted. `current` is what the step is about to change
// as it stands (an account record before a totals update; empty for an add); `present` tells,
// for an add, whether its record is on file. False when the step must be passed over: the
// interrupted pass did it. Without a current posting record every step runs.
bool BeginPostingStep(std::span<const uint8_t> current, const std::function<bool()>& present);

}  // namespace qx::subledger

#endif  // QX_SUBLEDGER_POSTING_RECORD_H_
