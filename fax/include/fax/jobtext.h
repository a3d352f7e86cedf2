// The fax job text handed to the host: PJL comment lines ("@PJL COMMENT @@...") or
// PostScript comment lines followed by the cover-sheet definitions that the
// controller's template prints.
#pragma once

#include <plat/types.h>

#include <string>

#include "fax/faxreg.h"
#include "fax/oblist.h"

namespace fax {

// Most text the PJL form may hold (its buffer is one byte larger).
constexpr size_t kPjlBufferSize = 102400;
// Growth step of the PostScript form's buffer beyond the piece that did not fit.
constexpr size_t kPsGrowth = 4096;

// True when b leads a double-byte character in the code page (932, 936, 949, 950).
bool IsLeadByteOf(UINT codePage, BYTE b);

// Converts a fax number in place to keypad characters: digits stay, letters become
// their key's digit, ^ , # * & become t p # * E, everything else is dropped, and a
// double-byte character of the code page is dropped whole.
void ConvertFaxNumber(char* text, UINT codePage);
// The same in the system's ANSI code page.
void ConvertFaxNumber(char* text);

// PostScript string escaping: in Kanji mode every byte becomes a backslash and its
// octal value; otherwise ( ) [ \ ] get a backslash in front.
std::string EscapePsString(const char* text, size_t length, bool kanji);
std::string EscapePsString(const char* text, size_t length);

// The value with every control character (below 0x20, and 0x7F) removed, so that a
// stored value can never start a new line of the job text. The second form reads at
// most size bytes (a fixed field whose terminator may be missing).
std::string LineSafe(const char* text);
std::string LineSafe(const char* text, size_t size);

// The date text: "Mon 5 Jan 2004 9:7:3" in English form; the Kanji form puts year,
// month and day with their Shift-JIS characters, then weekday, the 12-hour time and
// AM or PM.
std::string FormatDateText(const SYSTEMTIME& time, bool kanji);

// Appends line to the fixed buffer when length + lineLength stays below size; returns
// the new length, or -1 when the line is refused.
LONG AppendToFixedBuffer(char* buffer, size_t size, size_t length, const char* line, size_t lineLength);

// The growing buffer of the PostScript form: a locked, zero-filled movable global block.
struct GrowBuffer {
  HGLOBAL handle = 0;
  char* data = nullptr;
  size_t capacity = 0;
  size_t length = 0;
  bool failed = false;  // an allocation failed; the text is incomplete

  GrowBuffer() = default;
  GrowBuffer(const GrowBuffer&) = delete;
  GrowBuffer& operator=(const GrowBuffer&) = delete;
  ~GrowBuffer() { Free(); }
  void Free();
};
// Appends count bytes; when they do not fit the capacity grows by count + 4096.
bool AppendToBuffer(GrowBuffer& buffer, const void* bytes, size_t count);

// What the writers take from their surroundings; the exported writers use the
// language switch and the local time.
struct FaxTextEnv {
  bool kanji = false;
  SYSTEMTIME now{};
};
FaxTextEnv CurrentFaxTextEnv();

// The PJL form. The fax numbers of recipients are converted in place first. On success
// *ppData is a locked movable global block of exactly *pcbData bytes (no terminator)
// that the caller frees. When the text would not fit its buffer, or memory runs out,
// nothing is handed out (NULL, 0) and the answer is FALSE: a partial recipient list
// must never pass as a complete job.
BOOL WritePjlFaxJob(OXObList& recipients, const CoverSheetInfo* cover, const FaxOptions& options, LPVOID* ppData,
                    DWORD* pcbData, const char* szResolution);
BOOL WritePjlFaxJob(OXObList& recipients, const CoverSheetInfo* cover, const FaxOptions& options, LPVOID* ppData,
                    DWORD* pcbData, const char* szResolution, const FaxTextEnv& env);

// The PostScript form; returns the text's length, or -1 (NULL, 0 handed out) when
// memory ran out. The block may be longer than the text; the rest is zero.
LONG WritePsFaxJob(OXObList& recipients, const CoverSheetInfo* cover, const FaxOptions& options, LPVOID* ppData,
                   DWORD* pcbData, const char* szResolution);
LONG WritePsFaxJob(OXObList& recipients, const CoverSheetInfo* cover, const FaxOptions& options, LPVOID* ppData,
                   DWORD* pcbData, const char* szResolution, const FaxTextEnv& env);

}  // namespace fax
