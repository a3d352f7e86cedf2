// Vector drawing through kmrender loaded by the engine for an installed sample printer:
// paths, brushes and clips built with the engine's builders and handed to the drawing
// hooks as the NT engine would; the page's HP-GL/2 read back through the tokenizer.
#include <gmock/gmock.h>

#include <functional>

#include "loaded_fixture.h"
#include "support/pcl_tokens.h"

namespace {

using namespace loaded;
using testing::HasSubstr;

POINTFIX F(LONG x, LONG y) { return {LTOFX(x), LTOFX(y)}; }

typedef BOOL (*StrokeFn)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX);
typedef BOOL (*FillFn)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG);
typedef BOOL (*BltFn)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*,
                      POINTL*, ROP4);

constexpr MIX kCopyPen = MAKE_MIX(R2_COPYPEN, R2_COPYPEN);

class Vector : public LoadedDevice {
 protected:
  void Open(const std::string& model) {
    Printer p = Setup(model);
    dc_ = PlatEngCreateDevice(p.name.c_str(), &defaults_.dm);
    ASSERT_NE(dc_, 0u) << GetLastError();
    stroke_ = reinterpret_cast<StrokeFn>(PlatEngDeviceHook(dc_, INDEX_DrvStrokePath));
    fill_ = reinterpret_cast<FillFn>(PlatEngDeviceHook(dc_, INDEX_DrvFillPath));
    blt_ = reinterpret_cast<BltFn>(PlatEngDeviceHook(dc_, INDEX_DrvBitBlt));
    ASSERT_TRUE(stroke_ && fill_ && blt_);
  }
  // One document of one page drawn by the function; the page data's tokens.
  std::string Page(const std::function<bool(SURFOBJ*)>& draw) {
    EXPECT_TRUE(PlatEngStartDoc(dc_, u"Vectors", 1));
    auto thunk = [](SURFOBJ* so, void* ctx) -> BOOL { return (*static_cast<std::function<bool(SURFOBJ*)>*>(ctx))(so); };
    auto copy = draw;
    EXPECT_TRUE(PlatEngPage(dc_, thunk, &copy));
    EXPECT_TRUE(PlatEngEndDoc(dc_, 0));
    std::string data;
    for (const Record& r : Records())
      if (r.type == REC_DATA) data += r.payload;
    PlatEngClearRecords(PlatEngDevicePrinter(dc_));
    return data;
  }
  StrokeFn stroke_ = nullptr;
  FillFn fill_ = nullptr;
  BltFn blt_ = nullptr;
};

PATHOBJ* Triangle() {
  PATHOBJ* p = PlatEngCreatePath();
  PlatEngPathMoveTo(p, F(100, 100));
  PlatEngPathLineTo(p, F(300, 100));
  PlatEngPathLineTo(p, F(200, 200));
  PlatEngPathCloseFigure(p);
  return p;
}

// HP-GL/2 is entered only from PCL: every switch into it follows one back to PCL (the
// drawing leaves the printer in HP-GL/2 for the next call; the page's end is PCL's).
void ExpectModesPaired(const pcltok::Result& r) {
  bool hpgl = false;
  int entries = 0;
  for (const pcltok::Token& t : r.tokens) {
    if (t.text == "ESC%0B") {
      EXPECT_FALSE(hpgl) << "HP-GL/2 entered twice at " << t.offset;
      hpgl = true;
      ++entries;
    } else if (t.text == "ESC%0A") {
      hpgl = false;
    }
  }
  EXPECT_GE(entries, 1);
}

TEST_F(Vector, AcceptanceSequencesOfEachSample) {
  for (const Sample& s : kSamples) {
    SCOPED_TRACE(s.model);
    Open(s.model);
    const DWORD objects = PlatEngDrawObjectsOutstanding();
    const std::string data = Page([&](SURFOBJ* so) {
      BRUSHOBJ* black = PlatEngCreateDeviceBrush(dc_, 0, HS_NONE, 0);
      PATHOBJ* tri = Triangle();
      LINEATTRS line{};
      line.elWidth.l = 1;
      bool ok = stroke_(so, tri, nullptr, nullptr, black, nullptr, &line, kCopyPen);
      // A winding fill clipped by a rectangle.
      const RECTL band = {150, 50, 250, 400};
      CLIPOBJ* rect = PlatEngCreateClip(&band, 1, nullptr);
      ok = ok && fill_(so, tri, rect, black, nullptr, kCopyPen, FP_WINDINGMODE);
      // PatCopy of a rectangle, then within three clip rectangles.
      RECTL r = {10, 20, 110, 70};
      ok = ok && blt_(so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, black, nullptr, ROP4_PATCOPY);
      const RECTL three[3] = {{0, 0, 30, 100}, {40, 0, 60, 100}, {70, 0, 100, 100}};
      CLIPOBJ* complex = PlatEngCreateClip(three, 3, nullptr);
      RECTL square = {0, 0, 100, 100};
      ok = ok && blt_(so, nullptr, nullptr, complex, nullptr, &square, nullptr, nullptr, black, nullptr, ROP4_PATCOPY);
      // The user line type {2, 2}, then a style of no length.
      FLOAT_LONG dashes[2];
      dashes[0].l = dashes[1].l = 2;
      line.pstyle = dashes;
      line.cstyle = 2;
      ok = ok && stroke_(so, tri, nullptr, nullptr, black, nullptr, &line, kCopyPen);
      dashes[0].l = dashes[1].l = 0;
      ok = ok && stroke_(so, tri, nullptr, nullptr, black, nullptr, &line, kCopyPen);
      // A wide geometric stroke whose points lie inside the clip.
      LINEATTRS wide{};
      wide.fl = LA_GEOMETRIC;
      wide.elWidth.e = 40;
      XFORMOBJ* identity = PlatEngCreateXform(nullptr);
      const RECTL box = {0, 0, 310, 400};  // the pen reaches past x = 310
      CLIPOBJ* edge = PlatEngCreateClip(&box, 1, nullptr);
      ok = ok && stroke_(so, tri, edge, identity, black, nullptr, &wide, kCopyPen);
      // A hatch brush fills with its downloaded pattern.
      BRUSHOBJ* hatch = PlatEngCreateDeviceBrush(dc_, 0, HS_CROSS, 0);
      ok = ok && fill_(so, tri, nullptr, hatch, nullptr, kCopyPen, FP_ALTERNATEMODE);
      EXPECT_NE(BRUSHOBJ_pvGetRbrush(hatch), nullptr);
      PlatEngDeleteBrush(hatch);
      PlatEngDeleteXform(identity);
      for (CLIPOBJ* c : {rect, complex, edge}) PlatEngDeleteClip(c);
      EngDeletePath(tri);
      PlatEngDeleteBrush(black);
      return ok;
    });
    EXPECT_EQ(PlatEngDrawObjectsOutstanding(), objects);
    const pcltok::Result r = pcltok::Tokenize(data);
    ASSERT_TRUE(r.ok()) << r.error << " at " << r.errorOffset;
    ExpectModesPaired(r);
    const std::string t = pcltok::Joined(data);
    EXPECT_THAT(t, HasSubstr("PE<=100,100,200,0,-100,100,-100,-100;"));
    EXPECT_THAT(t, HasSubstr("IW150,400,250,50 PE<=100,100; PM PE200,0,-100,100,-100,-100; PM2 FP1"));
    EXPECT_THAT(t, HasSubstr("PE<=10,20; RR100,50"));
    EXPECT_THAT(t, HasSubstr("PM2 IW0,100,30,0 FP1 IW40,100,60,0 FP1 IW70,100,100,0 FP1"));
    EXPECT_THAT(t, HasSubstr("UL8,50,50 LT8,2,1"));
    EXPECT_THAT(t, HasSubstr("LT; PE<=100,100"));
    EXPECT_THAT(t, HasSubstr("IW0,400,310,0 PE<=100,100"));
    EXPECT_THAT(t, testing::ContainsRegex("ESC\\*c1g[0-9]+W.* FT22,1"));
    PlatEngDeleteDevice(dc_);
    dc_ = 0;
    EXPECT_EQ(PlatPoolOutstandingTag(kPoolTag), 0u);
  }
}

}  // namespace
