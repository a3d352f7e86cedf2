// The SQLite database under the root folder that holds printers, printer data, forms,
// the registry and the global atoms. WAL journal with full sync: a committed call
// survives a crash, and readers in other processes see one consistent state while a
// writer works. A root whose durable writes are off (a throw-away one) commits without
// syncing.
#include "store/store.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <unordered_map>

#include "base/internal.h"

namespace plat::store {
namespace {

constexpr const char* kDatabaseName = "quadrell.db";
constexpr int kBusyTimeoutMs = 10000;
constexpr int kSchemaVersion = 3;
constexpr int kMaxRetryDelayMs = 50;

// Hive roots have fixed ids so that predefined keys need no lookup.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS printers("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " fold BLOB NOT NULL UNIQUE, name BLOB NOT NULL,"
    " driver_name BLOB NOT NULL, driver_path BLOB NOT NULL, data_file BLOB NOT NULL,"
    " config_file BLOB NOT NULL, port BLOB NOT NULL, comment BLOB NOT NULL,"
    " attributes INTEGER NOT NULL, devmode BLOB);"
    "CREATE TABLE IF NOT EXISTS printer_data("
    " printer INTEGER NOT NULL, fold BLOB NOT NULL, name BLOB NOT NULL,"
    " type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(printer, fold));"
    "CREATE TABLE IF NOT EXISTS forms("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT, fold BLOB NOT NULL UNIQUE, name BLOB NOT NULL,"
    " flags INTEGER NOT NULL, cx INTEGER NOT NULL, cy INTEGER NOT NULL,"
    " l INTEGER NOT NULL, t INTEGER NOT NULL, r INTEGER NOT NULL, b INTEGER NOT NULL);"
    // The printers that added a form or asked for it again: a printer's forms go with
    // it once no other printer uses them.
    "CREATE TABLE IF NOT EXISTS form_users("
    " fold BLOB NOT NULL, printer INTEGER NOT NULL, PRIMARY KEY(fold, printer));"
    "CREATE TABLE IF NOT EXISTS reg_keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER,"
    " fold BLOB NOT NULL, name BLOB NOT NULL, UNIQUE(parent, fold));"
    "CREATE TABLE IF NOT EXISTS reg_values("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT, key INTEGER NOT NULL,"
    " fold BLOB NOT NULL, name BLOB NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,"
    " UNIQUE(key, fold));"
    // The global atom table of each login session (a user in one boot).
    "CREATE TABLE IF NOT EXISTS atoms("
    " uid INTEGER NOT NULL, boot BLOB NOT NULL, atom INTEGER NOT NULL,"
    " fold BLOB NOT NULL, name BLOB NOT NULL, refs INTEGER NOT NULL,"
    " PRIMARY KEY(uid, boot, atom), UNIQUE(uid, boot, fold));"
    "INSERT OR IGNORE INTO reg_keys(id, parent, fold, name) VALUES"
    " (1, NULL, x'', x''), (2, NULL, x'', x'');";

struct Connection {
  sqlite3* db = nullptr;
  pid_t pid = 0;        // the process that opened it
  bool durable = true;  // the synchronous mode in force
  std::unordered_map<const char*, sqlite3_stmt*> stmts;
};

Connection g_conn;

// A connection opened by the parent of a forked process. SQLite's locks belong to the
// process that took them, so the child would write without them; closing it would
// checkpoint and drop the parent's journal. It is left alone, and this process's store
// calls fail.
bool Inherited() { return g_conn.db && g_conn.pid != getpid(); }

void CloseConnection() {
  if (Inherited()) return;
  for (auto& [sql, st] : g_conn.stmts) sqlite3_finalize(st);
  g_conn.stmts.clear();
  if (g_conn.db) sqlite3_close_v2(g_conn.db);
  g_conn.db = nullptr;
}

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool Busy(int rc) { return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED; }

// Puts the database into WAL mode. Changing the mode of a new database takes an
// exclusive lock without waiting in the busy handler, so processes opening a fresh
// store together are answered "busy" at once: retry, backing off, for as long as the
// busy timeout would have waited.
bool SetWalMode(sqlite3* db) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  for (int delayMs = 1;; delayMs = std::min(delayMs * 2, kMaxRetryDelayMs)) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL;", -1, &st, nullptr);
    bool wal = false;
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(st);
      const unsigned char* mode = rc == SQLITE_ROW ? sqlite3_column_text(st, 0) : nullptr;
      wal = mode && strcmp(reinterpret_cast<const char*>(mode), "wal") == 0;
    }
    sqlite3_finalize(st);
    if (wal) return true;
    // Busy, or the old mode answered (the change was refused): try again.
    if (rc != SQLITE_ROW && !Busy(rc)) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
  }
}

bool SetSynchronous(sqlite3* db, bool durable) {
  return Exec(db, durable ? "PRAGMA synchronous=FULL;" : "PRAGMA synchronous=OFF;");
}

// Opens the database of the current root and brings its schema up to date.
DWORD Open() {
  if (Inherited()) return ERROR_CANTOPEN;
  if (g_conn.db) {
    // The switch may have been turned since the open. A store that cannot be made
    // durable again is not written; one that stays durable when asked not to is fine.
    const bool durable = PlatDurableWrites() != FALSE;
    if (durable != g_conn.durable) {
      if (SetSynchronous(g_conn.db, durable)) g_conn.durable = durable;
      else if (durable) return ERROR_CANTOPEN;
    }
    return 0;
  }

  const std::string& root = plat::RootFolder();
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  std::string path = root + "/" + kDatabaseName;

  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    if (db) sqlite3_close_v2(db);
    return ERROR_CANTOPEN;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  const bool durable = PlatDurableWrites() != FALSE;
  bool ok = SetWalMode(db) && SetSynchronous(db, durable);
  if (ok) {
    // Creating the schema is one transaction so a second process never sees half of it.
    ok = Exec(db, "BEGIN IMMEDIATE;");
    if (ok) {
      ok = Exec(db, kSchema) &&
           Exec(db, ("PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";").c_str());
      ok = ok ? Exec(db, "COMMIT;") : (Exec(db, "ROLLBACK;"), false);
    }
  }
  if (!ok) {
    sqlite3_close_v2(db);
    return ERROR_CANTOPEN;
  }
  g_conn.db = db;
  g_conn.pid = getpid();
  g_conn.durable = durable;
  return 0;
}

}  // namespace

namespace {
// A fork while another thread holds the store lock would leave it held for ever in
// the child, which then could not even be refused: the fork waits for it.
void LockForFork() { Mutex().lock(); }
void UnlockAfterFork() { Mutex().unlock(); }
}  // namespace

std::mutex& Mutex() {
  static std::mutex m;
  static const bool kForkSafe = pthread_atfork(LockForFork, UnlockAfterFork, UnlockAfterFork) == 0;
  (void)kForkSafe;
  return m;
}

Txn::Txn(bool write) : lock_(Mutex()) {
  error_ = Open();
  if (error_) return;
  if (!Exec(g_conn.db, write ? "BEGIN IMMEDIATE;" : "BEGIN;")) {
    error_ = write ? ERROR_CANTWRITE : ERROR_CANTREAD;
    return;
  }
  db_ = g_conn.db;
}

Txn::~Txn() {
  if (db_ && !done_) Exec(db_, "ROLLBACK;");
}

bool Txn::Commit() {
  if (!db_ || done_) return false;
  if (!Exec(db_, "COMMIT;")) {
    error_ = ERROR_CANTWRITE;
    return false;
  }
  done_ = true;
  return true;
}

Stmt::Stmt(const Txn& txn, const char* sql) {
  if (!txn.ok()) return;
  auto it = g_conn.stmts.find(sql);
  if (it != g_conn.stmts.end()) {
    st_ = it->second;
    return;
  }
  if (sqlite3_prepare_v3(txn.db(), sql, -1, SQLITE_PREPARE_PERSISTENT, &st_, nullptr) != SQLITE_OK) {
    st_ = nullptr;
    return;
  }
  g_conn.stmts.emplace(sql, st_);
}

Stmt::~Stmt() {
  if (st_) {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
  }
}

Stmt& Stmt::Bind(int i, int64_t v) {
  if (st_) sqlite3_bind_int64(st_, i, v);
  return *this;
}

Stmt& Stmt::Bind(int i, std::string_view blob) {
  // A zero-length blob still binds as a blob, never as NULL.
  static const char kEmpty = 0;
  if (st_) sqlite3_bind_blob64(st_, i, blob.empty() ? &kEmpty : blob.data(), blob.size(), SQLITE_TRANSIENT);
  return *this;
}

Stmt& Stmt::BindNull(int i) {
  if (st_) sqlite3_bind_null(st_, i);
  return *this;
}

int Stmt::Step() { return st_ ? sqlite3_step(st_) : SQLITE_MISUSE; }

int64_t Stmt::Int(int col) const { return st_ ? sqlite3_column_int64(st_, col) : 0; }

bool Stmt::IsNull(int col) const { return !st_ || sqlite3_column_type(st_, col) == SQLITE_NULL; }

std::string_view Stmt::Blob(int col) const {
  if (!st_) return {};
  const void* p = sqlite3_column_blob(st_, col);
  int n = sqlite3_column_bytes(st_, col);
  if (!p || n <= 0) return {};
  return std::string_view(static_cast<const char*>(p), static_cast<size_t>(n));
}

int64_t LastInsertId(const Txn& txn) { return txn.ok() ? sqlite3_last_insert_rowid(txn.db()) : 0; }

int Changes(const Txn& txn) { return txn.ok() ? sqlite3_changes(txn.db()) : 0; }

std::string WideBlob(std::u16string_view s) {
  std::string out(s.size() * 2, '\0');
  for (size_t i = 0; i < s.size(); ++i) {
    out[2 * i] = static_cast<char>(s[i] & 0xFF);
    out[2 * i + 1] = static_cast<char>(s[i] >> 8);
  }
  return out;
}

std::u16string BlobWide(std::string_view blob) {
  std::u16string out(blob.size() / 2, u'\0');
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char16_t>(static_cast<uint8_t>(blob[2 * i]) | (static_cast<uint8_t>(blob[2 * i + 1]) << 8));
  return out;
}

std::string FoldBlob(std::u16string_view s) {
  std::string out(s.size() * 2, '\0');
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = towupper16(s[i]);
    out[2 * i] = static_cast<char>(c >> 8);
    out[2 * i + 1] = static_cast<char>(c & 0xFF);
  }
  return out;
}

bool PutNamedValue(const Txn& txn, const char* upsertSql, int64_t owner, std::u16string_view name, DWORD type,
                   const void* data, DWORD size) {
  Stmt st(txn, upsertSql);
  st.Bind(1, owner)
      .Bind(2, FoldBlob(name))
      .Bind(3, WideBlob(name))
      .Bind(4, type)
      .Bind(5, std::string_view(static_cast<const char*>(data), data ? size : 0));
  return st.Done();
}

}  // namespace plat::store

namespace plat::internal {
void ResetStore() {
  {
    std::lock_guard<std::mutex> lock(plat::store::Mutex());
    plat::store::CloseConnection();
    ResetAtoms();
  }
  ResetSpooler();
}
}  // namespace plat::internal
