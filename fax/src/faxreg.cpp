// Readers and writers of the fax settings in the registry of the current user.
// Failures fall back to the defaults; nothing here shows a message.
#include "fax/faxreg.h"

#include <plat/errors.h>
#include <plat/registry.h>
#include <plat/strings.h>
#include <plat/system.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace fax {

namespace {

// Moves fax options, recipients and cover-sheet data between the registry and the program's
// structures. A printer key leads to its FAX key and to one key per job below that; recipients and
// comments live with the job, while sender details sit in the FAX key and are shared by its jobs.
// The value readers leave their output untouched on failure, so callers store a default first and
// read over it. Each recipient is a numbered subkey, which is why a job key has to be emptied
// before it can be deleted.
constexpr char16_t kFaxAtom[] = u"OXNFAXATOM";
constexpr char16_t kRecipPrefix[] = u"Recip";
constexpr size_t kRecipPrefixLen = 5;
constexpr DWORD kRecipNameChars = 64;   // subkey names up to 63 characters
constexpr DWORD kJobNameChars = 1024;   // job key names up to 1023 characters
constexpr size_t kOverrideSize = 1024;  // read limit of the driver overrides
constexpr char16_t kDriverSettings[] = u"Printers\\Settings\\Printers\\";

// On failure path is left empty, not cut short. The limit applies to the joined length of printer
// key and tail.
bool BuildPath(const char* printerKey, const char16_t* tail, std::u16string& path) {
  path.clear();
  if (!printerKey || !*printerKey) return false;
  std::u16string key = plat::AnsiToWide(printerKey);
  key += tail;
  if (key.size() > kMaxKeyPath) return false;
  path = std::move(key);
  return true;
}

// RegCreateKeyExW opens an existing key and otherwise creates it along with missing parents, so
// even a caller that only reads can leave a new empty key behind. The 0 returned on failure is
// accepted as a null key by the readers and writers below.
HKEY CreateKeyAt(const std::u16string& path) {
  HKEY h = 0;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &h, nullptr) != ERROR_SUCCESS)
    return 0;
  return h;
}

// The length is tested first because compare() reads five characters. Case matters and anything
// may follow: "Recip0" and "Recipient" both match.
bool StartsWithRecip(const WCHAR* name, DWORD cch) {
  return cch >= kRecipPrefixLen && std::char_traits<char16_t>::compare(name, kRecipPrefix, kRecipPrefixLen) == 0;
}

// Deletes the subkeys of key that wanted() accepts, enumerating by index: a deleted key
// lets the next one move into its index, so the same index is read again; a key that is
// not wanted, cannot be deleted or has a longer name is passed over.
template <class Wanted>
void DeleteSubkeysWhere(HKEY key, Wanted wanted) {
  for (DWORD index = 0;;) {
    WCHAR name[kJobNameChars];
    // RegEnumKeyExW takes the buffer size in cch and returns the name's length there, so it is set
    // again on each pass.
    DWORD cch = kJobNameChars;
    LONG rc = RegEnumKeyExW(key, index, name, &cch, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_MORE_DATA) {
      ++index;
      continue;
    }
    if (rc != ERROR_SUCCESS) break;
    // The index moves on only when the key stays. With keys A, B and C and only B unwanted, A is
    // deleted at index 0, B then sits at 0 and moves the index to 1, and C is found there.
    if (!wanted(name, cch) || RegDeleteKeyW(key, name) != ERROR_SUCCESS) ++index;
  }
}

// The default stands when the key is null or the value is missing or not a REG_DWORD.
void ReadFlag(HKEY key, const char16_t* name, DWORD& flag, DWORD def) {
  flag = def;
  ReadRegDword(key, name, flag);
}

void ReadText(HKEY key, const char16_t* name, char* field, size_t cap) {
  field[0] = '\0';
  ReadRegString(key, name, field, cap);
}

}  // namespace

RegKey::~RegKey() {
  if (h_) RegCloseKey(h_);
}

bool FaxKeyPath(const char* printerKey, std::u16string& path) { return BuildPath(printerKey, u"\\FAX", path); }

// Job 12 of printer key P gives P\FAX\12. The id is plain digits, so copying it character by
// character widens it correctly.
bool JobKeyPath(const char* printerKey, DWORD jobId, std::u16string& path) {
  std::string id = std::to_string(jobId);
  std::u16string tail = u"\\FAX\\";
  tail.append(id.begin(), id.end());
  return BuildPath(printerKey, tail.c_str(), path);
}

HKEY CreateFaxKey(const char* printerKey) {
  std::u16string path;
  return FaxKeyPath(printerKey, path) ? CreateKeyAt(path) : 0;
}

HKEY CreateJobKey(const char* printerKey, DWORD jobId) {
  std::u16string path;
  return JobKeyPath(printerKey, jobId, path) ? CreateKeyAt(path) : 0;
}

// Reads a REG_SZ value into an ANSI field of cap bytes, whole or not at all: on failure out keeps
// what it held. With cap 4, "ABC" fits, being 4 wide characters with the zero and 3 bytes
// converted, while "ABCD" has 5 and is refused.
bool ReadRegString(HKEY key, const char16_t* name, char* out, size_t cap) {
  if (!key || !out || cap == 0) return false;
  DWORD type = 0, cb = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &cb) != ERROR_SUCCESS) return false;
  // The data must be a whole number of wide characters, with room for at least the terminator.
  if (type != REG_SZ || cb < sizeof(WCHAR) || cb % sizeof(WCHAR) != 0) return false;
  // Each ANSI character takes at least one byte, so more characters than cap cannot fit.
  if (cb / sizeof(WCHAR) > cap) return false;
  std::vector<WCHAR> buf(cb / sizeof(WCHAR));
  DWORD got = cb;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buf.data()), &got) != ERROR_SUCCESS)
    return false;
  // The value can change between the two queries, so type and size must still match the first
  // answer.
  if (type != REG_SZ || got != cb) return false;
  size_t len = 0;
  while (len < buf.size() && buf[len] != 0) ++len;
  if (len == buf.size()) return false;  // not terminated
  // WideCharToMultiByte fails for a source length of 0, so an empty text is handled apart.
  if (len == 0) {
    out[0] = '\0';
    return true;
  }
  // Converting into a local buffer keeps out unchanged when the text does not fit. It also sets a
  // limit: a non-empty text with a cap above 1025 fails.
  char tmp[kOverrideSize + 1];
  if (cap > sizeof tmp) return false;
  int n = WideCharToMultiByte(CP_ACP, 0, buf.data(), static_cast<int>(len), tmp, static_cast<int>(cap), nullptr,
                              nullptr);
  // With an explicit length the conversion adds no zero, so a byte must be left for it.
  // Double-byte characters can use up the space although the character count passed the earlier
  // test.
  if (n <= 0 || static_cast<size_t>(n) >= cap) return false;
  std::memcpy(out, tmp, static_cast<size_t>(n));
  out[n] = '\0';
  return true;
}

bool ReadRegDword(HKEY key, const char16_t* name, DWORD& out) {
  if (!key) return false;
  DWORD type = 0, value = 0, cb = sizeof value;
  LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &cb);
  if (rc != ERROR_SUCCESS || type != REG_DWORD || cb != sizeof value) return false;
  out = value;
  return true;
}

bool WriteRegString(HKEY key, const char16_t* name, const char* text) {
  if (!key) return false;
  std::u16string w = plat::AnsiToWide(text ? text : "");
  // The stored size includes the zero, which ReadRegString insists on: "AB" takes 6 bytes.
  DWORD cb = static_cast<DWORD>((w.size() + 1) * sizeof(WCHAR));
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(w.c_str()), cb) == ERROR_SUCCESS;
}

bool WriteRegDword(HKEY key, const char16_t* name, DWORD value) {
  if (!key) return false;
  return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
         ERROR_SUCCESS;
}

// Appends to what the list already holds; a recipient belongs to the list once AppendItem accepts
// it. A field that cannot be read stays empty and the recipient is still added.
void ReadRecipients(HKEY key, OXObList& recipients) {
  if (!key) return;
  for (DWORD index = 0;; ++index) {
    WCHAR name[kRecipNameChars];
    DWORD cch = kRecipNameChars;
    LONG rc = RegEnumKeyExW(key, index, name, &cch, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_MORE_DATA) continue;  // longer than any recipient key
    if (rc != ERROR_SUCCESS) break;
    if (!StartsWithRecip(name, cch)) continue;
    RegKey sub;
    if (RegOpenKeyExW(key, name, 0, KEY_READ, sub.Out()) != ERROR_SUCCESS) continue;
    auto* r = new (std::nothrow) Recipient;
    if (!r) break;
    ReadRegString(sub.Get(), u"FirstName", r->FirstName, sizeof r->FirstName);
    ReadRegString(sub.Get(), u"LastName", r->LastName, sizeof r->LastName);
    ReadRegString(sub.Get(), u"CompanyName", r->CompanyName, sizeof r->CompanyName);
    ReadRegString(sub.Get(), u"FaxNumber", r->FaxNumber, sizeof r->FaxNumber);
    ReadRegString(sub.Get(), u"Department", r->Department, sizeof r->Department);
    if (!recipients.AppendItem(r)) {
      delete r;
      break;
    }
  }
}

bool WriteRecipientList(HKEY key, const OXObList& recipients) {
  if (!key) return false;
  // Old recipients go first, since a shorter new list would otherwise leave the tail of the old
  // one to be read back.
  DeleteSubkeysWhere(key, StartsWithRecip);
  bool ok = true;
  int row = 0;
  // The row number also advances for skipped entries, so a null second element gives Recip0 and
  // Recip2. Gaps do no harm, as ReadRecipients looks only at the prefix.
  for (POSITION pos = recipients.FirstPosition(); pos; ++row) {
    const Recipient* r = recipients.Next<Recipient>(pos);
    if (!r) continue;
    std::string sub = "Recip" + std::to_string(row);
    std::u16string wsub(sub.begin(), sub.end());
    RegKey rk;
    if (RegCreateKeyExW(key, wsub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, rk.Out(),
                        nullptr) != ERROR_SUCCESS) {
      ok = false;
      continue;
    }
    // With &= the remaining fields are still written after one has failed, where && would skip
    // them.
    ok &= WriteRegString(rk.Get(), u"FirstName", r->FirstName);
    ok &= WriteRegString(rk.Get(), u"LastName", r->LastName);
    ok &= WriteRegString(rk.Get(), u"CompanyName", r->CompanyName);
    ok &= WriteRegString(rk.Get(), u"FaxNumber", r->FaxNumber);
    ok &= WriteRegString(rk.Get(), u"Department", r->Department);
  }
  return ok;
}

// Only the comments come from the job key. Among the flags, the department is the one that is off
// by default.
void ReadCoverSheet(HKEY faxKey, HKEY jobKey, CoverSheetInfo& info) {
  ReadText(jobKey, u"SenderComments", info.SenderComments, sizeof info.SenderComments);
  ReadText(faxKey, u"SenderName", info.SenderName, sizeof info.SenderName);
  ReadText(faxKey, u"SenderFaxNumber", info.SenderFaxNumber, sizeof info.SenderFaxNumber);
  ReadText(faxKey, u"SenderBusNumber", info.SenderBusNumber, sizeof info.SenderBusNumber);
  ReadText(faxKey, u"SenderHomeNumber", info.SenderHomeNumber, sizeof info.SenderHomeNumber);
  ReadFlag(faxKey, u"CheckRecipName", info.CheckRecipName, 1);
  ReadFlag(faxKey, u"CheckRecipFaxNumber", info.CheckRecipFaxNumber, 1);
  ReadFlag(faxKey, u"CheckRecipCompany", info.CheckRecipCompany, 1);
  ReadFlag(faxKey, u"CheckRecipDept", info.CheckRecipDept, 0);
  ReadFlag(faxKey, u"CheckSenderName", info.CheckSenderName, 1);
  ReadFlag(faxKey, u"CheckSenderFaxNumber", info.CheckSenderFaxNumber, 1);
  ReadFlag(faxKey, u"CheckSenderBusNumber", info.CheckSenderBusNumber, 1);
  ReadFlag(faxKey, u"CheckSenderHomeNumber", info.CheckSenderHomeNumber, 1);
  ReadFlag(faxKey, u"CheckDateTime", info.CheckDateTime, 1);
}

// Names and keys must match ReadCoverSheet value by value. Write results are dropped, so a failed
// write shows only when the old value or the default is read back.
void WriteCoverSheet(HKEY faxKey, HKEY jobKey, const CoverSheetInfo& info) {
  WriteRegString(jobKey, u"SenderComments", info.SenderComments);
  WriteRegString(faxKey, u"SenderName", info.SenderName);
  WriteRegString(faxKey, u"SenderFaxNumber", info.SenderFaxNumber);
  WriteRegString(faxKey, u"SenderBusNumber", info.SenderBusNumber);
  WriteRegString(faxKey, u"SenderHomeNumber", info.SenderHomeNumber);
  WriteRegDword(faxKey, u"CheckRecipName", info.CheckRecipName);
  WriteRegDword(faxKey, u"CheckRecipFaxNumber", info.CheckRecipFaxNumber);
  WriteRegDword(faxKey, u"CheckRecipCompany", info.CheckRecipCompany);
  WriteRegDword(faxKey, u"CheckRecipDept", info.CheckRecipDept);
  WriteRegDword(faxKey, u"CheckSenderName", info.CheckSenderName);
  WriteRegDword(faxKey, u"CheckSenderFaxNumber", info.CheckSenderFaxNumber);
  WriteRegDword(faxKey, u"CheckSenderBusNumber", info.CheckSenderBusNumber);
  WriteRegDword(faxKey, u"CheckSenderHomeNumber", info.CheckSenderHomeNumber);
  WriteRegDword(faxKey, u"CheckDateTime", info.CheckDateTime);
}

// Hour and Minute each fall back to the local time of this call when their value is missing.
void ReadFaxOptions(HKEY jobKey, FaxOptions& options) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  ReadFlag(jobKey, u"PrintCopy", options.PrintCopy, 0);
  ReadFlag(jobKey, u"DelayTransmission", options.DelayTransmission, 0);
  ReadFlag(jobKey, u"ECM", options.ECM, 1);
  ReadFlag(jobKey, u"ITM", options.ITM, 0);
  ReadFlag(jobKey, u"Hour", options.Hour, now.wHour);
  ReadFlag(jobKey, u"Minute", options.Minute, now.wMinute);
}

// Skips leading white space, takes one optional sign and stops at the first character that is not
// a digit: "-12x" gives -12, and text without digits gives 0.
LONG ParseDecimal(const char* text) {
  if (!text) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (std::isspace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // The cap is one above INT32_MAX so that -2147483648 can still be formed; without a minus sign
    // it is cut to 2147483647 below. Capping at each digit keeps the next multiplication within
    // long long.
    if (value > static_cast<long long>(INT32_MAX) + 1) value = static_cast<long long>(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<LONG>(value);
}

// Both defaults are stored before the first return, so a bad driver name or an unopened key still
// leaves them set.
void ReadPrinterFaxSettings(const char* driverName, FaxInst& inst) {
  inst.MaxRecipients = kDriverMaxRecipients;
  CopyField(inst.BookName, kDefaultBookName);

  // The driver name is one key name: a separator in it would reach another key.
  if (!driverName || !*driverName || std::strchr(driverName, '\\')) return;
  std::u16string path = kDriverSettings;
  path += plat::AnsiToWide(driverName);
  if (path.size() > kMaxKeyPath) return;
  RegKey key(CreateKeyAt(path));
  if (!key.Get()) return;

  char text[kOverrideSize];
  // The name is joined to the Windows directory: only a plain file name that fits the
  // field is taken.
  if (ReadRegString(key.Get(), u"*AddressBookName", text, sizeof text) && IsPlainFileName(text, kBookNameSize))
    CopyField(inst.BookName, text);
  // The number is stored as text, so it is read as a string and parsed.
  if (ReadRegString(key.Get(), u"*MaxRecipients", text, sizeof text)) inst.MaxRecipients = ParseDecimal(text);
}

// Returns false when the atom already exists and true otherwise, even if the FAX key cannot be
// opened. Global atoms are visible to other processes, so one clean-up serves them all for as long
// as the atom lasts.
bool CleanupJobKeys(const char* printerKey, DWORD keepJobId) {
  if (GlobalFindAtomW(kFaxAtom) != 0) return false;
  GlobalAddAtomW(kFaxAtom);  // kept for the atom table's lifetime

  RegKey fax(CreateFaxKey(printerKey));
  if (!fax.Get()) return true;
  std::string keepName = std::to_string(keepJobId);
  std::u16string keep(keepName.begin(), keepName.end());
  DeleteSubkeysWhere(fax.Get(), [&fax, &keep](const WCHAR* name, DWORD cch) {
    if (cch == 1 && name[0] == u'0') return false;  // the recall key stays
    if (std::u16string_view(name, cch) == keep) return false;  // the current job stays
    // A job key goes once its own subkeys (its recipients) are gone.
    RegKey job;
    // RegDeleteKeyW refuses a key that still has subkeys. The job handle closes when this function
    // returns, before the key itself is deleted; if the key could not be emptied, that deletion
    // fails and the enumeration passes over it.
    if (RegOpenKeyExW(fax.Get(), name, 0, KEY_ALL_ACCESS, job.Out()) == ERROR_SUCCESS)
      DeleteSubkeysWhere(job.Get(), [](const WCHAR*, DWORD) { return true; });
    return true;
  });
  return true;
}

}  // namespace fax
