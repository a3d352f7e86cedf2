/*
 * Gives tests a private root folder, file access by host path and a way to run the built program.
 * MakeFreshRoot sets the root for this process and in the environment, so that programs started
 * later work in the same folder. RunQuadrell keeps the captured error stream in that root.
 */
#include "support/testroot.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

std::string MakeFreshRoot() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "quadrell-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so tmpl holds the real name afterwards.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  setenv("QUADRELL_ROOT", tmpl.c_str(), 1);
  if (!PlatSetRoot(tmpl.c_str())) throw std::runtime_error("PlatSetRoot failed");
  return tmpl;
}

std::string SourceDir() {
  const char* s = getenv("QUADRELL_SOURCE_DIR");
  return s ? s : std::string(QUADRELL_DEFAULT_SOURCE_DIR);
}

std::string BinDir() {
  const char* s = getenv("QUADRELL_BIN_DIR");
  return s ? s : std::string(QUADRELL_DEFAULT_BIN_DIR);
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  // A file that cannot be opened reads as an empty string.
  out << in.rdbuf();
  return out.str();
}

void WriteHostFile(const std::string& path, const std::string& data) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

ProgramResult RunQuadrell(const std::string& args) {
  std::string errFile = plat::RootFolder() + "/stderr.txt";
  // popen carries standard output only, so standard error goes through a file. The arguments reach
  // the shell unquoted, and callers quote their own paths.
  std::string cmd = "'" + BinDir() + "/quadrell' " + args + " 2>'" + errFile + "'";
  ProgramResult r{-1, "", ""};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int status = pclose(p);
  r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = ReadHostFile(errFile);
  return r;
}

}  // namespace testsupport
