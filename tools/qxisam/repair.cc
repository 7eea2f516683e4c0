/*
 * Rebuilds an ISAM table's index file and free chain from the live records of its data file, or,
 * for a table it has no key builders for, clears a lone modified flag. RepairTable runs a Repair
 * whose Run reads the data header and the first four bytes of every slot (SurveyData), compares
 * them with the old indexes (SurveyIndexes), takes the station locks through StationGuard and then
 * calls Rebuild. Rebuild works in four numbered steps: save the old files, write the new data file
 * and build its indexes through the engine, empty the dialog file and rename the new files in,
 * then delete the saved copies. The Survey is the state these share: its dropped flags are set by
 * the index survey and by BuildIndexes, and Live reads them when the free chain is written and the
 * result is counted. A failure after saving goes through Fail, whose PutBack restores the saved
 * files.
 */
#include "qxisam/repair.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <span>
#include <string_view>

#include "common/byte_order.h"
#include "datafiles/table_definition.h"
#include "isam/data_file.h"
#include "isam/engine.h"
#include "isam/station_area.h"
#include "isam/table_check.h"
#include "isam/table_reader.h"
#include "payables/payables_layout.h"
#include "platform/file.h"
#include "receivables/receivables_layout.h"

namespace qx::isam {
namespace {

namespace fs = std::filesystem;

// A table whose keys this program builds.
struct KeyedTable {
  // Compared with the upper-cased file name of the table's base path, so "dir/apfile02" matches
  // "APFILE02".
  std::string_view name;
  // Returns the definition whose record length and key count the data header must match.
  const datafiles::TableDefinition& (*definition)();
  // Builds the uncut key numbered 1..KeyCount for one record; BuildIndexes cuts it with CutKey
  // before adding or deleting it.
  std::string (*key)(std::span<const uint8_t> record, int key_number);
};

// Looked up by exact name; a table not listed here can only have its modified flag cleared.
const KeyedTable kKeyedTables[] = {
    {"APFILE02", payables::Apfile02, payables::PayablesTransactionKey},
    {"APFILE04", payables::Apfile04, payables::PayablesPaymentKey},
    {"ARFILE02", receivables::Arfile02, receivables::ReceivablesTransactionKey},
    {"ARFILE04", receivables::Arfile04, receivables::ReceivablesReceiptKey},
};

std::string Upper(std::string text) {
  // The cast to unsigned char keeps toupper defined for bytes above 127.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

const KeyedTable* FindKeyedTable(const std::string& base_path) {
  // Only the file name is compared, so the directory part of the path never affects the match.
  const std::string name = Upper(fs::path(base_path).filename().string());
  for (const KeyedTable& table : kKeyedTables) {
    if (table.name == name) return &table;
  }
  // Returns a pointer into the static array, or nullptr when no name matches.
  return nullptr;
}

// Keeps stations out while the repair runs: the dialog file's open lock (every open takes it
// first) and the presence probe (it fails while any station holds its station byte).
class StationGuard {
 public:
  ~StationGuard() {
    // An invalid handle means Take failed at the open or never ran, so no lock is held and no file
    // was made.
    if (handle_ == platform::kInvalidHandle) return;
    // Released in reverse order of taking, and only the locks that Take actually got.
    if (probe_) platform::UnlockFile(handle_, kPresenceProbeStart, kPresenceProbeLength);
    if (open_lock_) platform::UnlockFile(handle_, kOpenLockStart, kOpenLockLength);
    platform::CloseHandle(handle_);
    // A dialog file made for the locks alone goes again: the table is left as it was found.
    std::error_code ignored;
    // A file this guard created is removed only while it still holds just its one byte.
    if (made_ && fs::file_size(dialog_, ignored) == 1) fs::remove(dialog_, ignored);
  }

  // Takes both locks, making a one-byte dialog file when there is none; false with *why.
  bool Take(const std::string& dialog, const std::string& data, std::string* why) {
    // Checked before CreateFile, because kOpenAlways creates the file when it is missing.
    const bool existed = fs::exists(dialog);
    dialog_ = dialog;
    made_ = !existed;
    handle_ = platform::CreateFile(dialog, platform::Access::kReadWrite,
                                   platform::ShareMode::kReadWrite,
                                   platform::Disposition::kOpenAlways);
    if (handle_ == platform::kInvalidHandle) {
      *why = "its dialog file cannot be opened (error " + std::to_string(platform::LastError()) +
             ")";
      return false;
    }
    // A newly made dialog file gets the one zero byte that EmptyDialog also leaves.
    if (!existed) {
      const uint8_t first = 0;
      uint32_t done = 0;
      platform::WriteAt(handle_, 0, &first, 1, &done);
    }
    open_lock_ = platform::LockFile(handle_, kOpenLockStart, kOpenLockLength);
    // The probe is tried only once the open lock is held, so failing either lock gives the same
    // reason.
    probe_ = open_lock_ && platform::LockFile(handle_, kPresenceProbeStart, kPresenceProbeLength);
    if (!probe_) {
      *why = "a station has it open";
      return false;
    }
    // A program that opens the table without the sharing protocol still holds the data file.
    const platform::Handle alone = platform::CreateFile(
        data, platform::Access::kRead, platform::ShareMode::kExclusive,
        platform::Disposition::kOpenExisting);
    if (alone == platform::kInvalidHandle) {
      *why = platform::LastError() == platform::kErrorSharingViolation
                 ? "a program has its data file open"
                 : "its data file cannot be opened (error " +
                       std::to_string(platform::LastError()) + ")";
      return false;
    }
    platform::CloseHandle(alone);
    return true;
  }

  // Empties the dialog file to its first byte: an empty journal, set up anew at the next open.
  bool EmptyDialog() {
    uint32_t done = 0;
    const uint8_t first = 0;
    // Writes byte 0, moves to offset 1, truncates there and flushes; a 4096-byte journal becomes
    // one byte. Any failing call gives false.
    return platform::WriteAt(handle_, 0, &first, 1, &done) &&
           platform::SetFilePointer(handle_, 1, platform::Whence::kBegin) == 1 &&
           platform::SetEndOfFile(handle_) && platform::FlushFileBuffers(handle_);
  }

 private:
  platform::Handle handle_ = platform::kInvalidHandle;
  std::string dialog_;
  // Set only when Take created the dialog file, which the destructor then removes.
  bool made_ = false;
  bool open_lock_ = false;
  bool probe_ = false;
};

// The files of one repair.
struct RepairFiles {
  std::string base;  // path without extension
  TableFileNames names;
  std::string saved_data;   // NAME.SAV
  std::string saved_index;  // NAME.IX~
  std::string new_data;     // NAME~R.DAT
  std::string new_index;    // NAME~X.IX
  std::string build_name;   // the engine's name of the block the indexes are built in

  // Drops the last four characters of the data file's name (the dot and extension):
  // dir/APFILE02.DAT gives base dir/APFILE02, saved data dir/APFILE02.SAV and new data
  // dir/APFILE02~R.DAT.
  explicit RepairFiles(const std::string& table) {
    TableFileNamesFor(table, &names);
    base = names.data.substr(0, names.data.size() - 4);
    saved_data = base + ".SAV";
    saved_index = base + ".IX~";
    new_data = base + "~R.DAT";
    new_index = base + "~X.IX";
    // Joins the data block and index block names with a semicolon, so the build reads records from
    // NAME~R and writes keys into NAME~X.
    build_name = base + "~R;" + base + "~X";
  }
};

// What the data file and the old indexes say, read before anything is written.
struct Survey {
  DataHeader header;
  int64_t length = 0;
  // Index 0 is the header slot and stays zero; a slot whose head is zero is live, a free slot
  // holds its chain link there.
  std::vector<int32_t> heads;  // first four bytes of slots 0..RecordsAllocated
  // Set by SurveyIndexes for records a trusted index misses and by BuildIndexes for duplicate
  // keys.
  std::vector<bool> dropped;   // half-added records
  // Summed over every index walked, so a record listed by three indexes counts three.
  std::vector<int32_t> entries_of;  // old index entries naming each live record
  std::vector<std::string> notes;
  // Entries whose reference is out of range or names a slot that is not live.
  int32_t entries_dropped = 0;
};

bool ReadExactly(std::ifstream& in, int64_t at, char* out, int64_t count) {
  // A short read at the end of the file gives a gcount below count, hence false.
  in.seekg(at);
  in.read(out, count);
  return in.gcount() == count;
}

// Reads and checks the data header against the table's shape; false with *why.
bool SurveyData(const RepairFiles& files, const datafiles::TableDefinition& definition,
                Survey* survey, std::string* why) {
  std::ifstream in(files.names.data, std::ios::binary);
  char bytes[kDataHeaderSize];
  if (!in || !ReadExactly(in, 0, bytes, kDataHeaderSize)) {
    *why = "its data file cannot be read";
    return false;
  }
  survey->header = DecodeDataHeader(reinterpret_cast<const uint8_t*>(bytes));
  in.seekg(0, std::ios::end);
  survey->length = in.tellg();
  const DataHeader& h = survey->header;
  // A different shape means the key builders would cut the wrong bytes, so the table is refused.
  if (h.record_length != definition.record_length || h.key_count != definition.KeyCount()) {
    *why = "its data header gives record length " + std::to_string(h.record_length) + " and " +
           std::to_string(h.key_count) + " keys, not " +
           std::to_string(definition.record_length) + " and " +
           std::to_string(definition.KeyCount()) + ": not a table of ours, or a damaged header";
    return false;
  }
  // The file must hold the header slot plus every allocated slot: record length 128 with 10
  // allocated needs at least 1408 bytes.
  if (h.chain.allocated < 0 ||
      (static_cast<int64_t>(h.chain.allocated) + 1) * h.record_length > survey->length) {
    *why = "its data header claims " + std::to_string(h.chain.allocated) +
           " records, which the file does not hold: a damaged header";
    return false;
  }
  // Sized allocated+1 so slot numbers index these vectors directly.
  survey->heads.assign(static_cast<size_t>(h.chain.allocated) + 1, 0);
  survey->dropped.assign(survey->heads.size(), false);
  survey->entries_of.assign(survey->heads.size(), 0);
  for (int32_t n = 1; n <= h.chain.allocated; ++n) {
    char head[4];
    if (!ReadExactly(in, static_cast<int64_t>(n) * h.record_length, head, 4)) {
      *why = "its data file cannot be read";
      return false;
    }
    // Slot n starts at n × record_length; its first four bytes are read little-endian.
    survey->heads[n] = common::LoadLe32(reinterpret_cast<const uint8_t*>(head));
  }
  return true;
}

bool Live(const Survey& survey, size_t n) { return survey.heads[n] == 0 && !survey.dropped[n]; }

// Finds the half-added records: live, yet missing from an index that reads soundly. Counts the
// old entries that name no live record.
void SurveyIndexes(const std::string& table, Survey* survey) {
  TableReader reader;
  std::string error;
  // With no readable indexes, dropped stays false everywhere, so every live record is kept.
  if (!reader.Open(table, &error) || !reader.indexes_usable()) {
    survey->notes.push_back("the old indexes cannot be read; every live record is kept");
    return;
  }
  const size_t slots = survey->heads.size();
  std::vector<std::vector<uint8_t>> listed;
  // Indexes are numbered from 1 for WalkIndex, and from 0 in indexes().
  for (size_t i = 1; i <= reader.indexes().size(); ++i) {
    std::vector<uint8_t> counts(slots, 0);
    int32_t walked = 0;
    const bool whole =
        reader.WalkIndex(static_cast<int>(i), [&](int32_t reference, const uint8_t*, int) {
          ++walked;
          if (reference >= 1 && static_cast<size_t>(reference) < slots &&
              survey->heads[reference] == 0) {
            // Saturates at 2 so the byte cannot wrap; later only zero against non-zero matters.
            counts[reference] = static_cast<uint8_t>(std::min(counts[reference] + 1, 2));
            ++survey->entries_of[reference];
          } else {
            ++survey->entries_dropped;
          }
        });
    // An index is trusted only if its walk completed and matched its entry count: header 50 with
    // 48 walked is not trusted.
    if (whole && walked == reader.indexes()[i - 1].header.entry_count) {
      listed.push_back(std::move(counts));
    } else {
      survey->notes.push_back("index " + std::to_string(i) +
                              " does not read soundly; it does not decide which records stay");
    }
  }
  // A live record missing from any one trusted index is dropped; with no trusted index none is.
  for (size_t n = 1; n < slots; ++n) {
    if (survey->heads[n] != 0) continue;
    for (const std::vector<uint8_t>& counts : listed) {
      if (counts[n] == 0) survey->dropped[n] = true;
    }
  }
}

// Writes the free chain (ascending) and the header of the new data file, flag clear.
bool WriteChainAndHeader(const std::string& path, Survey& survey) {
  // Opened for both reading and writing so the copied file is not truncated.
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  if (!out) return false;
  DataHeader& h = survey.header;
  std::vector<int32_t> free;
  // Free slots come out ascending, and include live slots marked dropped.
  for (size_t n = 1; n < survey.heads.size(); ++n) {
    if (!Live(survey, n)) free.push_back(static_cast<int32_t>(n));
  }
  for (size_t f = 0; f < free.size(); ++f) {
    uint8_t link[4];
    // Each free slot's first four bytes name the next free slot: free {3, 7, 9} links 3→7, 7→9,
    // 9→end, with first_free 3 and free_count 3.
    common::StoreLe32(link, f + 1 < free.size() ? free[f + 1] : kEndOfChain);
    out.seekp(static_cast<int64_t>(free[f]) * h.record_length);
    out.write(reinterpret_cast<const char*>(link), 4);
  }
  h.chain.first_free = free.empty() ? kEndOfChain : free.front();
  h.chain.free_count = static_cast<int32_t>(free.size());
  uint8_t bytes[kDataHeaderSize];
  EncodeDataHeader(h, bytes);
  out.seekp(0);
  // The header goes last, at offset 0, after every link is written.
  out.write(reinterpret_cast<const char*>(bytes), kDataHeaderSize);
  out.flush();
  return static_cast<bool>(out);
}

// Builds every index of the kept records into the new index file. A record whose key another
// record already holds in a unique index is dropped with the keys added for it.
bool BuildIndexes(const RepairFiles& files, const KeyedTable& keyed, Survey& survey,
                  std::vector<std::string>* lines) {
  const datafiles::TableDefinition& definition = keyed.definition();
  // Creates a NAME~X block for its index file; its data file is removed because records are read
  // from NAME~R.
  MakeFileBlock(files.base + "~X", definition.record_length, definition.KeyCount(),
                definition.KeyBlock());
  if (!EngineStatus.ok) return false;
  fs::remove(files.base + "~X.DAT");
  DataFileHandle handle = nullptr;
  OpenFileBlock(&handle, files.build_name, false, false);
  if (!EngineStatus.ok) return false;
  std::vector<uint8_t> record(static_cast<size_t>(definition.record_length));
  bool ok = true;
  for (size_t n = 1; ok && n < survey.heads.size(); ++n) {
    if (!Live(survey, n)) continue;
    const int32_t reference = static_cast<int32_t>(n);
    // Reads the record from the new data file, whose slots match the old one.
    GetRecord(handle, reference, record.data(), true);
    ok = EngineStatus.ok;
    for (int k = 1; ok && k <= definition.KeyCount(); ++k) {
      const std::string key = definition.CutKey(keyed.key(record, k), k);
      AddKey(handle, k, reference, key);
      // Any result but a duplicate ends the loop through ok; success moves on to the next key.
      if (EngineStatus.error != kErrDuplicateKey) {
        ok = EngineStatus.ok;
        continue;
      }
      lines->push_back("record " + std::to_string(n) + ": key " + std::to_string(k) +
                       " is another record's too; dropped");
      // Keys 1..k-1 already added for this record are deleted again, so the index holds none of
      // its keys: a duplicate on key 3 removes keys 1 and 2.
      for (int j = 1; ok && j < k; ++j) {
        DeleteKey(handle, j, reference, definition.CutKey(keyed.key(record, j), j));
        ok = EngineStatus.ok;
      }
      // Marking the record dropped lets the second WriteChainAndHeader put its slot on the free
      // chain.
      survey.dropped[n] = true;
      break;
    }
  }
  // Saved before CloseFileBlock, which sets EngineStatus again, so the first failure is the one
  // reported.
  const EngineStatusPair failure = EngineStatus;
  CloseFileBlock(&handle);
  if (!ok) EngineStatus = failure;
  return ok && EngineStatus.ok;
}

// Forces the bytes of the files at `paths` to the disk, and then the names in their directory
// (they all lie in one): what a rename or deletion that follows relies on must be on the disk
// before it, or a machine that goes down could leave neither the old file nor its copy.
bool ForceToDisk(std::initializer_list<const std::string*> paths) {
  for (const std::string* path : paths) {
    // Opened read-only just to flush its buffers to the disk.
    const platform::Handle handle =
        platform::CreateFile(*path, platform::Access::kRead, platform::ShareMode::kReadWrite,
                             platform::Disposition::kOpenExisting);
    if (handle == platform::kInvalidHandle) return false;
    const bool flushed = platform::FlushFileBuffers(handle);
    platform::CloseHandle(handle);
    if (!flushed) return false;
  }
  // Flushes the directory of the first path only; an empty list succeeds without touching the
  // disk.
  return paths.size() == 0 || platform::FlushDirectoryOf(**paths.begin());
}

// Puts the table back as it was after a failed rebuild.
void PutBack(const RepairFiles& files) {
  std::error_code ignored;
  // Renaming the saved copies back replaces whatever new file was already renamed into place.
  if (fs::exists(files.saved_index, ignored)) fs::rename(files.saved_index, files.names.index);
  if (fs::exists(files.saved_data, ignored)) fs::rename(files.saved_data, files.names.data);
  fs::remove(files.new_data, ignored);
  fs::remove(files.new_index, ignored);
  fs::remove(files.base + "~X.DAT", ignored);
}

class Repair {
 public:
  Repair(const std::string& table, const RepairOptions& options)
      : table_(table), options_(options), files_(table) {}

  RepairResult Run() {
    const std::string name = fs::path(files_.base).filename().string();
    const KeyedTable* keyed = FindKeyedTable(files_.base);
    // A missing data file is refused before the table is looked up.
    if (!fs::exists(files_.names.data)) return Refuse(name + ": no data file");
    if (keyed == nullptr) return ClearFlagOnly(name);
    Survey survey;
    std::string why;
    // The header is checked before any lock is taken or file is written.
    if (!SurveyData(files_, keyed->definition(), &survey, &why)) return Refuse(name + ": " + why);
    // Clean runs the full table check; a clean table is left untouched only when only_when_damaged
    // is set.
    if (options_.only_when_damaged && Clean()) return Nothing(name);
    SurveyIndexes(table_, &survey);
    StationGuard guard;
    if (!guard.Take(files_.names.dialog, files_.names.data, &why)) {
      return Refuse(name + ": " + why);
    }
    // Notes are reported only once the locks are held and the rebuild goes ahead.
    for (const std::string& note : survey.notes) result_.lines.push_back(name + ": " + note);
    return Rebuild(name, *keyed, survey, guard);
  }

 private:
  bool Clean() { return CheckTable(table_).clean(); }

  RepairResult Refuse(const std::string& why) {
    result_.outcome = RepairOutcome::kRefused;
    result_.lines.push_back(why + "; left untouched");
    return result_;
  }

  RepairResult Nothing(const std::string& name) {
    result_.outcome = RepairOutcome::kNothingToDo;
    result_.lines.push_back(name + ": checks clean; nothing to do");
    return result_;
  }

  // A table this program cannot key: only a lone modified flag over agreeing records and
  // indexes is cleared.
  RepairResult ClearFlagOnly(const std::string& name) {
    const TableCheckResult check = CheckTable(table_);
    if (!check.readable) return Refuse(name + ": cannot be read: " + check.read_error);
    if (check.clean()) return Nothing(name);
    // Exactly one finding, and it must be the modified flag, for the flag to be cleared.
    const bool only_flag = check.findings.size() == 1 &&
                           check.findings[0].starts_with("data header: modified flag is set");
    // A pending journal is refused as well, since clearing the flag would not replay it.
    if (!only_flag || check.journal_pending) {
      return Refuse(name + ": this program cannot build its keys, and the check finds " +
                    std::to_string(check.findings.size()) + " finding(s), the first: " +
                    check.findings[0]);
    }
    StationGuard guard;
    std::string why;
    if (!guard.Take(files_.names.dialog, files_.names.data, &why)) {
      return Refuse(name + ": " + why);
    }
    std::fstream data(files_.names.data, std::ios::binary | std::ios::in | std::ios::out);
    const char zero = 0;
    // A single zero byte is written at the flag while the guard holds both locks; the guard
    // releases them on return.
    data.seekp(kModifiedFlagOffset);
    data.write(&zero, 1);
    data.flush();
    if (!data) return Refuse(name + ": the flag cannot be written");
    result_.outcome = RepairOutcome::kFlagCleared;
    result_.lines.push_back(name + ": only the modified flag was set, and the records and " +
                            "indexes agree; flag cleared");
    return result_;
  }

  // Without a callback every step continues.
  bool Step(int step) { return !options_.after_step || options_.after_step(step); }

  RepairResult Fail(const std::string& name, const std::string& what) {
    // PutBack runs before the outcome is set, so the lines tell that the table was restored.
    PutBack(files_);
    result_.outcome = RepairOutcome::kFailed;
    result_.lines.push_back(name + ": " + what + "; the table was put back as it was");
    return result_;
  }

  // No PutBack here: the saved files stay behind, as a real interruption would leave them.
  RepairResult Interrupted() {
    result_.outcome = RepairOutcome::kFailed;
    result_.lines.push_back("interrupted");
    return result_;
  }

  RepairResult Rebuild(const std::string& name, const KeyedTable& keyed, Survey& survey,
                       StationGuard& guard) {
    std::error_code error;
    // Leftovers of an earlier run are removed; the error code is ignored for files that are not
    // there.
    fs::remove(files_.new_data, error);
    fs::remove(files_.new_index, error);
    // 1. The old files become the suite's temporary files.
    if (!fs::copy_file(files_.names.data, files_.saved_data, fs::copy_options::overwrite_existing,
                       error)) {
      return Fail(name, "cannot copy the data file to " + files_.saved_data);
    }
    const bool has_index = fs::exists(files_.names.index);
    // The comma expression renames first and then tests the error it set.
    if (has_index && (fs::rename(files_.names.index, files_.saved_index, error), error)) {
      return Fail(name, "cannot rename the index file");
    }
    // They stay the only whole copy until the new files are in place.
    if (!(has_index ? ForceToDisk({&files_.saved_data, &files_.saved_index})
                    : ForceToDisk({&files_.saved_data}))) {
      return Fail(name, "cannot force " + files_.saved_data + " to the disk");
    }
    if (!Step(1)) return Interrupted();
    // 2. The new data file and indexes.
    if (!fs::copy_file(files_.saved_data, files_.new_data, error)) {
      return Fail(name, "cannot write " + files_.new_data);
    }
    // Cuts the copy to the header plus the allocated slots, so record length 128 with 10 allocated
    // gives 1408 bytes and any trailing bytes are dropped.
    fs::resize_file(files_.new_data,
                    (static_cast<uint64_t>(survey.header.chain.allocated) + 1) *
                        static_cast<uint64_t>(survey.header.record_length),
                    error);
    // The engine is started only when it is not already running, and stopped only in that case.
    const bool engine_was_running = EngineInitialised();
    if (!engine_was_running) InitEngine(kSingleUserMode, 500);
    // The chain is written again after the build because BuildIndexes may drop more records for
    // duplicate keys.
    const bool built = WriteChainAndHeader(files_.new_data, survey) &&
                       BuildIndexes(files_, keyed, survey, &result_.lines) &&
                       WriteChainAndHeader(files_.new_data, survey);
    // Captured before ExitEngine, which may change EngineStatus.
    const int32_t engine_error = EngineStatus.error;
    if (!engine_was_running) ExitEngine();
    if (!built) return Fail(name, "the rebuild failed (error " + std::to_string(engine_error) + ")");
    if (!ForceToDisk({&files_.new_data, &files_.new_index})) {
      return Fail(name, "cannot force the new files to the disk");
    }
    if (!Step(2)) return Interrupted();
    // 3. In place.
    if (!guard.EmptyDialog()) return Fail(name, "cannot empty the dialog file");
    // The index is renamed before the data file; if the data rename fails, Fail's PutBack restores
    // both from the saved copies.
    fs::rename(files_.new_index, files_.names.index, error);
    if (!error) fs::rename(files_.new_data, files_.names.data, error);
    if (error) return Fail(name, "cannot put the new files in place");
    // The new names are on the disk before the saved copies go.
    if (!platform::FlushDirectoryOf(files_.names.data)) {
      return Fail(name, "cannot force the directory to the disk");
    }
    if (!Step(3)) return Interrupted();
    // 4. Done.
    fs::remove(files_.saved_data, error);
    fs::remove(files_.saved_index, error);
    result_.outcome = RepairOutcome::kRebuilt;
    result_.records_kept = 0;
    // Counted after the build, so records dropped for duplicate keys are not counted as kept.
    for (size_t n = 1; n < survey.heads.size(); ++n) result_.records_kept += Live(survey, n);
    result_.half_added = static_cast<int32_t>(
        std::count(survey.dropped.begin(), survey.dropped.end(), true));
    result_.entries_dropped = survey.entries_dropped;
    for (size_t n = 1; n < survey.dropped.size(); ++n) {
      if (!survey.dropped[n]) continue;
      // Entries naming a dropped record join the entries that named no live record.
      result_.entries_dropped += survey.entries_of[n];
      result_.lines.push_back(name + ": record " + std::to_string(n) +
                              " was listed by only some indexes (half-added or half-deleted); "
                              "dropped");
    }
    result_.lines.push_back(name + ": rebuilt; " + std::to_string(result_.records_kept) +
                            " records kept, " + std::to_string(result_.half_added) +
                            " half-added records dropped, " +
                            std::to_string(result_.entries_dropped) +
                            " old index entries dropped; modified flag clear");
    return result_;
  }

  const std::string table_;
  // Held by reference; the Repair lives only for the RepairTable call, within the caller's
  // options.
  const RepairOptions& options_;
  RepairFiles files_;
  RepairResult result_;
};

}  // namespace

RepairResult RepairTable(const std::string& table, const RepairOptions& options) {
  // The temporary Repair lives until Run returns, and its result is returned by value.
  return Repair(table, options).Run();
}

}  // namespace qx::isam
