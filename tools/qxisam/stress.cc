#include "qxisam/stress.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <utility>

#include "common/byte_order.h"
#include "isam/engine.h"
#include "isam/station_area.h"
#include "isam/table_check.h"
#include "isam/table_reader.h"
#include "platform/file.h"

// The workers are processes of their own, as stations on different computers would be: the
// engine is single-threaded and a process-wide state, and only separate processes exercise the
// operating system's byte-range locks the way other stations do. Hence fork, kill and waitpid
// here rather than the platform layer, which stands in for what the engine itself needs.

namespace qx::isam {
namespace {

constexpr int32_t kRecordLength = 77;
constexpr int kKeyCount = 3;
constexpr uint8_t kRecordMark = 'Q';
constexpr int kFillerAt = 14;
// The workers' page pool: small, so that pages reach the disk in the middle of changes, as they
// do on tables larger than the pool.
constexpr int kWorkerPageBuffers = 8;
// Conflicts in a row after which a worker gives up; far beyond any sound wait.
constexpr int kGiveUpAfter = 20000;

constexpr int kExitDone = 0;
constexpr int kExitDefective = 3;
constexpr int kExitTrouble = 4;

// What one record says about itself.
struct RecordId {
  int worker = 0;
  int32_t sequence = 0;
  int32_t version = 0;
};

std::string Formatted(const char* format, int a, int32_t b) {
  char text[32];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// The key texts of a station's records in a table in use: one text, fitting the shortest
// index of the imports' tables, in every index. No text of the imports starts with DEL.
constexpr char kInUseKeyMark = '\x7F';
constexpr int kInUseKeyLength = 10;

// The shape of the stations' records and keys. On the run's own table: 77-byte records and the
// three keys above. On a table in use: records of the table's length with the same fields at
// their start and the filler to its end, and the key "<DEL><station:2><sequence:7>" in every
// index; the table's other records and keys are its users' and are not judged.
class Layout {
 public:
  Layout() = default;
  Layout(int32_t record_length, int key_count)
      : record_length_(record_length), key_count_(key_count), in_use_(true) {}

  int32_t record_length() const { return record_length_; }
  int key_count() const { return key_count_; }
  bool in_use() const { return in_use_; }

  std::string Key(int key, int worker, int32_t sequence) const {
    if (in_use_) return kInUseKeyMark + Formatted("%02d%07d", worker, sequence);
    switch (key) {
      case 1:
        return Formatted("W%02d-S%07d", worker, sequence);
      case 2:
        return Formatted("W%02d", worker, 0);
      default:
        return Formatted("S%07d-W%02d", sequence, worker).substr(0, 14);
    }
  }

  // An index entry of a station's record (in a table in use, the others are its users').
  bool StationKey(const std::string& key) const {
    return !in_use_ || (!key.empty() && key[0] == kInUseKeyMark);
  }

  std::vector<uint8_t> Record(const RecordId& id) const {
    std::vector<uint8_t> record(static_cast<size_t>(record_length_), 0);
    record[4] = kRecordMark;
    record[5] = static_cast<uint8_t>(id.worker);
    common::StoreLe32(&record[6], id.sequence);
    common::StoreLe32(&record[10], id.version);
    for (int i = kFillerAt; i < record_length_; ++i) record[i] = FillerByte(id, i);
    return record;
  }

  // Reads a record back; false when its bytes are not a whole station record. *marked is set
  // when they carry a station's mark, whole or not.
  bool Decode(const uint8_t* bytes, RecordId* id, bool* marked) const {
    *marked = bytes[4] == kRecordMark;
    if (!*marked) return false;
    id->worker = bytes[5];
    id->sequence = common::LoadLe32(bytes + 6);
    id->version = common::LoadLe32(bytes + 10);
    for (int i = kFillerAt; i < record_length_; ++i) {
      if (bytes[i] != FillerByte(*id, i)) return false;
    }
    return true;
  }

 private:
  static uint8_t FillerByte(const RecordId& id, int i) {
    return static_cast<uint8_t>(id.worker * 31 + id.sequence * 7 + id.version * 13 + i);
  }

  int32_t record_length_ = kRecordLength;
  int key_count_ = kKeyCount;
  bool in_use_ = false;
};

KeyBlock StressKeyBlock() {
  KeyBlock block{};
  const int lengths[kKeyCount] = {13, 5, 14};
  for (int k = 0; k < kKeyCount; ++k) block[2 * k] = static_cast<uint8_t>(lengths[k]);
  block[3] = 1;  // key 2 allows duplicates
  return block;
}

std::string LogName(const std::string& table, int worker) {
  return table + ".W" + std::to_string(worker) + ".LOG";
}

std::string ErrorText(int32_t error) {
  return std::to_string(error) + " " + std::string(EngineErrorText(error));
}

// ---------------------------------------------------------------------------------------------
// A worker: one station changing the table.

class Worker {
 public:
  Worker(const StressOptions& options, const Layout& layout, int worker)
      : options_(options),
        layout_(layout),
        worker_(worker),
        random_(options.seed * 1000003 + worker) {}

  // Runs the worker's operations; the process's exit status.
  int Run() {
    log_ = open(LogName(options_.table, worker_).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (log_ < 0 || InitEngine(kNetworkMode, kWorkerPageBuffers) == 0) return kExitTrouble;
    if (!Retried([&] { OpenFileBlock(&handle_, options_.table, true, options_.save_mode); })) {
      return Stop("open");
    }
    for (int64_t i = 0; i < options_.operations; ++i) {
      const int choice = static_cast<int>(random_() % 100);
      bool ok = true;
      if (own_.empty() || choice < 45) {
        ok = Add();
      } else if (choice < 65) {
        ok = Find();
      } else if (choice < 85) {
        ok = Rewrite();
      } else {
        ok = Delete();
      }
      if (!ok) return status_;
    }
    CloseFileBlock(&handle_);
    if (!EngineStatus.ok) return Stop("close");
    ExitEngine();
    return kExitDone;
  }

 private:
  struct Own {
    int32_t reference;
    RecordId id;
  };

  void Log(const std::string& line) {
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t written = write(log_, text.data(), text.size());
  }

  // Calls `call` until it succeeds or fails with other than a lock conflict.
  template <typename Call>
  bool Retried(Call call) {
    for (int conflicts = 0;; ++conflicts) {
      call();
      if (EngineStatus.ok) return true;
      if (ErrorClass() != 2 || conflicts == kGiveUpAfter) return false;
      platform::Sleep(1);
    }
  }

  // Stops the worker on an engine error. A station that stops in the middle of a change leaves
  // it as a dying station would: nothing is committed on the way out.
  bool Fail(const char* what) {
    const int32_t error = EngineStatus.error;
    if (error == kErrFileDefect) {
      Log("F " + std::to_string(error) + " " + what);
      status_ = kExitDefective;
    } else {
      Log("E " + std::to_string(error) + " " + what);
      status_ = kExitTrouble;
    }
    return false;
  }

  int Stop(const char* what) {
    Fail(what);
    return status_;
  }

  bool Inconsistent(const std::string& what) {
    Log("X " + what);
    status_ = kExitTrouble;
    return false;
  }

  Own& Pick() { return own_[random_() % own_.size()]; }

  bool Lock() {
    return Retried([&] { LockFileBlock(handle_); }) || Fail("lock");
  }

  bool LockRecordOf(int32_t reference) {
    return Retried([&] { LockRecord(handle_, reference); }) || Fail("record lock");
  }

  bool Add() {
    const RecordId id{worker_, next_sequence_++, 0};
    Log("B A " + std::to_string(id.sequence));
    if (!Lock()) return false;
    // As the access layer adds a record with its keys: one change group. A worker that stops
    // in the middle leaves the group open, and the table flagged.
    BeginChangeGroup(handle_);
    int32_t reference = 0;
    AddRecord(handle_, &reference, layout_.Record(id).data());
    if (!EngineStatus.ok) return Fail("add record");
    for (int k = 1; k <= layout_.key_count(); ++k) {
      AddKey(handle_, k, reference, layout_.Key(k, id.worker, id.sequence));
      if (!EngineStatus.ok) return Fail("add key");
    }
    EndChangeGroup(handle_, true);
    if (!EngineStatus.ok) return Fail("end of change group");
    UnlockFileBlock(handle_);
    if (!EngineStatus.ok) return Fail("unlock");
    Log("A " + std::to_string(reference) + " " + std::to_string(id.sequence));
    own_.push_back({reference, id});
    return true;
  }

  // Reads record `reference`, which must be `expected`.
  bool ReadsAs(int32_t reference, const RecordId& expected, bool refresh) {
    std::vector<uint8_t> bytes(static_cast<size_t>(layout_.record_length()));
    if (!Retried([&] { GetRecord(handle_, reference, bytes.data(), !refresh); })) {
      return Fail("read");
    }
    RecordId id;
    bool marked = false;
    if (!layout_.Decode(bytes.data(), &id, &marked) || id.worker != expected.worker ||
        id.sequence != expected.sequence || id.version != expected.version) {
      return Inconsistent("record " + std::to_string(reference) + " does not read as written");
    }
    return true;
  }

  bool Find() {
    const Own own = Pick();
    for (const int k : {1, layout_.key_count()}) {
      int32_t reference = 0;
      const std::string key = layout_.Key(k, own.id.worker, own.id.sequence);
      if (!Retried([&] { FindKey(handle_, k, &reference, key); })) {
        if (EngineStatus.error != kErrKeyNotFound) return Fail("find");
        return Inconsistent("key " + std::to_string(k) + " \"" + key + "\" not found");
      }
      if (reference != own.reference) {
        return Inconsistent("key \"" + key + "\" finds " + std::to_string(reference));
      }
    }
    return ReadsAs(own.reference, own.id, true);
  }

  bool Rewrite() {
    Own& own = Pick();
    RecordId next = own.id;
    ++next.version;
    Log("B R " + std::to_string(own.reference) + " " + std::to_string(next.sequence) + " " +
        std::to_string(next.version));
    if (!LockRecordOf(own.reference) || !Lock() || !ReadsAs(own.reference, own.id, false)) {
      return false;
    }
    PutRecord(handle_, own.reference, layout_.Record(next).data(), false);
    if (!EngineStatus.ok) return Fail("rewrite");
    UnlockFileBlock(handle_);
    if (!EngineStatus.ok) return Fail("unlock");
    UnlockRecord(handle_, own.reference);
    if (!EngineStatus.ok) return Fail("record unlock");
    own.id = next;
    Log("R " + std::to_string(own.reference) + " " + std::to_string(next.sequence) + " " +
        std::to_string(next.version));
    return true;
  }

  bool Delete() {
    const size_t at = random_() % own_.size();
    const Own own = own_[at];
    Log("B D " + std::to_string(own.reference) + " " + std::to_string(own.id.sequence));
    if (!LockRecordOf(own.reference) || !Lock()) return false;
    BeginChangeGroup(handle_);
    for (int k = 1; k <= layout_.key_count(); ++k) {
      DeleteKey(handle_, k, own.reference, layout_.Key(k, own.id.worker, own.id.sequence));
      if (!EngineStatus.ok) return Fail("delete key");
    }
    DeleteRecord(handle_, own.reference);
    if (!EngineStatus.ok) return Fail("delete record");
    EndChangeGroup(handle_, true);
    if (!EngineStatus.ok) return Fail("end of change group");
    UnlockFileBlock(handle_);
    if (!EngineStatus.ok) return Fail("unlock");
    UnlockRecord(handle_, own.reference);
    if (!EngineStatus.ok) return Fail("record unlock");
    own_.erase(own_.begin() + static_cast<ptrdiff_t>(at));
    Log("D " + std::to_string(own.reference) + " " + std::to_string(own.id.sequence));
    return true;
  }

  const StressOptions& options_;
  const Layout& layout_;
  const int worker_;
  std::mt19937_64 random_;
  int log_ = -1;
  DataFileHandle handle_ = nullptr;
  int32_t next_sequence_ = 1;
  std::vector<Own> own_;
  int status_ = kExitDone;
};

// ---------------------------------------------------------------------------------------------
// The union of the logs.

// An operation a worker began and did not see through.
struct CutShort {
  char kind = 0;  // 'A', 'R' or 'D'
  int worker = 0;
  int32_t reference = 0;
  int32_t sequence = 0;
  int32_t version = 0;
};

struct Committed {
  std::map<int32_t, RecordId> records;  // by reference
  std::vector<CutShort> cut_short;
  // Records whose deletion was cut short: perhaps still there, perhaps freed and taken again.
  std::map<int32_t, RecordId> maybe_deleted;
  std::vector<std::string> findings;
  int stopped_defective = 0;
  int refused_at_open = 0;  // of those, stations refused by their open
};

// Replays one worker's log into its live records; a record freed by one worker may be taken
// again by another, so each log is replayed on its own and the results joined after. The engine
// error that stopped a worker `faulted` on purpose is no finding; a wrong read still is.
void ReadLog(const std::string& path, int worker, bool faulted, Committed* committed) {
  std::ifstream in(path);
  std::map<int32_t, RecordId> live;
  std::optional<CutShort> pending;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    CutShort op{0, worker};
    if (kind == "B") {
      std::string what;
      words >> what;
      op.kind = what.empty() ? 0 : what[0];
      if (op.kind == 'A') {
        words >> op.sequence;
      } else {
        words >> op.reference >> op.sequence >> op.version;
      }
      pending = op;
    } else if (kind == "A") {
      words >> op.reference >> op.sequence;
      live[op.reference] = RecordId{worker, op.sequence, 0};
      pending.reset();
    } else if (kind == "R") {
      words >> op.reference >> op.sequence >> op.version;
      const auto record = live.find(op.reference);
      if (record != live.end()) record->second.version = op.version;
      pending.reset();
    } else if (kind == "D") {
      words >> op.reference;
      live.erase(op.reference);
      pending.reset();
    } else if (kind == "F" && !faulted) {
      ++committed->stopped_defective;
      std::string error;
      std::string what;
      words >> error;
      std::getline(words >> std::ws, what);
      if (what == "open") ++committed->refused_at_open;
    } else if ((kind == "E" && !faulted) || kind == "X") {
      committed->findings.push_back("worker " + std::to_string(worker) + ": " + line);
    }
  }
  if (pending) committed->cut_short.push_back(*pending);
  if (pending && pending->kind == 'D') {
    const auto record = live.find(pending->reference);
    if (record != live.end()) {
      committed->maybe_deleted.insert(*record);
      live.erase(record);
    }
  }
  for (const auto& [reference, id] : live) {
    if (!committed->records.emplace(reference, id).second) {
      committed->findings.push_back("record " + std::to_string(reference) +
                                    " is committed by two workers");
    }
  }
}

// A record whose deletion was cut short counts as committed unless another worker took its slot
// afterwards, which proves the deletion went through.
void JoinCutShortDeletes(Committed* committed) {
  for (const auto& [reference, id] : committed->maybe_deleted) {
    committed->records.emplace(reference, id);
  }
}

// ---------------------------------------------------------------------------------------------
// The table as it stands.

struct TableContents {
  std::map<int32_t, RecordId> records;  // the stations' live records by reference
  std::vector<std::set<std::pair<std::string, int32_t>>> keys;  // the stations' entries, by index
  std::vector<std::string> findings;
};

// Opens the table as a station would (replaying what a dead station left) and reads every live
// record; the open's error, 0 when it opened.
int32_t ReadTable(const StressOptions& options, const Layout& layout, TableContents* contents) {
  if (InitEngine(kNetworkMode, 500) == 0) return EngineStatus.error;
  DataFileHandle handle = nullptr;
  OpenFileBlock(&handle, options.table, true, options.save_mode);
  const int32_t error = EngineStatus.error;
  if (error == 0) {
    FileBlockInfo info;
    GetFileBlockInfo(handle, &info);
    std::vector<uint8_t> bytes(static_cast<size_t>(layout.record_length()));
    for (int32_t n = 1; n <= info.records_allocated; ++n) {
      GetRecord(handle, n, bytes.data(), false);
      if (!EngineStatus.ok || common::LoadLe32(bytes.data()) != 0) continue;
      RecordId id;
      bool marked = false;
      if (!layout.Decode(bytes.data(), &id, &marked)) {
        if (!marked && layout.in_use()) continue;  // a record of the table's users
        contents->findings.push_back("record " + std::to_string(n) + " holds no whole record");
        continue;
      }
      contents->records[n] = id;
    }
    CloseFileBlock(&handle);
  }
  ExitEngine();
  return error;
}

void ReadKeys(const std::string& table, const Layout& layout, TableContents* contents) {
  contents->keys.assign(static_cast<size_t>(layout.key_count()) + 1, {});
  TableReader reader;
  std::string error;
  if (!reader.Open(table, &error)) return;
  for (int k = 1; k <= layout.key_count(); ++k) {
    reader.WalkIndex(k, [&](int32_t reference, const uint8_t* key, int length) {
      std::string text(reinterpret_cast<const char*>(key), static_cast<size_t>(length));
      if (layout.StationKey(text)) contents->keys[k].emplace(std::move(text), reference);
    });
  }
}

const CutShort* CutShortOf(const Committed& committed, char kind, int worker, int32_t reference,
                           int32_t sequence) {
  for (const CutShort& op : committed.cut_short) {
    if (op.kind != kind || op.worker != worker || op.sequence != sequence) continue;
    if (kind == 'A' || op.reference == reference) return &op;
  }
  return nullptr;
}

// Compares the table with the union of the logs; one finding per difference not explained by
// an operation cut short.
void Compare(const Layout& layout, const Committed& committed, TableContents& table,
             std::vector<std::string>* out) {
  for (const auto& [reference, id] : committed.records) {
    const std::string name = "committed record " + std::to_string(reference) + " (" +
                             layout.Key(1, id.worker, id.sequence) + ")";
    const bool being_deleted = CutShortOf(committed, 'D', id.worker, reference, id.sequence);
    const auto found = table.records.find(reference);
    if (found == table.records.end()) {
      if (!being_deleted) out->push_back(name + " is missing");
      continue;
    }
    const RecordId& actual = found->second;
    const CutShort* rewrite = CutShortOf(committed, 'R', id.worker, reference, id.sequence);
    const bool version_ok =
        actual.version == id.version || (rewrite != nullptr && actual.version == rewrite->version);
    if (actual.worker != id.worker || actual.sequence != id.sequence || !version_ok) {
      out->push_back(name + " holds other contents");
    }
    // A record is whole, with every key, whatever was cut short around it.
    for (int k = 1; k <= layout.key_count(); ++k) {
      const auto entry = std::make_pair(layout.Key(k, id.worker, id.sequence), reference);
      if (table.keys[k].erase(entry) == 0) {
        out->push_back(name + " lacks key " + std::to_string(k) +
                       (being_deleted ? " (its deletion was cut short)" : ""));
      }
    }
  }
  for (const auto& [reference, id] : table.records) {
    if (committed.records.count(reference) != 0) continue;
    const std::string name =
        "record " + std::to_string(reference) + " (" + layout.Key(1, id.worker, id.sequence) + ")";
    if (!CutShortOf(committed, 'A', id.worker, reference, id.sequence)) {
      out->push_back(name + " was never committed");
      continue;
    }
    // A cut-short add may be there, but only whole.
    for (int k = 1; k <= layout.key_count(); ++k) {
      if (table.keys[k].erase(std::make_pair(layout.Key(k, id.worker, id.sequence), reference)) == 0) {
        out->push_back(name + ", added when its station stopped, lacks key " + std::to_string(k));
      }
    }
  }
  for (int k = 1; k <= layout.key_count(); ++k) {
    for (const auto& [key, reference] : table.keys[k]) {
      out->push_back("index " + std::to_string(k) + " holds \"" + key + "\" -> " +
                     std::to_string(reference) + ", never committed");
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The run.

// Makes the run's table. A table of the name that is not a stress table is left alone.
bool IsForeignTable(const std::string& table) {
  TableReader reader;
  std::string error;
  return reader.Open(table, &error) &&
         (reader.data().record_length != kRecordLength || reader.data().key_count != kKeyCount);
}

bool MakeStressTable(const std::string& table, std::vector<std::string>* lines) {
  if (IsForeignTable(table)) {
    lines->push_back(table + " is a table of other contents; give the run a name of its own");
    return false;
  }
  if (InitEngine(kNetworkMode, 500) == 0) {
    lines->push_back("the engine did not start: " + ErrorText(EngineStatus.error));
    return false;
  }
  MakeFileBlock(table, kRecordLength, kKeyCount, StressKeyBlock());
  // One open sets the station area up, so the workers meet at a table in network use, as
  // stations usually do.
  DataFileHandle handle = nullptr;
  if (EngineStatus.ok) OpenFileBlock(&handle, table, true, false);
  if (EngineStatus.ok) CloseFileBlock(&handle);
  const int32_t made = EngineStatus.error;
  ExitEngine();
  if (made != 0) lines->push_back("the table cannot be made: " + ErrorText(made));
  return made == 0;
}

// The layout of the stations' records in the table in use `table`; false, with the reason in
// the lines, when the table cannot be read or has no room for them.
bool InUseLayout(const std::string& table, Layout* layout, std::vector<std::string>* lines) {
  TableReader reader;
  std::string error;
  if (!reader.Open(table, &error)) {
    lines->push_back(table + " cannot be read: " + error);
    return false;
  }
  bool fits = reader.data().record_length >= kRecordLength && reader.data().key_count > 0;
  for (const IndexView& index : reader.indexes()) fits = fits && index.key_len >= kInUseKeyLength;
  if (!fits) {
    lines->push_back(table + " has no room for the stations' records and keys");
    return false;
  }
  *layout = Layout(reader.data().record_length, reader.data().key_count);
  return true;
}

// Waits until no station has the table in use open (its presence probe can be taken), so
// that the table is judged as it was left; false when it stays open `patience` long.
bool WaitUntilClosedEverywhere(const std::string& table, std::chrono::seconds patience) {
  const platform::Handle dialog =
      platform::CreateFile(table + ".DIA", platform::Access::kReadWrite,
                           platform::ShareMode::kReadWrite, platform::Disposition::kOpenExisting);
  if (dialog == platform::kInvalidHandle) return true;  // no station ever opened it for sharing
  const auto give_up = std::chrono::steady_clock::now() + patience;
  bool closed = false;
  while (!(closed = platform::LockFile(dialog, kPresenceProbeStart, kPresenceProbeLength)) &&
         std::chrono::steady_clock::now() < give_up) {
    usleep(50000);
  }
  if (closed) platform::UnlockFile(dialog, kPresenceProbeStart, kPresenceProbeLength);
  platform::CloseHandle(dialog);
  return closed;
}

// Counts the lines of a log that a worker is still writing, reading only what is new since the
// last count, so that watching a long log stays cheap.
class LogLineCounter {
 public:
  explicit LogLineCounter(std::string path) : path_(std::move(path)) {}

  int64_t Count() {
    std::ifstream in(path_, std::ios::binary);
    if (!in) return lines_;
    in.seekg(offset_);
    char buffer[4096];
    while (in.read(buffer, sizeof buffer), in.gcount() > 0) {
      lines_ += std::count(buffer, buffer + in.gcount(), '\n');
      offset_ += in.gcount();
    }
    return lines_;
  }

 private:
  std::string path_;
  std::streamoff offset_ = 0;
  int64_t lines_ = 0;
};

// A worker's exit status, or 128 + the signal that ended it.
int StatusOf(int wait_status) {
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

// Kills `victim` a random moment after its log reached `lines` lines; the moment, for the
// report. Sets *status when the worker ended by itself first.
std::string KillAt(pid_t victim, const std::string& log, int64_t lines, std::mt19937_64& random,
                   int* status) {
  LogLineCounter counter(log);
  for (;;) {
    int wait_status = 0;
    if (waitpid(victim, &wait_status, WNOHANG) == victim) {
      *status = StatusOf(wait_status);
      return "it ended before its log reached " + std::to_string(lines) + " lines";
    }
    if (counter.Count() >= lines) break;
    usleep(200);
  }
  const auto delay = static_cast<useconds_t>(random() % 2000);
  usleep(delay);
  kill(victim, SIGKILL);
  return "killed " + std::to_string(delay) + " us after its log reached " +
         std::to_string(counter.Count()) + " lines (the last line in its log is where it was)";
}

std::string WorkerLine(int worker, int status) {
  std::string line = "worker " + std::to_string(worker) + ": ";
  switch (status) {
    case kExitDone:
      return line + "done";
    case kExitDefective:
      return line + "stopped, the table is defective (10010)";
    case kExitTrouble:
      return line + "stopped by an engine error or a wrong read (see its log)";
    case 128 + SIGKILL:
      return line + "killed";
    default:
      return line + "ended with status " + std::to_string(status);
  }
}

// Starts the workers, kills one when asked, and collects their statuses.
std::vector<int> RunWorkers(const StressOptions& options, const Layout& layout,
                            std::vector<std::string>* lines) {
  std::vector<pid_t> pids;
  for (int w = 1; w <= options.processes; ++w) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (options.at_worker_start) options.at_worker_start(w);
      const int status = Worker(options, layout, w).Run();
      if (options.at_worker_end) options.at_worker_end(w);
      _exit(status);
    }
    pids.push_back(pid);
  }
  std::vector<int> statuses(pids.size(), -1);
  if (options.kill_one && !pids.empty()) {
    std::mt19937_64 random(options.seed ^ 0x9E3779B97F4A7C15ull);
    const size_t victim = random() % pids.size();
    // In the first half of its work, so the victim is still changing the table when it dies.
    const int64_t after =
        1 + static_cast<int64_t>(random() % std::max<int64_t>(1, options.operations / 2));
    lines->push_back("worker " + std::to_string(victim + 1) + " is to be killed after " +
                     std::to_string(after) + " log lines");
    lines->push_back("worker " + std::to_string(victim + 1) + ": " +
                     KillAt(pids[victim], LogName(options.table, static_cast<int>(victim) + 1),
                            after, random, &statuses[victim]));
  }
  for (size_t i = 0; i < pids.size(); ++i) {
    int wait_status = 0;
    if (statuses[i] == -1 && waitpid(pids[i], &wait_status, 0) == pids[i]) {
      statuses[i] = StatusOf(wait_status);
    }
  }
  return statuses;
}

// Judges the run from the workers' statuses, their logs and the table.
StressOutcome Judge(const StressOptions& options, const Layout& layout,
                    const std::vector<int>& statuses, std::vector<std::string>* lines) {
  bool killed = false;
  Committed committed;
  for (size_t i = 0; i < statuses.size(); ++i) {
    const int worker = static_cast<int>(i) + 1;
    lines->push_back(WorkerLine(worker, statuses[i]));
    // A station with a fault put into it may stop on any error, 10010 included: the engine
    // reports an index file that cannot be opened as a defect.
    const bool faulted = worker == options.faulted_worker &&
                         (statuses[i] == kExitTrouble || statuses[i] == kExitDefective);
    killed = killed || statuses[i] == 128 + SIGKILL || faulted;
    ReadLog(LogName(options.table, worker), worker, faulted, &committed);
  }
  JoinCutShortDeletes(&committed);
  for (const std::string& finding : committed.findings) lines->push_back("  " + finding);
  TableContents contents;
  const int32_t open_error = ReadTable(options, layout, &contents);
  if (open_error == kErrFileDefect) {
    lines->push_back("table: flagged defective (10010)" +
                     std::string(killed ? ", as a station died in the middle of a change"
                                        : " although no station died"));
    return killed ? StressOutcome::kFlagged : StressOutcome::kFailed;
  }
  if (open_error != 0) {
    lines->push_back("table: cannot be opened: " + ErrorText(open_error));
    return StressOutcome::kFailed;
  }
  const TableCheckResult check = CheckTable(options.table);
  std::vector<std::string> findings = check.findings;
  if (!check.readable) findings.push_back("cannot be read: " + check.read_error);
  findings.insert(findings.end(), contents.findings.begin(), contents.findings.end());
  ReadKeys(options.table, layout, &contents);
  Compare(layout, committed, contents, &findings);
  for (const std::string& finding : findings) lines->push_back("  " + finding);
  if (!findings.empty()) {
    lines->push_back("table: damaged without a flag, " + std::to_string(findings.size()) +
                     " finding(s); committed records: " + std::to_string(committed.records.size()));
    return StressOutcome::kDamaged;
  }
  if (!committed.findings.empty()) {
    lines->push_back("table: clean and complete, but a worker met an error or a wrong read");
    return StressOutcome::kFailed;
  }
  if (committed.stopped_defective > 0) {
    // In save mode a station killed in a group's first change, after the group raised the flag
    // and before the change's journal was cleared, leaves both the flag and the journal. A
    // station opening then reads the flag before its open would replay the dialog file, and is
    // refused: the flag says "repair me", which is the sound answer. The replay, by the next
    // refresh or open, restores the data header from its image, flag down, and the table is
    // whole. So the run counts as flagged: stations were told to repair the table, and nothing
    // was lost. Only a refusal by an open is explained so; a refusal at a lock always replays
    // first, and one there with a whole table afterwards is a fault.
    if (killed && options.save_mode && committed.refused_at_open == committed.stopped_defective) {
      lines->push_back("table: whole after the dead station's journal was replayed; " +
                       std::to_string(committed.refused_at_open) +
                       " station(s) opening before the replay were refused with 10010");
      return StressOutcome::kFlagged;
    }
    lines->push_back("table: a worker was refused with 10010, yet the table opens");
    return StressOutcome::kFailed;
  }
  lines->push_back("table: clean and complete, " + std::to_string(committed.records.size()) +
                   " committed records with all their keys");
  return StressOutcome::kClean;
}

// ---------------------------------------------------------------------------------------------
// The evidence of a run that ends in an outcome not allowed: the table's files as the stations
// left them, taken before the judge's own open replays what a dead station left, the stations'
// logs and the run's report. A damaged run is rare and its kill moment cannot be repeated, so
// what it left is all there is to find the cause with.

// Where a run takes its evidence while it is judged; kept, it moves to seed-S (seed-S.2, ... when
// an earlier run of the same seed left its own).
std::filesystem::path EvidenceDirectory(const StressOptions& options) {
  const std::filesystem::path base =
      options.evidence.empty() ? std::filesystem::path(options.table + ".evidence")
                               : std::filesystem::path(options.evidence);
  return base / ("seed-" + std::to_string(options.seed) + ".taken");
}

// Copies the table's three files into `directory`, made anew; false when that cannot be done.
bool TakeTableFiles(const std::string& table, const std::filesystem::path& directory) {
  TableFileNames names;
  std::error_code error;
  std::filesystem::remove_all(directory, error);
  if (!TableFileNamesFor(table, &names) || !std::filesystem::create_directories(directory, error)) {
    return false;
  }
  for (const std::string& name : {names.data, names.index, names.dialog}) {
    if (!std::filesystem::exists(name, error)) continue;
    std::filesystem::copy_file(name, directory / std::filesystem::path(name).filename(), error);
    if (error) return false;
  }
  return true;
}

// Adds the logs and the report to the table's files and keeps them under a name of their own,
// or drops them all when the run was allowed.
void SettleEvidence(const StressOptions& options, const std::filesystem::path& taken,
                    bool allowed, std::vector<std::string>* lines) {
  std::error_code error;
  if (allowed) {
    std::filesystem::remove_all(taken, error);
    std::filesystem::remove(taken.parent_path(), error);  // only when empty
    return;
  }
  for (int w = 1; w <= options.processes; ++w) {
    const std::filesystem::path log = LogName(options.table, w);
    std::filesystem::copy_file(log, taken / log.filename(),
                               std::filesystem::copy_options::overwrite_existing, error);
  }
  const std::string name = "seed-" + std::to_string(options.seed);
  std::filesystem::path kept = taken.parent_path() / name;
  for (int n = 2; std::filesystem::exists(kept, error); ++n) {
    kept = taken.parent_path() / (name + "." + std::to_string(n));
  }
  std::filesystem::rename(taken, kept, error);
  if (error) kept = taken;
  lines->push_back("the evidence is kept in " + kept.string() +
                   ": the table's files as the stations left them, their logs and report.txt");
  std::ofstream report(kept / "report.txt");
  for (const std::string& line : *lines) report << line << "\n";
}

}  // namespace

StressResult RunStress(const StressOptions& options) {
  StressResult result;
  result.seed = options.seed;
  std::vector<std::string>& lines = result.lines;
  Layout layout;
  if (options.in_use ? !InUseLayout(options.table, &layout, &lines)
                     : !MakeStressTable(options.table, &lines)) {
    return result;
  }
  result.started = true;
  lines.push_back(
      std::to_string(options.processes) + " stations, " + std::to_string(options.operations) +
      " operations each, seed " + std::to_string(options.seed) + ", save mode " +
      (options.save_mode ? "on" : "off") + (options.kill_one ? ", one station killed" : "") +
      (options.in_use ? ", on a table in use" : ""));
  for (int w = 1; w <= options.processes; ++w) std::remove(LogName(options.table, w).c_str());
  const std::vector<int> statuses = RunWorkers(options, layout, &lines);
  // A table in use is not taken: it may be large, and its users change it until it is judged.
  const std::filesystem::path evidence = EvidenceDirectory(options);
  const bool evidence_taken = !options.in_use && TakeTableFiles(options.table, evidence);
  if (options.in_use && !WaitUntilClosedEverywhere(options.table, std::chrono::hours(1))) {
    lines.push_back("table: still open by another program an hour after the stations ended");
    result.outcome = StressOutcome::kFailed;
  } else {
    result.outcome = Judge(options, layout, statuses, &lines);
  }
  result.allowed =
      result.outcome == StressOutcome::kClean || result.outcome == StressOutcome::kFlagged;
  lines.push_back(result.allowed ? "outcome: allowed" : "outcome: NOT allowed");
  if (evidence_taken) SettleEvidence(options, evidence, result.allowed, &lines);
  if (result.allowed) {
    for (int w = 1; w <= options.processes; ++w) std::remove(LogName(options.table, w).c_str());
  } else {
    lines.push_back("the workers' logs are kept: " + LogName(options.table, 1) + " ...");
  }
  return result;
}

StressCampaign RunStressCampaign(const StressOptions& options, int runs,
                                 const std::function<void(const StressResult&)>& each) {
  StressCampaign campaign;
  for (int run = 0; run < runs; ++run) {
    StressOptions one = options;
    one.seed = options.seed + static_cast<uint64_t>(run);
    const StressResult result = RunStress(one);
    if (each) each(result);
    if (!result.started) {
      ++campaign.failed;
      break;
    }
    switch (result.outcome) {
      case StressOutcome::kClean:
        ++campaign.clean;
        break;
      case StressOutcome::kFlagged:
        ++campaign.flagged;
        break;
      case StressOutcome::kDamaged:
        ++campaign.damaged;
        campaign.damaged_seeds.push_back(one.seed);
        break;
      case StressOutcome::kFailed:
        ++campaign.failed;
        campaign.failed_seeds.push_back(one.seed);
        break;
    }
  }
  return campaign;
}

}  // namespace qx::isam
