// A small, believable demo company for trying the import at once: the payables and receivables
// settings with the year starting on 1 January of a Buddhist-era year and period 13 (January of
// that year) the first open one, a chart of accounts, twenty creditors, thirty customers, and
// sample CSV files in its "samples" folder: for each kind one file that imports cleanly (every
// row kind) and one whose rows show every validation message.
//
// The company's tables are made through the access layer with the layouts of the import, so
// they hold everything the import needs. Of the suite's own fields the demo fills only the code
// and the name; the rest of each record is zero. The same layout serves the accounts
// (GLFILE01, 1398 bytes), the creditors (APFILE01, 2322 bytes) and the customers (ARFILE01,
// 2259 bytes):
//
//   OFFSET  SIZE  DESCRIPTION
//   0       4     record header, zero
//   4       11    string[10] code: key 1 of the table
//   15      61    string[60] name
//
// Keys: creditors and customers have key 1 the code and key 2 the name cut to 30. Accounts have
// key 1 the code; keys 2 (11 bytes) and 3 (21 bytes), which belong to the suite's ledger
// program, get "1" + the code padded to 10 and the code padded to 10 + the name, so that they
// stay unique.
#ifndef QX_DEMO_DEMO_COMPANY_H_
#define QX_DEMO_DEMO_COMPANY_H_

#include <cstdint>
#include <string>
#include <vector>

#include "common/short_string.h"

namespace qx::demo {

inline constexpr char kSamplesFolder[] = "samples";
inline constexpr char kPayablesCleanSample[] = "ap_clean.csv";
inline constexpr char kPayablesFailingSample[] = "ap_failing.csv";
inline constexpr char kReceivablesCleanSample[] = "ar_clean.csv";
inline constexpr char kReceivablesFailingSample[] = "ar_failing.csv";

namespace demo_record {
inline constexpr common::ShortStringField kCode{4, 10};
inline constexpr common::ShortStringField kName{15, 60};
}  // namespace demo_record

// A code and its name, both code page 874.
struct DemoEntry {
  std::string code;
  std::string name;
};

struct DemoCompanyOptions {
  int rows = 0;       // 0: the small clean samples; otherwise this many rows in each clean file
  uint32_t seed = 1;  // varies the parties, amounts and random dates of generated rows
  bool random_dates = false;  // generated rows dated at random, not in the order of their numbers
  std::string year;           // two-digit Buddhist-era year of the year start; empty: this year's
};

// The chart of accounts of the demo.
const std::vector<DemoEntry>& DemoAccounts();

// The twenty creditors of the demo.
const std::vector<DemoEntry>& DemoCreditors();

// The thirty customers of the demo.
const std::vector<DemoEntry>& DemoCustomers();

// The two-digit year of `options`: its own, or this year's in the Buddhist era.
std::string DemoYear(const DemoCompanyOptions& options);

// The payables file that imports cleanly: every row kind ("A", "C", "H", "X"), or options.rows
// rows with unique document numbers. Code page 874, CR LF.
std::string PayablesCleanCsv(const DemoCompanyOptions& options);

// The payables file whose rows show every validation message, the number cells included.
std::string PayablesFailingCsv(const DemoCompanyOptions& options);

// The receivables file that imports cleanly: every row kind ("I", "C", "H", "T", "X"), or
// options.rows rows with unique document numbers.
std::string ReceivablesCleanCsv(const DemoCompanyOptions& options);

// The receivables file whose rows show every validation message, the number cells included.
std::string ReceivablesFailingCsv(const DemoCompanyOptions& options);

// Makes `directory` (created when missing) a demo company with its samples. Throws
// std::runtime_error, changing nothing, when the directory cannot be made or already holds
// APINFO.DAT or ARINFO.DAT; a table that cannot be made ends the program (common::ProgramEnd).
// The current directory is the same afterwards.
void MakeDemoCompany(const std::string& directory, const DemoCompanyOptions& options);

}  // namespace qx::demo

#endif  // QX_DEMO_DEMO_COMPANY_H_
