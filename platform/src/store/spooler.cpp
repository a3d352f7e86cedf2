// The spooler's printers, their drivers, printer data and forms, kept in the store.
// Information calls fill the caller's buffer with the structure followed by the texts
// (and devmode) it points to, or report the size they need.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/handles.h"
#include "base/internal.h"
#include "spooler/jobs.h"
#include "store/store.h"

namespace {

using plat::store::BlobWide;
using plat::store::FoldBlob;
using plat::store::Stmt;
using plat::store::Txn;
using plat::store::View;
using plat::store::WideBlob;

constexpr DWORD kErrorInvalidEnvironment = 1805;
constexpr size_t kMaxPrinterName = 220;
constexpr DWORD kDriverVersion = 2;
constexpr std::u16string_view kEnvironment = u"Windows NT x86";
constexpr std::u16string_view kDriverDirectory = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86";
constexpr std::u16string_view kPrintProcessor = u"WinPrint";
constexpr std::u16string_view kDatatype = u"RAW";
constexpr DWORD kNotSelectedTimeout = 15000;  // ms, the usual port defaults
constexpr DWORD kRetryTimeout = 45000;
constexpr const char* kUpsertPrinterData =
    "INSERT INTO printer_data(printer, fold, name, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
    " ON CONFLICT(printer, fold) DO UPDATE SET type=excluded.type, data=excluded.data";
// A stored devmode must at least reach dmFields; no public part is longer than DEVMODEW.
constexpr WORD kMinDevmodeSize = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);

// Printer handles live in their own range so a handle of another kind never passes.

// The id of a handle on the local print server rather than on a printer.
constexpr int64_t kServer = 0;

// An open port file. Shared so that a write in progress keeps its descriptor while
// another thread closes the handle or changes the port.
struct PortFile {
  explicit PortFile(int f) : fd(f) {}
  ~PortFile() { close(fd); }
  PortFile(const PortFile&) = delete;
  PortFile& operator=(const PortFile&) = delete;
  const int fd;
};

struct OpenedPrinter {
  int64_t id = kServer;
  std::shared_ptr<PortFile> port;  // opened by the first WritePrinter
  unsigned portChanges = 0;        // counts ClosePort, so a port opened meanwhile is not kept
  int settingsLock = -1;           // the printer's settings lock file, while held
};

// Guarded by the store lock.
std::unordered_map<HANDLE, OpenedPrinter> g_printers;
plat::internal::HandleRange g_printerHandles{plat::internal::kPrinterHandles};

std::atomic<DWORD> g_dataWrites{0};
std::atomic<DWORD> g_dataWriteFault{0};  // a test's refusal of every printer-data write

BOOL Fail(DWORD err) {
  SetLastError(err);
  return FALSE;
}

// 0 when every printer handle is in use.
HANDLE NewHandle() {
  return g_printerHandles.Next([](HANDLE v) { return g_printers.count(v) != 0; });
}

OpenedPrinter* Opened(HANDLE h) {
  auto it = g_printers.find(h);
  return it == g_printers.end() ? nullptr : &it->second;
}

void ClosePort(OpenedPrinter& p) {
  p.port.reset();
  ++p.portChanges;
}

struct PrinterRow {
  std::u16string name, driverName, driverPath, dataFile, configFile, port, comment;
  DWORD attributes = 0;
  bool hasDevmode = false;
  std::string devmode;
};

// Names the spooler refuses: empty or too long, a server path's or a list's separator,
// and control characters (a name is shown and written to profiles as text).
bool PrinterNameValid(std::u16string_view name) {
  if (name.empty() || name.size() > kMaxPrinterName || name.find_first_of(u"\\,") != name.npos) return false;
  for (char16_t c : name)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

bool DevmodeSizeValid(WORD size) { return size >= kMinDevmodeSize && size <= sizeof(DEVMODEW); }

// A stored devmode is handed out only when its own sizes account for every byte, so a
// caller that trusts dmSize + dmDriverExtra never reads past the copy.
bool DevmodeIntact(std::string_view blob) {
  if (blob.size() < kMinDevmodeSize) return false;
  WORD size, extra;
  memcpy(&size, blob.data() + offsetof(DEVMODEW, dmSize), sizeof size);
  memcpy(&extra, blob.data() + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
  return DevmodeSizeValid(size) && blob.size() == size_t{size} + extra;
}

bool LoadPrinter(const Txn& txn, int64_t id, PrinterRow* row) {
  Stmt st(txn,
          "SELECT name, driver_name, driver_path, data_file, config_file, port, comment, attributes, devmode"
          " FROM printers WHERE id=?1");
  st.Bind(1, id);
  if (!st.Row()) return false;
  row->name = BlobWide(st.Blob(0));
  row->driverName = BlobWide(st.Blob(1));
  row->driverPath = BlobWide(st.Blob(2));
  row->dataFile = BlobWide(st.Blob(3));
  row->configFile = BlobWide(st.Blob(4));
  row->port = BlobWide(st.Blob(5));
  row->comment = BlobWide(st.Blob(6));
  row->attributes = static_cast<DWORD>(st.Int(7));
  row->devmode = std::string(st.Blob(8));
  row->hasDevmode = !st.IsNull(8) && DevmodeIntact(row->devmode);
  if (!row->hasDevmode) row->devmode.clear();
  return true;
}

// The printer behind an open handle; ERROR_INVALID_HANDLE for a handle that is not
// open or whose printer was deleted.
DWORD ResolvePrinter(const Txn& txn, HANDLE h, int64_t* id) {
  OpenedPrinter* p = Opened(h);
  if (!p) return ERROR_INVALID_HANDLE;
  if (!txn.ok()) return txn.error();
  Stmt st(txn, "SELECT 1 FROM printers WHERE id=?1");
  st.Bind(1, p->id);
  if (!st.Row()) return ERROR_INVALID_HANDLE;
  *id = p->id;
  return 0;
}

// Forms belong to the print server: a server handle (OpenPrinterW without a name) or
// any open printer's handle reaches them. printer receives the printer's id, kServer
// for the server's handle.
DWORD ResolveFormsHandle(const Txn& txn, HANDLE h, int64_t* printer) {
  OpenedPrinter* p = Opened(h);
  if (!p) return ERROR_INVALID_HANDLE;
  *printer = kServer;
  if (p->id == kServer) return txn.ok() ? 0 : txn.error();
  return ResolvePrinter(txn, h, printer);
}

// Records that a printer uses a form (it added it, or asked for it while it existed).
bool AddFormUser(const Txn& txn, const std::string& fold, int64_t printer) {
  if (printer == kServer) return true;
  Stmt st(txn, "INSERT OR IGNORE INTO form_users(fold, printer) VALUES(?1, ?2)");
  st.Bind(1, fold).Bind(2, printer);
  return st.Done();
}

int64_t FindPrinter(const Txn& txn, std::u16string_view name) {
  Stmt st(txn, "SELECT id FROM printers WHERE fold=?1");
  std::string fold = FoldBlob(name);
  st.Bind(1, fold);
  return st.Row() ? st.Int(0) : 0;
}

// Lays out a structure at the start of a buffer and the texts and blocks it points to
// after it. Run once without a buffer to measure, then with one to fill.
class Packer {
 public:
  Packer(BYTE* buf, size_t fixed) : buf_(buf), used_(fixed) {}

  WCHAR* Str(std::u16string_view s) {
    Align(alignof(WCHAR));
    size_t off = used_;
    used_ += (s.size() + 1) * sizeof(WCHAR);
    if (!buf_) return nullptr;
    memcpy(buf_ + off, s.data(), s.size() * sizeof(WCHAR));
    memset(buf_ + off + s.size() * sizeof(WCHAR), 0, sizeof(WCHAR));
    return reinterpret_cast<WCHAR*>(buf_ + off);
  }

  BYTE* Bytes(std::string_view b) {
    Align(8);
    size_t off = used_;
    used_ += b.size();
    if (!buf_) return nullptr;
    memcpy(buf_ + off, b.data(), b.size());
    return buf_ + off;
  }

  size_t used() const { return used_; }

 private:
  void Align(size_t a) { used_ = (used_ + a - 1) / a * a; }
  BYTE* buf_;
  size_t used_;
};

template <typename T>
void Put(BYTE* buf, const T& v) {
  if (buf) memcpy(buf, &v, sizeof v);
}

bool AnsweredLevel(DWORD level) { return level == 1 || level == 2 || level == 5 || level == 8 || level == 9; }

size_t LevelSize(DWORD level) {
  switch (level) {
    case 1: return sizeof(PRINTER_INFO_1W);
    case 2: return sizeof(PRINTER_INFO_2W);
    case 8:
    case 9: return sizeof(PRINTER_INFO_8W);
    default: return sizeof(PRINTER_INFO_5W);
  }
}

// The structure of a level for one printer at `at` (null when measuring), its texts and
// devmode through the packer, which may hold several structures before its texts.
void FillPrinter(DWORD level, const PrinterRow& r, Packer& p, BYTE* at) {
  if (level == 1) {
    PRINTER_INFO_1W info{};
    std::u16string description = r.name + u"," + r.driverName + u",";
    info.pDescription = p.Str(description);
    info.pName = p.Str(r.name);
    info.pComment = p.Str(r.comment);
    Put(at, info);
  } else if (level == 2) {
    PRINTER_INFO_2W info{};
    if (r.hasDevmode) info.pDevMode = reinterpret_cast<LPDEVMODEW>(p.Bytes(r.devmode));
    info.pServerName = nullptr;
    info.pPrinterName = p.Str(r.name);
    info.pShareName = p.Str(u"");
    info.pPortName = p.Str(r.port);
    info.pDriverName = p.Str(r.driverName);
    info.pComment = p.Str(r.comment);
    info.pLocation = p.Str(u"");
    info.pSepFile = p.Str(u"");
    info.pPrintProcessor = p.Str(kPrintProcessor);
    info.pDatatype = p.Str(kDatatype);
    info.pParameters = p.Str(u"");
    info.Attributes = r.attributes;
    info.Priority = 1;
    Put(at, info);
  } else if (level == 8 || level == 9) {
    PRINTER_INFO_8W info{};
    if (r.hasDevmode) info.pDevMode = reinterpret_cast<LPDEVMODEW>(p.Bytes(r.devmode));
    Put(at, info);
  } else {
    PRINTER_INFO_5W info{};
    info.pPrinterName = p.Str(r.name);
    info.pPortName = p.Str(r.port);
    info.Attributes = r.attributes;
    info.DeviceNotSelectedTimeout = kNotSelectedTimeout;
    info.TransmissionRetryTimeout = kRetryTimeout;
    Put(at, info);
  }
}

size_t PackPrinter(DWORD level, const PrinterRow& r, BYTE* buf) {
  Packer p(buf, LevelSize(level));
  FillPrinter(level, r, p, buf);
  return p.used();
}

size_t PackPrinters(DWORD level, const std::vector<PrinterRow>& rows, BYTE* buf) {
  Packer p(buf, rows.size() * LevelSize(level));
  for (size_t i = 0; i < rows.size(); ++i) FillPrinter(level, rows[i], p, buf ? buf + i * LevelSize(level) : nullptr);
  return p.used();
}

size_t PackDriver(const PrinterRow& r, BYTE* buf) {
  DRIVER_INFO_2W info{};
  Packer p(buf, sizeof info);
  info.cVersion = kDriverVersion;
  info.pName = p.Str(r.driverName);
  info.pEnvironment = p.Str(kEnvironment);
  info.pDriverPath = p.Str(r.driverPath);
  info.pDataFile = p.Str(r.dataFile);
  info.pConfigFile = p.Str(r.configFile);
  Put(buf, info);
  return p.used();
}

// Sizes reach the caller as DWORDs; anything larger cannot be handed out.
bool SizeFits(size_t n) { return n <= 0xFFFFFFFFu; }

bool KnownEnvironment(std::u16string_view env) {
  return env.empty() || FoldBlob(env) == FoldBlob(kEnvironment);
}

// ---- forms ----

struct Form {
  DWORD flags;
  std::u16string name;
  LONG cx, cy;
  RECTL area;
};

struct BuiltinForm {
  const char16_t* name;
  LONG cx, cy;  // thousandths of a millimetre
};

// Windows paper ids 1 upward: a form's position in the enumeration is its paper id.
constexpr BuiltinForm kBuiltinForms[] = {
    {u"Letter", 215900, 279400},
    {u"Letter Small", 215900, 279400},
    {u"Tabloid", 279400, 431800},
    {u"Ledger", 431800, 279400},
    {u"Legal", 215900, 355600},
    {u"Statement", 139700, 215900},
    {u"Executive", 184150, 266700},
    {u"A3", 297000, 420000},
    {u"A4", 210000, 297000},
    {u"A4 Small", 210000, 297000},
    {u"A5", 148000, 210000},
    {u"B4 (JIS)", 257000, 364000},
    {u"B5 (JIS)", 182000, 257000},
    {u"Folio", 215900, 330200},
    {u"Quarto", 215000, 275000},
    {u"10x14", 254000, 355600},
    {u"11x17", 279400, 431800},
    {u"Note", 215900, 279400},
    {u"Envelope #9", 98425, 225425},
    {u"Envelope #10", 104775, 241300},
    {u"Envelope #11", 114300, 263525},
    {u"Envelope #12", 120650, 279400},
    {u"Envelope #14", 127000, 292100},
    {u"C size sheet", 431800, 558800},
    {u"D size sheet", 558800, 863600},
    {u"E size sheet", 863600, 1117600},
    {u"Envelope DL", 110000, 220000},
    {u"Envelope C5", 162000, 229000},
    {u"Envelope C3", 324000, 458000},
    {u"Envelope C4", 229000, 324000},
    {u"Envelope C6", 114000, 162000},
    {u"Envelope C65", 114000, 229000},
    {u"Envelope B4", 250000, 353000},
    {u"Envelope B5", 176000, 250000},
    {u"Envelope B6", 176000, 125000},
    {u"Envelope", 110000, 230000},
    {u"Envelope Monarch", 98425, 190500},
    {u"6 3/4 Envelope", 92075, 165100},
    {u"US Std Fanfold", 377825, 279400},
    {u"German Std Fanfold", 215900, 304800},
    {u"German Legal Fanfold", 215900, 330200},
    {u"B4 (ISO)", 250000, 353000},
    {u"Japanese Postcard", 100000, 148000},
    {u"9x11", 228600, 279400},
    {u"10x11", 254000, 279400},
    {u"15x11", 381000, 279400},
    {u"Envelope Invite", 220000, 220000},
};

bool IsBuiltinFormName(std::u16string_view name) {
  std::string fold = FoldBlob(name);
  for (const BuiltinForm& f : kBuiltinForms)
    if (FoldBlob(f.name) == fold) return true;
  return false;
}

bool LoadForms(const Txn& txn, std::vector<Form>* forms) {
  for (const BuiltinForm& f : kBuiltinForms)
    forms->push_back(Form{FORM_BUILTIN, f.name, f.cx, f.cy, RECTL{0, 0, f.cx, f.cy}});
  Stmt st(txn, "SELECT name, flags, cx, cy, l, t, r, b FROM forms ORDER BY seq");
  if (!st.ok()) return false;
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW) {
    forms->push_back(Form{static_cast<DWORD>(st.Int(1)), BlobWide(st.Blob(0)), static_cast<LONG>(st.Int(2)),
                          static_cast<LONG>(st.Int(3)),
                          RECTL{static_cast<LONG>(st.Int(4)), static_cast<LONG>(st.Int(5)),
                                static_cast<LONG>(st.Int(6)), static_cast<LONG>(st.Int(7))}});
  }
  return rc == SQLITE_DONE;
}

size_t PackForms(const std::vector<Form>& forms, BYTE* buf) {
  Packer p(buf, forms.size() * sizeof(FORM_INFO_1W));
  for (size_t i = 0; i < forms.size(); ++i) {
    FORM_INFO_1W info{};
    info.Flags = forms[i].flags;
    info.pName = p.Str(forms[i].name);
    info.Size = SIZEL{forms[i].cx, forms[i].cy};
    info.ImageableArea = forms[i].area;
    if (buf) memcpy(buf + i * sizeof info, &info, sizeof info);
  }
  return p.used();
}

DWORD PortError(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case ENOSPC:
      return ERROR_DISK_FULL;
    default:
      return ERROR_WRITE_FAULT;
  }
}

}  // namespace

namespace plat::internal {
void ResetSpooler() {
  g_dataWrites = 0;
  g_dataWriteFault = 0;
}
}  // namespace plat::internal

// ---- printers ----

BOOL PlatAddPrinter(const PlatPrinterSpec* spec) {
  if (!spec) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string_view name = View(spec->name);
  if (!PrinterNameValid(name)) return Fail(ERROR_INVALID_PRINTER_NAME);
  if (View(spec->driverName).empty()) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);

  Txn txn(true);
  if (!txn.ok()) return Fail(txn.error());
  if (FindPrinter(txn, name)) return Fail(ERROR_PRINTER_ALREADY_EXISTS);
  Stmt st(txn,
          "INSERT INTO printers(fold, name, driver_name, driver_path, data_file, config_file, port, comment,"
          " attributes, devmode) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, x'', ?8, NULL)");
  st.Bind(1, FoldBlob(name))
      .Bind(2, WideBlob(name))
      .Bind(3, WideBlob(View(spec->driverName)))
      .Bind(4, WideBlob(View(spec->driverPath)))
      .Bind(5, WideBlob(View(spec->dataFile)))
      .Bind(6, WideBlob(View(spec->configFile)))
      .Bind(7, WideBlob(View(spec->port)))
      .Bind(8, PRINTER_ATTRIBUTE_LOCAL);
  if (!st.Done() || !txn.Commit()) return Fail(ERROR_CANTWRITE);
  return TRUE;
}

BOOL PlatDeletePrinter(LPCWSTR name) {
  if (!name) return Fail(ERROR_INVALID_PARAMETER);
  Txn txn(true);
  if (!txn.ok()) return Fail(txn.error());
  int64_t id = FindPrinter(txn, View(name));
  if (!id) return Fail(ERROR_INVALID_PRINTER_NAME);
  Stmt data(txn, "DELETE FROM printer_data WHERE printer=?1");
  // The printer forms it used go with it unless another printer uses them too; forms a
  // user added stay.
  Stmt forms(txn,
             "DELETE FROM forms WHERE flags=?2 AND fold IN (SELECT fold FROM form_users WHERE printer=?1)"
             " AND fold NOT IN (SELECT fold FROM form_users WHERE printer<>?1)");
  Stmt users(txn, "DELETE FROM form_users WHERE printer=?1");
  Stmt printer(txn, "DELETE FROM printers WHERE id=?1");
  data.Bind(1, id);
  forms.Bind(1, id).Bind(2, FORM_PRINTER);
  users.Bind(1, id);
  printer.Bind(1, id);
  if (!data.Done() || !forms.Done() || !users.Done() || !printer.Done() || !txn.Commit())
    return Fail(ERROR_CANTWRITE);
  for (auto& [h, p] : g_printers)
    if (p.id == id) ClosePort(p);
  return TRUE;
}

DWORD PlatPrinterDataWrites(void) { return g_dataWrites; }

void PlatFailPrinterDataWrites(DWORD error) { g_dataWriteFault = error; }

DWORD PlatPrinterHandlesOutstanding(void) {
  std::lock_guard<std::mutex> lock(plat::store::Mutex());
  return static_cast<DWORD>(g_printers.size());
}

BOOL OpenPrinterW(LPWSTR name, LPHANDLE printer, LPPRINTER_DEFAULTSW /*defaults*/) {
  if (!printer) return Fail(ERROR_INVALID_PARAMETER);
  *printer = 0;
  Txn txn(false);
  if (!txn.ok()) return Fail(txn.error());
  // No name opens the local print server, whose handle reaches only the forms.
  int64_t id = kServer;
  if (name) {
    id = FindPrinter(txn, View(name));
    if (!id) return Fail(ERROR_INVALID_PRINTER_NAME);
  }
  HANDLE h = NewHandle();
  if (!h) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  g_printers[h] = OpenedPrinter{id, nullptr, 0, -1};
  *printer = h;
  return TRUE;
}

BOOL ClosePrinter(HANDLE printer) {
  plat::jobs::HandleClosing(printer);  // a job still open goes with its handle
  std::lock_guard<std::mutex> lock(plat::store::Mutex());
  OpenedPrinter* p = Opened(printer);
  if (!p) return Fail(ERROR_INVALID_HANDLE);
  ClosePort(*p);
  if (p->settingsLock >= 0) close(p->settingsLock);  // releases the lock
  g_printers.erase(printer);
  return TRUE;
}

// The lock is a file per printer (by its store id, which is never reused) locked with
// flock: each handle opens its own description of it, so two handles exclude each other
// whether they are in one process or in two, and a process that ends releases it.
BOOL PlatLockPrinterSettings(HANDLE printer) {
  std::string path;
  {
    Txn txn(false);
    int64_t id = 0;
    if (DWORD err = ResolvePrinter(txn, printer, &id)) return Fail(err);
    if (Opened(printer)->settingsLock >= 0) return Fail(ERROR_BUSY);
    path = plat::RootFolder() + "/locks";
    mkdir(path.c_str(), 0755);
    path += "/printer-" + std::to_string(id) + ".lock";
  }
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return Fail(ERROR_CANTOPEN);
  // Waiting happens outside the store lock: the holder may need the store to finish.
  int rc;
  while ((rc = flock(fd, LOCK_EX)) < 0 && errno == EINTR) {
  }
  if (rc < 0) {
    close(fd);
    return Fail(ERROR_NOT_LOCKED);
  }
  std::lock_guard<std::mutex> lock(plat::store::Mutex());
  OpenedPrinter* p = Opened(printer);
  if (!p || p->settingsLock >= 0) {  // closed, or locked by another thread meanwhile
    close(fd);
    return Fail(p ? ERROR_BUSY : ERROR_INVALID_HANDLE);
  }
  p->settingsLock = fd;
  return TRUE;
}

BOOL PlatUnlockPrinterSettings(HANDLE printer) {
  std::lock_guard<std::mutex> lock(plat::store::Mutex());
  OpenedPrinter* p = Opened(printer);
  if (!p) return Fail(ERROR_INVALID_HANDLE);
  if (p->settingsLock < 0) return Fail(ERROR_NOT_LOCKED);
  close(p->settingsLock);
  p->settingsLock = -1;
  return TRUE;
}

BOOL GetPrinterW(HANDLE printer, DWORD level, LPBYTE buf, DWORD cb, LPDWORD needed) {
  Txn txn(false);
  int64_t id = 0;
  if (DWORD err = ResolvePrinter(txn, printer, &id)) return Fail(err);
  if (!needed) return Fail(ERROR_INVALID_PARAMETER);
  if (!AnsweredLevel(level)) return Fail(ERROR_INVALID_LEVEL);
  PrinterRow row;
  if (!LoadPrinter(txn, id, &row)) return Fail(ERROR_INVALID_HANDLE);
  size_t size = PackPrinter(level, row, nullptr);
  if (!SizeFits(size)) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  *needed = static_cast<DWORD>(size);
  if (!buf || cb < size) return Fail(ERROR_INSUFFICIENT_BUFFER);
  PackPrinter(level, row, buf);
  return TRUE;
}

BOOL EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, LPBYTE buf, DWORD cb, LPDWORD needed, LPDWORD returned) {
  if (!needed || !returned) return Fail(ERROR_INVALID_PARAMETER);
  *returned = 0;
  if (!(flags & PRINTER_ENUM_LOCAL) || !View(name).empty()) return Fail(ERROR_INVALID_PARAMETER);
  if (level != 1 && level != 2 && level != 5) return Fail(ERROR_INVALID_LEVEL);
  Txn txn(false);
  if (!txn.ok()) return Fail(txn.error());
  std::vector<PrinterRow> rows;
  {
    std::vector<int64_t> ids;
    Stmt st(txn, "SELECT id FROM printers ORDER BY fold");
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) ids.push_back(st.Int(0));
    if (rc != SQLITE_DONE) return Fail(ERROR_CANTREAD);
    for (int64_t id : ids) {
      rows.emplace_back();
      if (!LoadPrinter(txn, id, &rows.back())) return Fail(ERROR_CANTREAD);
    }
  }
  size_t size = PackPrinters(level, rows, nullptr);
  if (!SizeFits(size)) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  *needed = static_cast<DWORD>(size);
  if (!buf || cb < size) return Fail(ERROR_INSUFFICIENT_BUFFER);
  PackPrinters(level, rows, buf);
  *returned = static_cast<DWORD>(rows.size());
  return TRUE;
}

BOOL SetPrinterW(HANDLE printer, DWORD level, LPBYTE info, DWORD command) {
  Txn txn(true);
  int64_t id = 0;
  if (DWORD err = ResolvePrinter(txn, printer, &id)) return Fail(err);
  if (level != 2) return Fail(ERROR_INVALID_LEVEL);
  if (command != 0) return Fail(ERROR_INVALID_PRINTER_COMMAND);
  if (!info) return Fail(ERROR_INVALID_PARAMETER);
  PRINTER_INFO_2W pi;
  memcpy(&pi, info, sizeof pi);

  std::string devmode;
  if (pi.pDevMode) {
    WORD size = pi.pDevMode->dmSize, extra = pi.pDevMode->dmDriverExtra;
    if (!DevmodeSizeValid(size)) return Fail(ERROR_INVALID_PARAMETER);
    devmode.assign(reinterpret_cast<const char*>(pi.pDevMode), size_t{size} + extra);
  }
  Stmt st(txn, "UPDATE printers SET port=ifnull(?1, port), comment=ifnull(?2, comment), devmode=ifnull(?3, devmode)"
               " WHERE id=?4");
  if (pi.pPortName) st.Bind(1, WideBlob(View(pi.pPortName)));
  if (pi.pComment) st.Bind(2, WideBlob(View(pi.pComment)));
  if (pi.pDevMode) st.Bind(3, devmode);
  st.Bind(4, id);
  if (!st.Done() || !txn.Commit()) return Fail(ERROR_CANTWRITE);
  // Later output goes to the port as it is now.
  if (pi.pPortName)
    for (auto& [h, p] : g_printers)
      if (p.id == id) ClosePort(p);
  return TRUE;
}

BOOL GetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level, LPBYTE buf, DWORD cb, LPDWORD needed) {
  Txn txn(false);
  int64_t id = 0;
  if (DWORD err = ResolvePrinter(txn, printer, &id)) return Fail(err);
  if (!needed) return Fail(ERROR_INVALID_PARAMETER);
  if (!KnownEnvironment(View(environment))) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
  if (level != 2) return Fail(ERROR_INVALID_LEVEL);
  PrinterRow row;
  if (!LoadPrinter(txn, id, &row)) return Fail(ERROR_INVALID_HANDLE);
  size_t size = PackDriver(row, nullptr);
  if (!SizeFits(size)) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  *needed = static_cast<DWORD>(size);
  if (!buf || cb < size) return Fail(ERROR_INSUFFICIENT_BUFFER);
  PackDriver(row, buf);
  return TRUE;
}

BOOL GetPrinterDriverDirectoryW(LPWSTR server, LPWSTR environment, DWORD level, LPBYTE buf, DWORD cb,
                                LPDWORD needed) {
  if (!needed) return Fail(ERROR_INVALID_PARAMETER);
  if (!View(server).empty()) return Fail(ERROR_INVALID_PARAMETER);  // only the local server
  if (!KnownEnvironment(View(environment))) return Fail(kErrorInvalidEnvironment);
  if (level != 1) return Fail(ERROR_INVALID_LEVEL);
  DWORD size = static_cast<DWORD>((kDriverDirectory.size() + 1) * sizeof(WCHAR));
  *needed = size;
  if (!buf || cb < size) return Fail(ERROR_INSUFFICIENT_BUFFER);
  Packer(buf, 0).Str(kDriverDirectory);
  return TRUE;
}

BOOL GetPrinterDriverDirectoryA(LPSTR server, LPSTR environment, DWORD level, LPBYTE buf, DWORD cb,
                                LPDWORD needed) {
  if (!needed) return Fail(ERROR_INVALID_PARAMETER);
  if (server && *server) return Fail(ERROR_INVALID_PARAMETER);
  if (environment && !KnownEnvironment(plat::AnsiToWide(environment))) return Fail(kErrorInvalidEnvironment);
  if (level != 1) return Fail(ERROR_INVALID_LEVEL);
  std::string dir = plat::WideToAnsi(kDriverDirectory);
  DWORD size = static_cast<DWORD>(dir.size() + 1);
  *needed = size;
  if (!buf || cb < size) return Fail(ERROR_INSUFFICIENT_BUFFER);
  memcpy(buf, dir.c_str(), size);
  return TRUE;
}

// The store lock is held only to find the printer and its port: a port write may
// take long (a large job, a slow device), and every store call of the process waits
// for the lock.
BOOL WritePrinter(HANDLE printer, LPVOID buf, DWORD cb, LPDWORD written) {
  // The handle a spooler-side library writes a job through: the job's port.
  if (BOOL ok; written && (buf || !cb) && plat::jobs::WritePort(printer, buf, cb, written, &ok)) return ok;
  std::shared_ptr<PortFile> port;
  std::string path;
  unsigned changes = 0;
  {
    Txn txn(false);
    int64_t id = 0;
    if (DWORD err = ResolvePrinter(txn, printer, &id)) return Fail(err);
    if (!written || (!buf && cb)) return Fail(ERROR_INVALID_PARAMETER);
    *written = 0;
    OpenedPrinter* p = Opened(printer);
    port = p->port;
    changes = p->portChanges;
    if (!port) {
      PrinterRow row;
      if (!LoadPrinter(txn, id, &row)) return Fail(ERROR_INVALID_HANDLE);
      if (row.port.empty()) return Fail(ERROR_PATH_NOT_FOUND);
      path = plat::HostPath(row.port.c_str());
    }
  }
  if (!port) {
    // Opening may wait too (a device or pipe without a reader yet).
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return Fail(PortError(errno));
    port = std::make_shared<PortFile>(fd);
    std::lock_guard<std::mutex> lock(plat::store::Mutex());
    OpenedPrinter* p = Opened(printer);
    if (!p) return Fail(ERROR_INVALID_HANDLE);  // closed meanwhile
    if (p->port)
      port = p->port;  // another thread of this handle opened it first
    else if (p->portChanges == changes)
      p->port = port;
    // else the port changed meanwhile: this call still goes where it was sent.
  }
  const BYTE* data = static_cast<const BYTE*>(buf);
  DWORD done = 0;
  while (done < cb) {
    ssize_t n = write(port->fd, data + done, cb - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *written = done;
      return Fail(n < 0 ? PortError(errno) : ERROR_WRITE_FAULT);
    }
    done += static_cast<DWORD>(n);
  }
  *written = done;
  return TRUE;
}

// ---- printer data ----

DWORD GetPrinterDataW(HANDLE printer, LPWSTR name, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed) {
  Txn txn(false);
  int64_t id = 0;
  if (DWORD err = ResolvePrinter(txn, printer, &id)) return err;
  if (!name || !needed) return ERROR_INVALID_PARAMETER;
  Stmt st(txn, "SELECT type, data FROM printer_data WHERE printer=?1 AND fold=?2");
  st.Bind(1, id).Bind(2, FoldBlob(View(name)));
  int rc = st.Step();
  if (rc == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
  if (rc != SQLITE_ROW) return ERROR_CANTREAD;
  std::string_view value = st.Blob(1);
  if (!SizeFits(value.size())) return ERROR_CANTREAD;
  *needed = static_cast<DWORD>(value.size());
  if (type) *type = static_cast<DWORD>(st.Int(0));
  if (!value.empty() && (!data || size < value.size())) return ERROR_MORE_DATA;
  if (!value.empty()) memcpy(data, value.data(), value.size());
  return ERROR_SUCCESS;
}

DWORD SetPrinterDataW(HANDLE printer, LPWSTR name, DWORD type, LPBYTE data, DWORD size) {
  Txn txn(true);
  int64_t id = 0;
  if (DWORD err = ResolvePrinter(txn, printer, &id)) return err;
  if (!name || (!data && size)) return ERROR_INVALID_PARAMETER;
  if (DWORD fault = g_dataWriteFault) return fault;
  if (!PutNamedValue(txn, kUpsertPrinterData, id, View(name), type, data, size) || !txn.Commit())
    return ERROR_CANTWRITE;
  ++g_dataWrites;
  return ERROR_SUCCESS;
}

DWORD PlatSetPrinterDataValues(HANDLE printer, const PlatPrinterValue* values, DWORD count) {
  Txn txn(true);
  int64_t id = 0;
  if (DWORD err = ResolvePrinter(txn, printer, &id)) return err;
  if (!values && count) return ERROR_INVALID_PARAMETER;
  for (DWORD i = 0; i < count; ++i)
    if (!values[i].name || (!values[i].data && values[i].size)) return ERROR_INVALID_PARAMETER;
  if (DWORD fault = g_dataWriteFault) return fault;
  DWORD changed = 0;
  for (DWORD i = 0; i < count; ++i) {
    const PlatPrinterValue& v = values[i];
    std::string_view bytes(reinterpret_cast<const char*>(v.data), v.data ? v.size : 0);
    {
      Stmt st(txn, "SELECT type, data FROM printer_data WHERE printer=?1 AND fold=?2");
      st.Bind(1, id).Bind(2, FoldBlob(View(v.name)));
      int rc = st.Step();
      if (rc != SQLITE_ROW && rc != SQLITE_DONE) return ERROR_CANTREAD;
      if (rc == SQLITE_ROW && static_cast<DWORD>(st.Int(0)) == v.type && st.Blob(1) == bytes) continue;
    }
    if (!PutNamedValue(txn, kUpsertPrinterData, id, View(v.name), v.type, v.data, v.size)) return ERROR_CANTWRITE;
    ++changed;
  }
  if (!txn.Commit()) return ERROR_CANTWRITE;
  g_dataWrites += changed;
  return ERROR_SUCCESS;
}

DWORD DeletePrinterDataW(HANDLE printer, LPWSTR name) {
  Txn txn(true);
  int64_t id = 0;
  if (DWORD err = ResolvePrinter(txn, printer, &id)) return err;
  if (!name) return ERROR_INVALID_PARAMETER;
  Stmt st(txn, "DELETE FROM printer_data WHERE printer=?1 AND fold=?2");
  st.Bind(1, id).Bind(2, FoldBlob(View(name)));
  if (!st.Done()) return ERROR_CANTWRITE;
  if (plat::store::Changes(txn) == 0) return ERROR_FILE_NOT_FOUND;
  return txn.Commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

// ---- forms ----

BOOL EnumFormsW(HANDLE printer, DWORD level, LPBYTE buf, DWORD cb, LPDWORD needed, LPDWORD returned) {
  Txn txn(false);
  int64_t id = kServer;
  if (DWORD err = ResolveFormsHandle(txn, printer, &id)) return Fail(err);
  if (!needed || !returned) return Fail(ERROR_INVALID_PARAMETER);
  *returned = 0;
  if (level != 1) return Fail(ERROR_INVALID_LEVEL);
  std::vector<Form> forms;
  if (!LoadForms(txn, &forms)) return Fail(ERROR_CANTREAD);
  size_t size = PackForms(forms, nullptr);
  if (!SizeFits(size)) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  *needed = static_cast<DWORD>(size);
  if (!buf || cb < size) return Fail(ERROR_INSUFFICIENT_BUFFER);
  PackForms(forms, buf);
  *returned = static_cast<DWORD>(forms.size());
  return TRUE;
}

BOOL AddFormW(HANDLE printer, DWORD level, LPBYTE form) {
  Txn txn(true);
  int64_t id = kServer;
  if (DWORD err = ResolveFormsHandle(txn, printer, &id)) return Fail(err);
  if (level != 1) return Fail(ERROR_INVALID_LEVEL);
  if (!form) return Fail(ERROR_INVALID_PARAMETER);
  FORM_INFO_1W f;
  memcpy(&f, form, sizeof f);
  if (f.Flags != FORM_USER && f.Flags != FORM_PRINTER) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string_view name = View(f.pName);
  if (name.empty()) return Fail(ERROR_INVALID_FORM_NAME);
  const RECTL& a = f.ImageableArea;
  if (f.Size.cx <= 0 || f.Size.cy <= 0 || a.right < a.left || a.bottom < a.top) return Fail(ERROR_INVALID_FORM_SIZE);

  std::string fold = FoldBlob(name);
  if (IsBuiltinFormName(name)) return Fail(ERROR_FILE_EXISTS);
  {
    Stmt exists(txn, "SELECT 1 FROM forms WHERE fold=?1");
    exists.Bind(1, fold);
    if (exists.Row()) {
      // Refused, but the printer uses the form now: it stays while any user is left.
      if (AddFormUser(txn, fold, id)) txn.Commit();
      return Fail(ERROR_FILE_EXISTS);
    }
  }
  Stmt st(txn, "INSERT INTO forms(fold, name, flags, cx, cy, l, t, r, b) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
  st.Bind(1, fold)
      .Bind(2, WideBlob(name))
      .Bind(3, f.Flags)
      .Bind(4, f.Size.cx)
      .Bind(5, f.Size.cy)
      .Bind(6, a.left)
      .Bind(7, a.top)
      .Bind(8, a.right)
      .Bind(9, a.bottom);
  if (!st.Done() || !AddFormUser(txn, fold, id) || !txn.Commit()) return Fail(ERROR_CANTWRITE);
  return TRUE;
}
