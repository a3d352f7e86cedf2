// The record types of the spool-record stream: the type byte that leads every record
// the graphics DLL writes and the spooler side reads (no length field: one
// EngWritePrinter call is one record).
#pragma once
#include <plat/types.h>

enum : BYTE {
  SPOOLREC_PDEV = 1,
  SPOOLREC_DEVMODE = 2,
  SPOOLREC_DATA = 4,
  SPOOLREC_DOCNAME = 8,
  SPOOLREC_TEXT = 16,
  SPOOLREC_STARTPAGE = 32,
  SPOOLREC_ENDPAGE = 64,
  SPOOLREC_ADSOBJECTS = 100,
};
