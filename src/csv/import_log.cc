/*
 * Builds import log lines from grid rows and writes them to a file that opens on the first Write.
 * LogLine and LogDirectoryOf are plain string helpers; ImportLog owns the FILE handle, which Close
 * or the destructor releases.
 */
#include "csv/import_log.h"

#include <utility>

namespace qx::csv {

std::string LogDirectoryOf(std::string_view csv_path) {
  const size_t slash = csv_path.rfind('/');
  if (slash == std::string_view::npos) return {};
  return std::string(csv_path.substr(0, slash + 1));
}

std::string LogLine(const ImportGrid& grid, int r, std::string_view messages) {
  const std::string_view code_cell = grid.Cell(1, r);
  std::string line = "#" + std::to_string(r);
  line.append("|").append(grid.Cell(0, r));
  // Only the first byte of cell (1, r) is logged; an empty cell adds nothing between the bars.
  line.append("|").append(code_cell.substr(0, 1));
  line.append("|").append(grid.Cell(2, r));
  line.append("| -> ").append(messages);
  return line;
}

ImportLog::ImportLog(std::string directory, std::string file_name)
    : path_(std::move(directory) + file_name) {}

ImportLog::~ImportLog() = default;

void ImportLog::Write(std::string_view line) {
  error_flag_ = true;
  if (!file_) file_.reset(std::fopen(path_.c_str(), "wb"));
  if (!file_) return;
  std::fwrite(line.data(), 1, line.size(), file_.get());
  std::fwrite("\r\n", 1, 2, file_.get());
}

void ImportLog::Close() { file_.reset(); }

}  // namespace qx::csv
