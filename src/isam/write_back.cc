#include "isam/write_back.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qx::isam {

bool WriteBack::Keep(int64_t position, const uint8_t* bytes, uint32_t count) {
  if (count == 0) return true;
  const int64_t end = position + count;
  // The first run that overlaps or touches [position, end): the last one starting at or before
  // `position`, when it reaches it, else the first one after.
  auto first = runs_.upper_bound(position);
  if (first != runs_.begin()) {
    auto before = std::prev(first);
    if (before->first + static_cast<int64_t>(before->second.size()) >= position) first = before;
  }
  auto last = first;
  while (last != runs_.end() && last->first <= end) ++last;
  try {
    if (first == last) {
      runs_.emplace_hint(last, position, std::vector<uint8_t>(bytes, bytes + count));
      size_ += count;
      return true;
    }
    std::vector<uint8_t>& run = first->second;
    const int64_t start = first->first;
    const int64_t run_end = start + static_cast<int64_t>(run.size());
    if (std::next(first) == last && start <= position) {
      // Within one run, or lengthening it: the usual rewrite of a record, or the next record
      // added after the last one.
      // The bytes past the run are appended as they are, room made first (for many more at
      // once), so that nothing changes when there is none.
      const size_t length = static_cast<size_t>(std::max(end, run_end) - start);
      if (length > run.capacity()) run.reserve(std::max(length, 2 * run.capacity()));
      const size_t within = static_cast<size_t>(std::min(end, run_end) - position);
      std::memcpy(run.data() + (position - start), bytes, within);
      if (end > run_end) {
        run.insert(run.end(), bytes + within, bytes + count);
        size_ += static_cast<size_t>(end - run_end);
      }
      return true;
    }
    // Several runs, or one beginning after `position`: they become one.
    const int64_t joined_start = std::min(start, position);
    const auto tail = std::prev(last);
    const int64_t joined_end =
        std::max(end, tail->first + static_cast<int64_t>(tail->second.size()));
    std::vector<uint8_t> joined(static_cast<size_t>(joined_end - joined_start));
    size_t dropped = 0;
    for (auto it = first; it != last; ++it) {
      std::memcpy(joined.data() + (it->first - joined_start), it->second.data(), it->second.size());
      dropped += it->second.size();
    }
    std::memcpy(joined.data() + (position - joined_start), bytes, count);
    runs_.erase(first, last);
    size_ = size_ - dropped + joined.size();
    runs_.emplace(joined_start, std::move(joined));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

WriteBack::Cover WriteBack::Read(int64_t position, uint32_t count, uint8_t* out) const {
  if (runs_.empty() || count == 0) return Cover::kNone;
  const int64_t end = position + count;
  auto it = runs_.upper_bound(position);
  if (it != runs_.begin()) {
    const auto before = std::prev(it);
    const int64_t before_end = before->first + static_cast<int64_t>(before->second.size());
    if (before_end >= end) {
      std::memcpy(out, before->second.data() + (position - before->first), count);
      return Cover::kAll;
    }
    if (before_end > position) return Cover::kSome;
  }
  return it != runs_.end() && it->first < end ? Cover::kSome : Cover::kNone;
}

void WriteBack::DropBefore(int64_t position) {
  for (auto it = runs_.begin(); it != runs_.end() && it->first < position;) {
    size_ -= it->second.size();
    it = runs_.erase(it);
  }
}

}  // namespace qx::isam
