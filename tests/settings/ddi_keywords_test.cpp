// The settings API's keyword selectors: every keyword number's get and set on one
// devmode, the unknown numbers, the private mark, the string keywords and their length
// protocol, and the list keywords.
#include <gtest/gtest.h>

#include <set>

#include "ddi_fixture.h"

namespace {

using namespace dditest;

constexpr LONG kSkip = 0x7FFF0000;  // no value to compare

class DdiKeywordTest : public DdiTest {
 protected:
  // The monochrome sample with a distinct value in every field the keywords read.
  DriverDevmode Distinct() {
    DriverDevmode dm = Mono();
    dm.oemSession = 0x1234;
    dm.paperIndex = 2;  // A4
    dm.dm.dmPaperSize = 9;
    dm.mediaIndex = 1;
    dm.trayIndex = 1;
    dm.binIndex = 1;  // face up: reverse stacking, staple from the top
    dm.dm.dmCopies = 3;
    dm.orientVariant = 1;  // portrait rotated
    dm.htPatternSize = 7;
    dm.cc[0] = DRVCC_ENTRY{6, 0, 120, 80, 0, 0, 0};  // all objects
    dm.cc[1] = DRVCC_ENTRY{3, 1, 110, 90, 0, 0, 0};  // text
    dm.cc[2] = DRVCC_ENTRY{4, 2, 100, 100, 0, 0, 0}; // graphics
    dm.cc[3] = DRVCC_ENTRY{5, 0, 0, 200, 0, 0, 0};   // images
    dm.colorPreset = 0x55;
    dm.gamma = 1500;
    dm.fontMapping = 5;
    dm.nup = 0x84;
    dm.bookletMode = 0x0203;
    dm.bookletPaperId = 0xFFFF;
    dm.ttDownloadMethod = 0;
    dm.dm.dmDuplex = 2;
    dm.dm.dmFields |= DM_DUPLEX | DM_COLLATE;
    dm.dm.dmCollate = 1;
    dm.jobStatus = 0x22;
    dm.outputFlags = 0x06;  // no text hook, text clipping
    dm.customWidth = 5000;
    dm.customLength = 6000;
    dm.watermarkFirstOnly = 1;
    dm.watermark = 2;
    dm.firstSheetSource = 1;
    dm.paperSourceControl = 1;
    dm.nupMargins[0] = 10;
    dm.nupMargins[1] = 20;
    dm.nupMargins[2] = 30;
    dm.nupMargins[3] = 40;
    dm.nupMargins[4] = -1;
    dm.dmFlags = 0x1 | 0x8 | 0x20 | 0x40 | 0x100 | 0x200 | 0x20000 | 0x40000 | 0x80000 | 0x400000;
    dm.outputPaperSize = 7;
    dm.zoomPercent = 150;
    dm.frontCover = 0x1102;  // on, tray 2, printing mode 1
    dm.backCover = 0x0200;   // off, tray 0, printing mode 2
    dm.ccMode = 1;
    return dm;
  }
};

// One get, or one set followed by a get, on a fresh copy of the distinct devmode.
struct Row {
  DWORD keyword;
  LONG get;                 // DDIGetDWord before any set
  LONG value = kSkip;       // what DDISetDWord is given (kSkip: no set)
  LONG set = 0;             // what it returns
  LONG after = kSkip;       // DDIGetDWord after the set
  bool unchanged = false;   // the set leaves every byte as it was
};

TEST_F(DdiKeywordTest, EveryKeywordNumber) {
  const DriverDevmode base = Distinct();
  const LONG printer = LONG(base.hPrinter);
  const Row rows[] = {
      {9, 0x1234, 5, 0, kSkip, true},
      {10, 2, 3, 1, 3},
      {10, 2, 8, 0, 2, true},  // the paper count
      {11, 5950},
      {12, 8420},
      {13, 5710},
      {14, 8180},
      {15, 120},
      {16, 120},
      {17, 1, 0x10002, 1, 2},  // low 16 bits, no range check
      {18, 1, 2, 1, 2},
      {18, 1, 6, 0, 1, true},
      {19, 1, 2, 1, 2},
      {20, 0, 1, 1, 1},
      {20, 0, 3, 0, 0, true},
      {21, 3, 0x10002, 1, 2},
      {21, 3, 0, 0, 3, true},
      {21, 3, -5, 0, 3, true},
      {22, 2, 1, 1, 1},
      {22, 2, 7, 0, 0},  // unknown code: portrait, and refused
      {23, 7, 15, 1, 15},
      {23, 7, 16, 0, 7, true},
      {24, 3, 7, 1, 7},
      {24, 3, 8, 0, 3, true},
      {25, 4, 0, 1, 0},
      {26, 5},
      {27, 1, 0, 0, 1, true},
      {28, 1, 2, 1, 2},  // monochrome: a halftone index below the dither count
      {28, 1, 3, 0, 1, true},
      {29, 2},
      {30, 0},
      {31, 10, 100, 1, 100},
      {31, 10, 101, 0, 10, true},
      {32, 0, -100, 1, -100},
      {33, -100},
      {34, -10, -101, 0, -10, true},
      {35, 0},
      {36, 100},
      {40, 0x55, -7, 1, -7},
      {41, 1500, 4000, 1, 4000},
      {41, 1500, 4001, 0, 1500, true},
      {42, 5, 1, 1, 1},
      {42, 5, 3, 0, 5, true},  // not among the description's font mappings
      {43, 4, 9, 1, 9},
      {43, 4, 3, 0, 4, true},
      {44, 1, 0, 1, 0},
      {45, 3, 4, 1, 4},
      {45, 3, 5, 0, 3, true},
      {46, 0xFFFF, 0x12345, 1, 0x2345},
      {47, 0, 1, 1, 1},
      {47, 0, 2, -1, 0, true},
      {48, 2, 3, 1, 3},
      {48, 2, 11, 0, 2, true},
      {49, 2, 3, 3, 3},
      {49, 2, 4, -1, 2, true},
      {50, 1, 0, 0, 0},
      {50, 1, 5, -1, 1, true},
      {51, 0x22, 1, 0, kSkip, true},
      {52, 1, 3, 1, 3},
      {53, 0, 1, 0, 0, true},
      {54, 0, 1, 0, 0, true},
      {55, 1},  // no job context
      {56, 0},
      {57, 2160}, {58, 3600}, {59, 7920}, {60, 12240}, {61, 6120},
      {62, 7920}, {63, 100}, {64, 120}, {65, 140}, {66, 160},
      {67, 5000, 1000, 1, 2160},  // raised to the minimum
      {67, 5000, 0, 1, 5000, true},
      {68, 6000, 20000, 1, 12240},  // lowered to the maximum
      {69, 9},
      {70, 0},
      {71, 1, 0, 1, 0},
      {72, printer},
      {73, 1, 0x1FF, 0xFF, 0xFF},
      {74, 2, 0, 0, 0},
      {74, 2, 3, 3, 3},
      {76, 1, 5, 1, 5},
      {76, 1, 6, 0, 1, true},
      {77, 1, 0, 1, 0},
      {77, 1, 2, 0, 1, true},
      {78, 7},
      {80, 2}, {81, 2}, {82, 784},
      {83, 1}, {84, 0},
      {85, 0, 1, 1, 1},
      {86, 10, 0x10005, 1, 5}, {87, 20}, {88, 30}, {89, 40}, {90, 0xFFFF},
      {91, 2, 3, 1, 3},
      {91, 2, 4, 0, 2, true},
      {92, 1, 0, 1, 0},
      {92, 1, 2, 0, 1, true},
      {93, 2, 3, 1, 3},
      {93, 2, 4, 0, 2, true},
      {94, 7, 0x108, 1, 8},
      {95, 1, 0, 1, 0},
      {96, 150, 75, 1, 75},
      {97, 1, 0, 1, 0},
      {97, 1, 2, 0, 1, true},
      {98, 2, 5, 1, 5},
      {98, 2, 6, 0, 2, true},
      {99, 1, 2, 1, 2},
      {99, 1, 3, 0, 1, true},
      {100, 0, 1, 1, 1},
      {101, 0},
      {102, 2, 0, 1, 0},
      {103, 1, 0, 1, 0},
      {104, 0},  // driver dithers only
      {105, 0},
      {106, 1, 1, 1, 1, true},  // printer dithering is not available: nothing changes
      {106, 1, 0, 1, 0},        // driver dithering is
      {106, 1, 2, 0, 1, true},
      {107, 1, 0, 1, 0},
      {108, 2},
      {109, 0},
      {110, -1, 0, 0, -1, true},
      {111, 1},  // long-edge feed
      {112, 600},
      {113, 600},
      {114, 2, 1, 1, 1},
      {114, 2, 3, 0, 2, true},
      {115, 1},
      {116, 0},
      {117, -1},
      {118, -1},
      {165, 1, 0, 1, 0},
      {165, 1, 2, 0, 1, true},
      {166, 6, 7, 1, 7},
      {167, 0, 1, 1, 1},
      {168, 20, -20, 1, -20},
      {169, -20},
      {170, 0, 2, 1, 2},
      {171, 0x20006},
      {172, -1, 0, 0, -1, true},  // no colour maps
      {173, -1}, {174, -1}, {175, -1},
      {176, -1},
      {179, 0, 0, 0, 0, true},  // no printer dithers
      {180, 1}, {181, 2}, {182, 0},
      {184, 1, 0, 1, 0},
      {185, 1, 0, 1, 0},
      {186, 0, 1, 1, 1},
      {187, 0},
      {188, 1, 0, 0, 1, true},
      {189, -1, 0, 0, -1, true},
      {190, 1, 5, 1, 1, true},
      {191, 0, 1, 1, 0, true}, {192, 0, 1, 1, 0, true}, {193, 0, 1, 1, 0, true}, {194, 0, 1, 1, 0, true},
      {195, 0, 1, 1, 0, true}, {196, 0, 1, 1, 0, true}, {197, 0, 1, 1, 0, true}, {198, 0, 1, 1, 0, true},
  };
  std::set<DWORD> named;
  for (const Row& r : rows) {
    named.insert(r.keyword);
    DriverDevmode dm = base;
    EXPECT_EQ(DDIGetDWord(&dm, r.keyword), r.get) << "get " << r.keyword;
    if (r.value == kSkip) continue;
    EXPECT_EQ(DDISetDWord(&dm, r.keyword, r.value), r.set) << "set " << r.keyword << " = " << r.value;
    if (r.after != kSkip) {
      EXPECT_EQ(DDIGetDWord(&dm, r.keyword), r.after) << "after " << r.keyword;
    }
    if (r.unchanged) {
      EXPECT_EQ(memcmp(&dm, &base, sizeof dm), 0) << "changed by " << r.keyword;
    }
    // Keyword 85 writes the shared configuration; put it back for the rows after it.
    if (r.keyword == 85) DDISetDWord(&dm, 85, 0);
  }
  // Keywords that can only be read.
  for (DWORD k : {9u,   11u,  12u,  13u,  14u,  15u,  16u,  27u,  51u,  55u,  56u,  57u,  66u,  69u,
                  70u,  72u,  78u,  80u,  81u,  82u,  83u,  84u,  104u, 105u, 110u, 111u, 112u, 113u,
                  115u, 116u, 117u, 118u, 171u, 176u, 188u}) {
    DriverDevmode dm = base;
    EXPECT_EQ(DDISetDWord(&dm, k, 1), 0) << k;
    EXPECT_EQ(memcmp(&dm, &base, sizeof dm), 0) << k;
  }
  // Every other number is unknown: get -1, set 0, nothing changed. The string keywords
  // 0-8, 79, 177 and 178 have no number of their own.
  std::vector<DWORD> unknown = {1000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
  for (DWORD k = 0; k <= 205; ++k)
    if (!named.count(k)) unknown.push_back(k);
  for (DWORD k : {0u, 8u, 37u, 38u, 39u, 75u, 79u, 119u, 164u, 177u, 178u, 183u, 199u})
    EXPECT_FALSE(named.count(k)) << k;
  for (DWORD k : unknown) {
    DriverDevmode dm = base;
    EXPECT_EQ(DDIGetDWord(&dm, k), -1) << k;
    for (LONG v : {0, 1, -1}) EXPECT_EQ(DDISetDWord(&dm, k, v), 0) << k;
    EXPECT_EQ(memcmp(&dm, &base, sizeof dm), 0) << k;
  }
}

// Without the private mark no block is a driver devmode to read: every get is -1. The
// setters do not look at the mark.
TEST_F(DdiKeywordTest, MarkOtherThan484) {
  DriverDevmode dm = Distinct();
  for (WORD mark : {WORD(0), WORD(483), WORD(485), WORD(0xFFFF)}) {
    dm.privateMark = mark;
    for (DWORD k = 0; k <= 200; ++k) EXPECT_EQ(DDIGetDWord(&dm, k), -1) << mark << "/" << k;
  }
  EXPECT_EQ(DDISetDWord(&dm, 10, 4), 1);
  EXPECT_EQ(dm.paperIndex, 4);
  dm.privateMark = DM_PRIVATE_MARK;
  EXPECT_EQ(DDIGetDWord(&dm, 10), 4);
  EXPECT_EQ(DDIGetDWord(nullptr, 10), -1);
  EXPECT_EQ(DDISetDWord(nullptr, 10, 1), 0);
}

// The configuration-based keywords answer their failure value when the devmode names
// no configuration; the API never loads one itself.
TEST_F(DdiKeywordTest, NoConfiguration) {
  DriverDevmode dm = Distinct();
  dm.hCfg = 0;
  struct {
    DWORD keyword;
    LONG get;
  } cases[] = {{11, -1}, {16, -1}, {57, -1}, {66, -1}, {111, -1}, {112, -1}, {113, -1}, {69, 9},
               {70, 0},  {78, -1}, {85, 0},  {104, 0},  {114, -1}, {67, 5000}, {10, 2}};
  for (auto& c : cases) EXPECT_EQ(DDIGetDWord(&dm, c.keyword), c.get) << c.keyword;
  for (DWORD k : {10u, 17u, 18u, 19u, 20u, 67u, 76u, 98u, 106u, 114u})
    EXPECT_EQ(DDISetDWord(&dm, k, 1), 0) << k;
  EXPECT_EQ(dm.hCfg, 0u);
  EXPECT_EQ(DDIGetKeywordNumOptions(&dm, 10), -1);
  // A handle that names no configuration block any more is none either.
  dm.hCfg = 0x7FFFFFF0;
  EXPECT_EQ(DDIGetDWord(&dm, 112), -1);
}

// The resolution values of an index outside the configuration are -1, not a neighbour's.
TEST_F(DdiKeywordTest, ResolutionIndexOutside) {
  DriverDevmode dm = Distinct();
  dm.resIndex = 3;
  EXPECT_EQ(DDIGetDWord(&dm, 112), -1);
  EXPECT_EQ(DDIGetDWord(&dm, 113), -1);
  dm.resIndex = 2;
  EXPECT_EQ(DDIGetDWord(&dm, 112), 1200);
  EXPECT_EQ(DDIGetDWord(&dm, 113), 600);
}

// Keywords whose meaning depends on the colour model.
TEST_F(DdiKeywordTest, ColourModel) {
  const DriverDevmode base = Colour();
  struct {
    DWORD keyword;
    LONG get, value, set, after;
  } rows[] = {
      {24, -1, 3, -1, -1},  // correction types give way to colour maps
      {166, -1, 0, -1, -1},
      {172, 0, 2, 1, 2},
      {173, 0, 3, 0, 0},  // three colour maps
      {176, 2, 0, 0, 2},
      {179, 0, 1, 1, 1},  // printer dithers
      {180, 0, 2, 0, 0},
      {189, 0, 1, 1, 1},
      {189, 0, 2, 0, 0},
      {28, 0, 4, 1, 4},  // a colour algorithm on a colour device
      {28, 0, 5, 0, 0},
      {48, 3, 4, 1, 4},
  };
  for (auto& r : rows) {
    DriverDevmode dm = base;
    EXPECT_EQ(DDIGetDWord(&dm, r.keyword), r.get) << r.keyword;
    EXPECT_EQ(DDISetDWord(&dm, r.keyword, r.value), r.set) << r.keyword;
    EXPECT_EQ(DDIGetDWord(&dm, r.keyword), r.after) << r.keyword;
  }
  DriverDevmode dm = base;
  ASSERT_EQ(DDISetDWord(&dm, 189, 1), 1);
  for (const DRVCC_ENTRY& e : dm.cc) EXPECT_EQ(e.colorSpace, 1);
  ASSERT_EQ(DDISetDWord(&dm, 181, 1), 1);
  EXPECT_EQ(dm.cc[2].algorithm, 1);
  EXPECT_EQ(dm.cc[2].algorithmKind & 0xF, 0x06);
  ASSERT_EQ(DDISetDWord(&dm, 29, 3), 1);
  EXPECT_EQ(dm.cc[2].algorithm, 3);
  EXPECT_EQ(dm.cc[2].algorithmKind & 0xF, 0x0A);
}

// ---- String keywords ----

class DdiStringTest : public DdiKeywordTest {
 protected:
  // The text of a string keyword through the two-call protocol; "<fail>" when a call fails.
  std::string Get(DriverDevmode* dm, DWORD keyword) {
    LONG n = 0;
    if (!DDIGetString(dm, keyword, nullptr, &n)) return "<fail>";
    std::u16string buf(size_t(n), u'?');
    LONG m = n;
    if (!DDIGetString(dm, keyword, buf.data(), &m)) return "<fail>";
    EXPECT_LE(m, n) << keyword;
    return plat::WideToUtf8(buf.c_str());
  }
};

TEST_F(DdiStringTest, EveryStringKeyword) {
  DriverDevmode dm = Distinct();
  std::string description = Text(mono_.description.c_str());
  struct {
    DWORD keyword;
    std::string text;
  } cases[] = {
      {0, "<fail>"},  // the calling application is never known
      {1, "QLX"},
      {2, "spoolside.DLL"},
      {3, "Quadrell QLX 600"},
      {4, "Quadrell QLX 600"},
      {5, "<fail>"},  // no job
      {6, "C:\\port-QLX.prn"},
      {7, "<fail>"},  // a local port has no network name
      {8, "2.2.0784"},
      {79, "1.4.2"},
      {177, "qlx600.PDD"},
      {178, description},
  };
  for (auto& c : cases) EXPECT_EQ(Get(&dm, c.keyword), c.text) << c.keyword;
  for (DWORD k : {9u, 10u, 78u, 176u, 179u, 1000u}) EXPECT_EQ(Get(&dm, k), "<fail>") << k;
  EXPECT_FALSE(DDISetString(&dm, 1, u"X", 2));
}

// A null buffer asks for the length with the terminator; a short buffer takes the text
// cut, with its last place the terminator.
TEST_F(DdiStringTest, LengthProtocol) {
  DriverDevmode dm = Distinct();
  memset(dm.dm.dmDeviceName, 0, sizeof dm.dm.dmDeviceName);
  memcpy(dm.dm.dmDeviceName, u"LASER9", 12);
  LONG n = 0;
  ASSERT_TRUE(DDIGetString(&dm, 1, nullptr, &n));
  EXPECT_EQ(n, 7);
  WCHAR buf[8];
  std::fill(std::begin(buf), std::end(buf), u'#');
  n = 3;
  ASSERT_TRUE(DDIGetString(&dm, 1, buf, &n));
  EXPECT_EQ(n, 3);
  EXPECT_EQ(Text(buf), "LA");
  EXPECT_EQ(buf[3], u'#');
  n = 7;
  ASSERT_TRUE(DDIGetString(&dm, 1, buf, &n));
  EXPECT_EQ(n, 7);
  EXPECT_EQ(Text(buf), "LASER9");
  n = 0;
  EXPECT_FALSE(DDIGetString(&dm, 1, buf, &n));  // a buffer needs room
  n = -4;
  EXPECT_FALSE(DDIGetString(&dm, 1, buf, &n));
  EXPECT_FALSE(DDIGetString(&dm, 1, buf, nullptr));
  EXPECT_FALSE(DDIGetString(nullptr, 1, nullptr, &n));
  // The paths cannot be measured without a copy: the length query answers 260.
  for (DWORD k : {177u, 178u}) {
    n = 0;
    ASSERT_TRUE(DDIGetString(&dm, k, nullptr, &n));
    EXPECT_EQ(n, 260) << k;
  }
  // Texts that a caller must not see cut are copied whole or not at all.
  for (DWORD k : {6u, 8u, 177u, 178u}) {
    n = 3;
    EXPECT_FALSE(DDIGetString(&dm, k, buf, &n)) << k;
  }
}

// dmDeviceName holds 32 characters without a terminator; a long name is read from its block.
TEST_F(DdiStringTest, DeviceNames) {
  DriverDevmode dm = Distinct();
  for (int i = 0; i < CCHDEVICENAME; ++i) dm.dm.dmDeviceName[i] = WCHAR(u'a' + i % 26);
  std::string name = Get(&dm, 1);
  EXPECT_EQ(name.size(), 32u);
  EXPECT_EQ(name.substr(0, 3), "abc");
  std::u16string longName(40, u'L');
  dm.hLongName = GlobalAlloc(GHND, (longName.size() + 1) * 2);
  memcpy(GlobalLock(dm.hLongName), longName.c_str(), longName.size() * 2);
  GlobalUnlock(dm.hLongName);
  EXPECT_EQ(Get(&dm, 1), std::string(40, 'L'));
  GlobalFree(dm.hLongName);
  // A model name of 32 characters fills its field unterminated.
  memset(dm.modelName, 'M', sizeof dm.modelName);
  EXPECT_EQ(Get(&dm, 4), std::string(32, 'M'));
}

TEST_F(DdiStringTest, JobNameAndNetworkPort) {
  DriverDevmode dm = Distinct();
  dm.hJobName = GlobalAlloc(GHND, 8);  // "Job" and a terminator, nothing past the block
  memcpy(GlobalLock(dm.hJobName), u"Job", 8);
  GlobalUnlock(dm.hJobName);
  EXPECT_EQ(Get(&dm, 5), "Job");
  GlobalFree(dm.hJobName);
  // A port that is a network name is its own network name.
  PRINTER_INFO_2W info;
  memset(&info, 0, sizeof info);
  info.pPortName = const_cast<LPWSTR>(u"\\\\server\\laser");
  ASSERT_TRUE(SetPrinterW(dm.hPrinter, 2, reinterpret_cast<LPBYTE>(&info), 0));
  EXPECT_EQ(Get(&dm, 7), "\\\\server\\laser");
  EXPECT_EQ(DDIGetUNCName(&dm, nullptr, 0), 15);
  WCHAR big[16];
  EXPECT_EQ(DDIGetUNCName(&dm, big, 0x10000), 15);  // a count that is 0 in 16 bits
  EXPECT_EQ(Text(big), "\\\\server\\laser");
  EXPECT_EQ(DDIGetUNCName(&dm, big, 14), 0);
}

// ---- List keywords ----

TEST_F(DdiKeywordTest, ListKeywords) {
  DriverDevmode mono = Distinct(), colour = Colour();
  struct {
    DriverDevmode* dm;
    DWORD keyword;
    LONG count, dflt;
    LONG option;
    const char* internal;
    const char* display;
  } cases[] = {
      {&mono, 10, 8, 0, 5, "Env10", "Envelope #10"},
      {&mono, 17, 3, 0, 2, "Transparency", "Transparency"},
      {&mono, 18, 6, 0, 2, "Manual", "Manual Feed"},
      {&mono, 19, 3, 0, 1, "Rear", "Face Up"},
      {&mono, 20, 3, 0, 2, "1200x600dpi", "1200 x 600 dpi"},
      {&mono, 47, 2, 0, 1, "Bitmap", "Bitmap Soft Fonts"},
      {&mono, 110, 3, 2, 1, "OXN_Gray64", "64 Gray Levels"},
      {&mono, 114, 3, 0, 2, "Suppress", "Print Only Device Fonts"},
      {&colour, 172, 3, 0, 2, "Gray", "Graustufen"},
      {&colour, 175, 3, 0, 1, "Photo", "Foto"},
      {&colour, 180, 2, 1, 0, "Cluster", "Raster"},
      {&colour, 189, 2, 0, 1, "AdobeRGB", "Adobe RGB"},
      {&mono, 172, 0, -1, 0, "<fail>", "<fail>"},
  };
  auto option = [](auto fn, DriverDevmode* dm, DWORD k, LONG i) -> std::string {
    LONG n = 0;
    if (!fn(dm, k, i, nullptr, &n)) return "<fail>";
    std::u16string buf(size_t(n), u'?');
    if (!fn(dm, k, i, buf.data(), &n)) return "<fail>";
    return plat::WideToUtf8(buf.c_str());
  };
  for (auto& c : cases) {
    // One configuration is cached at a time: the two models take turns.
    ASSERT_TRUE(RetrieveDeviceInfo(c.dm, 0));
    EXPECT_EQ(DDIGetKeywordNumOptions(c.dm, c.keyword), c.count) << c.keyword;
    EXPECT_EQ(DDIGetKeywordDefaultOption(c.dm, c.keyword), c.dflt) << c.keyword;
    EXPECT_EQ(option(DDIGetKeywordOptionString, c.dm, c.keyword, c.option), c.internal) << c.keyword;
    EXPECT_EQ(option(DDIGetKeywordOptionTranslation, c.dm, c.keyword, c.option), c.display) << c.keyword;
    EXPECT_EQ(option(DDIGetKeywordOptionString, c.dm, c.keyword, c.count), "<fail>") << c.keyword;
    EXPECT_EQ(option(DDIGetKeywordOptionString, c.dm, c.keyword, -1), "<fail>") << c.keyword;
  }
  for (DWORD k : {9u, 21u, 22u, 111u, 176u, 183u}) {
    EXPECT_EQ(DDIGetKeywordNumOptions(&mono, k), -1) << k;
    EXPECT_EQ(DDIGetKeywordDefaultOption(&mono, k), -1) << k;
  }
  EXPECT_EQ(DDIGetKeywordNumOptions(nullptr, 10), -1);

  ASSERT_TRUE(RetrieveDeviceInfo(&colour, 0));
  // Without a display name the translation is the internal name, except for colour maps
  // and colour spaces, which have no fallback.
  DeviceConfig* cfg = LockCfg(colour);
  for (DWORD s : {SECT_PRNDITHER_NAME, SECT_COLORMAP_NAME}) {
    const SectionInfo& si = cfg->sect[s];
    memset(GlobalLock(si.handle), 0, si.entrySize);
    GlobalUnlock(si.handle);
  }
  UnlockCfg(colour);
  EXPECT_EQ(option(DDIGetKeywordOptionTranslation, &colour, 180, 0), "Cluster");
  EXPECT_EQ(option(DDIGetKeywordOptionTranslation, &colour, 173, 0), "<fail>");
  EXPECT_EQ(option(DDIGetKeywordOptionString, &colour, 173, 0), "Vivid");
}

}  // namespace
