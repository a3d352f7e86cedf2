// The global atom table, kept in the store so that it lasts as long as a Windows one:
// the user's login session, here one user in one boot. An atom added by one program
// is found by the next until the last reference is deleted or the machine restarts.
#include <unistd.h>

#include <fstream>
#include <random>

#include "store/store.h"

namespace plat::store {
namespace {

constexpr int64_t kFirstStringAtom = 0xC000;
constexpr int64_t kAtomLimit = 0x10000;

// Guarded by the store lock; empty: the system's boot id.
std::string g_bootOverride;

const std::string& SystemBootId() {
  static const std::string id = [] {
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string line;
    std::getline(in, line);
    if (!line.empty()) return line;
    // An unknown boot must not find the marks of another: the table lasts this process.
    std::random_device random;
    return "process-" + std::to_string(getpid()) + "-" + std::to_string(random()) + std::to_string(random());
  }();
  return id;
}

struct Session {
  int64_t uid;
  std::string boot;
};

// Caller holds the store lock (through its transaction).
Session Current() {
  return Session{static_cast<int64_t>(getuid()), g_bootOverride.empty() ? SystemBootId() : g_bootOverride};
}

// Binds the session as ?1, ?2.
Stmt& BindSession(Stmt& st, const Session& s) { return st.Bind(1, s.uid).Bind(2, s.boot); }

}  // namespace

DWORD AddGlobalAtom(std::u16string_view name, ATOM* atom) {
  Txn txn(true);
  if (!txn.ok()) return txn.error();
  const Session s = Current();
  {
    // The atoms of this user's earlier boots ended with their sessions.
    Stmt ended(txn, "DELETE FROM atoms WHERE uid=?1 AND boot<>?2");
    if (!BindSession(ended, s).Done()) return ERROR_CANTWRITE;
  }
  const std::string fold = FoldBlob(name);
  int64_t found = 0;
  {
    Stmt find(txn, "SELECT atom FROM atoms WHERE uid=?1 AND boot=?2 AND fold=?3");
    BindSession(find, s).Bind(3, fold);
    int rc = find.Step();
    if (rc == SQLITE_ROW) found = find.Int(0);
    else if (rc != SQLITE_DONE) return ERROR_CANTREAD;
  }
  if (found) {
    Stmt ref(txn, "UPDATE atoms SET refs=refs+1 WHERE uid=?1 AND boot=?2 AND atom=?3");
    if (!BindSession(ref, s).Bind(3, found).Done() || !txn.Commit()) return ERROR_CANTWRITE;
    *atom = static_cast<ATOM>(found);
    return 0;
  }
  // The lowest free number, so that numbers are reused as on Windows.
  int64_t next = kFirstStringAtom;
  {
    Stmt used(txn, "SELECT atom FROM atoms WHERE uid=?1 AND boot=?2 ORDER BY atom");
    BindSession(used, s);
    int rc;
    while ((rc = used.Step()) == SQLITE_ROW && used.Int(0) == next) ++next;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return ERROR_CANTREAD;
  }
  if (next >= kAtomLimit) return ERROR_NOT_ENOUGH_MEMORY;
  Stmt add(txn, "INSERT INTO atoms(uid, boot, atom, fold, name, refs) VALUES(?1, ?2, ?3, ?4, ?5, 1)");
  BindSession(add, s).Bind(3, next).Bind(4, fold).Bind(5, WideBlob(name));
  if (!add.Done() || !txn.Commit()) return ERROR_CANTWRITE;
  *atom = static_cast<ATOM>(next);
  return 0;
}

DWORD FindGlobalAtom(std::u16string_view name, ATOM* atom) {
  Txn txn(false);
  if (!txn.ok()) return txn.error();
  Stmt find(txn, "SELECT atom FROM atoms WHERE uid=?1 AND boot=?2 AND fold=?3");
  BindSession(find, Current()).Bind(3, FoldBlob(name));
  int rc = find.Step();
  if (rc == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
  if (rc != SQLITE_ROW) return ERROR_CANTREAD;
  *atom = static_cast<ATOM>(find.Int(0));
  return 0;
}

DWORD DeleteGlobalAtom(ATOM atom) {
  Txn txn(true);
  if (!txn.ok()) return txn.error();
  const Session s = Current();
  {
    Stmt unref(txn, "UPDATE atoms SET refs=refs-1 WHERE uid=?1 AND boot=?2 AND atom=?3");
    if (!BindSession(unref, s).Bind(3, atom).Done()) return ERROR_CANTWRITE;
    if (Changes(txn) == 0) return ERROR_INVALID_HANDLE;
  }
  Stmt last(txn, "DELETE FROM atoms WHERE uid=?1 AND boot=?2 AND atom=?3 AND refs<=0");
  if (!BindSession(last, s).Bind(3, atom).Done() || !txn.Commit()) return ERROR_CANTWRITE;
  return 0;
}

}  // namespace plat::store

namespace plat::internal {
void ResetAtoms() { plat::store::g_bootOverride.clear(); }
}  // namespace plat::internal

void PlatSetBootId(const char* id) {
  std::lock_guard<std::mutex> lock(plat::store::Mutex());
  plat::store::g_bootOverride = id ? id : "";
}
