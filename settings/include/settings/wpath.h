// Wide path helpers of the settings library. Windows paths here take '\' and '/' alike
// as folder separators, and a ':' ends a drive ("C:name"), so a file name never holds
// any of the three.
#pragma once
#include <plat/win32.h>

#include <cstddef>

// A folder separator: '\' or '/'.
bool IsPathSeparator(WCHAR c);
// Where the file name of path begins: after its last separator or drive colon.
const WCHAR* PathFileName(const WCHAR* path);
// The number of characters of path that name its folder (up to and including the last
// separator or drive colon); 0 for a bare file name.
size_t PathFolderLength(const WCHAR* path);
// The last dot of path's file name, or null when the file name has none.
const WCHAR* PathExtensionDot(const WCHAR* path);
// Rooted ("\x", "/x") or with a drive ("C:...").
bool IsAbsolutePath(const WCHAR* path);
// A plain file name: not empty, no separator, no drive colon, no "..". What the
// description or a plug-in may name, so that only the intended folder is searched.
bool IsBareFileName(const WCHAR* name);
bool IsBareFileNameA(const char* name);
