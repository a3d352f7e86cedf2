// Address-book entries and the other elements of the fax plug-in's object lists.
#pragma once

#include <plat/types.h>

#include <string>

#include "fax/oblist.h"

namespace fax {

// Sizes of the text fields; each counts the terminating zero.
constexpr size_t kNameSize = 51;
constexpr size_t kFaxNumberSize = 26;
constexpr size_t kCommentsSize = 201;
constexpr size_t kReservedSize = 200;
constexpr int kMaxFaxNumbers = 5;

// One address-book entry; also the record of the address-book file (PGInfoImage).
struct PGInfo {
  DWORD GroupId;
  DWORD PersonId;
  char FirstName[kNameSize];  // a group's name for a group
  char LastName[kNameSize];
  char Company[kNameSize];
  char Department[kNameSize];
  char FaxNumber[kMaxFaxNumbers][kFaxNumberSize];
  char Notes[kMaxFaxNumbers][kFaxNumberSize];
  char Comments[kCommentsSize];
  char Reserved[kReservedSize];  // empty in new records, never read
};

// The stored image of a PGInfo: 873 bytes, little-endian.
constexpr size_t kPGInfoImageSize = 873;
namespace pginfo_offset {
constexpr size_t GroupId = 0, PersonId = 4, FirstName = 8, LastName = 59, Company = 110, Department = 161,
                 FaxNumber = 212, Notes = 342, Comments = 472, Reserved = 673;
}
static_assert(pginfo_offset::Reserved + kReservedSize == kPGInfoImageSize);
static_assert(pginfo_offset::Notes == pginfo_offset::FaxNumber + kMaxFaxNumbers * kFaxNumberSize);
static_assert(pginfo_offset::Comments == pginfo_offset::Notes + kMaxFaxNumbers * kFaxNumberSize);

// Writes the 873-byte image of info into out.
void WritePGInfoImage(const PGInfo& info, BYTE out[kPGInfoImageSize]);
// Reads an image of cb bytes; false (info cleared) unless cb is 873. Every text field
// is terminated in its last byte whatever the image holds.
bool ReadPGInfoImage(const BYTE* image, size_t cb, PGInfo& info);

// Forces a zero into the last byte of every text field.
void TerminateFields(PGInfo& info);

// Copies src into a fixed field of cap bytes, cut to cap - 1 bytes, always terminated.
void CopyField(char* dst, size_t cap, const char* src);
template <size_t N>
void CopyField(char (&dst)[N], const char* src) { CopyField(dst, N, src); }

// One cover-sheet comment line; owns a copy of its text.
class TextLine : public ListObject {
 public:
  TextLine(const char* text, size_t length);
  explicit TextLine(const char* text);
  const char* Text() const { return text_.c_str(); }
  size_t Length() const { return text_.size(); }

 private:
  std::string text_;
};

// One recipient of a fax; all fields empty at construction.
class Recipient : public ListObject {
 public:
  Recipient();
  char FirstName[kNameSize];
  char LastName[kNameSize];
  char CompanyName[kNameSize];
  char FaxNumber[kFaxNumberSize];
  char Department[kNameSize];
};

// One address-book entry in memory.
class PGEntry : public ListObject {
 public:
  explicit PGEntry(const PGInfo& info);
  ~PGEntry() override;

  bool IsGroup() const { return info.GroupId != 0 && info.PersonId == 0; }
  bool IsPerson() const { return info.GroupId == 0 && info.PersonId != 0; }
  bool IsGroupedPerson() const { return info.GroupId != 0 && info.PersonId != 0; }

  // Leading non-empty fax numbers of info (0 to 5); 0 for a group.
  static int CountFaxNumbers(const PGInfo& info);

  // The chosen fax number's index, refreshed from the drop-down list when there is one.
  int GetCurFax();
  void SetCurFax(int index) { m_iCurFax = index; }

  PGInfo info;
  BOOL m_bCollapsed = FALSE;  // groups: members hidden in a list
  HWND m_hCombo = 0;          // fax-number drop-down list, or 0
  int m_iNumFax = 0;
  int m_iCurFax = 0;
};

}  // namespace fax
