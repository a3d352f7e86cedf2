/*
 * Sends the driver's output to the spooler as typed records. DevWrite collects plain bytes in
 * pdev->outBuf and passes them to WriteData a full buffer at a time; negative lengths select a
 * flush or a typed record. A typed record does not flush the buffer, so a caller that needs the
 * order kept must flush first. Once WriteData fails, JOBFLAG_ABORT is set and later writes of
 * nonzero length return FALSE at once.
 */
#include "device/spool.h"

#include <cstring>

BOOL WriteData(PCLPDEV* pdev, BYTE type, const void* payload, DWORD size) {
  // size + 1 would wrap to 0 for the largest size.
  if (size >= 0xFFFFFFFFu) return FALSE;
  auto* block = static_cast<BYTE*>(EngAllocMem(0, size + 1, kPoolTag));
  if (!block) return FALSE;
  block[0] = type;
  if (size) memcpy(block + 1, payload, size);
  DWORD written = 0;
  BOOL ok = EngWritePrinter(pdev->printer, block, size + 1, &written);
  EngFreeMem(block);
  return ok;
}

namespace {

BOOL Latched(PCLPDEV* pdev, BOOL ok) {
  if (!ok) pdev->jobFlags |= JOBFLAG_ABORT;
  return ok;
}

// A typed record; a failed one latches the abort like a failed data write, so that no
// page data follows a device record or devmode the spooler side never received.
BOOL Typed(PCLPDEV* pdev, const void* bytes, LONG length) {
  switch (length) {
    case DEVWRITE_PDEV: {
      if (!pdev->imageWriter) return Latched(pdev, FALSE);
      auto* image = static_cast<BYTE*>(EngAllocMem(FL_ZERO_MEMORY, kPdevImageSize, kPoolTag));
      BOOL ok = image && pdev->imageWriter(pdev, image, kPdevImageSize) &&
                WriteData(pdev, SPOOLREC_PDEV, image, kPdevImageSize);
      EngFreeMem(image);
      return Latched(pdev, ok);
    }
    case DEVWRITE_DEVMODE: {
      const DriverDevmode* dm = pdev->ctx.devmode;
      if (!dm) return Latched(pdev, FALSE);
      return Latched(pdev, WriteData(pdev, SPOOLREC_DEVMODE, dm, DWORD{dm->dm.dmSize} + dm->dm.dmDriverExtra));
    }
    case DEVWRITE_DOCNAME: {
      const WCHAR* n = pdev->docName;
      // The terminator is not sent, and a null name gives a record with no payload.
      DWORD len = 0;
      while (n && n[len]) ++len;
      return Latched(pdev, WriteData(pdev, SPOOLREC_DOCNAME, n, len * 2));
    }
    case DEVWRITE_TEXT:
    case DEVWRITE_STARTPAGE:
    case DEVWRITE_ENDPAGE: {
      BYTE type = length == DEVWRITE_TEXT ? SPOOLREC_TEXT : length == DEVWRITE_STARTPAGE ? SPOOLREC_STARTPAGE
                                                                                         : SPOOLREC_ENDPAGE;
      const char* text = static_cast<const char*>(bytes);
      return Latched(pdev, text && WriteData(pdev, type, text, static_cast<DWORD>(strlen(text))));
    }
    default:
      return FALSE;
  }
}

}  // namespace

BOOL DevWrite(PDLCONTEXT* ctx, const void* bytes, LONG length) {
  PCLPDEV* pdev = PdevOf(ctx);
  if (length == 0) return TRUE;
  if (pdev->jobFlags & JOBFLAG_ABORT) return FALSE;
  if (length == DEVWRITE_FLUSH) {
    BOOL ok = TRUE;
    if (pdev->outFill) ok = Latched(pdev, WriteData(pdev, SPOOLREC_DATA, pdev->outBuf, pdev->outFill));
    // Emptied even after a failure; the abort flag already bars further data.
    pdev->outFill = 0;
    return ok;
  }
  if (length < 0) return Typed(pdev, bytes, length);
  if (!bytes) return FALSE;
  const BYTE* p = static_cast<const BYTE*>(bytes);
  DWORD n = static_cast<DWORD>(length);
  DWORD fill = pdev->outFill;
  // The buffer is never left full. With 2000 bytes held, 100 more put 48 into this buffer, send
  // it, and start the next with 52.
  if (fill + n < kOutputBufferSize) {
    memcpy(pdev->outBuf + fill, p, n);
    pdev->outFill = static_cast<WORD>(fill + n);
    return TRUE;
  }
  DWORD top = kOutputBufferSize - fill;
  memcpy(pdev->outBuf + fill, p, top);
  pdev->outFill = 0;
  if (!Latched(pdev, WriteData(pdev, SPOOLREC_DATA, pdev->outBuf, kOutputBufferSize))) return FALSE;
  p += top;
  n -= top;
  // A remainder of a buffer or more goes out directly as one record, not in buffer-sized pieces.
  if (n >= kOutputBufferSize) return Latched(pdev, WriteData(pdev, SPOOLREC_DATA, p, n));
  memcpy(pdev->outBuf, p, n);
  pdev->outFill = static_cast<WORD>(n);
  return TRUE;
}
