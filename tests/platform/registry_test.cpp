// The registry of the current user and of the local machine.
#include <gtest/gtest.h>
#include <plat/win32.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/testroot.h"

namespace {

// Keys opened by a test, closed at its end.
class RegistryTest : public testing::Test {
 protected:
  // Closes in the order of opening and ignores the results. A test that closes a handle itself has
  // to take it out of open_ as well, or it would be closed a second time here.
  void TearDown() override {
    for (HKEY k : open_) RegCloseKey(k);
  }

  // A failure is recorded but does not stop the test: the caller gets k as the call left it, and
  // that value goes into open_ too. Cases that expect an error therefore call RegCreateKeyExW
  // directly.
  HKEY Create(HKEY parent, const char16_t* path, DWORD* disposition = nullptr) {
    HKEY k = 0;
    EXPECT_EQ(RegCreateKeyExW(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &k,
                              disposition),
              ERROR_SUCCESS);
    open_.push_back(k);
    return k;
  }

  // Hands the result code back unchecked, so that a test can expect a failure; a handle joins
  // open_ only when the key was opened.
  LONG Open(HKEY parent, const char16_t* path, HKEY* k) {
    LONG rc = RegOpenKeyExW(parent, path, 0, KEY_READ, k);
    if (rc == ERROR_SUCCESS) open_.push_back(*k);
    return rc;
  }

  static LONG SetDword(HKEY k, const char16_t* name, DWORD v) {
    return RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
  }
  // The size is in bytes and counts the closing zero: "Ann" gives (3 + 1) * 2 = 8.
  static LONG SetText(HKEY k, const char16_t* name, const std::u16string& s) {
    return RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(s.c_str()),
                          static_cast<DWORD>((s.size() + 1) * 2));
  }

  // Collects the names by asking for index 0, 1, 2 and so on until the call reports
  // ERROR_NO_MORE_ITEMS, so the result has the order of the enumeration.
  static std::vector<std::u16string> Subkeys(HKEY k) {
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
      WCHAR name[256];
      // Set anew on each turn: it goes in as the room in characters and comes back as the length
      // of the name without its zero.
      DWORD cch = 256;
      LONG rc = RegEnumKeyExW(k, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(rc, ERROR_SUCCESS);
      // Without this break an error that repeats at every index would keep the loop running
      // forever.
      if (rc != ERROR_SUCCESS) break;
      EXPECT_EQ(cch, std::char_traits<char16_t>::length(name));
      names.emplace_back(name);
    }
    return names;
  }

  std::vector<HKEY> open_;
};

TEST_F(RegistryTest, KeyNamesIgnoreCaseAndKeepIt) {
  DWORD disposition = 0;
  HKEY fax = Create(HKEY_CURRENT_USER, u"Printers\\Laser One\\FAX", &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  EXPECT_NE(fax, HKEY_CURRENT_USER);
  // Only the case differs, apart from the closing backslash, which is accepted; a leading or
  // doubled one is refused in the table below.
  Create(HKEY_CURRENT_USER, u"PRINTERS\\laser one\\fax\\", &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));

  HKEY k = 0;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, u"printers", &k), ERROR_SUCCESS);
  EXPECT_EQ(Subkeys(k), std::vector<std::u16string>{u"Laser One"});
  // k still holds the handle from the successful open, so the zero checked next shows that a
  // failed open clears it. The earlier handle is not lost, as open_ has its own copy.
  EXPECT_EQ(Open(HKEY_CURRENT_USER, u"Printers\\Laser Two", &k), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(k, 0u);
  // The hives are apart.
  EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, u"Printers", &k), ERROR_FILE_NOT_FOUND);

  struct Case {
    const char16_t* path;
    LONG open, create;
  } paths[] = {
      {u"\\Printers\\Settings", ERROR_BAD_PATHNAME, ERROR_BAD_PATHNAME},
      {u"Printers\\\\Laser One", ERROR_BAD_PATHNAME, ERROR_BAD_PATHNAME},
      {u"", ERROR_SUCCESS, ERROR_SUCCESS},  // another handle to the same key
  };
  for (const Case& c : paths) {
    SCOPED_TRACE(plat::WideToUtf8(c.path));
    HKEY h = 0;
    EXPECT_EQ(Open(HKEY_CURRENT_USER, c.path, &h), c.open);
    // Reuses h: if the open succeeded, its handle is already in open_, and the one made here is
    // added by hand below.
    LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, c.path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
    EXPECT_EQ(rc, c.create);
    if (rc == ERROR_SUCCESS) open_.push_back(h);
  }
}

TEST_F(RegistryTest, QueryValueSizes) {
  HKEY k = Create(HKEY_CURRENT_USER, u"Printers\\Laser One\\FAX");
  ASSERT_EQ(SetText(k, u"SenderName", u"Ann"), ERROR_SUCCESS);  // 8 bytes with the zero
  ASSERT_EQ(SetDword(k, nullptr, 7), ERROR_SUCCESS);

  // cb goes in as the size of the buffer and comes back as the size of the data, also when the
  // buffer is too small (7 becomes 8) or larger than needed (51 becomes 8). For a missing value
  // both cb and type keep what the caller put there, here 26 and 0.
  struct Case {
    const char16_t* name;
    bool buffer;
    DWORD cb;
    LONG result;
    DWORD cbAfter, type;
  } cases[] = {
      {u"sendername", false, 0, ERROR_SUCCESS, 8, REG_SZ},
      {u"SenderName", true, 7, ERROR_MORE_DATA, 8, REG_SZ},
      {u"SenderName", true, 8, ERROR_SUCCESS, 8, REG_SZ},
      {u"SenderName", true, 51, ERROR_SUCCESS, 8, REG_SZ},
      {u"SenderFaxNumber", true, 26, ERROR_FILE_NOT_FOUND, 26, 0},
      {nullptr, true, 4, ERROR_SUCCESS, 4, REG_DWORD},  // the default value
      {u"", true, 4, ERROR_SUCCESS, 4, REG_DWORD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? plat::WideToUtf8(c.name) : "(null)");
    BYTE buf[64] = {};
    DWORD cb = c.cb, type = 0;
    EXPECT_EQ(RegQueryValueExW(k, c.name, nullptr, &type, c.buffer ? buf : nullptr, &cb), c.result);
    EXPECT_EQ(cb, c.cbAfter);
    EXPECT_EQ(type, c.type);
    // The text is compared only in the rows where data was copied; a size query leaves buf all
    // zeros.
    if (c.result == ERROR_SUCCESS && c.buffer && c.type == REG_SZ) {
      EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(buf)), u"Ann");
    }
  }
  // Data without a size is refused; neither asks only whether the value exists.
  BYTE buf[8];
  EXPECT_EQ(RegQueryValueExW(k, u"SenderName", nullptr, nullptr, buf, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExW(k, u"SenderName", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);

  EXPECT_EQ(RegDeleteValueW(k, u"SENDERNAME"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(k, u"SenderName"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueExW(k, u"SenderName", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, EnumerationOrder) {
  HKEY job = Create(HKEY_CURRENT_USER, u"P\\FAX\\17");
  // Created out of order on purpose. '_' sorts after 'Z' but before 'a', so "_x" comes last only
  // if names are compared in upper case; "Recip10" comes before "Recip2" because digits are
  // compared one by one, not as numbers.
  for (const char16_t* name : {u"Recip2", u"other", u"Recip10", u"Recip1", u"_x", u"Alpha"}) {
    HKEY sub = Create(job, name);
    RegCloseKey(sub);
    // Create has just put this handle last in open_, so this drops the one closed above.
    open_.pop_back();
  }
  // Case-insensitive alphabetical order of the upper-case names; keys keep their spelling.
  EXPECT_EQ(Subkeys(job), (std::vector<std::u16string>{u"Alpha", u"other", u"Recip1", u"Recip10", u"Recip2", u"_x"}));

  WCHAR small[7];
  DWORD cch = 7;  // "Recip10" needs 8 with its zero
  EXPECT_EQ(RegEnumKeyExW(job, 3, small, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  cch = 7;
  // Index 2 is "Recip1": six characters and the zero fill the seven places exactly.
  EXPECT_EQ(RegEnumKeyExW(job, 2, small, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(cch, 6u);

  // Values come in creation order; rewriting one keeps its place.
  ASSERT_EQ(SetDword(job, u"PrintCopy", 1), ERROR_SUCCESS);
  ASSERT_EQ(SetText(job, u"SenderComments", u"Hi"), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(job, u"ECM", 0), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(job, u"printcopy", 0), ERROR_SUCCESS);
  std::vector<std::u16string> names;
  for (DWORD i = 0;; ++i) {
    WCHAR name[32];
    DWORD n = 32, type = 0, cb = 0;
    // With no data buffer the call succeeds and only reports the size, so cb may start at 0.
    LONG rc = RegEnumValueW(job, i, name, &n, nullptr, &type, nullptr, &cb);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(rc, ERROR_SUCCESS);
    names.emplace_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"PrintCopy", u"SenderComments", u"ECM"}));
  WCHAR name[32];
  DWORD n = 32, type = 0, cb = 2;
  BYTE data[8];
  // Index 1 is "Hi", which takes (2 + 1) * 2 = 6 bytes; the two offered are too few, and cb
  // returns the need.
  EXPECT_EQ(RegEnumValueW(job, 1, name, &n, nullptr, &type, data, &cb), ERROR_MORE_DATA);
  EXPECT_EQ(cb, 6u);
  // "ECM" needs four places with its zero, so here it is the name, not the data, that does not
  // fit.
  n = 3;
  EXPECT_EQ(RegEnumValueW(job, 2, name, &n, nullptr, &type, nullptr, nullptr), ERROR_MORE_DATA);

  DWORD subKeys = 0, maxSub = 0, values = 0, maxName = 0, maxData = 0;
  ASSERT_EQ(RegQueryInfoKeyW(job, nullptr, nullptr, nullptr, &subKeys, &maxSub, nullptr, &values, &maxName, &maxData,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 6u);
  EXPECT_EQ(maxSub, 7u);  // "Recip10"
  EXPECT_EQ(values, 3u);
  EXPECT_EQ(maxName, 14u);  // "SenderComments"
  // In bytes with the zero, from "Hi"; the name lengths above are in characters without it.
  EXPECT_EQ(maxData, 6u);
}

TEST_F(RegistryTest, DeletingKeys) {
  HKEY fax = Create(HKEY_CURRENT_USER, u"P\\FAX");
  HKEY job = Create(fax, u"42");
  HKEY recip = Create(job, u"Recip0");
  ASSERT_EQ(SetText(recip, u"FaxNumber", u"555"), ERROR_SUCCESS);

  EXPECT_EQ(RegDeleteKeyW(fax, u"42"), ERROR_ACCESS_DENIED);  // still has Recip0
  EXPECT_EQ(RegDeleteKeyW(fax, u"43"), ERROR_FILE_NOT_FOUND);
  // An empty path means the key itself, and a hive's root cannot be deleted.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u""), ERROR_ACCESS_DENIED);
  // recip is still open at this point; an open handle does not prevent the deletion.
  EXPECT_EQ(RegDeleteKeyW(job, u"RECIP0"), ERROR_SUCCESS);

  // The handle to the deleted key fails every further call but closes.
  DWORD cb = 8;
  BYTE buf[8];
  WCHAR name[8];
  DWORD cch = 8;
  HKEY sub = 0;
  EXPECT_EQ(RegQueryValueExW(recip, u"FaxNumber", nullptr, nullptr, buf, &cb), ERROR_KEY_DELETED);
  EXPECT_EQ(SetDword(recip, u"X", 1), ERROR_KEY_DELETED);
  EXPECT_EQ(RegEnumValueW(recip, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCreateKeyExW(recip, u"Again", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_KEY_DELETED);
  // Recreating the same path makes a new key; the old handle stays dead.
  Create(job, u"Recip0");
  EXPECT_EQ(RegQueryValueExW(recip, u"FaxNumber", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCloseKey(recip), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(recip), ERROR_INVALID_HANDLE);
  // Done before more keys are created, so that TearDown does not close recip again.
  std::erase(open_, recip);

  // Deleting while enumerating: re-read the same index after a delete.
  Create(job, u"Other");
  Create(job, u"Recip1");
  // The order is Other, Recip0, Recip1. Index 0 is kept and i becomes 1; deleting Recip0 moves
  // Recip1 down to index 1, so i must stay there or Recip1 would be skipped.
  for (DWORD i = 0;;) {
    cch = 8;
    if (RegEnumKeyExW(job, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    if (std::u16string(name).starts_with(u"Recip") && RegDeleteKeyW(job, name) == ERROR_SUCCESS) continue;
    ++i;
  }
  EXPECT_EQ(Subkeys(job), std::vector<std::u16string>{u"Other"});

  EXPECT_EQ(RegCloseKey(0x1234), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueExW(0x1234, u"X", nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
  // Closing a predefined key reports success, unlike closing an unknown handle.
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

TEST_F(RegistryTest, ValuesSurviveReopeningTheStore) {
  HKEY k = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts");
  ASSERT_EQ(SetText(k, u"Arial (TrueType)", u"arial.ttf"), ERROR_SUCCESS);
  // Sets the same root again, after which the key is looked up afresh by its path, in another
  // case, instead of through k.
  ASSERT_TRUE(PlatSetRoot(plat::RootFolder().c_str()));
  HKEY again = 0;
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, u"software\\microsoft\\windows nt\\currentversion\\fonts", &again), ERROR_SUCCESS);
  WCHAR buf[32];
  // In bytes, not characters: 64 for the 32 places.
  DWORD cb = sizeof buf, type = 0;
  ASSERT_EQ(RegQueryValueExW(again, u"arial (truetype)", nullptr, &type, reinterpret_cast<LPBYTE>(buf), &cb),
            ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(buf), u"arial.ttf");
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
}

}  // namespace
