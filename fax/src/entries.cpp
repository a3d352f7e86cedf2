// The address-book record image and the list elements.
#include "fax/entries.h"

#include <plat/user.h>

#include <cstring>

namespace fax {

namespace {

// Converts an address-book person between the PGInfo structure and a fixed-size byte image, and
// implements the list elements for people, recipients and lines of text. The image is written and
// read field by field at the pginfo_offset positions, numbers with the low byte first, so it does
// not depend on structure padding or on the machine's byte order. PGEntry holds its own terminated
// copy of a record and tracks which of its fax numbers is chosen in a combo box.
void PutDword(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  p[2] = static_cast<BYTE>(v >> 16);
  p[3] = static_cast<BYTE>(v >> 24);
}

// Each byte is widened to DWORD before the shift, as a plain int could overflow at 24 bits. The
// hex bytes 78 56 34 12 give 0x12345678.
DWORD GetDword(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}

// A text field goes out as its bytes up to the zero, zero-filled to the field's size,
// so that no stale byte after the terminator reaches the file.
void PutText(BYTE* p, const char* field, size_t size) {
  // Looking at one byte less than size leaves room for a zero even when the field has no
  // terminator.
  size_t n = strnlen(field, size - 1);
  std::memcpy(p, field, n);
  std::memset(p + n, 0, size - n);
}

void GetText(char* field, const BYTE* p, size_t size) {
  std::memcpy(field, p, size);
  // The image may hold a field without a zero, so the last byte is given up for one.
  field[size - 1] = '\0';
}

}  // namespace

// Cuts to cap - 1 bytes and terminates: with cap 4, "ABCDE" becomes "ABC". A null src gives an
// empty field.
void CopyField(char* dst, size_t cap, const char* src) {
  if (!dst || cap == 0) return;
  size_t n = src ? strnlen(src, cap - 1) : 0;
  if (n) std::memcpy(dst, src, n);
  dst[n] = '\0';
}

void TerminateFields(PGInfo& info) {
  info.FirstName[kNameSize - 1] = info.LastName[kNameSize - 1] = '\0';
  info.Company[kNameSize - 1] = info.Department[kNameSize - 1] = '\0';
  for (int i = 0; i < kMaxFaxNumbers; ++i) info.FaxNumber[i][kFaxNumberSize - 1] = info.Notes[i][kFaxNumberSize - 1] = '\0';
  info.Comments[kCommentsSize - 1] = '\0';
}

void WritePGInfoImage(const PGInfo& info, BYTE out[kPGInfoImageSize]) {
  namespace o = pginfo_offset;
  PutDword(out + o::GroupId, info.GroupId);
  PutDword(out + o::PersonId, info.PersonId);
  PutText(out + o::FirstName, info.FirstName, kNameSize);
  PutText(out + o::LastName, info.LastName, kNameSize);
  PutText(out + o::Company, info.Company, kNameSize);
  PutText(out + o::Department, info.Department, kNameSize);
  for (int i = 0; i < kMaxFaxNumbers; ++i) {
    PutText(out + o::FaxNumber + i * kFaxNumberSize, info.FaxNumber[i], kFaxNumberSize);
    PutText(out + o::Notes + i * kFaxNumberSize, info.Notes[i], kFaxNumberSize);
  }
  PutText(out + o::Comments, info.Comments, kCommentsSize);
  // The reserved area is never read; it stays empty.
  std::memset(out + o::Reserved, 0, kReservedSize);
}

bool ReadPGInfoImage(const BYTE* image, size_t cb, PGInfo& info) {
  // Clearing comes before the checks, so a refused image leaves a zeroed record and not the
  // caller's old data.
  std::memset(&info, 0, sizeof info);
  if (!image || cb != kPGInfoImageSize) return false;
  namespace o = pginfo_offset;
  info.GroupId = GetDword(image + o::GroupId);
  info.PersonId = GetDword(image + o::PersonId);
  GetText(info.FirstName, image + o::FirstName, kNameSize);
  GetText(info.LastName, image + o::LastName, kNameSize);
  GetText(info.Company, image + o::Company, kNameSize);
  GetText(info.Department, image + o::Department, kNameSize);
  for (int i = 0; i < kMaxFaxNumbers; ++i) {
    GetText(info.FaxNumber[i], image + o::FaxNumber + i * kFaxNumberSize, kFaxNumberSize);
    GetText(info.Notes[i], image + o::Notes + i * kFaxNumberSize, kFaxNumberSize);
  }
  GetText(info.Comments, image + o::Comments, kCommentsSize);
  return true;
}

// Null text forces the length to 0, since taking length characters from the empty literal would
// read past it.
TextLine::TextLine(const char* text, size_t length) : text_(text ? text : "", text ? length : 0) {}

TextLine::TextLine(const char* text) : text_(text ? text : "") {}

// ReadRecipients relies on these empty strings: a registry value that cannot be read leaves its
// field untouched.
Recipient::Recipient() {
  FirstName[0] = LastName[0] = CompanyName[0] = FaxNumber[0] = Department[0] = '\0';
}

PGEntry::PGEntry(const PGInfo& src) : info(src) {
  TerminateFields(info);
  m_iNumFax = CountFaxNumbers(info);
}

PGEntry::~PGEntry() = default;

// Stops at the first empty slot, so numbers in slots 0 and 2 count as 1. With a PersonId of 0 the
// slots are not looked at.
int PGEntry::CountFaxNumbers(const PGInfo& info) {
  if (info.PersonId == 0) return 0;
  int n = 0;
  while (n < kMaxFaxNumbers && info.FaxNumber[n][0] != '\0') ++n;
  return n;
}

// The last valid choice is kept when the combo box is gone, has no selection (CB_ERR, -1) or
// reports a row beyond the person's numbers.
int PGEntry::GetCurFax() {
  if (m_hCombo && IsWindow(m_hCombo)) {
    LRESULT sel = SendMessageW(m_hCombo, CB_GETCURSEL, 0, 0);
    if (sel >= 0 && sel < m_iNumFax) m_iCurFax = static_cast<int>(sel);
  }
  return m_iCurFax;
}

}  // namespace fax
