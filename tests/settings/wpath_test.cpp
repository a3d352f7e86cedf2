/*
 * Checks the wide-path helpers against literal paths: one table ties file name, folder length and
 * extension dot to the same split point, and a second test lists what counts as a bare name or an
 * absolute path.
 */
#include <gtest/gtest.h>
#include <settings/wpath.h>

#include <string>

TEST(WidePaths, FileNameFolderAndExtensionAgreeOnSeparators) {
  struct Case {
    const char16_t* path;
    const char16_t* name;
    const char16_t* ext;  // from the last dot of the file name, or null
  } cases[] = {
      {u"C:\\drv\\qlx600.pdd", u"qlx600.pdd", u".pdd"},
      {u"C:/drv/qlx600", u"qlx600", nullptr},
      {u"C:\\my.folder\\name", u"name", nullptr},  // a dot in a folder is no extension
      {u"C:name.x", u"name.x", u".x"},             // the drive colon ends the folder part
      {u"a.b.c", u"a.b.c", u".c"},
      {u"dir\\", u"", nullptr},
  };
  for (const Case& c : cases) {
    std::u16string path = c.path;
    EXPECT_EQ(std::u16string(PathFileName(c.path)), c.name) << std::string(path.begin(), path.end());
    // The folder length includes its closing separator or drive colon: "C:\drv\qlx600.pdd" has 17
    // characters and a name of 10, so 7 remain.
    EXPECT_EQ(PathFolderLength(c.path), path.size() - std::u16string(c.name).size());
    const WCHAR* dot = PathExtensionDot(c.path);
    if (c.ext)
      EXPECT_EQ(std::u16string(dot ? dot : u""), c.ext);
    else
      EXPECT_EQ(dot, nullptr);
  }
}

TEST(WidePaths, BareNamesAndAbsolutePaths) {
  // Two dots in a row are refused even inside a name, as in "a..b", not just as the parent folder.
  for (const char16_t* bad : {u"", u"a\\b", u"a/b", u"C:a", u"..", u"a..b"}) EXPECT_FALSE(IsBareFileName(bad));
  EXPECT_FALSE(IsBareFileName(nullptr));
  EXPECT_TRUE(IsBareFileName(u"qlx600.DLL"));
  EXPECT_TRUE(IsBareFileNameA("spoolside.DLL"));
  EXPECT_FALSE(IsBareFileNameA("..\\x.dll"));
  EXPECT_TRUE(IsAbsolutePath(u"\\x"));
  EXPECT_TRUE(IsAbsolutePath(u"/x"));
  EXPECT_TRUE(IsAbsolutePath(u"D:x"));
  EXPECT_FALSE(IsAbsolutePath(u"x\\y"));
}
