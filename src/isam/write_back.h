// Kept writes of a data file: while a write batch holds its table's lock, the records it adds
// and rewrites stay in memory and reach the file together when the batch commits, a few long
// writes instead of one per record, and the reads of the batch see them (engine_file.h).
//
// The bytes are kept as runs that neither overlap nor touch, in position order: a write that
// overlaps or touches runs joins them into one, its own bytes over theirs, so the runs hold
// exactly what the file would after the same writes made one by one. Writing them out in any
// order leaves the file as those writes would have; only the moment differs.
#ifndef QX_ISAM_WRITE_BACK_H_
#define QX_ISAM_WRITE_BACK_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace qx::isam {

class WriteBack {
 public:
  // How much of a range the kept bytes cover.
  enum class Cover { kNone, kSome, kAll };

  // Writes before `from` (the data file's header slot) are never kept: they go to the file at
  // once, after the kept bytes.
  explicit WriteBack(int64_t from) : from_(from) {}

  int64_t from() const { return from_; }
  bool empty() const { return runs_.empty(); }
  // The bytes kept, for the bound on memory.
  size_t size() const { return size_; }

  // Keeps `count` bytes at `position` (at least from()). False when there is no memory for them;
  // the kept bytes are then as before.
  bool Keep(int64_t position, const uint8_t* bytes, uint32_t count);

  // Copies the range into `out` when the kept bytes cover it whole.
  Cover Read(int64_t position, uint32_t count, uint8_t* out) const;

  // The runs in position order, for writing them out.
  const std::map<int64_t, std::vector<uint8_t>>& runs() const { return runs_; }

  // Forgets the runs before `position` (the ones written out).
  void DropBefore(int64_t position);

 private:
  int64_t from_;
  size_t size_ = 0;
  std::map<int64_t, std::vector<uint8_t>> runs_;  // by first position
};

}  // namespace qx::isam

#endif  // QX_ISAM_WRITE_BACK_H_
