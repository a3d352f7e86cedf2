// The cover sheet: the comment's display lines, and the cover-sheet dialog reached from
// Fax Setup, with its preview sampled as pixels.
#include "fax/cvrsheet.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fax/faxsetup.h"
#include "faxdlg_fixture.h"
#include "support/testroot.h"

using namespace faxtest;

namespace {

// The list starts with an old line to prove that SplitCommentLines empties it first; otherwise
// "left over" would lead each result.
std::vector<std::string> Lines(const char* text, UINT codePage = 1252) {
  OXObList list(10);
  list.AppendItem(new TextLine("left over"));
  SplitCommentLines(text, list, codePage);
  std::vector<std::string> out;
  for (POSITION pos = list.FirstPosition(); pos;) out.push_back(list.Next<TextLine>(pos)->Text());
  list.DeleteItems();
  return out;
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

TEST(CommentLines, SplitAndWrap) {
  using V = std::vector<std::string>;
  // 49 + 1 + 10 = 60 characters: the break falls after the blank, which stays at the end of the
  // first line.
  std::string sixty = Repeat('a', 49) + " " + Repeat('b', 10);
  // 30 + 1 + 25 = 56 characters, already enough to be broken at the blank, whereas the run of 55
  // below stays whole. Without a blank the cut comes at 56, so 120 gives 56, 56 and 8.
  std::string blank56 = Repeat('c', 30) + " " + Repeat('d', 25);
  struct Case {
    std::string text;
    V lines;
  } cases[] = {
      {Repeat('x', 120), {Repeat('x', 56), Repeat('x', 56), Repeat('x', 8)}},
      {sixty, {Repeat('a', 49) + " ", Repeat('b', 10)}},
      {Repeat('e', 55), {Repeat('e', 55)}},
      {blank56, {Repeat('c', 30) + " ", Repeat('d', 25)}},
      {"one\r\n\r\ntwo\n\nthree\r", {"one", "two", "three"}},
      {"\r\n\r\n", {}},
      {"", {}},
  };
  // Runs of CR and LF act as one break, so blank lines vanish and text made only of breaks gives
  // no lines.
  for (const auto& c : cases) EXPECT_EQ(Lines(c.text.c_str()), c.lines) << c.text;
}

TEST(CommentLines, NeverCutInsideADoubleByteCharacter) {
  // 54 single bytes and then double-byte characters: byte 55 is a lead byte, so the
  // first line ends before it.
  std::string text = Repeat('k', 55);
  // The lead byte 0x88 lands at index 55, so a cut at 56 would part it from its trail byte. The
  // line ends at 55 instead, and the four pairs make up the second line of 8 bytes.
  for (int i = 0; i < 4; ++i) text += "\x88\xA0";
  auto lines = Lines(text.c_str(), 932);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], Repeat('k', 55));
  EXPECT_EQ(lines[1].size(), 8u);
  // A trail byte that looks like a lead byte does not move the cut.
  std::string pairs;
  // 0x81 is valid as both lead and trail byte in code page 932, so only counting pairs from the
  // start tells them apart. 56 bytes is 28 whole pairs, and the cut stays there.
  for (int i = 0; i < 30; ++i) pairs += "\x81\x81";
  lines = Lines(pairs.c_str(), 932);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 56u);
  // In a single-byte code page the same bytes are cut at 56.
  EXPECT_EQ(Lines(text.c_str(), 1252)[0].size(), 56u);
}

// Pixels darker than mid-gray inside a rectangle of the preview.
int Dark(const plat::gdi::Image& img, RECT r) {
  // The right and bottom edges are excluded, as usual for a RECT, and a pixel counts only if all
  // three channels are below 128.
  int n = 0;
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.left; x < r.right; ++x) {
      COLORREF c = img.Pixel(x, y);
      if (c != CLR_INVALID && GetRValue(c) < 128 && GetGValue(c) < 128 && GetBValue(c) < 128) ++n;
    }
  return n;
}

// GetWindowRect answers in screen coordinates; mapping both corners moves them into the dialog's
// client area, where the recorded drawing is cut out. Call it from a step, while the dialog is
// open.
plat::gdi::Image Preview(HWND dialog) {
  RECT area{};
  GetWindowRect(GetDlgItem(dialog, IDC_PREVIEW), &area);
  MapWindowPoints(0, dialog, reinterpret_cast<POINT*>(&area), 2);
  return plat::gdi::RenderRecord(plat::gdi::WindowRecord(dialog), area);
}

// These rectangles are tied to the preview's layout. If the layout moves, move them too, or the
// checks for zero dark pixels would pass on an empty spot.
constexpr RECT kRecipientLine{61, 51, 270, 61};
constexpr RECT kCommentLine{28, 231, 200, 243};
constexpr RECT kSenderName{128, 157, 270, 169};

// Steps are lined up first and carried out once Run() opens Fax Setup, so a test reads its results
// after Run(). Each test must end by closing the cover sheet and then Fax Setup.
class CoverSheetDialog : public FaxDialogTest {
 protected:
  // Opens Fax Setup with typed recipients, then the cover-sheet dialog; steps then
  // work on the cover sheet, and end passes the end of Fax Setup.
  void OpenWith(int recipients) {
    for (int i = 0; i < recipients; ++i) {
      std::u16string name = u"Name" + plat::Utf8ToWide(std::to_string(10 + i));
      // The name is captured by value because the loop variable is gone by the time the step runs.
      Step([name](HWND d) {
        TypeInto(d, IDC_TYPEDNAME, name);
        TypeInto(d, IDC_TYPEDNUMBER, u"555");
      });
      StepClick(IDC_TYPEDADD);
    }
    StepClick(IDC_COVERSHEET);
    StepClick(IDC_COVERSETUP);
  }
  // Job 7 is also the job whose key is read back in the storing test, so the two must match. The
  // result is the id of the button that closed Fax Setup.
  int Run() { return RunFaxSetup(0, kPrinterKey, 7, kSetupMode, nullptr); }
};

TEST_F(CoverSheetDialog, PreviewFollowsTheOptions) {
  OpenWith(1);
  int recipientOn = 0, recipientOff = 0, commentBefore = 0, commentAfter = 0, senderOn = 0, senderOff = 0;
  // Starts as true so that the final check fails if the step that reads it is not reached.
  bool editEnabledAfter = true;
  SIZE area{};
  Step([&](HWND d) {
    RECT rc{};
    GetWindowRect(GetDlgItem(d, IDC_PREVIEW), &rc);
    area = SIZE{rc.right - rc.left, rc.bottom - rc.top};
    plat::gdi::Image img = Preview(d);
    recipientOn = Dark(img, kRecipientLine);
    commentBefore = Dark(img, kCommentLine);
    TypeInto(d, IDC_SENDERNAME, u"Front Desk");
    TypeInto(d, IDC_COMMENTS, u"Please call back\rThanks");
  });
  // Sampling waits for a step after the typing, which gives the dialog a chance to redraw the
  // preview in between.
  Step([&](HWND d) {
    plat::gdi::Image img = Preview(d);
    commentAfter = Dark(img, kCommentLine);
    senderOn = Dark(img, kSenderName);
    // A click flips the box, so the recipient's name and the sender's name have to start ticked
    // for their lines to go blank.
    for (int id : {IDC_CHECKRECIPNAME, IDC_CHECKRECIPFAX, IDC_CHECKRECIPCOMPANY, IDC_CHECKRECIPDEPT, IDC_CHECKSENDERNAME})
      ClickButton(d, id);
  });
  Step([&](HWND d) {
    plat::gdi::Image img = Preview(d);
    recipientOff = Dark(img, kRecipientLine);
    senderOff = Dark(img, kSenderName);
    editEnabledAfter = IsWindowEnabled(GetDlgItem(d, IDC_SENDERNAME));
    auto texts = plat::gdi::WindowTexts(d);
    // The two parts typed around the CR must be drawn as separate texts, not as one string.
    EXPECT_NE(std::find(texts.begin(), texts.end(), u"Please call back"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), u"Thanks"), texts.end());
    ClickButton(d, IDCANCEL);
  });
  StepClick(IDCANCEL);
  ASSERT_EQ(Run(), IDCANCEL);
  EXPECT_EQ(area.cx, kPreviewWidth);
  EXPECT_EQ(area.cy, kPreviewHeight);
  EXPECT_GT(recipientOn, 0) << "name and number of the recipient";
  EXPECT_EQ(recipientOff, 0) << "every recipient field switched off";
  EXPECT_EQ(commentBefore, 0);
  EXPECT_GT(commentAfter, 0) << "the comment line appears";
  EXPECT_GT(senderOn, 0);
  EXPECT_EQ(senderOff, 0) << "Sender Name unchecked leaves the value empty";
  EXPECT_FALSE(editEnabledAfter);
}

TEST_F(CoverSheetDialog, PreviewShowsTenRecipientsAndNineCommentLines) {
  OpenWith(12);
  std::vector<std::u16string> texts;
  Step([](HWND d) {
    std::u16string comment;
    // Eleven lines and twelve recipients both exceed what the preview has room for; it shows the
    // first limit, 9, and the second, 10.
    for (int i = 1; i <= 11; ++i) comment += u"line " + plat::Utf8ToWide(std::to_string(i)) + u"\r";
    TypeInto(d, IDC_COMMENTS, comment);
  });
  Step([&](HWND d) {
    texts = plat::gdi::WindowTexts(d);
    ClickButton(d, IDCANCEL);
  });
  StepClick(IDCANCEL);
  ASSERT_EQ(Run(), IDCANCEL);
  int recipients = 0, lines = 0;
  for (const auto& t : texts) {
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    if (t.rfind(u"Name", 0) == 0) ++recipients;
    if (t.rfind(u"line ", 0) == 0) ++lines;
  }
  EXPECT_EQ(recipients, 10);
  EXPECT_EQ(lines, 9);
}

TEST_F(CoverSheetDialog, OkStoresAtOnceAndCancelKeepsTheStoredValues) {
  OpenWith(1);
  Step([](HWND d) {
    // The control character 0x01 is dropped on the way to storage, leaving "Desk One"; the CR in
    // the comment is stored as CR LF.
    TypeInto(d, IDC_SENDERNAME, u"Desk\x01 One");
    TypeInto(d, IDC_SENDERFAX, u"555-0100");
    TypeInto(d, IDC_COMMENTS, u"Hi\rthere");  // Enter types a CR
    // Starts clear and is stored as 1, while the date box below starts ticked and is stored as 0.
    // The recipient name box is left alone and stays 1.
    ClickButton(d, IDC_CHECKRECIPDEPT);
    ClickButton(d, IDC_CHECKDATETIME);
  });
  StepClick(IDOK);
  StepClick(IDCANCEL);  // Fax Setup cancelled: the cover sheet stays stored
  ASSERT_EQ(Run(), IDCANCEL);
  // Both keys stay open through the second run, and ReadCoverSheet fetches the values again after
  // it.
  HKEY faxKey = CreateFaxKey(kPrinterKey), jobKey = CreateJobKey(kPrinterKey, 7);
  CoverSheetInfo info;
  ReadCoverSheet(faxKey, jobKey, info);
  EXPECT_STREQ(info.SenderName, "Desk One");
  EXPECT_STREQ(info.SenderFaxNumber, "555-0100");
  EXPECT_STREQ(info.SenderComments, "Hi\r\nthere");
  EXPECT_EQ(info.CheckRecipDept, 1u);
  EXPECT_EQ(info.CheckDateTime, 0u);
  EXPECT_EQ(info.CheckRecipName, 1u);

  // A cancelled cover sheet changes nothing.
  OpenWith(0);
  Step([](HWND d) {
    TypeInto(d, IDC_SENDERNAME, u"Other");
    ClickButton(d, IDC_CHECKRECIPNAME);
  });
  StepClick(IDCANCEL);
  StepClick(IDCANCEL);
  ASSERT_EQ(Run(), IDCANCEL);
  CoverSheetInfo again;
  ReadCoverSheet(faxKey, jobKey, again);
  EXPECT_STREQ(again.SenderName, "Desk One");
  EXPECT_EQ(again.CheckRecipName, 1u);
  RegCloseKey(faxKey);
  RegCloseKey(jobKey);
}

TEST_F(CoverSheetDialog, PreviewWritesAsPng) {
  OpenWith(2);
  std::string file = plat::RootFolder() + "/preview.png";
  bool written = false;
  Step([&](HWND d) {
    // Rendering needs the live dialog, so the file is written inside the step and examined after
    // the run.
    written = plat::gdi::WritePng(Preview(d), file);
    ClickButton(d, IDCANCEL);
  });
  StepClick(IDCANCEL);
  ASSERT_EQ(Run(), IDCANCEL);
  ASSERT_TRUE(written);
  std::string png = testsupport::ReadHostFile(file);
  ASSERT_GT(png.size(), 8u);
  // A PNG signature is 8 bytes long, with the letters in bytes 1 to 3 after a non-text first byte.
  EXPECT_EQ(png.substr(1, 3), "PNG");
}

}  // namespace
