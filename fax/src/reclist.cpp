// The recipients list box and its rows' Recipient objects in the registry.
#include <plat/user.h>

#include "fax/faxreg.h"

namespace fax {

// Moves recipients between a registry key and a list box whose rows carry Recipient pointers as
// item data. Reading deletes the old rows with their objects, then gives each object read to a new
// row, while writing only borrows the pointers from the rows.
void ReadRecipientsToListBox(HKEY key, HWND list) {
  if (!list) return;
  // Goes from the last row down, so that a deletion does not shift rows still to be visited.
  for (LRESULT row = SendMessageW(list, LB_GETCOUNT, 0, 0) - 1; row >= 0; --row) {
    LRESULT data = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(row), 0);
    SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
    if (data != LB_ERR) delete reinterpret_cast<Recipient*>(data);
  }
  OXObList read(10);
  ReadRecipients(key, read);
  for (POSITION pos = read.FirstPosition(); pos;) {
    Recipient* r = read.Next<Recipient>(pos);
    LRESULT row = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r));
    if (row < 0) delete r;  // the list is full: the rest is dropped
  }
}

bool WriteRecipients(HWND dialog, HKEY key) {
  HWND list = GetDlgItem(dialog, kRecipientsListId);
  // Destroying this list frees its nodes but not the Recipient objects, which the rows still use.
  OXObList rows(10);
  LRESULT count = list ? SendMessageW(list, LB_GETCOUNT, 0, 0) : 0;
  for (LRESULT row = 0; row < count; ++row) {
    LRESULT data = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(row), 0);
    if (data != LB_ERR && data != 0) rows.AppendItem(reinterpret_cast<Recipient*>(data));
  }
  return WriteRecipientList(key, rows);
}

}  // namespace fax
