// The owner-drawn lists of the fax dialogs: the address-book list (groups with their
// members as a small tree, a fax-number drop-down list on each row with several
// numbers), used by Fax Setup, Edit Address Book and Edit Group; and the row painting,
// ordering and row helpers that the recipients, members and fax-number lists share.
#pragma once

#include <plat/win32.h>

#include <string>
#include <vector>

#include "fax/dlghelp.h"
#include "fax/entries.h"
#include "fax/oblist.h"

namespace fax {

// Rows of a list box whose item data are objects the caller keeps.
int RowCount(HWND list);
ListObject* RowObject(HWND list, int row);
template <class T>
T* RowAs(HWND list, int row) { return static_cast<T*>(RowObject(list, row)); }
int FindRow(HWND list, const ListObject* object);  // -1 when not shown
int AddRow(HWND list, ListObject* object);         // its row, or -1
// Removes the object's row when shown; the object stays.
void RemoveRow(HWND list, const ListObject* object);
std::vector<int> SelectedRows(HWND list);
// Deletes every row and the object of each (rows that own their objects).
void DeleteOwnedRows(HWND list);
// Removes the selected rows, last to first, deleting each object that owned() says
// the row owns (every one without owned).
void RemoveSelectedRows(HWND list, bool (*owned)(const ListObject*, const void*) = nullptr,
                        const void* context = nullptr);

// An entry's fax number index kept inside its numbers (0 for an entry without any),
// and the number and note it chooses (the drop-down list's choice when there is one).
int ClampedFaxIndex(const PGEntry& entry, int index);
const char* CurrentFaxNumber(PGEntry& entry);
const char* CurrentFaxNote(PGEntry& entry);

// The row height of the address-book list: the system font's height and external
// leading plus 4, measured once per process.
LONG BookRowHeight();
void MeasureBookRow(MEASUREITEMSTRUCT* item);
// Paints an address-book row (off screen, then copied) when the row is drawn whole or
// its selection changes; the column widths come from the list's dialog.
void DrawBookRow(const DRAWITEMSTRUCT* item);
// The address-book order: groups and persons by display name, each group's members
// right after it by their own names, equal names in insertion order.
int CompareBookEntries(const COMPAREITEMSTRUCT* item, const OXObList& book);
// The group of a member: the book's entry with the member's group id and person id 0.
PGEntry* GroupOf(const OXObList& book, const PGEntry& member);

// WM_MEASUREITEM and WM_DRAWITEM of a dialog with an address-book list (1028), an
// optional second list (otherList, painted by drawOther) and arrow buttons.
INT_PTR OwnerDrawMessage(UINT msg, LPARAM lParam, int otherList = 0,
                         void (*drawOther)(const DRAWITEMSTRUCT*) = nullptr);

// Rows of the other lists, painted like the address-book list.
void DrawRecipientRow(const DRAWITEMSTRUCT* item);
void DrawMemberRow(const DRAWITEMSTRUCT* item);
void DrawNumberRow(const DRAWITEMSTRUCT* item);
// Recipients by display name; equal names keep their insertion order.
int CompareRecipients(const COMPAREITEMSTRUCT* item);

// One row of Edit Person's fax-number list: a number and its note (the 52-byte item
// that Edit Fax Number edits).
struct FaxNumberItem : ListObject {
  char number[kFaxNumberSize] = {};
  char note[kFaxNumberSize] = {};
};

// The subclass of the address-book lists (dialogs 102, 104 and 107).
void InstallBookListSubclass(HWND list);
LRESULT CALLBACK BookListSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Re-creates the drop-down lists of the list's rows (UM_UPDATELIST): every entry of the
// book gives up its list first, keeping the choice.
void CreateFaxCombos(HWND dialog, HWND list, OXObList& book, LONG columnOffset);
// The entry gives up its drop-down list, keeping its choice.
void DropCombo(PGEntry* entry);
// Every entry of the book whose drop-down list belongs to this list gives it up.
void DropCombos(HWND list, const OXObList& book);

// Shows or hides a group's members (UM_LISTCLICK on its box).
void ToggleGroup(HWND dialog, HWND list, PGEntry* group, const OXObList& book);
// UM_LISTCLICK: a click on a group row's box toggles the group and is swallowed.
void HandleListClick(HWND dialog, ListClick* click, const OXObList& book, LONG firstColumnWidth);
// UM_LISTCONTEXTMENU: the menu of the book's rows when the point lies on a selected
// row; withAdd gives "Add To Recipients" as well (Fax Setup).
void ShowBookContextMenu(HWND dialog, const ListClick* click, bool withAdd);

// Sets the widths of a list's columns to its width minus 4, divided by count.
void EvenColumnWidths(HWND list, LONG* widths, int count);

}  // namespace fax
