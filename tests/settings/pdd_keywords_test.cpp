// The keywords of a description, family by family: each row is a keyword line and
// what it must store in the parse record or produce in the compiled configuration.
#include "settings/pdd_fixture.h"

using namespace pddtest;

namespace {

TEST(PddKeywords, TableIsSortedAndComplete) {
  // The expected count is written out, so adding or removing a keyword must be matched here.
  // ASSERT stops the test on a mismatch, before the loops below compare entries.
  ASSERT_EQ(PDDKeyCount, 70u);
  // The loop starts at 1 because each entry is compared with its predecessor. The comparison is
  // strict, so two equal keywords fail just like two in the wrong order, and strcmp makes the
  // order one of byte values, with upper case before lower case.
  for (size_t i = 1; i < PDDKeyCount; i++)
    EXPECT_LT(strcmp(PDDKeyTable[i - 1].keyword, PDDKeyTable[i].keyword), 0) << PDDKeyTable[i].keyword;
  // Lookup results are compared by address: InterestingKey must return the table's own element,
  // not an equal copy. Looking up each entry in turn also shows that the search reaches both ends
  // of the table.
  for (size_t i = 0; i < PDDKeyCount; i++) EXPECT_EQ(InterestingKey(PDDKeyTable[i].keyword), &PDDKeyTable[i]);
  // The name as a description writes it is followed by a colon and starts with a capital. Leaving
  // out the colon, or changing the case as in the next check, must find nothing.
  EXPECT_EQ(InterestingKey("Product"), nullptr);
  EXPECT_EQ(InterestingKey("product:"), nullptr);
}

// Packed header fields are compared as copies (+field): a reference to one would be misaligned.
constexpr DWORD kDefaultCfgFlags = CFG_LOCK_BOOKLET | CFG_LOCK_ZOOM | CFG_LOCK_FIT | CFG_LOCK_NUP | CFG_SCALING |
                                   CFG_TRANSLATION | CFG_RESTRICT_CLIENT;

// Flag keywords, from the line to the CfgFlags bits of the compiled header.
TEST(PddKeywords, FlagKeywordsSetCfgFlags) {
  // One row is a full compile of kMinimal followed by the row's lines, so the flags start from the
  // defaults and just the added lines can change them.
  struct Row {
    const char* lines;
    // Limits the comparison to the flags a row is about. The rows with 0xFFFFFFFF compare the
    // whole word with the defaults, so a change to any default bit shows there; a mask of 0 leaves
    // just the error count to be checked.
    DWORD mask;
    DWORD bits;  // expected (flags & mask)
    // Errors the callback must collect. A refused value is reported, yet the compile still
    // succeeds, which is why ok and the error count are checked separately.
    int errors;
  };
  // Rows with the same keyword twice show what a second line does. Minus90 followed by Plus90
  // clears the bit, but Minus90 followed by Sideways reports one error and keeps it. Load
  // balancing behaves differently from the flag beside it: FillTraps Driver and then Printer
  // clears CFG_FILL_TRAPS while CFG_LOAD_BALANCING stays set. Dithering adds up, so Printer and
  // then Driver leaves both bits set.
  const Row rows[] = {
      {"", 0xFFFFFFFF, kDefaultCfgFlags, 0},
      {"*ApplyButtonInApps: True\n", CFG_APPLY_IN_APPS, CFG_APPLY_IN_APPS, 0},
      {"*ApplyButtonInApps: TRUE\n", CFG_APPLY_IN_APPS, CFG_APPLY_IN_APPS, 0},
      {"*ApplyButtonInApps: Yes\n", CFG_APPLY_IN_APPS, 0, 0},
      {"*ApplyButtonInApps: True\n*ApplyButtonInApps: False\n", CFG_APPLY_IN_APPS, 0, 0},
      {"*ApplyButtonInApps:\n", CFG_APPLY_IN_APPS, 0, 1},
      {"*ApplyButtonInPrinters: true\n", CFG_APPLY_IN_PRINTERS, CFG_APPLY_IN_PRINTERS, 0},
      {"*HideROMFonts: True\n", CFG_HIDE_ROM_FONTS, CFG_HIDE_ROM_FONTS, 0},
      {"*DuplexDevice: True\n", CFG_DUPLEX, CFG_DUPLEX, 0},
      {"*Collate: True\n", CFG_COLLATE, CFG_COLLATE, 0},
      {"*EnableTextClipping: True\n", CFG_TEXT_CLIPPING, CFG_TEXT_CLIPPING, 0},
      {"*LandscapeOrientation: Minus90\n", CFG_LANDSCAPE_MINUS90, CFG_LANDSCAPE_MINUS90, 0},
      {"*LandscapeOrientation: Minus90\n*LandscapeOrientation: Plus90\n", CFG_LANDSCAPE_MINUS90, 0, 0},
      {"*LandscapeOrientation: Minus90\n*LandscapeOrientation: Any\n", CFG_LANDSCAPE_MINUS90, 0, 0},
      {"*LandscapeOrientation: Minus90\n*LandscapeOrientation: Sideways\n", CFG_LANDSCAPE_MINUS90,
       CFG_LANDSCAPE_MINUS90, 1},
      {"*LockPaperBooklet: False\n", CFG_LOCK_BOOKLET, 0, 0},
      {"*LockPaperZoom: False\n", CFG_LOCK_ZOOM, 0, 0},
      {"*LockPaperFittosize: False\n", CFG_LOCK_FIT, 0, 0},
      {"*LockPaperBindmrgns: True\n", CFG_LOCK_BINDING, CFG_LOCK_BINDING, 0},
      {"*LockPaperNUP: False\n", CFG_LOCK_NUP, 0, 0},
      {"*ScalingDevice: Printer\n", CFG_SCALING, 0, 0},
      {"*ScalingDevice: driver\n", CFG_SCALING, 0, 0},  // only "Driver" exactly
      {"*ScalingDevice: Driver\n", CFG_SCALING, CFG_SCALING, 0},
      {"*TranslationDevice: Printer\n", CFG_TRANSLATION, 0, 0},
      {"*StapleDevice: True\n", CFG_STAPLER, CFG_STAPLER, 0},
      {"*StapleDirection Bin: FromTop\n", CFG_STAPLER, CFG_STAPLER, 0},
      {"*RestrictClientSettings: False\n", CFG_RESTRICT_CLIENT, 0, 0},
      {"*FillTraps: Driver\n", CFG_FILL_TRAPS | CFG_LOAD_BALANCING, CFG_FILL_TRAPS | CFG_LOAD_BALANCING, 0},
      {"*FillTraps: Driver\n*FillTraps: Printer\n", CFG_FILL_TRAPS | CFG_LOAD_BALANCING, CFG_LOAD_BALANCING, 0},
      {"*FillTraps: Host\n", CFG_FILL_TRAPS | CFG_LOAD_BALANCING, 0, 1},
      {"*RasterRotation: \"Driver\"\n", CFG_RASTER_ROTATION | CFG_LOAD_BALANCING,
       CFG_RASTER_ROTATION | CFG_LOAD_BALANCING, 0},
      {"*StrokeTraps: Printer\n", CFG_STROKE_TRAPS | CFG_LOAD_BALANCING, CFG_LOAD_BALANCING, 0},
      {"*StrokeTraps: Driver\n", CFG_STROKE_TRAPS, CFG_STROKE_TRAPS, 0},
      {"*Dithering: Both\n", CFG_PRINTER_DITHERS | CFG_DRIVER_DITHERS, CFG_PRINTER_DITHERS | CFG_DRIVER_DITHERS, 0},
      {"*Dithering: Printer\n*Dithering: Driver\n", CFG_PRINTER_DITHERS | CFG_DRIVER_DITHERS,
       CFG_PRINTER_DITHERS | CFG_DRIVER_DITHERS, 0},
      {"*Dithering: Maybe\n", CFG_PRINTER_DITHERS | CFG_DRIVER_DITHERS, 0, 1},
      {"*Dithering: Printer\n*DefaultDithering: Printer\n", CFG_PRINTER_DITHER_DEFAULT, CFG_PRINTER_DITHER_DEFAULT,
       0},
      {"*DefaultDithering: Printer\n", CFG_PRINTER_DITHER_DEFAULT, 0, 0},  // the printer cannot dither
      {"*Dithering: Printer\n*DefaultDithering: Printer\n*DefaultDithering: Driver\n", CFG_PRINTER_DITHER_DEFAULT, 0,
       0},
      {"*DefaultDithering: Both\n", 0, 0, 1},
      {"*LanguageVersion: \"German\"\n", CFG_NOT_ENGLISH, CFG_NOT_ENGLISH, 0},
      {"*LanguageVersion: \"German\"\n*LanguageVersion: \"english\"\n", CFG_NOT_ENGLISH, 0, 0},
      {"*ColorDevice: True\n", 0xFFFFFFFF, kDefaultCfgFlags, 0},  // kept in the record only
  };
  for (const Row& r : rows) {
    auto c = Compile(std::string(kMinimal) + r.lines);
    // ASSERT leaves the whole test at the first row that does not compile, so later rows are then
    // not run. The row's lines are printed to tell which one it was.
    ASSERT_TRUE(c->ok) << r.lines;
    // The & yields a temporary value, so EXPECT_EQ binds its reference to that and not to the
    // packed field; no unary + is needed here.
    EXPECT_EQ(c->cfg->hdr.flags & r.mask, r.bits) << r.lines;
    EXPECT_EQ(static_cast<int>(c->errors.size()), r.errors) << r.lines;
  }
}

TEST(PddKeywords, LanguageKeywords) {
  // The expected header values after kMinimal plus the row's lines. Without a language line they
  // are language 0, level 0 and id 9, and a refused line must leave them at that.
  struct Row {
    const char* lines;
    DWORD language, level;
    BYTE id;
    int errors;
  };
  // A level is read in terms of the printer language set before it, so order matters: 5c alone is
  // an error, while after pcl5 it gives 0x8001. Names match in any case, and pcl6 and pclxl both
  // give 4. Not every unknown level is an error: 9x9 after 1x1 keeps level 8 silently. The unknown
  // language escp and the unknown version Klingon are each reported and leave the defaults.
  const Row rows[] = {
      {"", 0, 0, 9, 0},
      {"*LanguageLevel: 5c\n", 0, 0, 9, 1},  // no language yet
      {"*PrinterLanguage: pcl5\n*LanguageLevel: 5c\n", 1, 0x8001, 9, 0},
      {"*PrinterLanguage: PCL5\n*LanguageLevel: 5EC\n", 1, 0x8002, 9, 0},
      {"*PrinterLanguage: pcl5\n*LanguageLevel: 5e\n", 1, 2, 9, 0},
      {"*PrinterLanguage: pcl6\n*LanguageLevel: xlc\n", 4, 0x8004, 9, 0},
      {"*PrinterLanguage: pclxl\n*LanguageLevel: 6\n", 4, 4, 9, 0},
      {"*PrinterLanguage: gdi\n*LanguageLevel: 1x1\n", 8, 8, 9, 0},
      {"*PrinterLanguage: gdi\n*LanguageLevel: 1x24\n", 8, 0x8008, 9, 0},
      {"*PrinterLanguage: gdi\n*LanguageLevel: 1x1\n*LanguageLevel: 9x9\n", 8, 8, 9, 0},
      {"*PrinterLanguage: ps\n*LanguageLevel: ps3c\n", 16, 0x8010, 9, 0},
      {"*PrinterLanguage: ps\n*LanguageLevel: ps3\n", 16, 16, 9, 0},
      {"*PrinterLanguage: ps\n*LanguageLevel: ps2\n", 16, 0, 9, 0},
      {"*PrinterLanguage: escp\n", 0, 0, 9, 1},
      {"*LanguageVersion: \"Swedish\"\n", 0, 0, 29, 0},
      {"*LanguageVersion: \"dutch\"\n", 0, 0, 19, 0},
      {"*LanguageVersion: Czech\n", 0, 0, 5, 0},
      {"*LanguageVersion: \"Klingon\"\n", 0, 0, 9, 1},
  };
  for (const Row& r : rows) {
    auto c = Compile(std::string(kMinimal) + r.lines);
    ASSERT_TRUE(c->ok) << r.lines;
    // The + makes a copy of the packed field, because EXPECT_EQ takes its arguments by reference.
    // The level on the next line needs the same.
    EXPECT_EQ(+c->cfg->hdr.printerLanguage, r.language) << r.lines;
    EXPECT_EQ(+c->cfg->hdr.languageLevel, r.level) << r.lines;
    // A one-byte field cannot be misaligned, so it can be passed without the +.
    EXPECT_EQ(c->cfg->hdr.languageId, r.id) << r.lines;
    EXPECT_EQ(static_cast<int>(c->errors.size()), r.errors) << r.lines;
  }
}

TEST(PddKeywords, PaperKeywords) {
  // Expected state of one paper in the parse record. These rows are parsed and not compiled,
  // without kMinimal, so the record holds just what the row's lines put there.
  struct Row {
    const char* lines;
    // The name to look up, or nullptr when the lines must not create any paper. A dot is
    // significant: A4.x is a paper of its own, whereas .port and .land on ImageableArea select an
    // orientation of A4.
    const char* paper;
    LONG width, length, feed;
    // Left, top, right and bottom as long as the paper has no size; once it has one, the last two
    // are width and length. Elements a row leaves out are 0 by aggregate initialization.
    LONG portrait[4], landscape[4];
    const char* value;
    int errors;
  };
  // Numbers are stored times ten, so 595.5 becomes 5955, and 841.25 gives 8412 with the remaining
  // half dropped. A .land line stores each pair swapped: 10 20 30 40 becomes 200, 100, 400, 300. A
  // line without a suffix fills both orientations with the same unswapped numbers. In the last row
  // the corners 1 2 91 182 turn into sizes: 910 - 10 = 900 and 1820 - 20 = 1800.
  const Row rows[] = {
      // No size: the finishing pass stops at the paper, so the corners are as read.
      {"*ImageableArea A4.land: \"10 20 30 40\"\n", "A4", 0, 0, 0, {0, 0, 0, 0}, {200, 100, 400, 300}, "", 0},
      {"*ImageableArea A4.port: \"10 20 30 40\"\n", "A4", 0, 0, 0, {100, 200, 300, 400}, {0, 0, 0, 0}, "", 0},
      {"*ImageableArea A4: \"10 20 30 40\"\n", "A4", 0, 0, 0, {100, 200, 300, 400}, {100, 200, 300, 400}, "", 0},
      {"*ImageableArea A4.side: \"10 20 30 40\"\n", nullptr, 0, 0, 0, {0}, {0}, "", 1},
      {"*ImageableArea A4: \"10 20 30\"\n", "A4", 0, 0, 0, {0}, {0}, "", 1},
      {"*PaperDimension A4: \"595.5 841.25\"\n", "A4", 5955, 8412, 0, {0}, {0}, "", 0},
      {"*PaperDimension A4: \"595\"\n", "A4", 0, 0, 0, {0}, {0}, "", 1},
      {"*PaperFeed A4: LongEdge\n", "A4", 0, 0, 1, {0}, {0}, "", 0},
      {"*PaperFeed A4: ShortEdge\n", "A4", 0, 0, 0, {0}, {0}, "", 0},
      {"*PaperFeed A4: longedge\n", "A4", 0, 0, -1, {0}, {0}, "", 0},
      {"*PageSize A4.x/A4: \"26 A\"\n", "A4.x", 0, 0, 0, {0}, {0}, "26 A", 0},  // a dot stays in the name
      {"*PageSize A4:\n", "A4", 0, 0, 0, {0}, {0}, "", 1},
      {"*DefaultPageSize: unknown\n", nullptr, 0, 0, 0, {0}, {0}, "", 0},
      // With a size the corners become sizes.
      {"*PaperDimension P: \"100 200\"\n*ImageableArea P: \"1 2 91 182\"\n", "P", 1000, 2000, 0,
       {10, 20, 900, 1800}, {10, 20, 900, 1800}, "", 0},
  };
  for (const Row& r : rows) {
    auto p = Parse(r.lines);
    EXPECT_EQ(static_cast<int>(p->errors.size()), r.errors) << r.lines;
    // A bad orientation suffix or the default name unknown must leave the list empty, so there is
    // no entry to look up and the row ends here. Too few numbers are different: that line is an
    // error, but its paper exists with zeros.
    if (!r.paper) {
      EXPECT_EQ(p->pdd->papers.count, 0u) << r.lines;
      continue;
    }
    PddListEntry* e = FindPaperEntry(p->pdd, r.paper, nullptr);
    // Must be an ASSERT, since the checks below read through the pointer.
    ASSERT_NE(e, nullptr) << r.lines;
    EXPECT_EQ(e->width, r.width) << r.lines;
    EXPECT_EQ(e->length, r.length) << r.lines;
    // LongEdge gives 1 and ShortEdge 0, which is also the value without a PaperFeed line. The
    // match is exact: longedge gives -1, and no error is reported for it.
    EXPECT_EQ(e->feed, r.feed) << r.lines;
    for (int i = 0; i < 4; i++) {
      EXPECT_EQ(e->portrait[i], r.portrait[i]) << r.lines << " portrait " << i;
      EXPECT_EQ(e->landscape[i], r.landscape[i]) << r.lines << " landscape " << i;
    }
    // EXPECT_STREQ tells a null pointer from an empty text, so a paper without a value must still
    // have a readable empty string here.
    EXPECT_STREQ(e->value.text, r.value) << r.lines;
  }
}

// Values the stored configuration cannot hold (a byte for the pitch, unsigned numbers
// for the throughput and the custom paper, a paper record whose imageable area lies on
// the paper) make their line an error 1 that changes nothing; values in range are taken.
TEST(PddKeywords, ValuesTheStoreCannotHoldAreRefused) {
  // Shared prefix giving P a size of 1000 by 2000 in stored units. Rows put it before the line
  // under test, so an area is checked against a known paper.
  const std::string size = "*PaperDimension P: \"100 200\"\n";
  // Shared prefix defining a custom paper with a minimum of 1000 by 2000 and a maximum of 10000 by
  // 20000. It sets no default size, so the minimum is the paper's size until one is given.
  const std::string custom = "*CustomPageSize P: \"100 200 1000 2000\"\n";
  struct Row {
    std::string lines;
    int errors;
    const char* what;  // which values are compared, see Values below
    // The length depends on what: one number for pitch and throughput, two for size, four for an
    // area, six for the custom paper and ten for custom.
    std::vector<LONG> values;
  };
  // Limits are inclusive: the corner 100 200 on a 100 by 200 paper is taken and leaves 1000 - 1 =
  // 999 and 2000 - 1 = 1999, while 100.1 is past the edge. Margins must leave room as well: 60 +
  // 50 = 110 does not fit the minimum width of 100. The check runs in both directions, so with
  // margins 30 and 30 a later default width of 50 is the line refused, and the paper keeps 1000 -
  // 300 - 300 = 400.
  const Row rows[] = {
      {"*DefaultFontPitch: 255\n", 0, "pitch", {255}},
      {"*DefaultFontPitch: 0\n", 0, "pitch", {0}},
      {"*DefaultFontPitch: 300\n", 1, "pitch", {12}},
      {"*DefaultFontPitch: 10\n*DefaultFontPitch: -1\n", 1, "pitch", {10}},
      {"*Throughput: 0\n", 0, "throughput", {0}},
      {"*Throughput: 2147483647\n", 0, "throughput", {INT32_MAX}},
      {"*Throughput: -5\n", 1, "throughput", {6}},
      {"*PaperDimension P: \"-100 200\"\n", 1, "size", {0, 0}},
      {size + "*PaperDimension P: \"100 -0.5\"\n", 1, "size", {1000, 2000}},
      // Corners: left, top, right, bottom; after the finishing pass left, top, width, length.
      {size + "*ImageableArea P: \"0.1 0.1 100 200\"\n", 0, "portrait", {1, 1, 999, 1999}},
      {size + "*ImageableArea P: \"-1 2 91 182\"\n", 1, "portrait", {0, 0, 0, 0}},
      {size + "*ImageableArea P: \"1e300 1e300 -1e300 -1e300\"\n", 1, "portrait", {0, 0, 0, 0}},
      {size + "*ImageableArea P: \"1 2 100.1 182\"\n", 1, "portrait", {0, 0, 0, 0}},
      {size + "*ImageableArea P: \"1 2 91 200.1\"\n", 1, "portrait", {0, 0, 0, 0}},
      {size + "*ImageableArea P: \"50 2 40 182\"\n", 1, "portrait", {0, 0, 0, 0}},
      {size + "*ImageableArea P.land: \"2 1 182 91\"\n", 0, "landscape", {10, 20, 900, 1800}},
      {size + "*ImageableArea P.land: \"2 1 201 91\"\n", 1, "landscape", {0, 0, 0, 0}},
      // An area given first bounds the size given after it; the pass then stops at P.
      {"*ImageableArea P: \"1 2 91 182\"\n*PaperDimension P: \"50 100\"\n", 1, "size", {0, 0}},
      {"*ImageableArea P: \"1 2 91 182\"\n" + size, 0, "portrait", {10, 20, 900, 1800}},
      // The custom paper: values, then the paper's size and its area.
      {"*CustomPageSize P: \"-100 200 1000 2000\"\n", 1, "custom", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {custom + "*DefaultCustomPageSize: \"-500 700\"\n", 1, "custom", {1000, 2000, 10000, 20000, 0, 0, 0, 0, 0, 0}},
      {custom + "*CustomPageMargins: \"1 2 -3 4\"\n", 1, "custom", {1000, 2000, 10000, 20000, 0, 0, 0, 0, 0, 0}},
      {custom + "*CustomPageMargins: \"60 2 50 4\"\n", 1, "custom paper", {1000, 2000, 0, 0, 1000, 2000}},
      {custom + "*DefaultCustomPageSize: \"500 700\"\n*CustomPageMargins: \"300 2 300 4\"\n", 1, "custom paper",
       {5000, 7000, 0, 0, 5000, 7000}},
      {custom + "*CustomPageMargins: \"30 2 30 4\"\n*DefaultCustomPageSize: \"50 700\"\n", 1, "custom paper",
       {1000, 2000, 300, 20, 400, 1940}},
      // Without a default size the margins are taken from the minimum size.
      {custom + "*CustomPageMargins: \"1 2 3 4\"\n", 0, "custom paper", {1000, 2000, 10, 20, 960, 1940}},
  };
  // Picks out the values a row names. The returned vector is compared whole, so a wrong length is
  // a failure too.
  auto Values = [](const PddData* pdd, const std::string& what) -> std::vector<LONG> {
    // Every row that looks at a paper uses the single name P, so the head of the list is the paper
    // meant.
    const PddListEntry* p = pdd->papers.head;
    if (what == "pitch") return {pdd->fontPitch};
    if (what == "throughput") return {static_cast<LONG>(pdd->throughput)};
    // The ten numbers are minimum, maximum and default size, as width and length pairs, followed
    // by the left, top, right and bottom margins.
    if (what == "custom") return std::vector<LONG>(pdd->custom, pdd->custom + 10);
    // Must come after the three cases above, which do not need a paper: a pitch row has none. For
    // the others a missing paper gives an empty vector, which fails the comparison where reading
    // through the null pointer would crash.
    if (!p) return {};
    if (what == "size") return {p->width, p->length};
    if (what == "portrait") return std::vector<LONG>(p->portrait, p->portrait + 4);
    if (what == "landscape") return std::vector<LONG>(p->landscape, p->landscape + 4);
    // Whatever is not named above ends here, which in the table is custom paper: the size followed
    // by the portrait area.
    return {p->width, p->length, p->portrait[0], p->portrait[1], p->portrait[2], p->portrait[3]};
  };
  for (const Row& r : rows) {
    auto p = Parse(r.lines);
    // A refused line counts as one error however many of its numbers are wrong, as in the row with
    // four corners of 1e300.
    EXPECT_EQ(static_cast<int>(p->errors.size()), r.errors) << r.lines;
    EXPECT_EQ(Values(p->pdd, r.what), r.values) << r.lines;
  }
}

TEST(PddKeywords, DefaultPageSizeOfAnUnknownPaperAddsItWithoutSize) {
  // kMinimal supplies Letter as paper 0. The default line adds Tabloid as paper 1, and Late
  // follows as paper 2; Tabloid gets no size on purpose, so that the finishing pass meets a paper
  // it cannot finish in the middle of the list.
  auto c = Compile(std::string(kMinimal) + "*DefaultPageSize: Tabloid\n*PaperDimension Late: \"100 100\"\n"
                                           "*ImageableArea Late: \"1 1 99 99\"\n");
  ASSERT_TRUE(c->ok);
  // Asserted because Dim, unlike Wide, reads its record without checking the index.
  ASSERT_EQ(c->Sect(SECT_PAPER_NAME).count, 3u);
  EXPECT_EQ(c->Wide(SECT_PAPER_INTNAME, 1), "Tabloid");
  // The default is the position in the list, so the paper added by the default line itself is
  // selected.
  EXPECT_EQ(c->Sect(SECT_PAPER_NAME).dflt, 1u);
  EXPECT_EQ(c->Dim(1, 0), 0);
  // The pass stopped at Tabloid: the paper after it keeps its corners.
  EXPECT_EQ(c->Dim(2, 5), 990);
}

TEST(PddKeywords, CustomPaper) {
  // Expected numbers of the record and size of the custom paper's own list entry, which are kept
  // separately and have to agree.
  struct Row {
    const char* lines;
    // Minimum, maximum, default size and margins, in stored units. Rows that list four or six
    // numbers expect 0 for the rest.
    LONG custom[10];
    // The default size if one was given, otherwise the minimum size.
    LONG width, length;
    int errors;
    // Whether a custom paper must exist. CustomPageMargins and DefaultCustomPageSize do not create
    // one: placed before any CustomPageSize, each is an error and stores nothing.
    bool defined;
  };
  // The order after CustomPageSize is free, and repeating that line keeps the default size of 5000
  // by 7000 already known. An incomplete CustomPageSize defines nothing, while incomplete margins
  // leave the definition before them intact.
  const Row rows[] = {
      {"*CustomPageSize Custom: \"100 200 1000 2000\"\n*DefaultCustomPageSize: \"500 700\"\n",
       {1000, 2000, 10000, 20000, 5000, 7000, 0, 0, 0, 0}, 5000, 7000, 0, true},
      {"*CustomPageSize Custom: \"100 200 1000 2000\"\n", {1000, 2000, 10000, 20000}, 1000, 2000, 0, true},
      {"*CustomPageSize Custom: \"100 200 1000 2000\"\n*DefaultCustomPageSize: \"500 700\"\n"
       "*CustomPageSize Custom: \"100 200 1000 2000\"\n",
       {1000, 2000, 10000, 20000, 5000, 7000}, 5000, 7000, 0, true},  // a known default size stays
      {"*CustomPageSize Custom: \"100 200 1000 2000\"\n*CustomPageMargins: \"1 2 3 4\"\n"
       "*DefaultCustomPageSize: \"500 700\"\n",
       {1000, 2000, 10000, 20000, 5000, 7000, 10, 20, 30, 40}, 5000, 7000, 0, true},
      {"*CustomPageMargins: \"1 2 3 4\"\n*DefaultCustomPageSize: \"500 700\"\n", {0}, 0, 0, 2, false},
      {"*CustomPageSize Custom: \"100 200 1000\"\n", {0}, 0, 0, 1, false},
      {"*CustomPageSize Custom: \"100 200 1000 2000\"\n*CustomPageMargins: \"1 2 3\"\n",
       {1000, 2000, 10000, 20000}, 1000, 2000, 1, true},
  };
  for (const Row& r : rows) {
    auto p = Parse(r.lines);
    EXPECT_EQ(static_cast<int>(p->errors.size()), r.errors) << r.lines;
    // ASSERT, because the rows that expect a custom paper read through this pointer below.
    ASSERT_EQ(p->pdd->customPaper != nullptr, r.defined) << r.lines;
    for (int i = 0; i < 10; i++) EXPECT_EQ(p->pdd->custom[i], r.custom[i]) << r.lines << " value " << i;
    // Skipped just after the ten numbers, so rows without a custom paper still prove that the
    // failed lines left them at 0.
    if (!r.defined) continue;
    EXPECT_EQ(p->pdd->customPaper->width, r.width) << r.lines;
    EXPECT_EQ(p->pdd->customPaper->length, r.length) << r.lines;
  }
  // The imageable area follows the margins and the default size; then corners become sizes.
  auto p = Parse(
      "*CustomPageSize Custom/Own Size: \"100 200 1000 2000\"\n*CustomPageMargins: \"1 2 3 4\"\n"
      "*DefaultCustomPageSize: \"500 700\"\n");
  PddListEntry* c = p->pdd->customPaper;
  // Width and length are what remains between the margins of the default size: 5000 - 30 - 10 =
  // 4960 and 7000 - 40 - 20 = 6940. Both orientations must hold the same four numbers.
  const LONG area[4] = {10, 20, 5000 - 30 - 10, 7000 - 40 - 20};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(c->portrait[i], area[i]);
    EXPECT_EQ(c->landscape[i], area[i]);
  }
  // The text after the slash in the keyword's option is the display name, and it may contain a
  // space.
  EXPECT_STREQ(c->translation.text, "Own Size");
}

TEST(PddKeywords, CustomPaperInTheConfiguration) {
  // Without a custom paper both indices are -1, because 0 is a real paper, Letter. The sizes and
  // margins are simply 0.
  auto none = Compile(kMinimal);
  ASSERT_TRUE(none->ok);
  EXPECT_EQ(+none->cfg->hdr.customPaperIndex, -1);
  EXPECT_EQ(+none->cfg->hdr.customAliasIndex, -1);
  EXPECT_EQ(+none->cfg->hdr.customMinWidth, 0u);
  EXPECT_EQ(+none->cfg->hdr.customBottomMargin, 0u);

  auto c = Compile(std::string(kMinimal) +
                   "*PageSize Big: \"101\"\n*CustomPageSize Custom: \"100 200 1000 2000\"\n"
                   "*CustomPageMargins: \"1 2 3 4\"\n*DefaultCustomPageSize: \"500 700\"\n"
                   "*CustomPageAlias: Big\n*CustomPageAlias: Nothing\n");
  ASSERT_TRUE(c->ok);
  // The alias Nothing names no known paper and is the one error. It must not undo the earlier
  // alias, which is checked below as index 1.
  EXPECT_EQ(c->errors.size(), 1u);
  // A reference to the header as a whole; its packed fields are still read as copies, by + or by
  // initializing the array below.
  const CfgHeader& h = c->cfg->hdr;
  // Papers are numbered in the order they appear: Letter 0, Big 1, Custom 2.
  EXPECT_EQ(+h.customPaperIndex, 2);
  EXPECT_EQ(+h.customAliasIndex, 1);
  // In stored units and in the same order as the record's ten numbers, so this follows the values
  // from the description through to the header.
  const DWORD expect[10] = {1000, 2000, 10000, 20000, 5000, 7000, 10, 20, 30, 40};
  const DWORD got[10] = {h.customMinWidth,   h.customMinLength,  h.customMaxWidth,    h.customMaxLength,
                         h.customDefWidth,   h.customDefLength,  h.customLeftMargin,  h.customTopMargin,
                         h.customRightMargin, h.customBottomMargin};
  for (int i = 0; i < 10; i++) EXPECT_EQ(got[i], expect[i]) << i;
}

TEST(PddKeywords, ResolutionKeywords) {
  // Expected list entry for one resolution. Parsing alone is enough, so the lines stand without
  // kMinimal.
  struct Row {
    const char* lines;
    const char* name;
    LONG x, y;
    const char* translation;
    const char* value;
    int errors;
  };
  // The numbers come from the name: 600x300dpi gives 600 and 300, and 1200dpi gives 1200 for both.
  // A name of another form, such as Draft or 300x, is kept with 0 and 0 and no error. A default
  // line adds a resolution not yet listed. When a name is repeated there is still one entry: it
  // keeps the first translation, Low, and takes the last value, B.
  const Row rows[] = {
      {"*Resolution 600x300dpi/Fine: \"R\"\n", "600x300dpi", 600, 300, "Fine", "R", 0},
      {"*Resolution 600dpi: \"@PJL SET RESOLUTION=600\"\n", "600dpi", 600, 600, "", "@PJL SET RESOLUTION=600", 0},
      {"*Resolution Draft\n", "Draft", 0, 0, "", "", 0},  // no size in the name, no value
      {"*Resolution 300x: \"R\"\n", "300x", 0, 0, "", "R", 0},
      {"*DefaultResolution: 1200dpi\n", "1200dpi", 1200, 1200, "", "", 0},
      {"*Resolution 300dpi/Low: \"A\"\n*Resolution 300dpi/Other: \"B\"\n", "300dpi", 300, 300, "Low", "B", 0},
  };
  for (const Row& r : rows) {
    auto p = Parse(r.lines);
    EXPECT_EQ(static_cast<int>(p->errors.size()), r.errors) << r.lines;
    PddListEntry* e = FindResEntry(p->pdd, r.name);
    // The checks below read through the entry, so a missing one has to end the test here.
    ASSERT_NE(e, nullptr) << r.lines;
    EXPECT_EQ(e->xdpi, r.x) << r.lines;
    EXPECT_EQ(e->ydpi, r.y) << r.lines;
    EXPECT_STREQ(e->translation.text, r.translation) << r.lines;
    EXPECT_STREQ(e->value.text, r.value) << r.lines;
  }
  // The default name unknown is the exception to the rule that a default line adds its entry: the
  // list stays empty and no default is set.
  auto p = Parse("*DefaultResolution: unknown\n");
  EXPECT_EQ(p->pdd->resolutions.count, 0u);
  EXPECT_EQ(p->pdd->defaultResolution, nullptr);
}

// Trays get Windows bin ids by name; unknown names count up from 256.
TEST(PddKeywords, InputSlotsAndBinIds) {
  // Written without kMinimal, whose Upper tray would otherwise come first and shift every index
  // below.
  auto c = Compile(
      "*Resolution 300dpi: \"R\"\n*PageSize A: \"1\"\n"
      "*InputSlot Cassette/Paper Cassette: 5\n*InputSlot HighCap: 21\n*InputSlot manual feed: 2\n"
      "*InputSlot Tray9\n*InputSlot LARGE_CAP: 7\n*DefaultInputSlot: HighCap\n*DefaultInputSlot: unknown\n");
  ASSERT_TRUE(c->ok);
  struct Row {
    const char* name;
    const char* display;
    const char* value;
    WORD id;
  };
  // In order of appearance. HighCap and Tray9 have no known bin name and get 256 and 257; the
  // known manual feed between them does not use up a number. Names match regardless of case, as
  // manual feed shows. Without a text after the slash the display name is the name itself.
  const Row rows[] = {{"Cassette", "Paper Cassette", "5", 14},
                      {"HighCap", "HighCap", "21", 256},
                      {"manual feed", "manual feed", "2", 4},
                      {"Tray9", "Tray9", "", 257},
                      {"LARGE_CAP", "LARGE_CAP", "7", 11}};
  ASSERT_EQ(c->Sect(SECT_TRAY_NAME).count, 5u);
  for (DWORD i = 0; i < 5; i++) {
    EXPECT_EQ(c->Wide(SECT_TRAY_INTNAME, i), rows[i].name);
    EXPECT_EQ(c->Wide(SECT_TRAY_NAME, i), rows[i].display);
    EXPECT_EQ(c->Word(SECT_TRAY_ID, i), rows[i].id) << rows[i].name;
  }
  // HighCap stands at position 1. The later default line with the name unknown must not replace
  // it.
  EXPECT_EQ(c->Sect(SECT_TRAY_NAME).dflt, 1u);
}

TEST(PddKeywords, OutputBinsStackingAndStapling) {
  // Three lines here are wrong: NoValue has a colon but no value, Sideways is no stacking order
  // and FromLeft is no staple direction.
  auto c = Compile(std::string(kMinimal) +
                   "*OutputBin Upper/Face Down: 1\n*OutputBin Rear: 2\n*OutputBin NoValue:\n"
                   "*PageStackOrder Rear: Reverse\n*PageStackOrder Upper: Normal\n*PageStackOrder Upper: Sideways\n"
                   "*StapleDirection Upper: FromBottom\n*StapleDirection Side: FromLeft\n"
                   "*StapleDirection Staple: FromTop\n*DefaultOutputBin: Rear\n");
  ASSERT_TRUE(c->ok);
  EXPECT_EQ(Codes(c->errors), (std::vector<int>{1, 1, 1}));
  struct Row {
    const char* name;
    const char* value;
    WORD flags;
  };
  // NoValue stays in the list despite its error, with an empty value. Side is missing because its
  // direction was refused, whereas Staple was added by its StapleDirection line alone. Rear gets 1
  // from Reverse; Upper's 2 is the result of its Normal and FromBottom lines, unchanged by the
  // refused Sideways.
  const Row rows[] = {{"Upper", "1", 2}, {"Rear", "2", 1}, {"NoValue", "", 0}, {"Staple", "", 0}};
  ASSERT_EQ(c->Sect(SECT_DBIN_INTNAME).count, 4u);
  for (DWORD i = 0; i < 4; i++) {
    EXPECT_EQ(c->Wide(SECT_DBIN_INTNAME, i), rows[i].name);
    EXPECT_EQ(c->Wide(SECT_DBIN_VALUE, i), rows[i].value);
    EXPECT_EQ(c->Word(SECT_DBIN_FLAGS, i), rows[i].flags) << rows[i].name;
  }
  EXPECT_EQ(c->Wide(SECT_DBIN_NAME, 0), "Face Down");
  // Rear is at position 1. The default is read here from the flags section, which runs parallel to
  // the names.
  EXPECT_EQ(c->Sect(SECT_DBIN_FLAGS).dflt, 1u);
  EXPECT_TRUE(c->cfg->hdr.flags & CFG_STAPLER);
}

TEST(PddKeywords, MediaTypes) {
  // A media value is a word followed by a quoted text, and just the quoted text is stored. Film
  // leaves out the word, which is an error, but the entry stays, so Bond keeps position 2 as the
  // default.
  auto c = Compile(std::string(kMinimal) +
                   "*MediaType Plain/Plain Paper: PJL \"PLAIN\"\n*MediaType Film: \"FILM\"\n"
                   "*MediaType Bond/Bond: x \"BOND\"\n*DefaultMediaType: Bond\n");
  ASSERT_TRUE(c->ok);
  ASSERT_EQ(c->Sect(SECT_MEDIA_NAME).count, 3u);
  EXPECT_EQ(c->Wide(SECT_MEDIA_NAME, 0), "Plain Paper");
  EXPECT_EQ(c->Wide(SECT_MEDIA_VALUE, 0), "PLAIN");
  EXPECT_EQ(c->Wide(SECT_MEDIA_VALUE, 1), "");  // the word before the value is missing
  EXPECT_EQ(c->Wide(SECT_MEDIA_VALUE, 2), "BOND");
  EXPECT_EQ(c->Sect(SECT_MEDIA_NAME).dflt, 2u);
  EXPECT_EQ(c->errors.size(), 1u);
}

TEST(PddKeywords, FontMappingAndDownloadMethodIds) {
  // The three errors are the unknown mapping Fancy, the unknown method Raster and the unknown
  // default method Vector.
  auto c = Compile(std::string(kMinimal) +
                   "*FontMapping: ForceHost/Download\n*FontMapping: AutoMatchROM\n*FontMapping: forcerom\n"
                   "*FontMapping: UserSub\n*FontMapping: AutoMatchHost\n*FontMapping: Suppress\n"
                   "*FontMapping: Fancy\n*DefaultFontMapping: UserSub\n"
                   "*DownloadMethod: Bitmap\n*DownloadMethod: Outline/Outlines\n*DownloadMethod: Raster\n"
                   "*DefaultDownloadMethod: Outline\n*DefaultDownloadMethod: Vector\n");
  ASSERT_TRUE(c->ok);
  EXPECT_EQ(Codes(c->errors), (std::vector<int>{1, 1, 1}));
  // By position in the list: ForceHost 1, AutoMatchROM 0, ForceROM 2, UserSub 3, AutoMatchHost 4,
  // Suppress 5. The 0 for the unknown Fancy is therefore the same id as AutoMatchROM's, so an id
  // alone does not show that a mapping was illegal.
  const WORD fontIds[] = {1, 0, 2, 3, 4, 5, 0};  // an illegal mapping stays, with id 0
  ASSERT_EQ(c->Sect(SECT_FONTMAP_ID).count, 7u);
  for (DWORD i = 0; i < 7; i++) EXPECT_EQ(c->Word(SECT_FONTMAP_ID, i), fontIds[i]) << i;
  EXPECT_EQ(c->Wide(SECT_FONTMAP_NAME, 0), "Download");
  EXPECT_EQ(c->Sect(SECT_FONTMAP_VALUE).total, 0u);  // the values are empty texts
  EXPECT_EQ(c->Sect(SECT_FONTMAP_ID).dflt, 3u);
  // Bitmap, Outline, Raster and Vector. There are four entries for three DownloadMethod lines,
  // because the default line added Vector even though it is an error.
  const WORD dlIds[] = {0, 1, 0, 0};
  ASSERT_EQ(c->Sect(SECT_DLMETHOD_ID).count, 4u);
  for (DWORD i = 0; i < 4; i++) EXPECT_EQ(c->Word(SECT_DLMETHOD_ID, i), dlIds[i]) << i;
  EXPECT_EQ(c->Wide(SECT_DLMETHOD_NAME, 1), "Outlines");
  // Position 1 is Outline: the illegal Vector joined the list but did not become the default.
  EXPECT_EQ(c->Sect(SECT_DLMETHOD_NAME).dflt, 1u);
}

TEST(PddKeywords, DriverDithersAndMatrices) {
  // Mine spreads its four thresholds over two lines and mixes hexadecimal with decimal. Bogus is
  // the one error; it has neither a known name nor a matrix.
  auto c = Compile(std::string(kMinimal) +
                   "*DriverDither: MS_Fine/Fine\n"
                   "*CustomDriverDither Mine: 2 2 0x10 32\n 48 64\n"
                   "*CustomDriverDither Other/Wide: 1 3 1 2 3 4 5\n"
                   "*DriverDither: Bogus\n"
                   "*DefaultDriverDither: Other\n");
  ASSERT_TRUE(c->ok);
  EXPECT_EQ(Codes(c->errors), std::vector<int>{1});
  struct Row {
    const char* name;
    WORD id;
    // The first two numbers are width and height, and the last is the offset of the thresholds in
    // the data section. A dither without a matrix has four zeros.
    DWORD matrix[4];
  };
  // The description gives the height first, so 1 3 becomes width 3 and height 1. Other's offset of
  // 4 follows from Mine taking 2 * 2 = 4 bytes. In this list the ids without a known name equal
  // 256 plus the position.
  const Row rows[] = {{"MS_Fine", 4, {0, 0, 0, 0}},
                      {"Mine", 257, {2, 2, 0, 0}},
                      {"Other", 258, {3, 1, 0, 4}},  // width 3, height 1, after Mine's 4 bytes
                      {"Bogus", 259, {0, 0, 0, 0}}};
  // Asserted because Long reads its entry without a bounds check, unlike Wide and Word.
  ASSERT_EQ(c->Sect(SECT_MONODITHER_ID).count, 4u);
  for (DWORD i = 0; i < 4; i++) {
    EXPECT_EQ(c->Wide(SECT_MONODITHER_INTNAME, i), rows[i].name);
    EXPECT_EQ(c->Word(SECT_MONODITHER_ID, i), rows[i].id) << rows[i].name;
    for (DWORD k = 0; k < 4; k++)
      EXPECT_EQ(static_cast<DWORD>(c->Long(SECT_MONODITHER_MATRIX, i, k)), rows[i].matrix[k]) << rows[i].name;
  }
  EXPECT_EQ(c->Wide(SECT_MONODITHER_NAME, 0), "Fine");
  EXPECT_EQ(c->Wide(SECT_MONODITHER_NAME, 2), "Wide");
  const SectionInfo& data = c->Sect(SECT_MONODITHER_DATA);
  // 2 * 2 bytes for Mine and 3 * 1 for Other, with no padding between them. The memcmp below reads
  // this many bytes, so the total must be right first.
  ASSERT_EQ(data.total, 7u);
  EXPECT_EQ(data.count, 1u);
  const BYTE want[7] = {16, 32, 48, 64, 1, 2, 3};  // numbers after a complete matrix are ignored
  EXPECT_EQ(memcmp(data.pointer, want, 7), 0);
  EXPECT_EQ(c->Sect(SECT_MONODITHER_ID).dflt, 2u);
}

// Bad sizes leave the dither without a matrix; once the sizes are read the matrix is the
// dither's, and thresholds a bad or missing value leaves unread stay 0.
TEST(PddKeywords, MatrixErrorsAreErrorFive) {
  struct Row {
    const char* lines;
    // 0 means that no error is expected.
    int code;
    DWORD width, height;     // 0, 0: no matrix
    // All width * height thresholds row by row, including the ones left at 0.
    std::vector<BYTE> data;
  };
  // The size checks have to survive large numbers: 65536 * 65536 is 2 to the power of 32, which is
  // 0 in 32 bits and would look small if multiplied there. Reading stops at the first bad
  // threshold, so after 0x the valid 5 is not stored and both stay 0. 0x123456789 has nine digits,
  // more than 32 bits can hold. A second definition of M replaces the first matrix.
  const Row rows[] = {
      {"*CustomDriverDither M: 0 2\n", 5, 0, 0, {}},
      {"*CustomDriverDither M: 2 -1 1 2\n", 5, 0, 0, {}},
      {"*CustomDriverDither M: 99999 99999\n", 5, 0, 0, {}},
      {"*CustomDriverDither M: 4096 4096\n", 5, 0, 0, {}},
      {"*CustomDriverDither M: 0xFFFFFFFF 0xFFFFFFFF\n", 5, 0, 0, {}},
      {"*CustomDriverDither M: 65536 65536 1\n", 5, 0, 0, {}},
      {"*CustomDriverDither M\n", 5, 0, 0, {}},
      {"*CustomDriverDither M: 1 2 0x 5\n", 5, 2, 1, {0, 0}},
      {"*CustomDriverDither M: 1 2 7 0x123456789\n", 5, 2, 1, {7, 0}},
      {"*CustomDriverDither M: 1 2 0x1G 5\n", 5, 2, 1, {0, 0}},
      {"*CustomDriverDither M: 2 2 1 2 3\n*Product: \"Z\"\n", 5, 2, 2, {1, 2, 3, 0}},  // a keyword line
      {"*CustomDriverDither M: 2 2 1 2 3", 5, 2, 2, {1, 2, 3, 0}},                      // end of file
      {"*CustomDriverDither M: 0x2 0X1 0xff 0XFF\n", 0, 1, 2, {0xFF, 0xFF}},
      {"*CustomDriverDither M: 1 1\n\n\n 0x7\n", 0, 1, 1, {7}},  // blank lines inside the matrix
      {"*CustomDriverDither M: 1 1 9\n*CustomDriverDither M: 1 2 4 5\n", 0, 2, 1, {4, 5}},  // redefined
  };
  for (const Row& r : rows) {
    auto p = Parse(r.lines);
    EXPECT_EQ(Codes(p->errors), r.code ? std::vector<int>{r.code} : std::vector<int>{}) << r.lines;
    PddListEntry* e = FindListEntry(&p->pdd->driverDithers, "M");
    ASSERT_NE(e, nullptr) << r.lines;  // the dither stays in its list
    // A width of 0 marks the rows whose sizes were refused; those must have no matrix at all, not
    // an empty one.
    if (!r.width) {
      EXPECT_EQ(e->extra, nullptr) << r.lines;
      continue;
    }
    ASSERT_NE(e->extra, nullptr) << r.lines;
    // extra is an untyped pointer, so its kind is established before the cast on the next line.
    ASSERT_EQ(e->extraKind, PDD_EXTRA_MATRIX);
    const auto* m = static_cast<const PddDitherMatrix*>(e->extra);
    EXPECT_EQ(m->width, r.width) << r.lines;
    EXPECT_EQ(m->height, r.height) << r.lines;
    // The product is formed as size_t to avoid a 32-bit overflow. It is an ASSERT because the next
    // line reads that many bytes from the matrix.
    ASSERT_EQ(static_cast<size_t>(m->width) * m->height, r.data.size()) << r.lines;
    EXPECT_EQ(std::vector<BYTE>(m->data, m->data + r.data.size()), r.data) << r.lines;
  }
}

// A matrix may have sides of up to PDD_MAX_MATRIX_SIDE and PDD_MAX_MATRIX_BYTES
// thresholds in all; one past either limit is refused before anything is allocated.
TEST(PddKeywords, MatrixSizeLimits) {
  constexpr DWORD kSide = PDD_MAX_MATRIX_SIDE;
  struct Row {
    DWORD height, width;
    bool taken;
  };
  // Pairs on either side of a limit. The first four rows test the side, in each direction. The
  // last two test the total: 1024 * 1024 = 1048576 is exactly the limit, and one more column makes
  // 1049600.
  const Row rows[] = {
      {1, kSide, true},         {kSide, 1, true},          {1, kSide + 1, false},
      {kSide + 1, 1, false},    {1024, 1024, true},        {1024, 1025, false},
  };
  // The last two rows sit at the edge only while the limit has this value. If it changes, the
  // build stops here, so the rows are adjusted and do not quietly test something else.
  static_assert(1024 * 1024 == PDD_MAX_MATRIX_BYTES);
  for (const Row& r : rows) {
    const std::string name = std::to_string(r.height) + " x " + std::to_string(r.width);
    std::string text = "*CustomDriverDither M: " + std::to_string(r.height) + " " + std::to_string(r.width) + "\n";
    // A taken matrix needs all its thresholds, or it would be reported as cut short. A refused one
    // is decided by its sizes alone, so a few numbers are enough to see that they are skipped.
    const size_t values = r.taken ? size_t(r.height) * r.width : 4;
    // A line break after every 256 values keeps the lines short and makes a large matrix span many
    // of them.
    for (size_t i = 0; i < values; i++) text += (i % 256 == 255) ? "9\n" : "9 ";
    // The leading line break ends a value line that may still be open; without it the keyword
    // would not start its own line. Product then shows that reading goes on normally after a taken
    // matrix and after a refused one.
    text += "\n*Product: \"After\"\n";
    auto p = Parse(text);
    // One error 5 in all for a refused matrix: the four numbers left after it must not add errors
    // of their own.
    EXPECT_EQ(Codes(p->errors), r.taken ? std::vector<int>{} : std::vector<int>{5}) << name;
    EXPECT_STREQ(p->pdd->product.text, "After") << name;
    PddListEntry* e = FindListEntry(&p->pdd->driverDithers, "M");
    ASSERT_NE(e, nullptr) << name;
    if (!r.taken) {
      EXPECT_EQ(e->extra, nullptr) << name;
      continue;
    }
    ASSERT_EQ(e->extraKind, PDD_EXTRA_MATRIX) << name;
    const auto* m = static_cast<const PddDitherMatrix*>(e->extra);
    EXPECT_EQ(m->height, r.height);
    EXPECT_EQ(m->width, r.width);
    // The last threshold, at index height * width - 1, shows that the matrix was filled to its
    // end.
    EXPECT_EQ(m->data[size_t(r.height) * r.width - 1], 9) << name;
  }
}

// A matrix cut short by a keyword line or by the end of the file is reported on the line
// that began it; the keyword line is then read as the keyword line it is, and the lines
// after it keep their numbers.
TEST(PddKeywords, MatrixCutShortGivesTheNextKeywordLineBack) {
  struct Row {
    const char* lines;
    std::vector<int> codes;
    std::vector<DWORD> errorLines;
    const char* product;
  };
  const Row rows[] = {
      {"*CustomDriverDither M: 2 2 1 2 3\n*Product: \"Z\"\n*Dithering: Bad\n", {5, 1}, {2, 4}, "Z"},
      {"*CustomDriverDither M: 2 2\n 1 2\n\n 3\n*Product: \"Z\"\n*Dithering: Bad\n", {5, 1}, {2, 7}, "Z"},
      {"*CustomDriverDither M\n*Product: \"Z\"\n", {5}, {2}, "Z"},  // not even the sizes
      {"*CustomDriverDither M: 2\n*Product: \"Z\"\n", {5}, {2}, "Z"},
      {"*CustomDriverDither M: 1 2 9\n*% a comment\n*Product: \"Z\"\n*Dithering: Bad\n", {5, 1}, {2, 5}, "Z"},
      {"*CustomDriverDither M: 2 2 1\n 2 3", {5}, {2}, ""},  // the end of the file
      {"*CustomDriverDither M: 1 2 1\n 0xZZ\n*Product: \"Z\"\n", {5}, {3}, "Z"},  // a bad number: its own line
  };
  for (const Row& r : rows) {
    auto p = Parse(r.lines);
    EXPECT_EQ(Codes(p->errors), r.codes) << r.lines;
    std::vector<DWORD> lines;
    for (const Reported& e : p->errors) lines.push_back(e.line);
    EXPECT_EQ(lines, r.errorLines) << r.lines;
    // Product is the line that cut the matrix short, so its text shows that the line was not
    // swallowed. It is empty in the row that ends with the file.
    EXPECT_STREQ(p->pdd->product.text, r.product) << r.lines;
  }
}

TEST(PddKeywords, DefaultDitherIsSharedByDriverAndPrinterDithers) {
  struct Row {
    const char* lines;
    // Positions in the two lists. 0 also stands for no default in that list, so the rows use
    // entries at position 1 or later.
    DWORD driverDefault, printerDefault;
    int errors;
  };
  // MS_Coarse and Photo are second in their lists, so a default of 1 can be told from an unset
  // one.
  const std::string both = "*DriverDither: MS_Fine\n*DriverDither: MS_Coarse\n"
                           "*PrinterDither Cluster: 3\n*PrinterDither Photo/Foto: 15\n";
  // There is one default for both kinds, and the last line wins: Photo followed by MS_Coarse gives
  // 1 for the driver and puts the printer back to 0. PS_Cluster is not listed in the description;
  // it is appended as the third driver dither and gets 2. An unknown name is an error and also
  // drops the earlier default.
  const Row rows[] = {
      {"*DefaultDriverDither: MS_Coarse\n", 1, 0, 0},
      {"*DefaultPrinterDither: Photo\n", 0, 1, 0},
      {"*DefaultPrinterDither: Photo\n*DefaultDriverDither: MS_Coarse\n", 1, 0, 0},
      {"*DefaultDriverDither: MS_Coarse\n*DefaultPrinterDither: Photo\n", 0, 1, 0},
      {"*DefaultDriverDither: PS_Cluster\n", 2, 0, 0},  // a built-in name is added first
      {"*DefaultDriverDither: MS_Coarse\n*DefaultDriverDither: Nothing\n", 0, 0, 1},
  };
  for (const Row& r : rows) {
    auto c = Compile(std::string(kMinimal) + both + r.lines);
    ASSERT_TRUE(c->ok);
    EXPECT_EQ(c->Sect(SECT_MONODITHER_ID).dflt, r.driverDefault) << r.lines;
    EXPECT_EQ(c->Sect(SECT_PRNDITHER_VALUE).dflt, r.printerDefault) << r.lines;
    EXPECT_EQ(static_cast<int>(c->errors.size()), r.errors) << r.lines;
  }
}

TEST(PddKeywords, ColourMapsSpacesAndPrinterDithers) {
  // The two errors are the colour map Empty, which has no value, and the grayscale map Missing,
  // which names no colour map. Empty still stays in the list as the third entry.
  auto c = Compile(std::string(kMinimal) +
                   "*ColorMap Vivid/Lebhaft: 1\n*ColorMap Gray/Grau: \" 3 \"\n*ColorMap Empty:\n"
                   "*GrayscaleMap: Gray\n*GrayscaleMap: Missing\n*DefaultColorMap: Gray\n"
                   "*ColorSpace sRGB: 0\n*DefaultColorSpace: Adobe\n"
                   "*PrinterDither Photo/Foto: 15\n");
  ASSERT_TRUE(c->ok);
  EXPECT_EQ(Codes(c->errors), (std::vector<int>{1, 1}));
  ASSERT_EQ(c->Sect(SECT_COLORMAP_INTNAME).count, 3u);
  EXPECT_EQ(c->Wide(SECT_COLORMAP_INTNAME, 1), "Gray");
  EXPECT_EQ(c->Wide(SECT_COLORMAP_NAME, 0), "Lebhaft");
  // Blanks inside the quotes belong to the value and must not be trimmed.
  EXPECT_EQ(c->Wide(SECT_COLORMAP_VALUE, 1), " 3 ");
  // One mark for each colour map. Only Gray is marked, and the refused Missing does not move the
  // mark.
  const WORD gray[] = {0, 1, 0};
  for (DWORD i = 0; i < 3; i++) EXPECT_EQ(c->Word(SECT_COLORMAP_GRAY, i), gray[i]);
  // The four sections describe the same colour maps in parallel, so each carries the same default
  // position.
  for (DWORD s : {SECT_COLORMAP_INTNAME, SECT_COLORMAP_NAME, SECT_COLORMAP_VALUE, SECT_COLORMAP_GRAY})
    EXPECT_EQ(c->Sect(s).dflt, 1u);
  // One ColorSpace line but two entries: the default line adds Adobe and selects it.
  ASSERT_EQ(c->Sect(SECT_COLORSPACE_INTNAME).count, 2u);
  EXPECT_EQ(c->Wide(SECT_COLORSPACE_INTNAME, 1), "Adobe");
  EXPECT_EQ(c->Sect(SECT_COLORSPACE_NAME).dflt, 1u);
  EXPECT_EQ(c->Wide(SECT_PRNDITHER_NAME, 0), "Foto");
  EXPECT_EQ(c->Wide(SECT_PRNDITHER_VALUE, 0), "15");
}

TEST(PddKeywords, InsertionKeyAndCodes) {
  struct Row {
    const char* lines;
    const char* key;
    DWORD count;
    // Pairs of slot number and expected text. A row lists just the slots of interest and the
    // others are not compared.
    std::vector<std::pair<DWORD, const char*>> slots;
    int errors;
  };
  // The first row samples the built-in codes, which apply without any line. Setting SimplexPrinted
  // changes slot 7 and leaves its neighbour 6 at 12. The page name is matched in any case, as
  // normalpage shows, and an unknown name such as Cover is an error that leaves slot 0 at 00. An
  // insertion key without a value keeps the built-in key.
  const Row rows[] = {
      {"", "Insertion", 14, {{0, "00"}, {4, "04"}, {5, "11"}, {12, "24"}, {13, "E1"}}, 0},
      {"*InsertSheetKey: \"OXNINSERT\"\n*InsertSheetCode SimplexPrinted: \"X3\"\n", "OXNINSERT", 14,
       {{7, "X3"}, {6, "12"}}, 0},
      {"*InsertSheetCode normalpage: \"N\"\n", "Insertion", 15, {{0, "N"}, {14, ""}}, 0},
      {"*InsertSheetCode Cover: \"C\"\n", "Insertion", 15, {{0, "00"}, {14, ""}}, 1},
      {"*InsertSheetKey:\n", "Insertion", 14, {}, 1},
  };
  for (const Row& r : rows) {
    auto c = Compile(std::string(kMinimal) + r.lines);
    ASSERT_TRUE(c->ok) << r.lines;
    EXPECT_EQ(c->Ansi(SECT_INSKEY, 0), r.key) << r.lines;
    EXPECT_EQ(c->Sect(SECT_INSCODES).count, r.count) << r.lines;
    for (const auto& [slot, text] : r.slots) EXPECT_EQ(c->Ansi(SECT_INSCODES, slot), text) << r.lines << slot;
    EXPECT_EQ(static_cast<int>(c->errors.size()), r.errors) << r.lines;
  }
}

TEST(PddKeywords, TextKeywords) {
  // The doubled backslashes are C++ escapes: the description itself contains a backslash followed
  // by n. The throughput is given in quotes and the pitch without, and both must be read as
  // numbers.
  auto c = Compile(std::string(kMinimal) +
                   "*FileVersion: \"1.2\"\n*PlugIn: qlx600.DLL\n*ADSRenderer: render.dll\n"
                   "*Throughput: \"17\"\n*DefaultFontPitch: 10\n"
                   "*Orientation Portrait: \"@PJL SET ORIENTATION=PORTRAIT\\n ignored\"\n"
                   "*Orientation Landscape/Quer: \"100% \\\\n\"\n"
                   "*Environment JobKey: \"abc def\"\n*Environment JobKey: \"second\"\n*Environment Other/x: 1\n");
  ASSERT_TRUE(c->ok);
  EXPECT_TRUE(c->errors.empty());
  EXPECT_EQ(c->Ansi(SECT_PRODUCT, 0), "Test");
  EXPECT_EQ(c->Ansi(SECT_FILEVERSION, 0), "1.2");
  EXPECT_EQ(c->Wide(SECT_PLUGIN, 0), "qlx600.DLL");
  EXPECT_EQ(c->Wide(SECT_ADSRENDERER, 0), "render.dll");
  EXPECT_EQ(c->cfg->hdr.throughput, 17u);
  EXPECT_EQ(c->cfg->hdr.defaultPitch, 10);
  // Backslash and n become a line feed that ends the text, so the word after it is dropped.
  EXPECT_EQ(c->Ansi(SECT_ORIENT_PORTRAIT, 0), "@PJL SET ORIENTATION=PORTRAIT\n");
  // The description holds two backslashes and an n. The first backslash is kept as it is, the
  // second forms the line feed with the n, and the percent sign passes through unchanged.
  EXPECT_EQ(c->Ansi(SECT_ORIENT_LANDSCAPE, 0), "100% \\\n");
  // Three Environment lines give two entries: the repeated JobKey overwrites its value in place
  // and keeps its position.
  ASSERT_EQ(c->Sect(SECT_ENV_KEY).count, 2u);
  EXPECT_EQ(c->Wide(SECT_ENV_KEY, 0), "JobKey");
  EXPECT_EQ(c->Wide(SECT_ENV_VALUE, 0), "second");
  EXPECT_EQ(c->Wide(SECT_ENV_KEY, 1), "Other/x");  // environment keys have no translation

  // Without the texts their sections are empty; the defaults stand.
  auto bare = Compile(kMinimal);
  // The total is the size of a section's data, so 0 means that an absent text does not even leave
  // an empty string behind.
  for (DWORD s : {SECT_FILEVERSION, SECT_PLUGIN, SECT_ADSRENDERER, SECT_ORIENT_PORTRAIT, SECT_ORIENT_LANDSCAPE,
                  SECT_ENV_KEY, SECT_PAGEPIX, SECT_DBIN_NAME, SECT_MONODITHER_DATA})
    EXPECT_EQ(bare->Sect(s).total, 0u) << s;
  // The values a description gets without a Throughput or DefaultFontPitch line; the next line
  // checks the pitch of 12.
  EXPECT_EQ(bare->cfg->hdr.throughput, 6u);
  EXPECT_EQ(bare->cfg->hdr.defaultPitch, 12);
  EXPECT_EQ(bare->cfg->hdr.version, CFG_FORMAT_VERSION);
}

}  // namespace
