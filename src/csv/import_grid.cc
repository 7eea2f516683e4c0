#include "csv/import_grid.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "common/cp874.h"

namespace qx::csv {

namespace {

constexpr size_t kNone = std::string_view::npos;
constexpr char kQuote = '"';
constexpr char kCtrlZ = 26;
constexpr char kVerticalTab = 11;
constexpr size_t kReadBlockSize = 1 << 20;

// The grid's offsets are 32 bits and its cell and row numbers are ints.
constexpr uint64_t kMaxArenaBytes = std::numeric_limits<uint32_t>::max();
constexpr uint64_t kMaxCells = std::numeric_limits<int32_t>::max();
constexpr uint64_t kMaxRows = std::numeric_limits<int32_t>::max() - 1;

// Run counts and plain counts of every byte value in one line.
struct ByteCounts {
  std::array<size_t, 256> runs{};
  std::array<size_t, 256> plain{};
};

ByteCounts CountBytes(std::string_view line) {
  ByteCounts counts;
  size_t i = 0;
  while (i < line.size()) {
    const unsigned char byte = static_cast<unsigned char>(line[i]);
    size_t end = i + 1;
    while (end < line.size() && line[end] == line[i]) ++end;
    const size_t length = end - i;
    counts.plain[byte] += length;
    if (end == line.size() || length % 2 == 1) ++counts.runs[byte];
    i = end;
  }
  return counts;
}

// One pass of the delimiter choice: `count(candidate)` gives the candidate's count, or 0 when it
// does not qualify in this pass.
template <typename CountFn>
void ChooseInPass(CountFn count, size_t* best, std::optional<char>* delimiter) {
  for (char candidate : kDelimiterCandidates) {
    const size_t n = count(static_cast<unsigned char>(candidate));
    if (n > *best) {
      *best = n;
      *delimiter = candidate;
    }
  }
}

// The closing quote of a quoted field whose text starts at `from`, or kNone: the first quote that
// ends an odd-length run of quotes and is followed by another character, or a quote that ends
// the line. The run that `from` starts in is seen from `from` on.
//
// The searches of one line take linear time together: a search that finds its quote scans only
// the field it returns, and at most one search per line finds none. Every later quoted field
// starts with a run of quotes that the failed search saw whole, so of even length and followed
// by another character, and that run less its opening quote closes the field.
size_t FindClosingQuote(std::string_view line, size_t from) {
  for (size_t begin = from; (begin = line.find(kQuote, begin)) != kNone;) {
    size_t end = begin;
    while (end < line.size() && line[end] == kQuote) ++end;
    if (end == line.size() || (end - begin) % 2 == 1) return end - 1;
    begin = end;
  }
  return kNone;
}

}  // namespace

std::optional<char> ChooseDelimiter(std::string_view first, std::string_view second) {
  const ByteCounts a = CountBytes(first);
  const ByteCounts b = CountBytes(second);
  size_t best = 0;
  std::optional<char> delimiter;
  ChooseInPass([&](unsigned char c) { return a.runs[c] == b.runs[c] ? a.runs[c] : 0; }, &best,
               &delimiter);
  if (best == 0) {
    ChooseInPass([&](unsigned char c) { return a.plain[c] == b.plain[c] ? a.plain[c] : 0; }, &best,
                 &delimiter);
  }
  if (best == 0) {
    ChooseInPass([&](unsigned char c) { return std::max(a.plain[c], b.plain[c]); }, &best,
                 &delimiter);
  }
  return delimiter;
}

// Turns a stream of bytes into the rows of a grid. Bytes arrive in blocks of any size; lines are
// assembled, and the first two are held back until the delimiter is chosen from them.
class GridBuilder {
 public:
  GridBuilder(ImportGrid* grid, std::string source) : grid_(grid), source_(std::move(source)) {
    grid_->row_first_cell_.assign(1, 0);
  }

  // Takes the next block of the file.
  void Feed(std::string_view bytes) {
    while (!bytes.empty() && !input_ended_) {
      const size_t line_end = bytes.find('\n');
      AppendToLine(bytes.substr(0, line_end));
      if (line_end == kNone) return;
      if (!input_ended_) EndLine();
      bytes.remove_prefix(line_end + 1);
    }
  }

  // Ends the input: the last line needs no line end.
  void Finish() {
    if (!line_.empty()) TakeLine(line_);
    line_.clear();
    if (!delimiter_chosen_) ChooseAndFlush();
  }

 private:
  void AppendToLine(std::string_view bytes) {
    if (skipping_rest_of_line_) return;
    const size_t ctrl_z = bytes.find(kCtrlZ);
    AppendWithoutCr(bytes.substr(0, ctrl_z));
    if (ctrl_z == kNone) return;
    if (line_.empty()) {
      input_ended_ = true;
    } else {
      skipping_rest_of_line_ = true;
    }
  }

  void AppendWithoutCr(std::string_view bytes) {
    size_t cr;
    while ((cr = bytes.find('\r')) != kNone) {
      line_.append(bytes.data(), cr);
      bytes.remove_prefix(cr + 1);
    }
    line_.append(bytes);
  }

  void EndLine() {
    TakeLine(line_);
    line_.clear();
    skipping_rest_of_line_ = false;
  }

  void TakeLine(std::string_view line) {
    if (delimiter_chosen_) {
      SplitLine(line);
      return;
    }
    held_lines_.emplace_back(line);
    if (held_lines_.size() == 2) ChooseAndFlush();
  }

  void ChooseAndFlush() {
    const std::string_view first = held_lines_.size() > 0 ? held_lines_[0] : std::string_view();
    const std::string_view second = held_lines_.size() > 1 ? held_lines_[1] : std::string_view();
    grid_->delimiter_ = ChooseDelimiter(first, second);
    delimiter_chosen_ = true;
    for (const std::string& line : held_lines_) SplitLine(line);
    held_lines_.clear();
  }

  void SplitLine(std::string_view line) {
    size_t pos = 0;
    if (grid_->delimiter_) pos = SplitDelimitedFields(line, *grid_->delimiter_);
    AddLastField(line.substr(pos));
    EndRow();
  }

  // Stores the fields that a delimiter ends; returns where the rest of the line starts.
  size_t SplitDelimitedFields(std::string_view line, char delimiter) {
    const size_t last_delimiter = line.rfind(delimiter);
    size_t pos = 0;
    while (last_delimiter != kNone && pos <= last_delimiter) {
      if (line[pos] == kQuote) {
        pos = TakeQuotedField(line, pos, delimiter);
      } else {
        const size_t end = line.find(delimiter, pos);
        AddField(line.substr(pos, end - pos));
        pos = end + 1;
      }
    }
    return pos;
  }

  size_t TakeQuotedField(std::string_view line, size_t quote, char delimiter) {
    const size_t close = FindClosingQuote(line, quote + 1);
    size_t rest = quote + 1;
    if (close == kNone) {
      AddField({});
    } else {
      AddField(line.substr(quote + 1, close - quote - 1));
      rest = close + 1;
    }
    const size_t end = line.find(delimiter, rest);
    return end == kNone ? line.size() : end + 1;
  }

  void AddLastField(std::string_view rest) {
    if (rest.empty()) return;
    if (rest.front() == kQuote) rest.remove_prefix(1);
    if (!rest.empty() && rest.back() == kQuote) rest.remove_suffix(1);
    AddField(rest);
  }

  // Stores one field: quote pairs collapse to one quote, vertical tabs become CR LF.
  void AddField(std::string_view text) {
    std::string& arena = grid_->arena_;
    size_t i = 0;
    while (i < text.size()) {
      const size_t start = i;
      while (i < text.size() && text[i] != kQuote && text[i] != kVerticalTab) ++i;
      arena.append(text.data() + start, i - start);
      if (i == text.size()) break;
      if (text[i] == kVerticalTab) {
        arena.append("\r\n");
        ++i;
      } else {
        arena.push_back(kQuote);
        i += (i + 1 < text.size() && text[i + 1] == kQuote) ? 2 : 1;
      }
    }
    if (arena.size() > kMaxArenaBytes || grid_->cell_ends_.size() >= kMaxCells) TooLarge();
    grid_->cell_ends_.push_back(static_cast<uint32_t>(arena.size()));
  }

  void EndRow() {
    std::vector<uint32_t>& rows = grid_->row_first_cell_;
    if (rows.size() > kMaxRows) TooLarge();
    const uint32_t cells = static_cast<uint32_t>(grid_->cell_ends_.size());
    grid_->col_count_ = std::max(grid_->col_count_, static_cast<int>(cells - rows.back()));
    rows.push_back(cells);
  }

  [[noreturn]] void TooLarge() const {
    throw std::runtime_error("File too large to load: " + common::PathForMessage(source_));
  }

  ImportGrid* grid_;
  std::string source_;
  std::string line_;
  std::vector<std::string> held_lines_;
  bool skipping_rest_of_line_ = false;  // a Ctrl-Z ended the line's text
  bool input_ended_ = false;            // a Ctrl-Z before any text ended the input
  bool delimiter_chosen_ = false;
};

ImportGrid::ImportGrid() : row_first_cell_(1, 0) {}

ImportGrid::ImportGrid(ImportGrid&&) noexcept = default;
ImportGrid& ImportGrid::operator=(ImportGrid&&) noexcept = default;

void ImportGrid::Load(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    throw std::runtime_error("Cannot open file " + common::PathForMessage(path));
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) throw std::runtime_error("Cannot open file " + common::PathForMessage(path));

  ImportGrid grid;
  // Cells never hold more bytes than the file but for vertical tabs, so one reservation
  // avoids copying the arena while it grows.
  const uintmax_t size = std::filesystem::file_size(path, error);
  if (!error) grid.arena_.reserve(static_cast<size_t>(std::min<uintmax_t>(size, kMaxArenaBytes)));

  GridBuilder builder(&grid, path);
  std::vector<char> block(kReadBlockSize);
  size_t count;
  while ((count = std::fread(block.data(), 1, block.size(), file.get())) > 0) {
    builder.Feed(std::string_view(block.data(), count));
  }
  if (std::ferror(file.get()))
    throw std::runtime_error("Cannot read file " + common::PathForMessage(path));
  builder.Finish();
  *this = std::move(grid);
}

void ImportGrid::LoadBytes(std::string_view bytes) {
  ImportGrid grid;
  grid.arena_.reserve(bytes.size());
  GridBuilder builder(&grid, "(text)");
  builder.Feed(bytes);
  builder.Finish();
  *this = std::move(grid);
}

int ImportGrid::FieldCount(int r) const {
  if (r < 0 || r >= RowCount()) return 0;
  return static_cast<int>(row_first_cell_[r + 1] - row_first_cell_[r]);
}

std::string_view ImportGrid::Cell(int c, int r) const {
  if (c < 0 || c >= FieldCount(r)) return {};
  const uint32_t index = row_first_cell_[r] + static_cast<uint32_t>(c);
  const uint32_t begin = index == 0 ? 0 : cell_ends_[index - 1];
  return std::string_view(arena_.data() + begin, cell_ends_[index] - begin);
}

}  // namespace qx::csv
