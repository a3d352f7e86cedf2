// Arbitrary bytes as the fax address-book file: written to the Windows directory of a
// private root, loaded, saved again and reloaded; the second load must give the same
// entries.
#include <plat/win32.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fax/addrbook.h"

#include "fuzz_root.h"

namespace {

std::string g_bookPath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzroot::Make("addrbook");
  char dir[MAX_PATH];
  UINT n = GetWindowsDirectoryA(dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) std::abort();
  g_bookPath = plat::HostPath(std::string_view(dir, n)) + "/" + fax::kDefaultBookName;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(g_bookPath.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);

  fax::OXObList book(10);
  fax::LoadAddressBook(fax::kDefaultBookName, book);
  if (fax::SaveAddressBook(fax::kDefaultBookName, book)) {
    fax::OXObList again(10);
    fax::LoadAddressBook(fax::kDefaultBookName, again);
    if (again.GetCount() != book.GetCount()) std::abort();
    fax::POSITION a = book.FirstPosition(), b = again.FirstPosition();
    while (a && b) {
      const auto* x = book.Next<fax::PGEntry>(a);
      const auto* y = again.Next<fax::PGEntry>(b);
      BYTE ix[fax::kPGInfoImageSize], iy[fax::kPGInfoImageSize];
      fax::WritePGInfoImage(x->info, ix);
      fax::WritePGInfoImage(y->info, iy);
      if (std::memcmp(ix, iy, sizeof ix) != 0 || x->m_iNumFax != y->m_iNumFax) std::abort();
    }
    again.DeleteItems();
  }
  book.DeleteItems();
  return 0;
}
