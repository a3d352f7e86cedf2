// The address-book editors: Edit Address Book (104), Edit Person (105), Edit Fax Number
// (106) and Edit Group (107), and the operations on an address-book list and its book
// that they and the Fax Setup dialog's context menu share. Every operation acts on the
// dialog's address-book list (control 1028) and the book given.
#pragma once

#include <plat/win32.h>

#include "fax/booklist.h"
#include "fax/entries.h"
#include "fax/oblist.h"

namespace fax {

struct EditBookParam {
  OXObList* book;  // a working copy, merged back by the caller on OK
  LONG widths[3];
  LONG maxRecipients;
};

struct EditGroupParam {
  OXObList* book;
  PGEntry* group;      // its name is stored on OK
  OXObList* result;    // receives the members on OK
  LONG bookWidths[3];
  LONG memberWidths[3];
  LONG maxRecipients;
};

struct EditPersonParam {
  PGInfo* info;  // edited in place; callers hand in a copy
  LONG widths[2];
};

INT_PTR CALLBACK EditBookDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK EditPersonDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK EditFaxNumberDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK EditGroupDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// The keystroke filter of the fax-number edit: only letters, digits, ^ , # * & and
// backspace type.
bool IsFaxNumberChar(WCHAR c);
LRESULT CALLBACK FaxNumberFilterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

void NewPerson(HWND dialog, OXObList& book);
void NewGroup(HWND dialog, OXObList& book, LONG maxRecipients);
// Edits the one selected entry: a group in Edit Group, anything else in Edit Person.
void EditEntry(HWND dialog, OXObList& book, LONG maxRecipients);
void EditGroup(HWND dialog, PGEntry* group, OXObList& book, LONG maxRecipients);
// Edit Person runs on a copy of the entry's record, which replaces the record only on
// OK, so that a cancelled edit changes nothing.
void EditPerson(HWND dialog, PGEntry* entry);
// After the confirmation, deletes the selected entries (a group with its members) and
// every group left without members.
void DeleteEntries(HWND dialog, OXObList& book);

}  // namespace fax
