// The registry of the current user and of the local machine, kept in the store: keys
// form a tree below the two hive roots, names compare without case and keep the case
// they were created with, and values enumerate in the order they were created.
#include <cstring>
#include <unordered_map>
#include <vector>

#include "base/handles.h"
#include "base/internal.h"
#include "store/store.h"

namespace {

using plat::store::BlobWide;
using plat::store::FoldBlob;
using plat::store::Stmt;
using plat::store::Txn;
using plat::store::View;
using plat::store::WideBlob;

constexpr size_t kMaxKeyName = 255;      // characters of one path component
constexpr size_t kMaxValueName = 16383;  // characters of a value name
// ResolveKey looks these ids up in reg_keys like any other, so both root rows have to exist in the
// store before a predefined key can be used.
constexpr int64_t kCurrentUserRoot = 1;  // fixed ids of the hive roots in the store
constexpr int64_t kLocalMachineRoot = 2;

// Key handles live in their own range, away from the predefined 0x8000000x keys.

// Guarded by the store lock.
std::unordered_map<HKEY, int64_t> g_keys;
plat::internal::HandleRange g_keyHandles{plat::internal::kRegistryKeyHandles};

// 0 when every key handle is in use.
HKEY NewHandle() {
  // The callback tells the range which candidates are taken. It reads g_keys, so the caller must
  // hold the store lock, which a live Txn provides.
  return g_keyHandles.Next([](HKEY v) { return g_keys.count(v) != 0; });
}

// The store id of the key a handle names: ERROR_INVALID_HANDLE for a handle that is
// not open, ERROR_KEY_DELETED when its key is gone.
LONG ResolveKey(const Txn& txn, HKEY key, int64_t* id) {
  int64_t k = 0;
  if (key == HKEY_CURRENT_USER) {
    k = kCurrentUserRoot;
  } else if (key == HKEY_LOCAL_MACHINE) {
    k = kLocalMachineRoot;
  } else {
    // The handle is looked up before the transaction's state is checked, so an unknown handle gets
    // ERROR_INVALID_HANDLE even when the store cannot be used.
    auto it = g_keys.find(key);
    if (it == g_keys.end()) return ERROR_INVALID_HANDLE;
    k = it->second;
  }
  if (!txn.ok()) return static_cast<LONG>(txn.error());
  // RegDeleteKeyW leaves g_keys alone, so an open handle can outlive its key. This query catches
  // that, and it runs for the hive roots too.
  Stmt st(txn, "SELECT 1 FROM reg_keys WHERE id=?1");
  st.Bind(1, k);
  if (!st.Row()) return ERROR_KEY_DELETED;
  *id = k;
  return ERROR_SUCCESS;
}

// Splits a '\'-separated path. A trailing separator is allowed; a leading one or an
// empty component is not.
LONG SplitPath(std::u16string_view path, std::vector<std::u16string_view>* parts) {
  // Only one separator is dropped: "A\" becomes "A", while "A\\" still ends in an empty component
  // and is refused. A lone "\" becomes the empty path, which succeeds with no parts and so names
  // the key itself.
  if (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
  if (path.empty()) return ERROR_SUCCESS;
  size_t start = 0;
  for (;;) {
    // For "Software\App" the first pass finds end = 8, stores characters 0 to 7 and moves start to
    // 9; the second finds no separator, stores "App" and returns. The parts are views into the
    // caller's string, which must outlive them.
    size_t end = path.find(u'\\', start);
    std::u16string_view part = path.substr(start, end == path.npos ? path.npos : end - start);
    if (part.empty()) return ERROR_BAD_PATHNAME;
    if (part.size() > kMaxKeyName) return ERROR_INVALID_PARAMETER;
    parts->push_back(part);
    if (end == path.npos) return ERROR_SUCCESS;
    start = end + 1;
  }
}

// Returns 0 when the parent has no such child, so 0 can never serve as a key id. Matching on the
// folded name is what makes lookups ignore case.
int64_t FindChild(const Txn& txn, int64_t parent, std::u16string_view name) {
  Stmt st(txn, "SELECT id FROM reg_keys WHERE parent=?1 AND fold=?2");
  st.Bind(1, parent).Bind(2, FoldBlob(name));
  return st.Row() ? st.Int(0) : 0;
}

// Each call registers a new handle, even for a key that is already open, so every successful open
// needs its own RegCloseKey. Call it with the store lock held.
HKEY OpenHandle(int64_t id) {
  HKEY h = NewHandle();
  if (h) g_keys[h] = id;
  return h;
}

bool HasSubkeys(const Txn& txn, int64_t id) {
  Stmt st(txn, "SELECT 1 FROM reg_keys WHERE parent=?1 LIMIT 1");
  st.Bind(1, id);
  return st.Row();
}

// Writes name.size() + 1 characters and checks nothing; callers compare the buffer length first.
void CopyName(LPWSTR out, std::u16string_view name) {
  memcpy(out, name.data(), name.size() * sizeof(WCHAR));
  out[name.size()] = 0;
}

// Copies a value to the caller the registry way: no buffer asks for the size, a buffer
// too small gets ERROR_MORE_DATA and the size.
LONG DeliverData(std::string_view value, DWORD storedType, LPDWORD type, LPBYTE data, LPDWORD cb) {
  if (data && !cb) return ERROR_INVALID_PARAMETER;
  if (value.size() > 0xFFFFFFFFu) return ERROR_CANTREAD;
  // The type is stored before the size is examined, so a caller that only asks for the size, or
  // whose buffer is too small, still learns it.
  if (type) *type = storedType;
  if (!cb) return ERROR_SUCCESS;
  DWORD size = static_cast<DWORD>(value.size());
  if (data) {
    // With a 12-byte value and *cb = 8, *cb becomes 12 and no byte is copied, so the caller can
    // retry with the right size.
    if (*cb < size) {
      *cb = size;
      return ERROR_MORE_DATA;
    }
    if (size) memcpy(data, value.data(), size);
  }
  *cb = size;
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD /*options*/, REGSAM /*sam*/, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = 0;
  Txn txn(false);
  int64_t id = 0;
  if (LONG err = ResolveKey(txn, key, &id)) return err;
  std::vector<std::u16string_view> parts;
  if (LONG err = SplitPath(View(subKey), &parts)) return err;
  // An empty path skips the loop, and the caller gets a second handle to the key it passed in.
  for (std::u16string_view part : parts) {
    id = FindChild(txn, id, part);
    if (!id) return ERROR_FILE_NOT_FOUND;
  }
  *result = OpenHandle(id);
  return *result ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD /*reserved*/, LPWSTR /*cls*/, DWORD /*options*/,
                     REGSAM /*sam*/, LPSECURITY_ATTRIBUTES /*sa*/, PHKEY result, LPDWORD disposition) {
  if (!result || !subKey) return ERROR_INVALID_PARAMETER;
  *result = 0;
  Txn txn(true);
  int64_t id = 0;
  if (LONG err = ResolveKey(txn, key, &id)) return err;
  std::vector<std::u16string_view> parts;
  if (LONG err = SplitPath(View(subKey), &parts)) return err;
  bool created = false;
  for (std::u16string_view part : parts) {
    int64_t child = FindChild(txn, id, part);
    // The last component decides the result. Below a newly inserted key nothing exists yet, so
    // once one part is missing the rest are too: for "A\B\C" with only A present, created goes
    // false, true, true.
    created = !child;
    if (!child) {
      Stmt st(txn, "INSERT INTO reg_keys(parent, fold, name) VALUES(?1, ?2, ?3)");
      st.Bind(1, id).Bind(2, FoldBlob(part)).Bind(3, WideBlob(part));
      if (!st.Done()) return ERROR_CANTWRITE;
      // The new id is the parent of the next component, so it must be read before another insert
      // runs.
      child = plat::store::LastInsertId(txn);
    }
    id = child;
  }
  // Committing comes first so that no handle is registered for a key that failed to be stored. If
  // the handles have run out, the key stays in the store.
  if (!txn.Commit()) return ERROR_CANTWRITE;
  *result = OpenHandle(id);
  if (!*result) return ERROR_NOT_ENOUGH_MEMORY;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  // The predefined keys are never entered in g_keys, so without this test closing one would report
  // an invalid handle.
  if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
  // No transaction is opened here, so the lock that guards g_keys is taken directly.
  std::lock_guard<std::mutex> lock(plat::store::Mutex());
  return g_keys.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD /*reserved*/, LPDWORD type, LPBYTE data, LPDWORD cb) {
  Txn txn(false);
  int64_t id = 0;
  if (LONG err = ResolveKey(txn, key, &id)) return err;
  Stmt st(txn, "SELECT type, data FROM reg_values WHERE key=?1 AND fold=?2");
  st.Bind(1, id).Bind(2, FoldBlob(View(name)));
  // Step is used instead of Row to tell a missing value (SQLITE_DONE) from a failed read.
  int rc = st.Step();
  if (rc == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
  if (rc != SQLITE_ROW) return ERROR_CANTREAD;
  return DeliverData(st.Blob(1), static_cast<DWORD>(st.Int(0)), type, data, cb);
}

LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD /*reserved*/, DWORD type, const BYTE* data, DWORD cb) {
  // Null data with cb = 0 is accepted and stores an empty value.
  if (!data && cb) return ERROR_INVALID_PARAMETER;
  std::u16string_view n = View(name);
  if (n.size() > kMaxValueName) return ERROR_INVALID_PARAMETER;
  Txn txn(true);
  int64_t id = 0;
  if (LONG err = ResolveKey(txn, key, &id)) return err;
  // An existing value keeps its place in the enumeration and the spelling of its name.
  if (!PutNamedValue(txn,
                     "INSERT INTO reg_values(key, fold, name, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
                     " ON CONFLICT(key, fold) DO UPDATE SET type=excluded.type, data=excluded.data",
                     id, n, type, data, cb) ||
      !txn.Commit())
    return ERROR_CANTWRITE;
  return ERROR_SUCCESS;
}

LONG RegDeleteValueW(HKEY key, LPCWSTR name) {
  Txn txn(true);
  int64_t id = 0;
  if (LONG err = ResolveKey(txn, key, &id)) return err;
  Stmt st(txn, "DELETE FROM reg_values WHERE key=?1 AND fold=?2");
  st.Bind(1, id).Bind(2, FoldBlob(View(name)));
  if (!st.Done()) return ERROR_CANTWRITE;
  // A delete that matches no row still succeeds as a statement, so the change count is what
  // reveals a missing value.
  if (plat::store::Changes(txn) == 0) return ERROR_FILE_NOT_FOUND;
  return txn.Commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
  if (!subKey) return ERROR_INVALID_PARAMETER;
  Txn txn(true);
  int64_t id = 0;
  if (LONG err = ResolveKey(txn, key, &id)) return err;
  std::vector<std::u16string_view> parts;
  if (LONG err = SplitPath(View(subKey), &parts)) return err;
  // With an empty path id remains the key behind the handle, so that key itself is deleted,
  // subject to the checks below.
  for (std::u16string_view part : parts) {
    id = FindChild(txn, id, part);
    if (!id) return ERROR_FILE_NOT_FOUND;
  }
  // The hive roots stay, and a key goes only once its subkeys are gone.
  if (id == kCurrentUserRoot || id == kLocalMachineRoot || HasSubkeys(txn, id)) return ERROR_ACCESS_DENIED;
  // Values refer to their key by id and are removed in the same transaction as the key. Handles
  // still open on it get ERROR_KEY_DELETED from then on.
  Stmt values(txn, "DELETE FROM reg_values WHERE key=?1");
  Stmt self(txn, "DELETE FROM reg_keys WHERE id=?1");
  values.Bind(1, id);
  self.Bind(1, id);
  if (!values.Done() || !self.Done() || !txn.Commit()) return ERROR_CANTWRITE;
  return ERROR_SUCCESS;
}

LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD cch, LPDWORD /*reserved*/, LPWSTR cls,
                   LPDWORD cchClass, LPFILETIME lastWrite) {
  if (!name || !cch) return ERROR_INVALID_PARAMETER;
  Txn txn(false);
  int64_t id = 0;
  if (LONG err = ResolveKey(txn, key, &id)) return err;
  // Subkeys come in folded-name order, and the offset is counted afresh on each call. Deleting A
  // from A, B, C after reading index 0 moves B to 0, so going on with index 1 would skip it.
  Stmt st(txn, "SELECT name FROM reg_keys WHERE parent=?1 ORDER BY fold LIMIT 1 OFFSET ?2");
  st.Bind(1, id).Bind(2, index);
  int rc = st.Step();
  if (rc == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
  if (rc != SQLITE_ROW) return ERROR_CANTREAD;
  std::u16string sub = BlobWide(st.Blob(0));
  // The length passed in must include the terminator, the one handed back does not: an 8-character
  // name needs *cch of at least 9 and returns 8. On ERROR_MORE_DATA *cch is left unchanged.
  if (*cch <= sub.size()) return ERROR_MORE_DATA;
  CopyName(name, sub);
  *cch = static_cast<DWORD>(sub.size());
  // Keys have no class, so an empty one is reported. The capacity has to be tested before the next
  // line clears it.
  if (cls && cchClass && *cchClass) cls[0] = 0;
  if (cchClass) *cchClass = 0;
  if (lastWrite) *lastWrite = FILETIME{0, 0};
  return ERROR_SUCCESS;
}

LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD cch, LPDWORD /*reserved*/, LPDWORD type,
                   LPBYTE data, LPDWORD cb) {
  if (!name || !cch) return ERROR_INVALID_PARAMETER;
  Txn txn(false);
  int64_t id = 0;
  if (LONG err = ResolveKey(txn, key, &id)) return err;
  // Ordering by seq keeps a value's index stable when RegSetValueExW overwrites it.
  Stmt st(txn, "SELECT name, type, data FROM reg_values WHERE key=?1 ORDER BY seq LIMIT 1 OFFSET ?2");
  st.Bind(1, id).Bind(2, index);
  int rc = st.Step();
  if (rc == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
  if (rc != SQLITE_ROW) return ERROR_CANTREAD;
  std::u16string n = BlobWide(st.Blob(0));
  if (*cch <= n.size()) return ERROR_MORE_DATA;
  CopyName(name, n);
  *cch = static_cast<DWORD>(n.size());
  // The name and its length are already written at this point, so ERROR_MORE_DATA from here
  // concerns the data alone.
  return DeliverData(st.Blob(2), static_cast<DWORD>(st.Int(1)), type, data, cb);
}

LONG RegQueryInfoKeyW(HKEY key, LPWSTR cls, LPDWORD cchClass, LPDWORD /*reserved*/, LPDWORD subKeys,
                      LPDWORD maxSubKeyLen, LPDWORD maxClassLen, LPDWORD values, LPDWORD maxValueNameLen,
                      LPDWORD maxValueLen, LPDWORD securityDescriptor, LPFILETIME lastWrite) {
  Txn txn(false);
  int64_t id = 0;
  if (LONG err = ResolveKey(txn, key, &id)) return err;
  // max() over no rows gives NULL, which ifnull turns into 0 for a key without subkeys.
  Stmt k(txn, "SELECT count(*), ifnull(max(length(name)), 0) FROM reg_keys WHERE parent=?1");
  Stmt v(txn,
         "SELECT count(*), ifnull(max(length(name)), 0), ifnull(max(length(data)), 0) FROM reg_values WHERE key=?1");
  k.Bind(1, id);
  v.Bind(1, id);
  // Both queries must succeed before any output is written, so a failed read leaves the caller's
  // variables untouched.
  if (!k.Row() || !v.Row()) return ERROR_CANTREAD;
  if (cls && cchClass && *cchClass) cls[0] = 0;
  if (cchClass) *cchClass = 0;
  if (subKeys) *subKeys = static_cast<DWORD>(k.Int(0));
  // Names are stored as UTF-16 blobs, whose length() counts bytes: "Software" takes 16, giving 8
  // characters. The terminator is not included, so a buffer for RegEnumKeyExW needs one more.
  if (maxSubKeyLen) *maxSubKeyLen = static_cast<DWORD>(k.Int(1) / 2);
  if (maxClassLen) *maxClassLen = 0;
  if (values) *values = static_cast<DWORD>(v.Int(0));
  if (maxValueNameLen) *maxValueNameLen = static_cast<DWORD>(v.Int(1) / 2);
  // Data lengths are reported in bytes, so this one is not halved.
  if (maxValueLen) *maxValueLen = static_cast<DWORD>(v.Int(2));
  if (securityDescriptor) *securityDescriptor = 0;
  if (lastWrite) *lastWrite = FILETIME{0, 0};
  return ERROR_SUCCESS;
}
