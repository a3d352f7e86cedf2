// The cover sheet: the comment split into display lines (shared by the dialog's preview
// and the job text), the cover-sheet dialog (resource 101) and its live preview.
#pragma once

#include <plat/win32.h>

#include <string>

#include "fax/faxreg.h"
#include "fax/oblist.h"

namespace fax {

// A remainder of at most this many bytes is a display line of its own; a longer one is
// cut within the first kWrapWidth bytes.
constexpr size_t kWrapLast = 55;
constexpr size_t kWrapWidth = 56;

// Replaces the lines of list by the comment's display lines: the text is split at runs
// of CR and LF (empty lines vanish) and each piece is wrapped.
void SplitCommentLines(const char* text, OXObList& lines);
void SplitCommentLines(const char* text, OXObList& lines, UINT codePage);
// Appends the display lines of one line: a cut falls just after the last blank of the
// first 56 bytes, or after 56 bytes when there is none, but never inside a double-byte
// character of the code page.
void WrapCommentLine(const char* line, size_t length, OXObList& lines, UINT codePage);
void WrapCommentLine(const char* line, OXObList& lines);

// The date text of the cover sheet now, in the form of the language switch.
std::string FormatDateTime();

// The preview: its size, and its painting into dc (coordinates from the area's
// top-left corner) from the dialog's controls as they stand.
constexpr LONG kPreviewWidth = 280;
constexpr LONG kPreviewHeight = 384;
void PaintCoverPreview(HDC dc, HWND dialog, const CoverSheetInfo& info);

// The cover-sheet dialog over info (its Recipients are the preview's rows).
INT_PTR CALLBACK CoverSheetDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// Launched from the Fax Setup dialog: reads the record, shows dialog 101 with the
// recipients of recipientsList in the preview, and stores the record at once when the
// dialog ends with OK. Returns the dialog's end code.
INT_PTR RunCoverSheet(HWND owner, HKEY faxKey, HKEY jobKey, HWND recipientsList);

}  // namespace fax
