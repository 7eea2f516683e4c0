// bench_isam_vs_sqlite [--records N] [--dir D]
//
// Runs one workload through the engine and through SQLite and prints both rates and their
// ratios. The engine runs as the import runs it: network mode (InitEngine(2, 500)) with the table
// opened for network use, so every add takes and publishes the file-block lock and every find
// takes the other stations' changes in first. The rows are the engine benchmark's (640-byte records
// of the APFILE02 shape, seven keys). In SQLite the keys are columns with an index each, UNIQUE
// where the engine's index is unique; every row is inserted in its own transaction
// (journal_mode=WAL, synchronous=OFF, prepared statements), and every lookup of key 3 is its own
// read transaction (BEGIN / SELECT / COMMIT), as the engine commits each added row and reads each
// key alone. The batched form of adding is measured too: the engine adds the same rows to a
// second table in a write-batch scope, as the posting pass does, and SQLite inserts them into a
// second database in one transaction.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "isam/engine.h"
#include "qxisam/workload.h"

namespace {

using Clock = std::chrono::steady_clock;
using qx::isam::kWorkloadKeyCount;

struct Rates {
  double add = 0;
  double batched_add = 0;
  double find = 0;
};

double PerSecond(int64_t count, Clock::duration elapsed) {
  return static_cast<double>(count) / std::chrono::duration<double>(elapsed).count();
}

bool Exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  std::fprintf(stderr, "sqlite: %s: %s\n", sql, message);
  sqlite3_free(message);
  return false;
}

sqlite3_stmt* Prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s: %s\n", sql.c_str(), sqlite3_errmsg(db));
  }
  return statement;
}

bool CreateSchema(sqlite3* db) {
  std::string columns = "CREATE TABLE t (ref INTEGER PRIMARY KEY, record BLOB";
  for (int k = 1; k <= kWorkloadKeyCount; ++k) columns += ", k" + std::to_string(k) + " BLOB";
  if (!Exec(db, (columns + ")").c_str())) return false;
  for (int k = 1; k <= kWorkloadKeyCount; ++k) {
    const std::string unique = qx::isam::kWorkloadDuplicates[k - 1] ? "" : "UNIQUE ";
    const std::string sql =
        "CREATE " + unique + "INDEX i" + std::to_string(k) + " ON t (k" + std::to_string(k) + ")";
    if (!Exec(db, sql.c_str())) return false;
  }
  return true;
}

// Inserts the rows, each in its own transaction or all in one; the rate, 0 on failure.
double InsertRows(sqlite3* db, int64_t records, bool one_transaction) {
  sqlite3_stmt* begin = Prepare(db, "BEGIN");
  sqlite3_stmt* commit = Prepare(db, "COMMIT");
  sqlite3_stmt* insert =
      Prepare(db, "INSERT INTO t (record, k1, k2, k3, k4, k5, k6, k7) VALUES (?,?,?,?,?,?,?,?)");
  if (!begin || !commit || !insert) return 0;
  std::vector<std::vector<uint8_t>> rows;
  std::vector<std::vector<std::string>> keys;
  for (int64_t row = 0; row < records; ++row) {
    rows.push_back(qx::isam::WorkloadRecord(row));
    keys.emplace_back();
    for (int k = 1; k <= kWorkloadKeyCount; ++k) {
      keys.back().push_back(qx::isam::WorkloadKey(row, k));
    }
  }
  const Clock::time_point start = Clock::now();
  for (int64_t row = 0; row < records; ++row) {
    if (!one_transaction || row == 0) {
      sqlite3_step(begin);
      sqlite3_reset(begin);
    }
    sqlite3_bind_blob(insert, 1, rows[row].data(), static_cast<int>(rows[row].size()),
                      SQLITE_STATIC);
    for (int k = 1; k <= kWorkloadKeyCount; ++k) {
      const std::string& key = keys[row][k - 1];
      sqlite3_bind_blob(insert, k + 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    }
    const int rc = sqlite3_step(insert);
    sqlite3_reset(insert);
    const bool commits = !one_transaction || row == records - 1;
    if (rc != SQLITE_DONE || (commits && sqlite3_step(commit) != SQLITE_DONE)) {
      std::fprintf(stderr, "sqlite: insert of row %lld failed: %s\n", static_cast<long long>(row),
                   sqlite3_errmsg(db));
      return 0;
    }
    sqlite3_reset(commit);
  }
  const double rate = PerSecond(records, Clock::now() - start);
  sqlite3_finalize(begin);
  sqlite3_finalize(commit);
  sqlite3_finalize(insert);
  return rate;
}

bool LookUpKeys(sqlite3* db, int64_t records, Rates* rates) {
  sqlite3_stmt* begin = Prepare(db, "BEGIN");
  sqlite3_stmt* commit = Prepare(db, "COMMIT");
  // Among equal keys the smallest reference, as the engine's FindKey gives.
  sqlite3_stmt* select = Prepare(db, "SELECT ref FROM t WHERE k3 = ? ORDER BY ref LIMIT 1");
  if (!begin || !commit || !select) return false;
  std::vector<std::string> wanted;
  for (const int64_t row : qx::isam::WorkloadLookups(records, records)) {
    wanted.push_back(qx::isam::WorkloadKey(row, 3));
  }
  int64_t missed = 0;
  const Clock::time_point start = Clock::now();
  for (const std::string& key : wanted) {
    sqlite3_step(begin);
    sqlite3_reset(begin);
    sqlite3_bind_blob(select, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (sqlite3_step(select) != SQLITE_ROW) ++missed;
    sqlite3_reset(select);
    sqlite3_step(commit);
    sqlite3_reset(commit);
  }
  rates->find = PerSecond(records, Clock::now() - start);
  sqlite3_finalize(begin);
  sqlite3_finalize(commit);
  sqlite3_finalize(select);
  if (missed > 0)
    std::fprintf(stderr, "sqlite: %lld lookups found nothing\n", static_cast<long long>(missed));
  return missed == 0;
}

void RemoveDatabase(const std::string& path) {
  std::remove(path.c_str());
  std::remove((path + "-wal").c_str());
  std::remove((path + "-shm").c_str());
}

// Inserts the rows into a new database at `path`, each in its own transaction or all in one,
// and then, when asked, looks the keys up.
bool RunSqlite(const std::string& path, int64_t records, bool one_transaction, Rates* rates) {
  RemoveDatabase(path);
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
  bool ok = Exec(db, "PRAGMA journal_mode=WAL") && Exec(db, "PRAGMA synchronous=OFF") &&
            CreateSchema(db);
  const double rate = ok ? InsertRows(db, records, one_transaction) : 0;
  (one_transaction ? rates->batched_add : rates->add) = rate;
  ok = rate > 0 && (one_transaction || LookUpKeys(db, records, rates));
  sqlite3_close(db);
  RemoveDatabase(path);
  return ok;
}

bool RunEngine(const std::string& dir, int64_t records, Rates* rates) {
  if (qx::isam::InitEngine(qx::isam::kNetworkMode, 500) == 0) return false;
  qx::isam::WorkloadResult result;
  std::string error;
  const std::string table = dir + "/QXBENCH";
  const bool ok = qx::isam::RunEngineWorkload(table, records, qx::isam::WorkloadMode{}, &result,
                                              &error);
  qx::isam::ExitEngine();
  qx::isam::RemoveWorkloadTable(table);
  if (!ok) std::fprintf(stderr, "engine: %s\n", error.c_str());
  if (result.finds_missed > 0) std::fprintf(stderr, "engine: lookups found nothing\n");
  rates->add = result.add_per_second;
  rates->batched_add = result.batched_add_per_second;
  rates->find = result.find_per_second;
  return ok && result.finds_missed == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int64_t records = 20000;
  std::string dir = ".";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--records" && i + 1 < argc) {
      records = std::atoll(argv[++i]);
    } else if (arg == "--dir" && i + 1 < argc) {
      dir = argv[++i];
    } else {
      std::fprintf(stderr, "usage: bench_isam_vs_sqlite [--records N] [--dir D]\n");
      return 2;
    }
  }
  if (records <= 0) return 2;
  Rates engine;
  Rates sqlite;
  if (!RunEngine(dir, records, &engine) ||
      !RunSqlite(dir + "/qxbench.sqlite", records, false, &sqlite) ||
      !RunSqlite(dir + "/qxbench1.sqlite", records, true, &sqlite)) {
    return 1;
  }
  std::printf("records: %lld\n", static_cast<long long>(records));
  std::printf("engine add: %.0f records/s   sqlite insert: %.0f rows/s   ratio %.2f\n", engine.add,
              sqlite.add, engine.add / sqlite.add);
  std::printf("engine add in a write batch: %.0f records/s   sqlite one transaction: %.0f rows/s"
              "   ratio %.2f\n",
              engine.batched_add, sqlite.batched_add, engine.batched_add / sqlite.batched_add);
  std::printf("engine find: %.0f finds/s     sqlite lookup: %.0f lookups/s ratio %.2f\n",
              engine.find, sqlite.find, engine.find / sqlite.find);
  return 0;
}
