// The Fax Setup dialog (resource 102) and the common body of the two exports.
#pragma once

#include <plat/win32.h>

#include "fax/faxreg.h"
#include "fax/oblist.h"

namespace fax {

constexpr DWORD kSetupMode = 0;  // FaxSetup: OK and Cancel
constexpr DWORD kSendMode = 1;   // FaxDocument: FAX, Print and Cancel
// Longest printer key: its job keys' paths must fit their 1024-byte buffers.
constexpr size_t kMaxPrinterKey = 1019;

INT_PTR CALLBACK FaxSetupDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// Shows the Fax Setup dialog for the job under HKEY_CURRENT_USER\printerKey. Returns
// -1 when the printer key cannot be opened, else the dialog's end code: IDOK (setup
// mode), IDCANCEL, IDC_FAX or IDC_PRINT (send mode). On IDC_FAX the chosen recipients
// are appended to output when it is given.
int RunFaxSetup(HWND parent, const char* printerKey, DWORD jobId, DWORD mode, OXObList* output);

// The selected address-book rows (groups standing for their members) become
// recipients, unless they would pass MaxRecipients.
void AddToRecipients(HWND dialog);

// A new Recipient with the fields of src (copy) or of an address-book entry's chosen
// number; null when memory runs out.
Recipient* CopyRecipient(const Recipient& src);

}  // namespace fax
