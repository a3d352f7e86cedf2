// The address-book file "tolvafax.fdb" (or the printer's override) in the Windows
// directory: a 5-byte header "1.00" and its zero, then one 873-byte PGInfo image per
// entry in list order. Also the list operations on the book that the dialogs share.
#pragma once

#include <plat/types.h>

#include <string>

#include "fax/entries.h"
#include "fax/oblist.h"

namespace fax {

constexpr char kDefaultBookName[] = "tolvafax.fdb";
constexpr size_t kBookNameSize = 64;  // the name field, terminator included
constexpr char kBookHeader[] = "1.00";
constexpr size_t kBookHeaderSize = 5;

// True for a plain file name: not empty, shorter than cap, no path separator, drive
// mark or "..", no control character.
bool IsPlainFileName(const char* name, size_t cap = kBookNameSize);

// The host-independent path of the book: the Windows directory, a backslash and name.
// False when name is not a plain file name.
bool BookPath(const char* name, std::u16string& path);

// Appends a PGEntry per complete record of the book to list, in file order. A book
// that does not exist is created empty. The file is only read; a book that exists but
// cannot be read leaves the list as it is and answers false (last error set).
bool LoadAddressBook(const char* name, OXObList& list);
// The same for the book's bytes in memory (size bytes; data may be null when size is 0):
// the header, then a PGEntry per complete record. False (last error set) when memory
// runs out; the entries appended before stay.
bool ReadAddressBook(const BYTE* data, size_t size, OXObList& list);

// Writes the book through a new file in the same folder that replaces the old one only
// once it is complete and flushed; on any failure the old book stays, the new file is
// removed and the answer is false (last error set).
bool SaveAddressBook(const char* name, const OXObList& list);

// The id for a new group or person: one more than the largest id the book uses, 1 for
// a book without groups or persons, 0 when the ids are exhausted.
DWORD NextEntryId(const OXObList& list);

// Appends entry unless list already holds that entry pointer; true when appended.
bool AddUnique(OXObList& list, PGEntry* entry);

// Expands selected entries (in order) into result: a group adds itself when keepGroups
// is set and then each member of book with its id (once); a member is added once; a
// person is appended.
void ExpandEntries(const OXObList& selected, const OXObList& book, OXObList& result, bool keepGroups);

}  // namespace fax
