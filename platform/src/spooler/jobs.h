// What the printer store and the engine layer ask of the jobs (job.cpp).
#pragma once
#include <plat/types.h>

#include <string>

namespace plat::jobs {

// EngWritePrinter on a handle with a job: the record goes to the spool file. False when
// the handle has no job (the engine keeps the record itself); else *ok is the result.
bool SpoolRecord(HANDLE printer, const void* data, DWORD size, BOOL* ok);
// The records of a handle's job read back: false when the handle has no job.
bool RecordCount(HANDLE printer, DWORD* count);
bool RecordAt(HANDLE printer, DWORD index, const std::string** record);
// WritePrinter on the handle a spooler-side library got for a job: the bytes go to that
// job's port. False when the handle is no such handle; else *ok is the result.
bool WritePort(HANDLE printer, const void* data, DWORD size, DWORD* written, BOOL* ok);
// A printer handle is being closed: its job, if any, is dropped.
void HandleClosing(HANDLE printer);

}  // namespace plat::jobs
