// The font substitution table over a set list of host families: its first build and
// defaults, the pairs read back from the device profile, what is written to the profile
// and to "TTSubstTable", and the editing session with its result codes.
#include <gtest/gtest.h>
#include <settings/fontsub.h>

#include <algorithm>
#include <map>
#include <random>

#include "plugins/plugtest.h"

namespace {

using namespace plugtest;

// Runs the substitution code against one printer and a fixed set of host families, and checks what
// it leaves in the profile, in the printer data and in the caller's buffers. LoadFontSubTable
// builds a table from the profile, or from defaults when no pairs are stored, and later loads
// return that same table until FreeFontSubTable drops it. A session is opened, filled by a list
// request, edited in the caller's buffers and closed. Mode 0 writes the result to both stores,
// mode 1 discards it.
const WCHAR kProfile[] = u"P1.INI";  // the description P1.PDD's device profile

// Devmode, printer and list buffers live here, so a session can span several helper calls within
// one test.
class FontSubTest : public BindingTest {
 protected:
  // The family list has to be in place before the first load, because the host side of the table
  // comes from it. Fixedsys is the one entry flagged FALSE and never shows up among the hosts, so
  // the expected host count is 2 and not 3.
  void SetUp() override {
    const PlatFontFamily installed[] = {{u"Courier New", TRUE}, {u"Arial", TRUE}, {u"Fixedsys", FALSE}};
    PlatSetFontFamilies(installed, 3);
    printer_ = Add("QLX", SampleFile("qlx600.pdd"), "");
    dm_ = MakeDevmode(printer_, "Quadrell QLX 600");
  }
  // Undoes the setup in reverse. The table outlives a single devmode, so without the release here
  // the next test would get this one's pairs instead of building its own.
  void TearDown() override {
    // Some tests end with the session still open. Mode 1 ends it without writing, and the check
    // avoids a close that would only answer FS_NOT_OPEN.
    if (dm_.fontSubOpen) DDICloseFontSubstitutions(&dm_, 1);
    FreeFontSubTable(nullptr);
    PlatSetFontFamilies(nullptr, 0);
    BindingTest::TearDown();
  }

  // A null key together with a null value removes the whole section. The assertion sits in a
  // helper, so a failed write is reported but returns only from here, not from the calling test.
  static void Profile(const char16_t* section, const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section, key, value, kProfile));
  }
  // The default text makes a missing key differ from one stored with an empty value.
  static std::string ProfileText(const char16_t* section, const char16_t* key) {
    WCHAR buf[256];
    GetPrivateProfileStringW(section, key, u"<none>", buf, 256, kProfile);
    return plat::WideToUtf8(buf);
  }
  // The pairs of the profile's "SubFonts" section, key=value.
  static std::map<std::string, std::string> ProfilePairs() {
    // A null key asks for the key names of the section, each ended by a zero and the list by one
    // more. Zeroed memory makes a missing section look like an empty list.
    WCHAR keys[2048] = {};
    GetPrivateProfileStringW(u"SubFonts", nullptr, u"", keys, 2048, kProfile);
    std::map<std::string, std::string> pairs;
    // Steps over a name and its terminator. Arial takes 5 units, so the next name starts 6 further
    // on, and a zero there ends the loop.
    for (const WCHAR* k = keys; *k; k += wcslen16(k) + 1) pairs[plat::WideToUtf8(k)] = ProfileText(u"SubFonts", k);
    return pairs;
  }
  // "TTSubstTable" as host=device pairs; "<none>" when the value is missing.
  std::vector<std::string> Stored(DWORD* size = nullptr) {
    // Room for 32 records of 128 bytes. Any nonzero status is reported as the missing value, while
    // a value of length zero gives an empty list, and the tests rely on that difference.
    BYTE buf[4096];
    DWORD type = 0, needed = 0;
    if (GetPrinterDataW(printer_.handle, const_cast<LPWSTR>(u"TTSubstTable"), &type, buf, sizeof buf, &needed))
      return {"<none>"};
    EXPECT_EQ(type, DWORD(REG_BINARY));
    EXPECT_EQ(needed % sizeof(FS_SubstRecord), 0u);
    // Written only when the value was read, so a caller's earlier number survives when it is
    // missing.
    if (size) *size = needed;
    std::vector<std::string> out;
    for (DWORD at = 0; at + sizeof(FS_SubstRecord) <= needed; at += sizeof(FS_SubstRecord)) {
      FS_SubstRecord r;
      memcpy(&r, buf + at, sizeof r);
      // One unit more than the field needs. A name that fills its field has no terminator of its
      // own, and the zero left at the end supplies it.
      WCHAR host[33] = {}, device[33] = {};
      memcpy(host, r.host, sizeof r.host);
      memcpy(device, r.device, sizeof r.device);
      out.push_back(plat::WideToUtf8(host) + "=" + plat::WideToUtf8(device));
    }
    return out;
  }
  // The host families and the names of their substitutes ("-" for none).
  std::vector<std::string> Hosts() {
    // Names lie in fixed slots of FS_FACE_CHARS units, so entry i starts at i * FS_FACE_CHARS.
    // There is room for 16 hosts and 32 device families.
    WCHAR names[16 * FS_FACE_CHARS], devices[32 * FS_FACE_CHARS];
    LONG indexes[16];
    // Null buffers ask for the count alone; the second call fills names and indexes. An index is a
    // position in the device list, and a negative one means no substitute.
    DWORD n = GetHostFontList(&dm_, nullptr, nullptr);
    EXPECT_LE(n, 16u);
    GetHostFontList(&dm_, names, indexes);
    GetDeviceFontList(&dm_, devices);
    std::vector<std::string> out;
    for (DWORD i = 0; i < n; ++i)
      out.push_back(plat::WideToUtf8(names + i * FS_FACE_CHARS) + ":" +
                    (indexes[i] < 0 ? std::string("-") : plat::WideToUtf8(devices + indexes[i] * FS_FACE_CHARS)));
    return out;
  }
  // Opens a session and fills it (request 28).
  void OpenFilled() {
    // Opening only sets up the session and its counts. Lookups by name fail until the list request
    // has run, so both steps belong together.
    ASSERT_EQ(DDIOpenFontSubstitutions(&dm_), FS_OK);
    // 28 is 4 + 8 + 16: host names, device names and the map. The two counts, 1 and 2, are not
    // part of it, which is why their pointers may be null.
    ASSERT_EQ(DDIGetSubstitutionFontList(&dm_, FS_REQ_ALL, devNames_, nullptr, hostNames_, nullptr, map_), FS_OK);
  }

  Printer printer_;
  DriverDevmode dm_;
  // These three buffers are the session's working data. map_[i] belongs to host slot i and holds
  // the slot of its substitute in devNames_, or -1.
  WCHAR devNames_[32 * FS_FACE_CHARS];
  WCHAR hostNames_[16 * FS_FACE_CHARS];
  LONG map_[16];
};

// Without stored pairs the defaults are computed and written: the TrueType family with
// a device family of its name is substituted by it, the other by nothing.
TEST_F(FontSubTest, FirstUseWritesTheDefaults) {
  ASSERT_NE(LoadFontSubTable(&dm_), nullptr);
  EXPECT_NE(dm_.hFontSubTable, 0u);
  // Hosts come back sorted although Courier New was installed first. The printer has a Courier
  // family, yet Courier New gets nothing, since a default needs the full name.
  EXPECT_EQ(Hosts(), (std::vector<std::string>{"Arial:Arial", "Courier New:-"}));
  EXPECT_EQ(ProfileText(u"SubFontCount", u"Count"), "1");
  // Only hosts with a substitute are stored, so two hosts give a count of 1.
  EXPECT_EQ(ProfilePairs(), (std::map<std::string, std::string>{{"Arial", "Arial"}}));
  DWORD size = 0;
  EXPECT_EQ(Stored(&size), std::vector<std::string>{"Arial=Arial"});
  EXPECT_EQ(size, 128u);
  // The device families: the first face of each, sorted.
  WCHAR devices[32 * FS_FACE_CHARS];
  ASSERT_EQ(GetDeviceFontList(&dm_, devices), 17u);
  std::vector<std::string> names;
  for (int i = 0; i < 17; ++i) names.push_back(plat::WideToUtf8(devices + i * FS_FACE_CHARS));
  EXPECT_EQ(names.front(), "Albertus Extra Bold");
  EXPECT_EQ(names.back(), "Wingdings");
  // Compared without case, the same order the table is sorted in; a plain code unit comparison
  // would put lower-case names last.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return lstrcmpiW(plat::Utf8ToWide(a).c_str(), plat::Utf8ToWide(b).c_str()) < 0;
  }));
  // Built once per process: a second devmode shares it.
  DriverDevmode other = MakeDevmode(printer_, "Quadrell QLX 600");
  // The pointer and the handle are both the same, so the second load built nothing.
  EXPECT_EQ(LoadFontSubTable(&other), LoadFontSubTable(&dm_));
  EXPECT_EQ(other.hFontSubTable, dm_.hFontSubTable);
}

// A stored count of 0 is a decision to have no pairs, unlike a missing count, which brings in the
// defaults. The Arial key is present here but is not read.
TEST_F(FontSubTest, CountZeroGivesNoPairsAndWritesNothing) {
  Profile(u"SubFontCount", u"Count", u"0");
  Profile(u"SubFonts", u"Arial", u"Univers");
  ASSERT_NE(LoadFontSubTable(&dm_), nullptr);
  EXPECT_EQ(Hosts(), (std::vector<std::string>{"Arial:-", "Courier New:-"}));
  EXPECT_EQ(Stored(), std::vector<std::string>{"<none>"});
  EXPECT_EQ(ProfileText(u"SubFonts", u"Arial"), "Univers");
}

// A stored pair whose host family is gone is not applied, and the next write drops it;
// a stored device name that is no device family is ignored.
TEST_F(FontSubTest, StalePairIsDropped) {
  // Three keys are counted, and only one survives: Tahoma is not installed, and Helvetica Neue is
  // no device family. The pair arial=univers matches without case and comes back in the spelling
  // of the two font lists.
  Profile(u"SubFontCount", u"Count", u"3");
  Profile(u"SubFonts", u"Tahoma", u"Arial");
  Profile(u"SubFonts", u"arial", u"univers");
  Profile(u"SubFonts", u"Courier New", u"Helvetica Neue");
  ASSERT_NE(LoadFontSubTable(&dm_), nullptr);
  EXPECT_EQ(Hosts(), (std::vector<std::string>{"Arial:Univers", "Courier New:-"}));
  OpenFilled();
  // Mode 0 writes even though nothing was edited. It replaces the whole section, so the stale keys
  // disappear and the count falls from 3 to 1.
  ASSERT_EQ(DDICloseFontSubstitutions(&dm_, 0), FS_OK);
  EXPECT_EQ(ProfileText(u"SubFontCount", u"Count"), "1");
  EXPECT_EQ(ProfilePairs(), (std::map<std::string, std::string>{{"Arial", "Univers"}}));
  EXPECT_EQ(Stored(), std::vector<std::string>{"Arial=Univers"});
}

// "Count" says how many keys to read; it is believed only as far as the keys go.
TEST_F(FontSubTest, CountLargerThanTheKeysPresent) {
  for (const char16_t* count : {u"5", u"100000", u"2147483647"}) {
    // Without this the second round would get the table of the first, and the new count would
    // never be read.
    FreeFontSubTable(&dm_);
    Profile(u"SubFontCount", u"Count", count);
    // Clears the section so that exactly one key stands against each of the large counts.
    Profile(u"SubFonts", nullptr, nullptr);
    Profile(u"SubFonts", u"Courier New", u"Courier");
    ASSERT_NE(LoadFontSubTable(&dm_), nullptr) << plat::WideToUtf8(count);
    EXPECT_EQ(Hosts(), (std::vector<std::string>{"Arial:-", "Courier New:Courier"})) << plat::WideToUtf8(count);
  }
  // A smaller count reads only that many keys, in profile order.
  FreeFontSubTable(&dm_);
  Profile(u"SubFontCount", u"Count", u"1");
  // Added after Courier New, so it is the second key. With a count of 1 it is not reached and
  // Arial stays without a substitute.
  Profile(u"SubFonts", u"Arial", u"Arial");
  ASSERT_NE(LoadFontSubTable(&dm_), nullptr);
  EXPECT_EQ(Hosts(), (std::vector<std::string>{"Arial:-", "Courier New:Courier"}));
}

// Removing every pair leaves an empty "TTSubstTable", so the renderer stops substituting.
TEST_F(FontSubTest, RemovingEveryPairEmptiesTheStoredTable) {
  ASSERT_NE(LoadFontSubTable(&dm_), nullptr);
  ASSERT_EQ(Stored(), std::vector<std::string>{"Arial=Arial"});
  OpenFilled();
  // A null device name removes the pair. Until the close this changes only the session.
  ASSERT_EQ(DDISetSubstitutionFont(&dm_, u"Arial", nullptr), FS_OK);
  ASSERT_EQ(DDICloseFontSubstitutions(&dm_, 0), FS_OK);
  // Starts at 1 so that the 0 below proves a value was found and has no bytes, rather than being
  // absent.
  DWORD size = 1;
  EXPECT_EQ(Stored(&size), std::vector<std::string>{});
  EXPECT_EQ(size, 0u);
  // The 0 is what keeps the next build from computing the defaults again and bringing Arial=Arial
  // back.
  EXPECT_EQ(ProfileText(u"SubFontCount", u"Count"), "0");
  EXPECT_TRUE(ProfilePairs().empty());
  // The next build finds no pairs and writes nothing more.
  FreeFontSubTable(&dm_);
  ASSERT_NE(LoadFontSubTable(&dm_), nullptr);
  EXPECT_EQ(Hosts(), (std::vector<std::string>{"Arial:-", "Courier New:-"}));
}

// Edits stay in the caller's buffers, so the stored pairs must be unchanged after a close with
// mode 1, and changed after mode 0.
TEST_F(FontSubTest, SessionEditsACopy) {
  ASSERT_EQ(DDIOpenFontSubstitutions(&dm_), FS_OK);
  EXPECT_EQ(dm_.fontSubOpen, 1);
  EXPECT_EQ(dm_.fontSubDevCount, 17);
  EXPECT_EQ(dm_.fontSubHostCount, 2);
  WCHAR out[FS_FACE_CHARS];
  // The buffers are empty until a list request fills them.
  EXPECT_EQ(DDIGetSubstitutionFont(&dm_, u"Arial", out), FS_BAD_HOST_FACE);
  // Three requests of one bit each do the work of request 28. Each needs only its own buffer, and
  // the others may be null.
  ASSERT_EQ(DDIGetSubstitutionFontList(&dm_, FS_REQ_DEVICE_NAMES, devNames_, nullptr, nullptr, nullptr, nullptr), FS_OK);
  ASSERT_EQ(DDIGetSubstitutionFontList(&dm_, FS_REQ_HOST_NAMES, nullptr, nullptr, hostNames_, nullptr, nullptr), FS_OK);
  ASSERT_EQ(DDIGetSubstitutionFontList(&dm_, FS_REQ_MAP, nullptr, nullptr, nullptr, nullptr, map_), FS_OK);
  EXPECT_EQ(plat::WideToUtf8(hostNames_ + FS_FACE_CHARS), "Courier New");
  EXPECT_EQ(map_[1], -1);
  ASSERT_EQ(DDIGetSubstitutionFont(&dm_, u"arial", out), FS_OK);
  EXPECT_EQ(plat::WideToUtf8(out), "Arial");
  EXPECT_EQ(DDIGetSubstitutionFont(&dm_, u"Courier New", out), FS_NO_SUBSTITUTE);
  EXPECT_EQ(DDISetSubstitutionFont(&dm_, u"Courier New", u"Letter Gothic"), FS_OK);
  ASSERT_EQ(DDIGetSubstitutionFont(&dm_, u"Courier New", out), FS_OK);
  EXPECT_EQ(plat::WideToUtf8(out), "Letter Gothic");
  ASSERT_EQ(DDISetSubstitutionFont(&dm_, u"Arial", nullptr), FS_OK);
  // The marker shows that a host without a substitute gets its output cleared, not left as it was.
  out[0] = u'x';
  EXPECT_EQ(DDIGetSubstitutionFont(&dm_, u"Arial", out), FS_NO_SUBSTITUTE);
  EXPECT_EQ(out[0], 0);
  // Closing without writing leaves the stored pairs and frees the session.
  ASSERT_EQ(DDICloseFontSubstitutions(&dm_, 1), FS_OK);
  // Both edits are gone: Courier New was given Letter Gothic and Arial had lost its pair, yet the
  // defaults are still stored.
  EXPECT_EQ(ProfilePairs(), (std::map<std::string, std::string>{{"Arial", "Arial"}}));
  EXPECT_EQ(Stored(), std::vector<std::string>{"Arial=Arial"});
  EXPECT_EQ(dm_.fontSubOpen, 0);
  // The combined value is zero only if all three handles are.
  EXPECT_EQ(dm_.fontSubDevNames | dm_.fontSubHostNames | dm_.fontSubMap, 0u);
  // The defaults are written at once.
  OpenFilled();
  ASSERT_EQ(DDISetSubstitutionFont(&dm_, u"Arial", u"Univers"), FS_OK);
  ASSERT_EQ(DDICloseFontSubstitutions(&dm_, 0), FS_OK);
  ASSERT_EQ(Stored(), std::vector<std::string>{"Arial=Univers"});
  OpenFilled();
  ASSERT_EQ(DDISetDefaultFontSubstitution(&dm_), FS_OK);
  // Read while the session is still open, so the write came from the defaults call and not from a
  // close. The lookup after it shows that the session's map was reset too.
  EXPECT_EQ(Stored(), std::vector<std::string>{"Arial=Arial"});
  ASSERT_EQ(DDIGetSubstitutionFont(&dm_, u"Arial", out), FS_OK);
  EXPECT_EQ(plat::WideToUtf8(out), "Arial");
}

TEST_F(FontSubTest, ResultCodes) {
  WORD devices = 0, hosts = 0;
  WCHAR out[FS_FACE_CHARS];
  // Without a session the state is checked before anything else, even where the other arguments
  // are good.
  EXPECT_EQ(DDICloseFontSubstitutions(&dm_, 0), FS_NOT_OPEN);
  EXPECT_EQ(DDIGetSubstitutionFont(&dm_, u"Arial", out), FS_NOT_OPEN);
  EXPECT_EQ(DDISetSubstitutionFont(&dm_, u"Arial", nullptr), FS_NOT_OPEN);
  EXPECT_EQ(DDISetDefaultFontSubstitution(&dm_), FS_NOT_OPEN);
  OpenFilled();
  // The refusal leaves the first session as it was, and the list requests below still run on it.
  EXPECT_EQ(DDIOpenFontSubstitutions(&dm_), FS_ALREADY_OPEN);
  // Each row says which pointers are passed. The bits are 1 host count, 2 device count, 4 host
  // names, 8 device names and 16 map. Counts and names cannot be mixed, so 5 is unknown, and 0x101
  // is not cut down to 1. With both count pointers missing, the device count is reported first.
  struct {
    WORD request;
    bool devNames, devCount, hostNames, hostCount, map;
    DWORD code;
  } lists[] = {
      {5, true, true, true, true, true, FS_UNKNOWN_REQUEST},
      {0, true, true, true, true, true, FS_UNKNOWN_REQUEST},
      {0x101, true, true, true, true, true, FS_UNKNOWN_REQUEST},
      {1, true, true, true, false, true, FS_NO_HOST_COUNT},
      {2, true, false, true, true, true, FS_NO_DEVICE_COUNT},
      {3, true, false, true, false, true, FS_NO_DEVICE_COUNT},
      {3, true, true, true, false, true, FS_NO_HOST_COUNT},
      {4, true, true, false, true, true, FS_NO_NAMES},
      {8, false, true, true, true, true, FS_NO_NAMES},
      {16, true, true, true, true, false, FS_NO_MAP},
      {28, true, true, false, true, true, FS_NO_NAMES},
      {28, true, true, true, true, false, FS_NO_MAP},
      {3, false, true, false, true, false, FS_OK},
  };
  for (auto& c : lists) {
    EXPECT_EQ(DDIGetSubstitutionFontList(&dm_, c.request, c.devNames ? devNames_ : nullptr,
                                         c.devCount ? &devices : nullptr, c.hostNames ? hostNames_ : nullptr,
                                         c.hostCount ? &hosts : nullptr, c.map ? map_ : nullptr),
              c.code)
        << c.request;
  }
  // Only the last row succeeds, so these values come from it.
  EXPECT_EQ(devices, 17);
  EXPECT_EQ(hosts, 2);
  EXPECT_EQ(DDIGetSubstitutionFont(&dm_, u"Arial", nullptr), FS_BAD_DEVICE_FACE);
  EXPECT_EQ(DDIGetSubstitutionFont(&dm_, u"", out), FS_BAD_HOST_FACE);
  EXPECT_EQ(DDIGetSubstitutionFont(&dm_, nullptr, out), FS_BAD_HOST_FACE);
  EXPECT_EQ(DDIGetSubstitutionFont(&dm_, u"Tahoma", out), FS_BAD_HOST_FACE);
  EXPECT_EQ(DDIGetSubstitutionFont(&dm_, u"Aria", out), FS_BAD_HOST_FACE);  // no prefix match
  EXPECT_EQ(DDISetSubstitutionFont(&dm_, u"Arial", u"Helvetica Neue"), FS_BAD_DEVICE_FACE);
  EXPECT_EQ(DDISetSubstitutionFont(&dm_, u"Arial", u""), FS_BAD_DEVICE_FACE);
  EXPECT_EQ(DDISetSubstitutionFont(&dm_, u"Tahoma", u"Arial"), FS_BAD_HOST_FACE);
  // An unknown mode neither writes nor closes, so the caller can still end the session properly.
  EXPECT_EQ(DDICloseFontSubstitutions(&dm_, 2), FS_UNKNOWN_MODE);
  EXPECT_EQ(dm_.fontSubOpen, 1);
  EXPECT_EQ(DDICloseFontSubstitutions(&dm_, 1), FS_OK);
  // Copied after the close, so it holds no session of its own and differs from a good devmode only
  // in its mark.
  DriverDevmode bad = dm_;
  bad.privateMark = 483;
  EXPECT_EQ(DDIOpenFontSubstitutions(&bad), FS_BAD_DEVMODE);
  EXPECT_EQ(DDIOpenFontSubstitutions(nullptr), FS_BAD_DEVMODE);
  EXPECT_EQ(DDIGetSubstitutionFontList(nullptr, 1, nullptr, nullptr, nullptr, &hosts, nullptr), FS_BAD_DEVMODE);
  EXPECT_EQ(DDICloseFontSubstitutions(&bad, 0), FS_BAD_DEVMODE);
}

// A printer without a DC builds no table: every list request reports count 0.
TEST_F(FontSubTest, NoDisplayContext) {
  // Seven letters and the terminator are 8 units, which makes 16 bytes.
  memcpy(dm_.dm.dmDeviceName, u"Nowhere", 16);
  EXPECT_EQ(LoadFontSubTable(&dm_), nullptr);
  EXPECT_EQ(dm_.hFontSubTable, 0u);
  // Starts at 5 so that the zeros below are known to have been written.
  WORD devices = 5, hosts = 5;
  EXPECT_EQ(DDIGetSubstitutionFontList(&dm_, FS_REQ_COUNTS, nullptr, &devices, nullptr, &hosts, nullptr), FS_OK);
  EXPECT_EQ(hosts, 0);
  EXPECT_EQ(devices, 0);
  // A session can still be opened and closed without a table, so callers need no special case for
  // it.
  ASSERT_EQ(DDIOpenFontSubstitutions(&dm_), FS_OK);
  EXPECT_EQ(DDICloseFontSubstitutions(&dm_, 0), FS_OK);
}

TEST(FontNames, Match) {
  // A name of 32 units fills its slot and may have been cut off there, so it matches longer names
  // that begin with it. At 31 units nothing was cut and the whole name must agree.
  const std::u16string full32(32, u'F');
  struct {
    std::u16string name, candidate;
    bool match;
  } cases[] = {
      {u"Arial", u"Arial", true},
      {u"arial", u"ARIAL", true},
      {u"Arial", u"Arial Black", false},
      {u"Arial Black", u"Arial", false},
      {u"Times", u"Times New Roman", false},
      {full32, full32 + u"GH", true},  // a name that fills its slot matches what begins with it
      {full32.substr(0, 31), full32, false},
  };
  for (auto& c : cases)
    EXPECT_EQ(FontNamesMatch(c.name.c_str(), c.candidate.c_str()), c.match)
        << plat::WideToUtf8(c.name) << " / " << plat::WideToUtf8(c.candidate);
  EXPECT_FALSE(FontNamesMatch(nullptr, u"Arial"));
}

TEST(FontNames, QuickSortOrdersWithoutCase) {
  // A fixed seed repeats the same orders on each run.
  std::mt19937 rng(7);
  std::vector<std::u16string> names = {u"Wingdings", u"arial", u"Courier", u"CG Times", u"b", u"Zapf",
                                       u"univers",   u"A",     u"Garamond", u"coronet", u"Symbol"};
  for (int round = 0; round < 20; ++round) {
    std::shuffle(names.begin(), names.end(), rng);
    // Cycles through 11, 10 and 9 entries, so odd and even lengths are both sorted. The shuffle
    // decides which names are left out.
    size_t n = names.size() - size_t(round % 3);
    std::vector<FS_HostEntry> entries(n);
    for (size_t i = 0; i < n; ++i) {
      memset(&entries[i], 0, sizeof entries[i]);
      lstrcpynW(entries[i].face, names[i].c_str(), FS_FACE_CHARS);
      // Remembers where the name came from, which is checked after the sort.
      entries[i].device = LONG(i);
    }
    // The comparison reads an entry pointer as text, which holds only while face is the first
    // member of FS_HostEntry.
    FS_qsort(entries.data(), DWORD(n), sizeof(FS_HostEntry),
             [](const void* a, const void* b) { return lstrcmpiW(static_cast<const WCHAR*>(a), static_cast<const WCHAR*>(b)); });
    // No two names are equal without case, so neighbours must be strictly ascending.
    for (size_t i = 1; i < n; ++i) EXPECT_LT(lstrcmpiW(entries[i - 1].face, entries[i].face), 0) << round;
    for (const FS_HostEntry& e : entries) EXPECT_EQ(names[size_t(e.device)], e.face);  // whole entries moved
  }
}

}  // namespace
