// Wide path helpers shared by the stores, the loaders and the description reader.
#include <settings/wpath.h>

// Splits wide paths into folder, file name and extension and tests their form. The split falls
// after the last backslash, slash or colon, and PathFileName and PathExtensionDot both build on
// it. Results point into the caller's text.
bool IsPathSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }

const WCHAR* PathFileName(const WCHAR* path) {
  if (!path) return nullptr;
  return path + PathFolderLength(path);
}

size_t PathFolderLength(const WCHAR* path) {
  size_t cut = 0;
  if (!path) return 0;
  for (size_t i = 0; path[i]; ++i)
    if (IsPathSeparator(path[i]) || path[i] == u':') cut = i + 1;
  return cut;
}

const WCHAR* PathExtensionDot(const WCHAR* path) {
  const WCHAR* dot = nullptr;
  // Only the file name is searched, so a dot in a folder name is no extension.
  for (const WCHAR* p = PathFileName(path); p && *p; ++p)
    if (*p == u'.') dot = p;
  return dot;
}

bool IsAbsolutePath(const WCHAR* path) {
  // Testing the first character keeps an empty path from being read past its end.
  return path && (IsPathSeparator(path[0]) || (path[0] && path[1] == u':'));
}

namespace {
template <class Ch>
bool BareName(const Ch* name) {
  if (!name || !*name) return false;
  for (const Ch* p = name; *p; ++p) {
    if (*p == Ch('\\') || *p == Ch('/') || *p == Ch(':')) return false;
    if (p[0] == Ch('.') && p[1] == Ch('.')) return false;
  }
  return true;
}
}  // namespace

bool IsBareFileName(const WCHAR* name) { return BareName(name); }
bool IsBareFileNameA(const char* name) { return BareName(name); }
