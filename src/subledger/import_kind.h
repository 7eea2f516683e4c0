// What one subledger kind (payables or receivables) plugs into the import run: its settings
// (information file, header cells, log name, messages), its file set, and its row code (the
// validation of a row and its posting). The import run knows the kinds only through this.
#ifndef QX_SUBLEDGER_IMPORT_KIND_H_
#define QX_SUBLEDGER_IMPORT_KIND_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "csv/import_grid.h"
#include "csv/import_log.h"
#include "isam/engine.h"
#include "subledger/file_set.h"
#include "subledger/posting_report.h"

namespace qx::subledger {

// Checks data row r (1..RowCount - 1) of the grid it was made for and writes its log line, if
// any, to the log.
using RowCheck = std::function<void(int r, csv::ImportLog& log)>;

// One header cell of a kind: its column in row 0 and its heading (code page 874).
struct ExpectedHeading {
  int column;
  std::string heading;
};

// Texts are code page 874.
struct ImportKind {
  FileSet* files = nullptr;                  // the kind's file set; its information file must exist
  std::string missing_info_message;          // shown when the information file does not
  int minimum_columns = 0;                   // ColCount below this fails the header check
  std::vector<ExpectedHeading> header;       // the header cells, in the order they are tested
  std::string log_name;                      // the import log's file name
  std::string refusal_message;               // shown when a row failed
  uint8_t engine_mode = isam::kNetworkMode;  // the engine's mode while the set is open
  // Prepares the validation pass over a loaded grid (which outlives the check).
  std::function<RowCheck(const csv::ImportGrid& grid)> prepare_validation;
  // Builds and posts row r; false when the posting must stop at this row. Throws
  // common::ConversionError for a number cell that does not convert.
  std::function<bool(const csv::ImportGrid& grid, int r, PostingReport& report)> post_row;
};

// "ไม่สามารถนำเข้าได้. โปรดดูรายละเอียดใน " followed by `log_name`: the refusal message of a
// kind whose import log is `log_name`.
std::string RefusalMessage(std::string_view log_name);

}  // namespace qx::subledger

#endif  // QX_SUBLEDGER_IMPORT_KIND_H_
