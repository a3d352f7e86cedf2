// The SQLite store shared by the spooler, registry and atom modules: one database file
// under the root folder, opened lazily by the process that uses it (a connection
// inherited across fork is refused); every API call runs as one transaction under the
// process-wide store lock.
#pragma once
#include <plat/win32.h>

#include <sqlite3.h>

#include <mutex>
#include <string>
#include <string_view>

namespace plat::store {

// Process-wide lock over the connection and the modules' handle tables.
std::mutex& Mutex();

// One transaction: takes the store lock, opens the database when needed and begins
// (IMMEDIATE for writers, so two processes queue instead of failing mid-call).
// The destructor rolls back unless Commit() succeeded.
class Txn {
 public:
  explicit Txn(bool write);
  ~Txn();
  Txn(const Txn&) = delete;
  Txn& operator=(const Txn&) = delete;

  bool ok() const { return db_ != nullptr; }
  sqlite3* db() const { return db_; }
  // Win32 error for a failed open or begin (ERROR_CANTOPEN and friends; ERROR_CANTOPEN
  // in a forked child of a process that had the store open).
  DWORD error() const { return error_; }
  bool Commit();

 private:
  std::unique_lock<std::mutex> lock_;
  sqlite3* db_ = nullptr;
  bool done_ = false;
  DWORD error_ = 0;
};

// A cached prepared statement, reset and unbound when this goes out of scope.
class Stmt {
 public:
  Stmt(const Txn& txn, const char* sql);
  ~Stmt();
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  bool ok() const { return st_ != nullptr; }
  Stmt& Bind(int i, int64_t v);
  Stmt& Bind(int i, std::string_view blob);  // bound as a BLOB (empty blob, never NULL)
  Stmt& BindNull(int i);
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step();
  bool Row() { return Step() == SQLITE_ROW; }
  bool Done() { return Step() == SQLITE_DONE; }

  int64_t Int(int col) const;
  bool IsNull(int col) const;
  std::string_view Blob(int col) const;

 private:
  sqlite3_stmt* st_ = nullptr;
};

int64_t LastInsertId(const Txn& txn);
int Changes(const Txn& txn);

// Wide text kept as UTF-16LE bytes.
std::string WideBlob(std::u16string_view s);
std::u16string BlobWide(std::string_view blob);
// The case-folded form used for lookups and ordering: upper case, UTF-16BE, so that the
// bytes compare in code-unit order.
std::string FoldBlob(std::u16string_view s);

// Runs an upsert of a named, typed value (printer data and registry values share this
// shape): ?1 owner, ?2 folded name, ?3 name, ?4 type, ?5 bytes. False when it failed.
bool PutNamedValue(const Txn& txn, const char* upsertSql, int64_t owner, std::u16string_view name, DWORD type,
                   const void* data, DWORD size);

// A terminated wide string as a view (empty for null).
inline std::u16string_view View(const WCHAR* s) {
  return s ? std::u16string_view(s, wcslen16(s)) : std::u16string_view();
}

// atoms.cpp: the global atom table of the user's login session (string atoms; the
// caller checks names). 0 or a Win32 error: ERROR_FILE_NOT_FOUND for a name without an
// atom, ERROR_INVALID_HANDLE for an atom that does not exist, ERROR_NOT_ENOUGH_MEMORY
// when every number is taken.
DWORD AddGlobalAtom(std::u16string_view name, ATOM* atom);
DWORD FindGlobalAtom(std::u16string_view name, ATOM* atom);
// Drops one reference; the atom goes with its last.
DWORD DeleteGlobalAtom(ATOM atom);

}  // namespace plat::store

namespace plat::internal {
// Called by ResetStore: spooler.cpp forgets the per-root counters, atoms.cpp a boot id
// set by a test (the latter under the store lock).
void ResetSpooler();
void ResetAtoms();
}  // namespace plat::internal
