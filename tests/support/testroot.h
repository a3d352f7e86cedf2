// Helpers shared by the tests.
#pragma once
#include <plat/win32.h>

#include <string>

namespace testsupport {
// Creates a new empty root folder, points the platform (and QUADRELL_ROOT) at it.
std::string MakeFreshRoot();
// The source tree and the build's binary folder (set by CTest; defaults for a manual run).
std::string SourceDir();
std::string BinDir();
// A file's whole content, and writing one (host paths).
std::string ReadHostFile(const std::string& path);
void WriteHostFile(const std::string& path, const std::string& data);
// Runs the quadrell program with the arguments (a shell word list) and collects its
// exit status and both output streams.
struct ProgramResult {
  int rc;
  std::string out, err;
};
ProgramResult RunQuadrell(const std::string& args);
// The thread's last error against a Windows error code (the codes are LONG, the last
// error a DWORD), without a cast at every comparison.
#define EXPECT_LAST_ERROR(code) EXPECT_EQ(GetLastError(), static_cast<DWORD>(code))
#define ASSERT_LAST_ERROR(code) ASSERT_EQ(GetLastError(), static_cast<DWORD>(code))

// UTF-8 to a wide string.
inline std::u16string W(const char* s) { return plat::Utf8ToWide(s); }
}  // namespace testsupport
