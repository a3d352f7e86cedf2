// Compiling a printer description into a configuration.
#include <settings/pdd.h>

// The description compiler is not part of this build yet: compiling fails, so a load
// without a current store fails instead of producing an empty configuration.
BOOL DDIReadPDDFile(HANDLE, HGLOBAL, DeviceConfig*, LPCWSTR) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return FALSE;
}
