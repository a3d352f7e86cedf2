// A helper process for the multi-process store tests, started with exec by the test:
//   store_child ROOT STEP...
// points the platform at ROOT and runs the steps in order. A step is a word and its
// fields, separated by ':':
//   gate:DIR:N                waits until N processes have reached the gate DIR
//   install:PRINTER           adds the printer
//   write:PRINTER:PREFIX:N    sets N DWORD values PREFIX0.. (value i holds i)
//   form:PRINTER:FORM         adds a 1 x 2 cm user form
//   atom-add:NAME             adds a reference to a global atom
//   atom-delete:NAME          drops one
//   fax-cleanup:KEY:ran|skipped  the fax set-up's clean-up of KEY, which must have run
//                             or have been skipped
// Exit code 0 when every step succeeded, 10 + the step's index for the first that
// failed (an unknown or malformed step fails), 2 when the root cannot be set.
#include <dirent.h>
#include <plat/win32.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "fax/faxreg.h"

namespace {

constexpr auto kGateLimit = std::chrono::seconds(60);

std::vector<std::string> Fields(const std::string& step) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t colon = step.find(':', start);
    out.push_back(step.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
    if (colon == std::string::npos) return out;
    start = colon + 1;
  }
}

size_t Entries(const std::string& dir) {
  size_t n = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

// Every process leaves a file in the gate folder, then waits for all of them, so that
// they go on together.
bool Gate(const std::string& dir, size_t n) {
  mkdir(dir.c_str(), 0755);
  std::string mine = dir + "/" + std::to_string(getpid());
  if (FILE* f = fopen(mine.c_str(), "w"))
    fclose(f);
  else
    return false;
  const auto limit = std::chrono::steady_clock::now() + kGateLimit;
  while (Entries(dir) < n) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// A printer handle that closes itself.
struct Printer {
  explicit Printer(const std::string& name) {
    std::u16string w = plat::Utf8ToWide(name.c_str());
    if (!OpenPrinterW(w.data(), &h, nullptr)) h = 0;
  }
  ~Printer() {
    if (h) ClosePrinter(h);
  }
  HANDLE h = 0;
};

bool Install(const std::string& name) {
  std::u16string w = plat::Utf8ToWide(name.c_str());
  PlatPrinterSpec spec{w.c_str(), u"Quadrell PCL", u"", u"", u"", u""};
  return PlatAddPrinter(&spec);
}

bool Write(const std::string& printer, const std::string& prefix, DWORD count) {
  Printer p(printer);
  if (!p.h) return false;
  for (DWORD i = 0; i < count; ++i) {
    std::u16string name = plat::Utf8ToWide((prefix + std::to_string(i)).c_str());
    if (SetPrinterDataW(p.h, name.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&i), sizeof i) != ERROR_SUCCESS)
      return false;
  }
  return true;
}

bool AddForm(const std::string& printer, const std::string& form) {
  Printer p(printer);
  std::u16string name = plat::Utf8ToWide(form.c_str());
  FORM_INFO_1W info{FORM_USER, name.data(), {10000, 20000}, {0, 0, 10000, 20000}};
  return p.h && AddFormW(p.h, 1, reinterpret_cast<LPBYTE>(&info));
}

bool Run(const std::vector<std::string>& f) {
  const std::string& what = f[0];
  if (what == "gate" && f.size() == 3) return Gate(f[1], std::stoul(f[2]));
  if (what == "install" && f.size() == 2) return Install(f[1]);
  if (what == "write" && f.size() == 4) return Write(f[1], f[2], static_cast<DWORD>(std::stoul(f[3])));
  if (what == "form" && f.size() == 3) return AddForm(f[1], f[2]);
  if (what == "atom-add" && f.size() == 2) return GlobalAddAtomW(plat::Utf8ToWide(f[1].c_str()).c_str()) != 0;
  if (what == "atom-delete" && f.size() == 2) {
    ATOM atom = GlobalFindAtomW(plat::Utf8ToWide(f[1].c_str()).c_str());
    return atom && GlobalDeleteAtom(atom) == 0;
  }
  if (what == "fax-cleanup" && f.size() == 3) return fax::CleanupJobKeys(f[1].c_str()) == (f[2] == "ran");
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !PlatSetRoot(argv[1])) return 2;
  for (int i = 2; i < argc; ++i) {
    if (!Run(Fields(argv[i]))) {
      fprintf(stderr, "store_child %d: step '%s' failed (error %u)\n", static_cast<int>(getpid()), argv[i],
              static_cast<unsigned>(GetLastError()));
      return 10 + (i - 2);
    }
  }
  return 0;
}
