// The services of the job path that arrive later: the sort capture of sorted jobs, the
// watermark, the sheet insertions and the object writer. Until each exists it answers
// as it would with nothing to offer, never with a success it did not achieve: a sort
// job cannot be opened (so a sorted job fails instead of printing in the wrong order),
// no watermark font is downloaded, no insertion is listed, no object writer takes bytes.
#pragma once
#include "umpd.h"

// The sort capture of a sorted job.
enum : DWORD {
  SORTDATA_OPEN = 0x1,       // the sort files are open
  SORTDATA_CAPTURING = 0x2,  // output goes to the sort data file
};
struct SORTDATA {
  DWORD flags = 0;
};

// Sorting. SORTStartJob opens the capture files (FALSE: none can be opened);
// SORTEndJob plays the captured job back to the port (TRUE when nothing was captured);
// SORTAbortJob closes and deletes the files; SORTWriteFile appends to the data file.
BOOL SORTStartJob(_UMPDDATA* data);
BOOL SORTEndJob(_UMPDDATA* data);
void SORTAbortJob(_UMPDDATA* data);
BOOL SORTWriteFile(_UMPDDATA* data, const void* bytes, DWORD count);

// Watermarks: the download's result, 0 while the font is not downloaded.
DWORD DownloadWaterMarkFont(_UMPDDATA* data);
void DrawWaterMark(_UMPDDATA* data);
void DeleteWaterMarkFont(_UMPDDATA* data);

// Sheet insertions: releases the entries of the insertion list.
void ClearJobInserts(INSERTLIST* list);

// The object writer: the bytes it took, 0 without a writer.
DWORD ADSJOB_WriteObjects(void* writer, const void* data, DWORD length, DWORD* taken);
