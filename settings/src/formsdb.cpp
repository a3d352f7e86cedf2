// The spooler's forms database, read in one block.
#include <settings/formsdb.h>
#include <settings/memblock.h>
#include <settings/drvlib.h>

FORM_INFO_1W* GetDatabaseForms(HANDLE printer, DWORD* count) {
  if (!count) return nullptr;
  *count = 0;
  DWORD needed = 0, returned = 0;
  if (!EnumFormsW(printer, 1, nullptr, 0, &needed, &returned) && GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return nullptr;
  if (needed < sizeof(FORM_INFO_1W)) return nullptr;
  HGLOBAL h = MemAlloc(needed);
  if (!h) return nullptr;
  auto* forms = static_cast<FORM_INFO_1W*>(MemLock(h));
  if (!forms) {
    MemFree(h);
    return nullptr;
  }
  // The block must hold every form the spooler says it returned.
  if (!EnumFormsW(printer, 1, reinterpret_cast<LPBYTE>(forms), needed, &needed, &returned) || returned == 0 ||
      returned > MemSize(h) / sizeof(FORM_INFO_1W)) {
    MemUnlock(h);
    MemFree(h);
    return nullptr;
  }
  *count = returned;
  return forms;
}

void FreeDatabaseForms(FORM_INFO_1W* forms) { FreeLockedBlock(forms); }
