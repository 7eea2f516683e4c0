/*
 * Builds a demonstration company in a folder, plus the CSV sample files that go with it.
 * MakeDemoCompany enters the folder and refuses one that already holds a subledger info file. It
 * then writes each side's info file and adds the demo accounts, creditors and customers as ISAM
 * records under a single-user engine, and finally writes four CSV samples. The CSV builders are
 * public as well: each gets the year through DemoYear and turns rows of UTF-8 cells into one
 * converted text. Clean rows are either the fixed samples or, when options.rows is above zero,
 * seeded generated rows.
 */
#include "demo/demo_company.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <span>
#include <stdexcept>
#include <string_view>

#include "common/cp874.h"
#include "common/dates.h"
#include "datafiles/data_access.h"
#include "datafiles/flat_file.h"
#include "isam/engine.h"
#include "ledger/ledger_files.h"
#include "payables/payables_columns.h"
#include "payables/payables_files.h"
#include "payables/payables_layout.h"
#include "platform/directories.h"
#include "receivables/receivables_columns.h"
#include "receivables/receivables_files.h"
#include "receivables/receivables_layout.h"

namespace qx::demo {

namespace {

using Row = std::vector<std::string>;  // cells in UTF-8, converted when the file is written

// A row's cell count is the further-amount column's index plus one, so that column is a row's last
// cell.
constexpr int kPayablesColumns = payables::column::kFurtherAmount + 1;
constexpr int kReceivablesColumns = receivables::column::kFurtherAmount + 1;

// The headings of the demo's files; the import checks only columns 2, 8 and 11 (payables) and
// 4, 8 and 11 (receivables).
const Row& PayablesHeadings() {
  // Built on first use and kept; the cells are UTF-8 like every Row and are converted with the
  // rest of the text in CsvText.
  static const Row kHeadings = {
      "วันที่",    "ประเภท", "รหัสเจ้าหนี้",  "เลขที่ใบกำกับ",      "จำนวนวันเครดิต",  "รหัสบัญชี",    "จำนวนเงิน",
      "ส่วนลด",  "ภาษีซื้อ",  "หมายเหตุ",   "วันครบกำหนด",      "เลขที่จัดลำดับภาษี", "วันที่ภาษี",    "เลขที่เช็ค",
      "ธนาคาร", "วันที่เช็ค", "รหัสบัญชีอื่นๆ", "รายละเอียดการจ่าย", "วันที่จ่ายเงิน",     "จำนวนเงินอื่น"};
  return kHeadings;
}

const Row& ReceivablesHeadings() {
  static const Row kHeadings = {"วันที่",          "ประเภท",      "เลขที่ใบกำกับ",     "จำนวนวันเครดิต",
                                "รหัสลูกค้า",      "รหัสบัญชี",      "จำนวนเงิน",       "ส่วนลด",
                                "ภาษีขาย",       "วันครบกำหนด",  "รหัสอ้างอิง",       "หมายเหตุ",
                                "ธนาคาร",       "เลขที่เช็ค",     "วันที่เช็ค",         "เลขที่บัตร",
                                "รายละเอียดบัตร", "วันหมดอายุบัตร", "รายละเอียดการรับ", "รหัสบัญชีอื่นๆ",
                                "วันที่รับเงิน",     "จำนวนเงินอื่น"};
  return kHeadings;
}

std::vector<DemoEntry> Entries(std::initializer_list<std::pair<const char*, const char*>> list) {
  std::vector<DemoEntry> entries;
  // Only the name goes through common::Tis; the code is stored as written.
  for (const auto& [code, name] : list) entries.push_back({code, common::Tis(name)});
  return entries;
}

// A cell as the CSV file holds it: quoted when it holds a comma or a quote.
std::string CsvCell(std::string_view cell) {
  // Only a comma or a double quote forces quoting, and inner quotes are doubled: a"b becomes
  // "a""b" and 1,250.50 becomes "1,250.50".
  if (cell.find_first_of(",\"") == std::string_view::npos) return std::string(cell);
  std::string quoted = "\"";
  for (char c : cell) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string CsvLine(const Row& row) {
  std::string line;
  // Cells are joined with commas and each line ends in CR LF, which WriteSample keeps because it
  // writes in binary mode.
  for (size_t c = 0; c < row.size(); ++c) line += (c ? "," : "") + CsvCell(row[c]);
  return line + "\r\n";
}

std::string CsvText(const Row& headings, const std::vector<Row>& rows) {
  std::string text = CsvLine(headings);
  for (const Row& row : rows) text += CsvLine(row);
  // The whole text, headings included, is converted in one call after it is assembled, so quoting
  // is decided on the UTF-8 cells.
  return common::Tis(text);
}

// The two-digit year `years_back` years before `year`.
std::string YearBefore(const std::string& year, int years_back) {
  char text[3];
  // The remainder is taken twice so that a year before 00 wraps instead of going negative: "00"
  // one year back gives ((0 - 1) % 100 + 100) % 100 = 99, printed "99"; "69" two years back gives
  // "67".
  std::snprintf(text, sizeof text, "%02d", ((std::stoi(year) - years_back) % 100 + 100) % 100);
  return text;
}

std::string Date(int day, int month, const std::string& year) {
  char text[32];
  // Day and month are zero-padded and the year text is appended as given, so Date(5, 1, "69") is
  // "05/01/69".
  std::snprintf(text, sizeof text, "%02d/%02d/", day, month);
  return text + year;
}

std::string Numbered(const char* prefix, int number, int digits) {
  char text[16];
  // The width comes from digits through the * in the format, so Numbered("PV", 7, 8) is
  // "PV00000007"; the 16-byte buffer holds at most 15 digits.
  std::snprintf(text, sizeof text, "%0*d", digits, number);
  return prefix + std::string(text);
}

std::string Cents(uint64_t cents) {
  char text[32];
  // Whole cents are split into units and a two-digit remainder, so 125050 gives "1250.50"; no
  // thousands separator is added.
  std::snprintf(text, sizeof text, "%llu.%02llu", static_cast<unsigned long long>(cents / 100),
                static_cast<unsigned long long>(cents % 100));
  return text;
}

Row PayablesRow(const std::string& date, const char* kind, const std::string& creditor,
                const std::string& number, const std::string& amount) {
  // Every payables row starts with all cells empty. It then gets fixed values: credit days 30,
  // account 5100, VAT 7%, a tax sequence number built from the document number, and a tax date
  // equal to the document date. Callers overwrite single cells afterwards.
  Row row(kPayablesColumns);
  row[payables::column::kDate] = date;
  row[payables::column::kKind] = kind;
  row[payables::column::kCreditor] = creditor;
  row[payables::column::kDocumentNumber] = number;
  row[payables::column::kCreditDays] = "30";
  row[payables::column::kAccount] = "5100";
  row[payables::column::kAmount] = amount;
  row[payables::column::kVat] = "7%";
  row[payables::column::kTaxSequenceNumber] = "TX-" + number;
  row[payables::column::kTaxDate] = date;
  return row;
}

// Cheque cells, which callers set for rows of kind H.
void SetCheque(Row& row, const std::string& number, const char* bank, const std::string& date) {
  row[payables::column::kChequeNumber] = number;
  row[payables::column::kChequeBank] = bank;
  row[payables::column::kChequeDate] = date;
}

// Other-payment cells, which callers set for rows of kind X.
void SetOtherPayment(Row& row, const char* account, const char* description,
                     const std::string& date) {
  row[payables::column::kPaymentAccount] = account;
  row[payables::column::kPaymentDescription] = description;
  row[payables::column::kPaymentDate] = date;
}

Row ReceivablesRow(const std::string& date, const char* kind, const std::string& number,
                   const std::string& customer, const std::string& amount) {
  // Receivables rows get credit days 30, account 4100 and VAT 7%; unlike payables rows, they get
  // no tax sequence number or tax date.
  Row row(kReceivablesColumns);
  row[receivables::column::kDate] = date;
  row[receivables::column::kKind] = kind;
  row[receivables::column::kDocumentNumber] = number;
  row[receivables::column::kCreditDays] = "30";
  row[receivables::column::kCustomer] = customer;
  row[receivables::column::kAccount] = "4100";
  row[receivables::column::kAmount] = amount;
  row[receivables::column::kVat] = "7%";
  return row;
}

// The bank comes before the number here, the reverse of SetCheque.
void SetReceivedCheque(Row& row, const char* bank, const std::string& number,
                       const std::string& date) {
  row[receivables::column::kChequeBank] = bank;
  row[receivables::column::kChequeNumber] = number;
  row[receivables::column::kChequeDate] = date;
}

// Card cells, which callers set for rows of kind T.
void SetCard(Row& row, const std::string& number, const char* detail, const char* expiry) {
  row[receivables::column::kCardNumber] = number;
  row[receivables::column::kCardDetail] = detail;
  row[receivables::column::kCardExpiry] = expiry;
}

// The description comes before the account here, the reverse of SetOtherPayment.
void SetReceivedOther(Row& row, const char* description, const char* account,
                      const std::string& date) {
  row[receivables::column::kPaymentDescription] = description;
  row[receivables::column::kPaymentAccount] = account;
  row[receivables::column::kPaymentDate] = date;
}

// The dates and amounts of generated rows, the same for the same seed.
class RowDice {
 public:
  explicit RowDice(uint32_t seed) : engine_(seed) {}
  // n must be above zero. Draws are taken in call order, so changing the order or number of calls
  // per row changes every later date, party and amount for the same seed.
  int Below(uint32_t n) { return static_cast<int>(engine_() % n); }
  // Amounts run from 10000 to 9999999 cents, that is from 100.00 to 99999.99, printed by Cents
  // without a separator.
  std::string Amount() { return Cents(10000 + static_cast<uint64_t>(engine_() % 9990000)); }

  // The date of generated row `i` of `rows` in `year`. An exported file lists its documents in
  // the order they were issued, so the dates climb with the document numbers over the 336 days
  // of twelve 28-day months; with random_dates every row draws any of those days instead.
  std::string RowDate(const DemoCompanyOptions& options, int i, const std::string& year) {
    constexpr int kDays = 12 * 28;
    // Without random_dates the day is (i - 1) * 336 / rows: 0 for row 1, at most 335 for the last
    // row. The 64-bit product keeps large row counts from overflowing. With 672 rows, row 3 gives
    // 2 * 336 / 672 = 1, the second of January. A random date takes a draw, so the same seed
    // yields other parties and amounts than it does without one.
    const int day = options.random_dates
                        ? Below(kDays)
                        : static_cast<int>(static_cast<int64_t>(i - 1) * kDays / options.rows);
    // Day 0 becomes 01/01 and day 335 becomes 28/12: the day of the month is day % 28 + 1 and the
    // month is day / 28 + 1.
    return Date(1 + day % 28, 1 + day / 28, year);
  }

 private:
  std::mt19937 engine_;
};

// The fixed rows used when options.rows is 0 or less. They cover the kinds A, C, H and X, a
// thousands-separated amount that CsvCell must quote, and a remark holding a comma. Cell 7 appears
// as a percentage, as a plain number and as a chained 10+5%.
std::vector<Row> SamplePayablesRows(const std::string& y) {
  std::vector<Row> rows;
  Row row = PayablesRow(Date(5, 1, y), "A", "V001", "IV6901-001", "12500.00");
  row[9] = "ซื้อวัตถุดิบ ล็อต 1";
  row[10] = Date(4, 2, y);
  rows.push_back(row);
  row = PayablesRow(Date(12, 1, y), "A", "V002", "IV6901-002", "1,250.50");
  row[7] = "5%";
  row[9] = "ซื้ออุปกรณ์สำนักงาน, แฟ้มและกระดาษ";
  row[10] = Date(11, 2, y);
  row[19] = "125.00";
  rows.push_back(row);
  row = PayablesRow(Date(20, 1, y), "C", "V003", "RC-1001", "3200.00");
  row[7] = "200";
  row[9] = "ค่าน้ำมันรถส่งของ";
  row[5] = "5200";
  rows.push_back(row);
  row = PayablesRow(Date(3, 2, y), "H", "V004", "IV-2024-77", "45000.00");
  row[7] = "10+5%";
  row[9] = "ค่าเช่าโกดังเดือนกุมภาพันธ์";
  row[5] = "5300";
  SetCheque(row, "0012345", "ธนาคารกรุงเทพ", Date(10, 2, y));
  rows.push_back(row);
  row = PayablesRow(Date(14, 2, y), "X", "V005", "E-889", "1870.25");
  row[9] = "ค่าไฟฟ้า";
  row[5] = "5400";
  SetOtherPayment(row, "1120", "โอนผ่านธนาคาร", Date(14, 2, y));
  rows.push_back(row);
  row = PayablesRow(Date(1, 3, y), "A", "V001", "IV6903-001", "8000.00");
  row[4] = "45";
  row[10] = Date(15, 4, y);
  rows.push_back(row);
  row = PayablesRow(Date(2, 3, y), "H", "V006", "SO-55120", "15750.00");
  SetCheque(row, "0012346", "ธนาคารกสิกรไทย", Date(2, 3, y));
  rows.push_back(row);
  row = PayablesRow(Date(9, 3, y), "C", "V007", "CS-0042", "990.00");
  row[8] = "0";
  rows.push_back(row);
  return rows;
}

std::vector<Row> GeneratedPayablesRows(const DemoCompanyOptions& options, const std::string& y) {
  // Kinds cycle by i % 4, so row 1 is C, row 2 H, row 3 X and row 4 A.
  static const char* const kKinds[] = {"A", "C", "H", "X"};
  // The dice is seeded from options.seed alone, so the same options always give the same file.
  RowDice dice(options.seed);
  const std::vector<DemoEntry>& creditors = DemoCreditors();
  std::vector<Row> rows;
  rows.reserve(static_cast<size_t>(options.rows));
  for (int i = 1; i <= options.rows; ++i) {
    const char* kind = kKinds[i % 4];
    const std::string date = dice.RowDate(options, i, y);
    // Below(20) stays within the 20 entries of DemoCreditors. Document numbers are PV plus the row
    // number in eight digits, so each row's number is distinct.
    Row row = PayablesRow(date, kind, creditors[static_cast<size_t>(dice.Below(20))].code,
                          Numbered("PV", i, 8), dice.Amount());
    row[7] = dice.Below(3) == 0 ? "5%" : "";
    row[9] = "ซื้อสินค้าตามใบสั่งซื้อ";
    // Only A rows get a due date (the document date), only H rows a cheque and only X rows another
    // payment.
    if (kind[0] == 'A') row[10] = date;
    if (kind[0] == 'H') SetCheque(row, Numbered("Q", i, 8), "ธนาคารไทยพาณิชย์", date);
    if (kind[0] == 'X') SetOtherPayment(row, "1120", "โอนผ่านธนาคาร", date);
    rows.push_back(std::move(row));
  }
  return rows;
}

// Fixed receivables rows covering the kinds I, C, H, T and X, including an amount that must be
// quoted and a remark holding a comma.
std::vector<Row> SampleReceivablesRows(const std::string& y) {
  std::vector<Row> rows;
  Row row = ReceivablesRow(Date(6, 1, y), "I", "INV-69-0001", "C001", "25000.00");
  row[9] = Date(5, 2, y);
  row[10] = "S01";
  row[11] = "ขายสินค้าเงินเชื่อ";
  rows.push_back(row);
  row = ReceivablesRow(Date(13, 1, y), "C", "INV-69-0002", "C002", "4,280.00");
  row[7] = "5%";
  row[11] = "ขายหน้าร้าน, ชำระเงินสด";
  rows.push_back(row);
  row = ReceivablesRow(Date(21, 1, y), "H", "INV-69-0003", "C003", "18500.00");
  row[11] = "รับเช็คล่วงหน้า";
  SetReceivedCheque(row, "ธนาคารกรุงไทย", "7788001", Date(28, 1, y));
  rows.push_back(row);
  row = ReceivablesRow(Date(2, 2, y), "T", "INV-69-0004", "C004", "3600.00");
  row[7] = "100";
  SetCard(row, "4111-XXXX-XXXX-1111", "VISA", "12/2028");
  rows.push_back(row);
  row = ReceivablesRow(Date(15, 2, y), "X", "INV-69-0005", "C005", "9999.99");
  row[11] = "รับโอนเงิน";
  SetReceivedOther(row, "โอนเข้าบัญชีออมทรัพย์", "1120", Date(15, 2, y));
  rows.push_back(row);
  row = ReceivablesRow(Date(1, 3, y), "I", "INV-69-0006", "C001", "60000.00");
  row[3] = "60";
  row[7] = "10+2%";
  row[9] = Date(30, 4, y);
  row[21] = "500.00";
  rows.push_back(row);
  return rows;
}

std::vector<Row> GeneratedReceivablesRows(const DemoCompanyOptions& options, const std::string& y) {
  // Kinds cycle by i % 5, so row 1 is C and row 5 is I.
  static const char* const kKinds[] = {"I", "C", "H", "T", "X"};
  // Seeding with seed + 1 keeps the receivables draws from repeating the payables draws of the
  // same seed.
  RowDice dice(options.seed + 1);
  const std::vector<DemoEntry>& customers = DemoCustomers();
  std::vector<Row> rows;
  rows.reserve(static_cast<size_t>(options.rows));
  for (int i = 1; i <= options.rows; ++i) {
    const char* kind = kKinds[i % 5];
    const std::string date = dice.RowDate(options, i, y);
    Row row = ReceivablesRow(date, kind, Numbered("SV", i, 8),
                             customers[static_cast<size_t>(dice.Below(30))].code, dice.Amount());
    row[7] = dice.Below(3) == 0 ? "5%" : "";
    row[11] = "ขายสินค้า";
    if (kind[0] == 'I') row[9] = date;
    if (kind[0] == 'H') SetReceivedCheque(row, "ธนาคารกรุงไทย", Numbered("Q", i, 8), date);
    if (kind[0] == 'T') SetCard(row, Numbered("4111", i, 12), "VISA", "12/2028");
    if (kind[0] == 'X') SetReceivedOther(row, "โอนเข้าบัญชี", "1120", date);
    rows.push_back(std::move(row));
  }
  return rows;
}

// One failing row per message, in the order of the messages, then the number cells.
std::vector<Row> FailingPayablesRows(const std::string& y) {
  // last_year is one year before y and too_early two years before, both wrapped to two digits by
  // YearBefore.
  const std::string last_year = YearBefore(y, 1);
  const std::string too_early = YearBefore(y, 2);
  std::vector<Row> rows;
  rows.push_back(PayablesRow(Date(15, 6, last_year), "A", "V001", "F-01", "100.00"));
  rows.push_back(PayablesRow(Date(15, 1, y), "Z", "V001", "F-02", "100.00"));
  rows.push_back(PayablesRow(Date(15, 1, y), "A", "V999", "F-03", "100.00"));
  rows.push_back(PayablesRow(Date(15, 1, y), "A", "V002", "F-04", "100.00"));
  // F-04 is given a second time by the same creditor as a repeated document number, which is why
  // no row carries F-05.
  rows.push_back(PayablesRow(Date(16, 1, y), "C", "V002", "F-04", "200.00"));
  Row row = PayablesRow(Date(15, 1, y), "A", "V001", "F-06", "100.00");
  row[5] = "9999";
  rows.push_back(row);
  row = PayablesRow(Date(15, 1, y), "A", "V001", "F-07", "100.00");
  // 31/02 is a date that does not exist.
  row[10] = "31/02/" + y;
  rows.push_back(row);
  row = PayablesRow(Date(15, 1, y), "H", "V001", "F-08", "100.00");
  SetCheque(row, "", "ธนาคารกรุงเทพ", Date(20, 1, y));
  rows.push_back(row);
  row = PayablesRow(Date(15, 1, y), "H", "V001", "F-09", "100.00");
  SetCheque(row, "0099", "ธนาคารกรุงเทพ", Date(15, 6, too_early));
  rows.push_back(row);
  row = PayablesRow(Date(15, 1, y), "X", "V001", "F-10", "100.00");
  SetOtherPayment(row, "", "โอนเงิน", Date(15, 1, y));
  rows.push_back(row);
  row = PayablesRow(Date(15, 1, y), "X", "V001", "F-11", "100.00");
  SetOtherPayment(row, "8888", "โอนเงิน", Date(15, 1, y));
  rows.push_back(row);
  row = PayablesRow(Date(15, 1, y), "X", "V001", "F-12", "100.00");
  SetOtherPayment(row, "1120", "โอนเงิน", Date(1, 6, too_early));
  rows.push_back(row);
  row = PayablesRow(Date(10, 3, y), "X", "V001", "F-13", "100.00");
  SetOtherPayment(row, "1120", "โอนเงิน", Date(11, 3, y));
  rows.push_back(row);
  row = PayablesRow(Date(15, 1, y), "A", "V001", "F-14", "100.00");
  // Cells meant as numbers get a word instead of digits here, two points in the amount of the next
  // row, and a doubled point in cell 19 of the row after it.
  row[4] = "สามสิบ";
  rows.push_back(row);
  rows.push_back(PayablesRow(Date(15, 1, y), "A", "V001", "F-15", "1.250.00"));
  row = PayablesRow(Date(15, 1, y), "A", "V001", "F-16", "100.00");
  row[19] = "5..0";
  rows.push_back(row);
  return rows;
}

std::vector<Row> FailingReceivablesRows(const std::string& y) {
  const std::string last_year = YearBefore(y, 1);
  const std::string too_early = YearBefore(y, 2);
  std::vector<Row> rows;
  rows.push_back(ReceivablesRow(Date(15, 6, last_year), "I", "RF-01", "C001", "100.00"));
  rows.push_back(ReceivablesRow(Date(15, 1, y), "Q", "RF-02", "C001", "100.00"));
  rows.push_back(ReceivablesRow(Date(15, 1, y), "I", "RF-03", "C001", "100.00"));
  // RF-03 is given a second time, with another customer, which is why no row carries RF-04.
  rows.push_back(ReceivablesRow(Date(16, 1, y), "C", "RF-03", "C002", "200.00"));
  rows.push_back(ReceivablesRow(Date(15, 1, y), "I", "RF-05", "C999", "100.00"));
  Row row = ReceivablesRow(Date(15, 1, y), "I", "RF-06", "C001", "100.00");
  // A due date written without zero padding.
  row[9] = "1/2/" + y;
  rows.push_back(row);
  row = ReceivablesRow(Date(15, 1, y), "I", "RF-07", "C001", "100.00");
  row[5] = "9999";
  rows.push_back(row);
  row = ReceivablesRow(Date(15, 1, y), "H", "RF-08", "C001", "100.00");
  SetReceivedCheque(row, "ธนาคารกรุงไทย", "", Date(20, 1, y));
  rows.push_back(row);
  row = ReceivablesRow(Date(15, 1, y), "H", "RF-09", "C001", "100.00");
  SetReceivedCheque(row, "ธนาคารกรุงไทย", "55", Date(15, 6, too_early));
  rows.push_back(row);
  row = ReceivablesRow(Date(15, 1, y), "T", "RF-10", "C001", "100.00");
  SetCard(row, "4111", "", "12/2028");
  rows.push_back(row);
  row = ReceivablesRow(Date(15, 1, y), "T", "RF-11", "C001", "100.00");
  // A card expiry long in the past.
  SetCard(row, "4111", "VISA", "12/1999");
  rows.push_back(row);
  row = ReceivablesRow(Date(15, 1, y), "X", "RF-12", "C001", "100.00");
  SetReceivedOther(row, "โอนเงิน", "", Date(15, 1, y));
  rows.push_back(row);
  row = ReceivablesRow(Date(15, 1, y), "X", "RF-13", "C001", "100.00");
  SetReceivedOther(row, "โอนเงิน", "8888", Date(15, 1, y));
  rows.push_back(row);
  row = ReceivablesRow(Date(15, 1, y), "X", "RF-14", "C001", "100.00");
  SetReceivedOther(row, "โอนเงิน", "1120", Date(1, 6, too_early));
  rows.push_back(row);
  row = ReceivablesRow(Date(10, 3, y), "X", "RF-15", "C001", "100.00");
  SetReceivedOther(row, "โอนเงิน", "1120", Date(11, 3, y));
  rows.push_back(row);
  row = ReceivablesRow(Date(15, 1, y), "I", "RF-16", "C001", "100.00");
  // Letters in credit days, two points in the amount below and a doubled point in cell 21 test the
  // number cells.
  row[3] = "abc";
  rows.push_back(row);
  rows.push_back(ReceivablesRow(Date(15, 1, y), "I", "RF-17", "C001", "1.2.3"));
  row = ReceivablesRow(Date(15, 1, y), "I", "RF-18", "C001", "100.00");
  row[21] = "9..9";
  rows.push_back(row);
  return rows;
}

// --- The company's files ---

// The current directory for the life of a scope.
class InDirectory {
 public:
  // The previous directory is read before the change. A failed change throws from the constructor,
  // so no destructor runs and the directory stays where it was.
  explicit InDirectory(const std::string& directory) : previous_(platform::CurrentDirectory()) {
    if (!platform::SetCurrentDirectory(directory)) {
      throw std::runtime_error(common::PathForMessage(directory) + ": cannot be entered.");
    }
  }
  // Goes back to the previous directory; a failure to go back is not reported.
  ~InDirectory() { platform::SetCurrentDirectory(previous_); }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::string previous_;
};

// The engine for making the tables, stopped again when the scope ends. A company being made is
// used by no other station yet, so the engine runs for one.
class DemoEngine {
 public:
  DemoEngine() {
    // Save mode and flushing after each update are turned off while the demo tables are filled.
    isam::InitEngine(isam::kSingleUserMode, 500);
    datafiles::SetSaveMode(false);
    datafiles::SetFlushAfterUpdate(false);
  }
  ~DemoEngine() {
    // ExitEngine runs only if the engine came up; both modes are then set to true, whatever they
    // were before the scope.
    if (isam::EngineInitialised()) isam::ExitEngine();
    datafiles::SetSaveMode(true);
    datafiles::SetFlushAfterUpdate(true);
  }
  DemoEngine(const DemoEngine&) = delete;
  DemoEngine& operator=(const DemoEngine&) = delete;
};

void AddEntry(isam::DataFileHandle table, int32_t record_length, const DemoEntry& entry,
              const datafiles::KeyTextFunction& keys, int key_count) {
  // The record starts zero-filled at its full length, so every byte outside the code and name
  // stays 0.
  std::vector<uint8_t> record(static_cast<size_t>(record_length), 0);
  demo_record::kCode.Store(record, entry.code);
  demo_record::kName.Store(record, entry.name);
  // AddDataRecord writes the new record's reference here; it is not used further.
  int32_t reference = 0;
  datafiles::AddDataRecord(table, keys, key_count, &reference, record);
  // Failure is read from DataOk rather than a return value, and the message shows the code
  // converted back to UTF-8.
  if (!datafiles::DataOk) {
    throw std::runtime_error(common::Cp874ToUtf8(entry.code) + ": cannot be added.");
  }
}

std::string PartyKey(std::span<const uint8_t> record, int key_number) {
  // Key 1 is the code; every other key number is the first 30 bytes of the name.
  if (key_number == 1) return demo_record::kCode.Load(record);
  return demo_record::kName.Load(record).substr(0, 30);
}

std::string AccountKey(std::span<const uint8_t> record, int key_number) {
  const std::string code = demo_record::kCode.Load(record);
  if (key_number == 1) return code;
  // Key 2 is "1" followed by the code padded to 10 by PadText. Key 3 and above are the padded code
  // followed by the name, cut to 21 bytes, which keeps 11 bytes of the name.
  if (key_number == 2) return "1" + datafiles::PadText(code, 10);
  return (datafiles::PadText(code, 10) + demo_record::kName.Load(record)).substr(0, 21);
}

void MakePayablesSide(const std::string& year) {
  // The info record is written before Payables().Open(). It gets a year start of 01/01 of the demo
  // year and the accounts 2100 and 2110, both of which are in DemoAccounts.
  datafiles::FlatRecord info = payables::DefaultPayablesInfo();
  payables::info::kYearStart.Store(info, "01/01/" + year);
  payables::info::kFirstOpenPeriod.Store(info, 13);
  payables::info::kTradeCreditorsAccount.Store(info, "2100");
  payables::info::kOtherCreditorsAccount.Store(info, "2110");
  datafiles::WriteFlatFile(payables::kPayablesInfoFile, payables::info::kLength, {info});
  payables::Payables().Open();
  // The ledger's accounts are added only here, while the payables side is open, using the key
  // count of the Glfile01 definition. MakeReceivablesSide adds none, so each account goes in once.
  for (const DemoEntry& account : DemoAccounts()) {
    AddEntry(ledger::Ledger().accounts, ledger::kAccountLength, account, AccountKey,
             ledger::Glfile01().KeyCount());
  }
  for (const DemoEntry& creditor : DemoCreditors()) {
    // Creditor records get two keys, built by PartyKey.
    AddEntry(payables::Payables().Table(payables::kCreditors), payables::kCreditorRecordLength, creditor, PartyKey,
             2);
  }
  payables::Payables().Close();
}

void MakeReceivablesSide(const std::string& year) {
  // The same steps as the payables side: the info file first, then the customers, each with two
  // keys from PartyKey.
  datafiles::FlatRecord info = receivables::DefaultReceivablesInfo();
  receivables::info::kYearStart.Store(info, "01/01/" + year);
  receivables::info::kFirstOpenPeriod.Store(info, 13);
  receivables::info::kTradeReceivablesAccount.Store(info, "1130");
  receivables::info::kOtherReceivablesAccount.Store(info, "1140");
  datafiles::WriteFlatFile(receivables::kReceivablesInfoFile, receivables::info::kLength, {info});
  receivables::Receivables().Open();
  for (const DemoEntry& customer : DemoCustomers()) {
    AddEntry(receivables::Receivables().Table(receivables::kCustomers), receivables::kCustomerRecordLength, customer,
             PartyKey, 2);
  }
  receivables::Receivables().Close();
}

void WriteSample(const std::string& name, const std::string& bytes) {
  const std::string path = std::string(kSamplesFolder) + "/" + name;
  // Binary mode keeps the CR LF line ends and the converted bytes as they are; trunc replaces any
  // earlier sample of the same name.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Write errors show up at the flush, which leaves the stream failed.
  if (!out.flush()) throw std::runtime_error(common::PathForMessage(path) + ": cannot be written.");
}

void WriteSamples(const DemoCompanyOptions& options) {
  // The samples folder is relative to the current directory, which MakeDemoCompany has set to the
  // company folder.
  if (!platform::DirectoryExists(kSamplesFolder) && !platform::CreateDirectory(kSamplesFolder)) {
    throw std::runtime_error(std::string(kSamplesFolder) + ": cannot be created.");
  }
  // Each CSV builder gets the year again through DemoYear.
  WriteSample(kPayablesCleanSample, PayablesCleanCsv(options));
  WriteSample(kPayablesFailingSample, PayablesFailingCsv(options));
  WriteSample(kReceivablesCleanSample, ReceivablesCleanCsv(options));
  WriteSample(kReceivablesFailingSample, ReceivablesFailingCsv(options));
}

}  // namespace

const std::vector<DemoEntry>& DemoAccounts() {
  // Built and converted once, on the first call; the codes stay as written.
  static const std::vector<DemoEntry> kAccounts = Entries({
      {"1110", "เงินสด"},
      {"1120", "เงินฝากธนาคาร"},
      {"1130", "ลูกหนี้การค้า"},
      {"1140", "ลูกหนี้อื่น"},
      {"1150", "ภาษีซื้อ"},
      {"2100", "เจ้าหนี้การค้า"},
      {"2110", "เจ้าหนี้อื่น"},
      {"2150", "ภาษีขาย"},
      {"4100", "รายได้จากการขาย"},
      {"4200", "รายได้อื่น"},
      {"5100", "ซื้อสินค้า"},
      {"5200", "ค่าใช้จ่ายในการขาย"},
      {"5300", "ค่าเช่า"},
      {"5400", "ค่าสาธารณูปโภค"},
  });
  return kAccounts;
}

const std::vector<DemoEntry>& DemoCreditors() {
  static const std::vector<DemoEntry> kCreditors = Entries({
      {"V001", "บริษัท สยามวัสดุ จำกัด"},      {"V002", "บริษัท ไทยเครื่องเขียน จำกัด"},
      {"V003", "หจก. ขนส่งเจริญ"},          {"V004", "บริษัท โกดังบางนา จำกัด"},
      {"V005", "การไฟฟ้านครหลวง"},         {"V006", "บริษัท รุ่งเรืองค้าส่ง จำกัด"},
      {"V007", "ร้านสมใจพาณิชย์"},           {"V008", "บริษัท แสงทองบรรจุภัณฑ์ จำกัด"},
      {"V009", "บริษัท เชียงใหม่ผ้าไทย จำกัด"}, {"V010", "หจก. ภูเก็ตซีฟู้ด"},
      {"V011", "บริษัท อีสานข้าวหอม จำกัด"},   {"V012", "บริษัท กรุงเทพอะไหล่ จำกัด"},
      {"V013", "ร้านมานะการช่าง"},          {"V014", "บริษัท ชลบุรีโลจิสติกส์ จำกัด"},
      {"V015", "บริษัท นนทบุรีพลาสติก จำกัด"},  {"V016", "การประปานครหลวง"},
      {"V017", "บริษัท ทีโอทีสื่อสาร จำกัด"},    {"V018", "หจก. ขอนแก่นเฟอร์นิเจอร์"},
      {"V019", "บริษัท ระยองเคมีภัณฑ์ จำกัด"},  {"V020", "ร้านวิไลการพิมพ์"},
  });
  return kCreditors;
}

const std::vector<DemoEntry>& DemoCustomers() {
  // A lambda builds the list once, numbering the customers C001 to C030 in list order.
  static const std::vector<DemoEntry> kCustomers = [] {
    static const char* const kNames[] = {
        "บริษัท มั่นคงการค้า จำกัด",       "ร้านสุขใจมินิมาร์ท",
        "บริษัท ไทยรุ่งโรจน์ จำกัด",       "หจก. ศรีสยามเทรดดิ้ง",
        "บริษัท เจริญผลอาหาร จำกัด",     "ร้านป้าแดงของชำ",
        "บริษัท พัฒนาก่อสร้าง จำกัด",      "โรงแรมริมน้ำ",
        "บริษัท ดีดีเอ็นจิเนียริ่ง จำกัด",     "ร้านครัวคุณยาย",
        "บริษัท สหมิตรการแพทย์ จำกัด",    "โรงเรียนอนุบาลบ้านรัก",
        "บริษัท ทองดีการเกษตร จำกัด",    "หจก. นครสวรรค์ค้าข้าว",
        "บริษัท ลำปางเซรามิค จำกัด",     "ร้านสมศักดิ์ไอที",
        "บริษัท พิษณุโลกยานยนต์ จำกัด",    "คลินิกหมอใจดี",
        "บริษัท สงขลาประมง จำกัด",      "ร้านกาแฟบ้านสวน",
        "บริษัท อุดรค้าวัสดุ จำกัด",        "หจก. สุราษฎร์ปาล์ม",
        "บริษัท อยุธยามรดก จำกัด",       "ร้านดอกไม้พิมพ์ใจ",
        "บริษัท ตากสินขนส่ง จำกัด",       "สหกรณ์ออมทรัพย์ครู",
        "บริษัท นำโชคอิเล็กทรอนิกส์ จำกัด", "ร้านเบเกอรี่แม่มณี",
        "บริษัท กาญจนบุรีทัวร์ จำกัด",      "มูลนิธิเพื่อนชุมชน",
    };
    std::vector<DemoEntry> customers;
    int number = 1;
    for (const char* name : kNames) {
      customers.push_back({Numbered("C", number++, 3), common::Tis(name)});
    }
    return customers;
  }();
  return kCustomers;
}

std::string DemoYear(const DemoCompanyOptions& options) {
  // An explicit year wins. Otherwise the two characters from position 6 of today's text are used,
  // the place where Date puts the year.
  if (!options.year.empty()) return options.year;
  return common::TodayText().substr(6, 2);
}

std::string PayablesCleanCsv(const DemoCompanyOptions& options) {
  const std::string year = DemoYear(options);
  // Generated rows when options.rows is above 0; the fixed samples otherwise.
  return CsvText(PayablesHeadings(), options.rows > 0 ? GeneratedPayablesRows(options, year)
                                                      : SamplePayablesRows(year));
}

std::string PayablesFailingCsv(const DemoCompanyOptions& options) {
  // The failing file depends only on the year, never on rows or the seed.
  return CsvText(PayablesHeadings(), FailingPayablesRows(DemoYear(options)));
}

std::string ReceivablesCleanCsv(const DemoCompanyOptions& options) {
  const std::string year = DemoYear(options);
  return CsvText(ReceivablesHeadings(), options.rows > 0 ? GeneratedReceivablesRows(options, year)
                                                         : SampleReceivablesRows(year));
}

std::string ReceivablesFailingCsv(const DemoCompanyOptions& options) {
  return CsvText(ReceivablesHeadings(), FailingReceivablesRows(DemoYear(options)));
}

void MakeDemoCompany(const std::string& directory, const DemoCompanyOptions& options) {
  if (!platform::ForceDirectories(directory)) {
    throw std::runtime_error(common::PathForMessage(directory) + ": cannot be created.");
  }
  InDirectory in_company(directory);
  // An info file from either side marks an existing company. The check runs inside the folder so
  // the relative names resolve there, and nothing has been written yet when it throws.
  if (platform::FileExists(payables::kPayablesInfoFile) ||
      platform::FileExists(receivables::kReceivablesInfoFile)) {
    throw std::runtime_error(common::PathForMessage(directory) +
                             ": already holds a company; make the demo in a new or empty folder.");
  }
  // The year is read once and used for both sides' info files.
  const std::string year = DemoYear(options);
  {
    // The inner block stops the engine and sets the save and flush modes back before the samples
    // are written. An exception from either side also stops the engine, and InDirectory then
    // leaves the folder.
    DemoEngine engine;
    MakePayablesSide(year);
    MakeReceivablesSide(year);
  }
  // Still inside the company folder, so the samples go into its samples folder.
  WriteSamples(options);
}

}  // namespace qx::demo
