// Every sample document drawn through the sample printers' graphics DLL as quadrell
// print draws it: each page's page data (the renderer's data records) must enter and
// leave HP-GL/2 in pairs and hold nothing the strict tokenizer refuses, and every
// operation must reach the driver.
#include <gtest/gtest.h>
#include <plat/win32.h>
#include <plat/winddi.h>

#include <filesystem>
#include <string>

#include "document.h"
#include "page_drawing.h"
#include "support/pcl_tokens.h"
#include "support/testroot.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned char kDataRecord = 4;

struct PageDraw {
  const std::vector<tools::DrawOp>* ops;
  tools::DeviceSpace space;
  tools::DrawHooks hooks;
  tools::PageOutcome outcome;
  std::string error;
};

BOOL Draw(SURFOBJ* surface, void* context) {
  auto* d = static_cast<PageDraw*>(context);
  d->outcome = {};
  d->hooks.surface = surface;
  return tools::DrawPage(*d->ops, d->space, d->hooks, &d->outcome, &d->error);
}

// The page data of the records so far, which are then dropped.
std::string TakePageData(HANDLE printer) {
  std::string data;
  for (DWORD i = 0; i < PlatEngRecordCount(printer); ++i) {
    DWORD n = 0;
    const BYTE* r = PlatEngRecord(printer, i, &n);
    if (n && r[0] == kDataRecord) data.append(reinterpret_cast<const char*>(r + 1), n - 1);
  }
  PlatEngClearRecords(printer);
  return data;
}

// ESC%0B / ESC%1B enter HP-GL/2; ESC%0A / ESC%1A leave it; entries and exits must
// alternate. The driver flushes a page before it writes the switch back to PCL, so a
// page may end in HP-GL/2 with the exit leading the next page's data (the spooler side's
// page footer leaves HP-GL/2 in any case): the mode carries from page to page.
void CheckHpglPairs(const pcltok::Result& t, const std::string& where, bool* inHpgl, int* entries) {
  for (const pcltok::Token& tok : t.tokens) {
    if (tok.kind != pcltok::Kind::Escape) continue;
    if (tok.text == "ESC%0B" || tok.text == "ESC%1B") {
      EXPECT_FALSE(*inHpgl) << where << ": HP-GL/2 entered twice at " << tok.offset;
      *inHpgl = true;
      ++*entries;
    } else if (tok.text == "ESC%0A" || tok.text == "ESC%1A") {
      EXPECT_TRUE(*inHpgl) << where << ": HP-GL/2 left without being entered at " << tok.offset;
      *inHpgl = false;
    }
  }
}

class SampleDocuments : public testing::TestWithParam<const char*> {};

TEST_P(SampleDocuments, EveryVectorPagePrintsCleanHpgl) {
  const std::string model = GetParam();
  const std::string samples = testsupport::BinDir() + "/../samples/";
  testsupport::ProgramResult r = testsupport::RunQuadrell("install P '" + samples + model + ".pdd' --port /dev/null");
  ASSERT_EQ(r.rc, 0) << r.err;
  HANDLE dc = PlatEngCreateDevice(u"P", nullptr);
  ASSERT_NE(dc, 0u);
  const HANDLE printer = PlatEngDevicePrinter(dc);
  size_t vectorPages = 0;
  for (const auto& entry : fs::directory_iterator(testsupport::SourceDir() + "/samples/documents")) {
    const std::string path = entry.path().string();
    SCOPED_TRACE(path);
    tools::Document doc;
    std::string error;
    ASSERT_TRUE(tools::ReadDocument(path, &doc, &error)) << error;
    ASSERT_TRUE(PlatEngStartDoc(dc, u"sample", 1));
    TakePageData(printer);
    bool inHpgl = false;
    for (size_t i = 0; i < doc.pages.size(); ++i) {
      const std::string where = entry.path().filename().string() + " page " + std::to_string(i + 1);
      PageDraw d{&doc.pages[i].ops, tools::DeviceSpace::Of(*PlatEngDeviceCaps(dc)), tools::DrawHooks::Of(dc), {}, {}};
      ASSERT_TRUE(PlatEngPage(dc, Draw, &d)) << where << ": " << d.error;
      for (const tools::NotDrawn& n : d.outcome.notDrawn)
        ADD_FAILURE() << where << ": operation " << n.op << " not drawn: " << n.call << ": " << n.why;
      const std::string data = TakePageData(printer);
      const pcltok::Result t = pcltok::Tokenize(data, inHpgl ? pcltok::Mode::Hpgl : pcltok::Mode::Pcl);
      EXPECT_TRUE(t.ok()) << where << ": " << t.error << " at " << t.errorOffset;
      int entries = 0;
      CheckHpglPairs(t, where, &inHpgl, &entries);
      if (doc.pages[i].ops.empty()) continue;
      vectorPages++;
      EXPECT_GT(entries, 0) << where << ": no HP-GL/2";
      EXPECT_EQ(d.outcome.drawn + d.outcome.clipped, doc.pages[i].ops.size() - [&] {
        size_t n = 0;  // the clip operations draw nothing themselves
        for (const tools::DrawOp& op : doc.pages[i].ops) n += op.kind >= tools::OpKind::ClipRect;
        return n;
      }()) << where;
    }
    ASSERT_TRUE(PlatEngEndDoc(dc, 0));
    TakePageData(printer);
  }
  EXPECT_GE(vectorPages, 3u);
  PlatEngDeleteDevice(dc);
}

INSTANTIATE_TEST_SUITE_P(Printers, SampleDocuments, testing::Values("qlx600", "qcx450"));

}  // namespace
