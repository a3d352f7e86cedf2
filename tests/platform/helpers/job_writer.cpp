// Prints a job of MEGABYTES one-megabyte records to PORT on PRINTER, as another
// process's job would: started by the print-job tests, which may kill it while it
// sends. The root folder comes from QUADRELL_ROOT. Exit status 0 when the job
// reached the port.
#include <plat/printjob.h>
#include <plat/win32.h>
#include <plat/winddi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: job_writer PRINTER PORT MEGABYTES\n");
    return 2;
  }
  std::u16string printer = plat::Utf8ToWide(argv[1]), port = plat::Utf8ToWide(argv[2]), doc = u"Doc";
  const int megabytes = atoi(argv[3]);
  HANDLE h = 0;
  if (!OpenPrinterW(printer.data(), &h, nullptr)) return 1;
  DOC_INFO_1W info{doc.data(), port.data(), nullptr};
  bool ok = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&info)) != 0;
  std::string record = "\x04" + std::string(1 << 20, 'x');
  for (int i = 0; ok && i < megabytes; ++i) {
    DWORD n = 0;
    ok = EngWritePrinter(h, record.data(), DWORD(record.size()), &n);
  }
  ok = ok && EndDocPrinter(h);
  if (!ok) fprintf(stderr, "job_writer: the job failed (error %u)\n", unsigned(GetLastError()));
  ClosePrinter(h);
  return ok ? 0 : 1;
}
