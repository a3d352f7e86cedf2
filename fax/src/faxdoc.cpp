// The FaxDocument export: the job text for the recipients stored with the job, after
// the Fax Setup dialog in send mode when none are stored.
#include <plat/errors.h>
#include <plat/registry.h>

#include <memory>
#include <new>

#include "fax/cvrsheet.h"
#include "fax/faxreg.h"
#include "fax/faxsetup.h"
#include "fax/ids.h"
#include "fax/jobtext.h"
#include "fax/telsend.h"

namespace {

// Deletes the recipients the list holds on every path out.
struct RecipientList {
  fax::OXObList list{10};
  ~RecipientList() { list.DeleteItems(); }
};

}  // namespace

DLL_EXPORT int FaxDocument(HWND hwndParent, LPCSTR szPrinterKey, DWORD dwJobId, BOOL bPJL, LPVOID* ppData,
                           LPDWORD pcbData, LPCSTR szResolution) {
  if (ppData) *ppData = nullptr;
  if (pcbData) *pcbData = 0;
  if (!ppData || !pcbData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  fax::RegKey faxKey(fax::CreateFaxKey(szPrinterKey));
  fax::RegKey jobKey(fax::CreateJobKey(szPrinterKey, dwJobId));
  RecipientList recipients;
  fax::ReadRecipients(jobKey.Get(), recipients.list);
  if (recipients.list.IsEmpty()) {
    int code = fax::RunFaxSetup(hwndParent, szPrinterKey, dwJobId, fax::kSendMode, &recipients.list);
    if (code == IDCANCEL) return 0;
    // Print, and a printer key that cannot be opened: the job prints without fax.
    if (code != fax::kEndFax) return 1;
  }

  DWORD withCover = 1;
  fax::ReadRegDword(jobKey.Get(), u"CheckCoverSheet", withCover);
  std::unique_ptr<fax::CoverSheetInfo> cover;
  if (withCover == 1) {
    cover.reset(new (std::nothrow) fax::CoverSheetInfo);
    if (!cover) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return -1;
    }
    fax::ReadCoverSheet(faxKey.Get(), jobKey.Get(), *cover);
    fax::SplitCommentLines(cover->SenderComments, cover->TextLines);
  }
  fax::FaxOptions options;
  fax::ReadFaxOptions(jobKey.Get(), options);

  // A text that cannot be made fails the call: handing out no text with 1 would print
  // the job without faxing it.
  if (bPJL) {
    if (!fax::WritePjlFaxJob(recipients.list, cover.get(), options, ppData, pcbData, szResolution)) return -1;
  } else if (fax::WritePsFaxJob(recipients.list, cover.get(), options, ppData, pcbData, szResolution) < 0) {
    return -1;
  }
  return 1;
}
