// Writes COUNT keys "PREFIXn=n" to one section of a private profile, one write per key,
// as a separate process would. Started by the profile tests; the root folder comes
// from QUADRELL_ROOT. Exit status 0 when every write succeeded.
#include <plat/win32.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/spawn.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: profile_writer FILE SECTION PREFIX COUNT\n");
    return 2;
  }
  const std::u16string file = plat::Utf8ToWide(argv[1]), section = plat::Utf8ToWide(argv[2]);
  const std::string prefix = argv[3];
  const int count = atoi(argv[4]);
  testsupport::WaitForStartGate();
  int failed = 0;
  for (int i = 0; i < count; ++i) {
    std::u16string key = plat::Utf8ToWide(prefix + std::to_string(i)), value = plat::Utf8ToWide(std::to_string(i));
    if (!WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), file.c_str())) {
      fprintf(stderr, "profile_writer: writing %s%d failed (error %u)\n", prefix.c_str(), i, GetLastError());
      ++failed;
    }
  }
  return failed ? 1 : 0;
}
