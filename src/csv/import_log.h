// The import log of one run: one line per failing row, written beside the CSV file. The file is
// created, overwriting a log of an earlier run, when the first line arrives, so a run in which no
// row fails leaves an earlier log untouched. Every line ends in CR LF; its bytes are written as
// given (code page 874, no byte-order mark).
#ifndef QX_CSV_IMPORT_LOG_H_
#define QX_CSV_IMPORT_LOG_H_

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "csv/import_grid.h"

namespace qx::csv {

inline constexpr char kPayablesLogName[] = "qximport_ap.log";
inline constexpr char kReceivablesLogName[] = "qximport_ar.log";

// The directory part of `csv_path`, up to and including its last "/"; empty when it has none.
std::string LogDirectoryOf(std::string_view csv_path);

// The log line of row `r`: "#" r "|" cell (0, r) "|" first byte of cell (1, r) "|" cell (2, r)
// "| -> " and the row's messages.
std::string LogLine(const ImportGrid& grid, int r, std::string_view messages);

class ImportLog {
 public:
  // A log of no lines yet, to be written to `directory` + `file_name`; ErrorFlag() is false.
  ImportLog(std::string directory, std::string file_name);
  ~ImportLog();

  ImportLog(const ImportLog&) = delete;
  ImportLog& operator=(const ImportLog&) = delete;

  // Raises the error flag and appends `line` and CR LF, creating the file first when it is not
  // open. When the file cannot be created the line is lost, and the next line tries again.
  void Write(std::string_view line);

  // True once any line was written or attempted.
  bool ErrorFlag() const { return error_flag_; }

  // True while the file is open.
  bool IsOpen() const { return file_ != nullptr; }

  // Closes the file if it is open. A later Write creates it again.
  void Close();

  // The log directory followed by the file name.
  const std::string& Path() const { return path_; }

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  std::string path_;
  std::unique_ptr<std::FILE, FileCloser> file_;
  bool error_flag_ = false;
};

}  // namespace qx::csv

#endif  // QX_CSV_IMPORT_LOG_H_
