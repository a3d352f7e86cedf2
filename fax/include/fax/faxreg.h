// The fax settings below the printer's key of the current user:
//   <printer key>\FAX            sender values and the nine cover-sheet check flags
//   <printer key>\FAX\<job id>   recipients, comment and options of one job
//   <printer key>\FAX\0          the recipients of the last confirmed set-up
//   ...\Recip<n>                 one recipient
// and the per-driver overrides under Printers\Settings\Printers\<driver name>.
#pragma once

#include <plat/types.h>

#include <string>

#include "fax/addrbook.h"
#include "fax/entries.h"
#include "fax/oblist.h"

namespace fax {

// Longest key path built here, in characters. Longer printer keys are refused.
constexpr size_t kMaxKeyPath = 1023;
constexpr size_t kCommentSize = 501;
constexpr LONG kDefaultMaxRecipients = 10;
constexpr LONG kDriverMaxRecipients = 100;

// The cover-sheet record.
struct CoverSheetInfo {
  DWORD CheckRecipName = 1;
  DWORD CheckRecipFaxNumber = 1;
  DWORD CheckRecipCompany = 1;
  DWORD CheckRecipDept = 0;
  DWORD CheckSenderName = 1;
  DWORD CheckSenderFaxNumber = 1;
  DWORD CheckSenderBusNumber = 1;
  DWORD CheckSenderHomeNumber = 1;
  DWORD CheckDateTime = 1;
  char SenderName[kNameSize] = {};
  char SenderFaxNumber[kFaxNumberSize] = {};
  char SenderBusNumber[kFaxNumberSize] = {};
  char SenderHomeNumber[kFaxNumberSize] = {};
  char SenderComments[kCommentSize] = {};
  OXObList TextLines{10};   // owned TextLine objects: the wrapped comment lines
  OXObList Recipients{10};  // Recipient objects shown by the preview, not owned

  CoverSheetInfo() = default;
  CoverSheetInfo(const CoverSheetInfo&) = delete;
  CoverSheetInfo& operator=(const CoverSheetInfo&) = delete;
  ~CoverSheetInfo() { TextLines.DeleteItems(); }
};

// Per-job options; only PrintCopy has an effect.
struct FaxOptions {
  DWORD PrintCopy = 0;
  DWORD DelayTransmission = 0;
  DWORD ECM = 1;
  DWORD ITM = 0;
  DWORD Hour = 0;
  DWORD Minute = 0;
};

// The record that the Fax Setup dialog works on.
struct FaxInst {
  HKEY FaxKey = 0;
  HKEY JobKey = 0;
  HKEY RecallKey = 0;
  char BookName[kBookNameSize] = {};
  LONG MaxRecipients = kDefaultMaxRecipients;
  OXObList* Entries = nullptr;  // owned while the dialog runs
  LONG ColumnWidths[6] = {};
  DWORD Mode = 0;               // 0 setup, 1 send
  OXObList* Output = nullptr;   // send mode: receives the chosen recipients
};

// Closes a registry key on every path out.
class RegKey {
 public:
  RegKey() = default;
  explicit RegKey(HKEY h) : h_(h) {}
  ~RegKey();
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  HKEY Get() const { return h_; }
  HKEY* Out() { return &h_; }

 private:
  HKEY h_ = 0;
};

// Key paths. False (path empty) for a null or over-long printer key.
bool FaxKeyPath(const char* printerKey, std::u16string& path);
bool JobKeyPath(const char* printerKey, DWORD jobId, std::u16string& path);

// Creates or opens the keys below HKEY_CURRENT_USER; 0 on failure.
HKEY CreateFaxKey(const char* printerKey);
HKEY CreateJobKey(const char* printerKey, DWORD jobId);
inline HKEY CreateRecallKey(const char* printerKey) { return CreateJobKey(printerKey, 0); }

// Typed value access. A value is taken only when its type matches, a string only when
// it is terminated and fits in cap bytes of ANSI text with its zero; otherwise the
// destination keeps what it holds and the answer is false.
bool ReadRegString(HKEY key, const char16_t* name, char* out, size_t cap);
bool ReadRegDword(HKEY key, const char16_t* name, DWORD& out);
bool WriteRegString(HKEY key, const char16_t* name, const char* text);
bool WriteRegDword(HKEY key, const char16_t* name, DWORD value);

// Appends a Recipient per "Recip..." subkey of key, in enumeration order.
void ReadRecipients(HKEY key, OXObList& recipients);
// Replaces the "Recip..." subkeys of key by Recip0, Recip1, ... holding recipients in
// order; other subkeys stay. False when a recipient could not be stored.
bool WriteRecipientList(HKEY key, const OXObList& recipients);

// The recipients list box of the Fax Setup dialog: each row's item data is a Recipient
// that the row owns; whoever removes a row deletes its Recipient (the list's
// WM_DELETEITEM must not).
constexpr int kRecipientsListId = 1031;
// Deletes every row with its Recipient, then adds a row per recipient stored below key.
void ReadRecipientsToListBox(HKEY key, HWND recipientsList);
// Replaces the "Recip..." subkeys of key by the rows of the dialog's recipients list.
bool WriteRecipients(HWND dialog, HKEY key);

void ReadCoverSheet(HKEY faxKey, HKEY jobKey, CoverSheetInfo& info);
void WriteCoverSheet(HKEY faxKey, HKEY jobKey, const CoverSheetInfo& info);
void ReadFaxOptions(HKEY jobKey, FaxOptions& options);

// MaxRecipients 100 and the default book name, then the overrides "*AddressBookName"
// (a plain file name only) and "*MaxRecipients" of the driver's settings key.
void ReadPrinterFaxSettings(const char* driverName, FaxInst& inst);

// The C library's atol over a stored text, clamped to the 32-bit range.
LONG ParseDecimal(const char* text);

// Deletes the job keys below the printer's FAX key, keeping "0" and the key of the job
// being set up (keepJobId: a caller may hold it open, and its choices are still to be
// read), once while the global atom "OXNFAXATOM" lasts. True when it did the clean-up.
bool CleanupJobKeys(const char* printerKey, DWORD keepJobId = 0);

}  // namespace fax
