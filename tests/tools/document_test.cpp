// The document reader's drawing operations: what it takes and the defaults it fills
// in, and every kind of refusal with the place it names.
#include <gtest/gtest.h>

#include <string>

#include "document.h"

namespace {

using tools::DrawOp;
using tools::OpKind;

// A one-page document with these operations.
std::string Page(const std::string& ops) { return R"({"pages": [{"ops": [)" + ops + "]}]}"; }

// Hands the text straight to the reader, with no file in between.
bool Parse(const std::string& json, tools::Document* doc, std::string* error) {
  return tools::ParseDocument(json, doc, error);
}

TEST(DocumentOps, ReadsEachOperationWithItsDefaults) {
  tools::Document doc;
  std::string error;
  ASSERT_TRUE(Parse(Page(R"({"op": "line", "from": [1, 2], "to": [3.5, -4]},
      {"op": "polyline", "points": [[0, 0], [10, 0], [10, 10]], "closed": true, "brush": "#FF8000"},
      {"op": "bezier", "points": [[0, 0], [1, 1], [2, 1], [3, 0]], "pen": {"width": 0.5, "style": "dash",
       "cap": "flat", "join": "miter", "miter-limit": 4, "color": "#0000ff"}},
      {"op": "polygon", "points": [[0, 0], [5, 0], [0, 5]], "fill": "winding", "pen": "none", "brush": "#000000"},
      {"op": "rectangle", "rect": [10, 20, 30, 40], "mix": "xorpen"},
      {"op": "save"}, {"op": "clip-rect", "rect": [0, 0, 100, 100]},
      {"op": "clip-path", "path": {"op": "ellipse", "rect": [0, 0, 50, 25]}}, {"op": "restore"},
      {"op": "line", "from": [0, 0], "to": [1, 1], "pen": {"dashes": [2, 1, 0.5, 1]}})"),
                    &doc, &error))
      << error;
  // A reference into doc, so doc must not be parsed into again while it is used.
  const std::vector<DrawOp>& ops = doc.pages[0].ops;
  // Stops the test here on a wrong count, because the lines below index without a check.
  ASSERT_EQ(ops.size(), 10u);
  EXPECT_EQ(ops[0].kind, OpKind::Line);
  EXPECT_EQ(ops[0].points[1].x, 3.5);
  EXPECT_EQ(ops[0].points[1].y, -4);
  EXPECT_TRUE(ops[0].hasPen);  // a black solid pen of 1 point, round, copy-pen
  EXPECT_EQ(ops[0].pen.width, 1);
  EXPECT_EQ(ops[0].pen.color, 0u);
  EXPECT_EQ(ops[0].pen.cap, tools::LineCap::Round);
  EXPECT_EQ(ops[0].mix, tools::kMixCopyPen);
  // A line cannot be filled; the second test expects a brush on it to be refused as an unknown
  // key.
  EXPECT_FALSE(ops[0].hasBrush);
  EXPECT_TRUE(ops[1].closed);
  EXPECT_EQ(ops[1].brush, 0x0080FFu);  // red in the low byte
  // The pen object sets every one of these away from its default, so a key that was ignored would
  // show.
  EXPECT_EQ(ops[2].pen.style, tools::LineStyle::Dash);
  EXPECT_EQ(ops[2].pen.cap, tools::LineCap::Flat);
  EXPECT_EQ(ops[2].pen.join, tools::LineJoin::Miter);
  EXPECT_EQ(ops[2].pen.miterLimit, 4);
  // #0000ff is pure blue, which lands in the high byte. The lower-case digits show that either
  // case is taken.
  EXPECT_EQ(ops[2].pen.color, 0xFF0000u);
  EXPECT_TRUE(ops[3].winding);
  // Drawn figures get a pen unless the text says "none".
  EXPECT_FALSE(ops[3].hasPen);
  // The JSON has no "closed" key here: a polygon is closed by its kind, while the polyline above
  // had to ask for it.
  EXPECT_TRUE(ops[3].closed);
  EXPECT_EQ(ops[4].mix, tools::kMixXorPen);
  // A rectangle is given as left, top, width and height, so the fourth number is the height itself
  // and not a bottom edge, which would make it 20.
  EXPECT_EQ(ops[4].height, 40);
  EXPECT_EQ(ops[7].kind, OpKind::ClipPath);
  // The figure of a clip path sits in a list inside its operation and does not count among the
  // page's ten.
  ASSERT_EQ(ops[7].path.size(), 1u);
  EXPECT_EQ(ops[7].path[0].kind, OpKind::Ellipse);
  // A clip figure only bounds an area, so it does not get the default pen.
  EXPECT_FALSE(ops[7].path[0].hasPen);
  // Giving dashes without a style is enough to select the user style.
  EXPECT_EQ(ops[9].pen.style, tools::LineStyle::User);
  EXPECT_EQ(ops[9].pen.dashes.size(), 4u);
  // The operation remembers its place on the page, counted from 0.
  EXPECT_EQ(ops[9].index, 9u);
}

// An error starts with the place of the fault, written as a path of keys and positions counted
// from 0: /pages/1/ops/1/x is the key x in the second operation of the second page. Faults found
// before there is a document tree, such as bad syntax or nesting that is too deep, give a line and
// column instead.
TEST(DocumentOps, RefusesWithThePlaceAndTheFault) {
  struct Case {
    std::string json;
    // Only the start is compared, so a case can stop before the part of a message that lists all
    // choices.
    const char* message;  // the start of the error
  };
  // The case using this puts it inside an object, an array and another object, three levels
  // already. The fourteenth bracket is then level 17, the first beyond the limit of 16; with 19
  // characters before the first bracket, it stands in column 33.
  const std::string deep = std::string(17, '[') + std::string(17, ']');
  // Several cases sit just past a limit. The rectangle starting at 14000 with width 401 would end
  // at 14401, beyond the 14400 a coordinate may reach, so its width is refused although it is
  // small. Eleven dash lengths are fewer than 16, but an odd count stops at 9. The number 1e400 is
  // too large for a double, and column 30 is its last digit. In the last case the key a/b~ appears
  // as a~1b~0, because a slash in a key would look like a separator.
  const Case cases[] = {
      // Unknown operations and keys.
      {Page(R"({"op": "circle"})"), "/pages/0/ops/0/op: must be one of \"line\""},
      {Page(R"({"from": [0, 0]})"), "/pages/0/ops/0: an operation needs \"op\""},
      {Page(R"(3)"), "/pages/0/ops/0: an operation must be an object, not number"},
      {Page(R"({"op": "line", "from": [0, 0], "to": [1, 1], "rect": [0, 0, 1, 1]})"),
       "/pages/0/ops/0/rect: unknown key for the operation \"line\""},
      {Page(R"({"op": "line", "from": [0, 0], "to": [1, 1], "brush": "#000000"})"),
       "/pages/0/ops/0/brush: unknown key"},
      {Page(R"({"op": "save", "pen": {}})"), "/pages/0/ops/0/pen: unknown key"},
      {Page(R"({"op": "line", "from": [0, 0], "to": [1, 1], "pen": {"colour": "#000000"}})"),
       "/pages/0/ops/0/pen/colour: unknown key (a pen holds"},
      {R"({"pages": [{"ops": []}, {"ops": [{"op": "save"}, {"op": "clip-rect", "rect": [0, 0, 1, 1], "x": 1}]}]})",
       "/pages/1/ops/1/x: unknown key"},
      // Wrong types.
      {Page(R"({"op": "line", "from": [0, 0], "to": [1, "1"]})"), "/pages/0/ops/0/to/1: must be a number, not string"},
      {Page(R"({"op": "line", "from": [0], "to": [1, 1]})"), "/pages/0/ops/0/from: a point must be an array of two"},
      {Page(R"({"op": "polyline", "points": {}})"), "/pages/0/ops/0/points: must be an array of points, not object"},
      {Page(R"({"op": "polyline", "points": [[0, 0], [1, 1]], "closed": 1})"),
       "/pages/0/ops/0/closed: must be true or false, not number"},
      {Page(R"({"op": "rectangle", "rect": [0, 0, 1, 1], "pen": 2})"),
       "/pages/0/ops/0/pen: a pen must be an object or \"none\""},
      {Page(R"({"op": "rectangle", "rect": [0, 0, 1, 1], "brush": "red"})"),
       "/pages/0/ops/0/brush: a colour must be a string \"#RRGGBB\""},
      {Page(R"({"op": "rectangle", "rect": [0, 0, 1, 1], "brush": "#12345g"})"), "/pages/0/ops/0/brush: a colour"},
      {Page(R"({"op": "rectangle", "rect": [0, 0, 1, 1], "mix": "copy"})"), "/pages/0/ops/0/mix: must be one of"},
      {Page(R"({"op": "polygon", "points": [[0, 0], [1, 0], [0, 1]], "fill": "even-odd"})"),
       "/pages/0/ops/0/fill: must be one of \"alternate\", \"winding\""},
      {R"({"pages": [{"ops": {}}]})", "/pages/0/ops: must be an array of operations, not object"},
      // Numbers out of range.
      {Page(R"({"op": "line", "from": [0, 0], "to": [1, 1], "pen": {"width": -2}})"),
       "/pages/0/ops/0/pen/width: must be a number from 0 to 144, not -2"},
      {Page(R"({"op": "line", "from": [0, 0], "to": [1, 1], "pen": {"width": 145}})"), "/pages/0/ops/0/pen/width"},
      {Page(R"({"op": "line", "from": [0, 14401], "to": [1, 1]})"),
       "/pages/0/ops/0/from/1: must be a number from -14400 to 14400"},
      {Page(R"({"op": "line", "from": [0, 0], "to": [1e300, 1]})"), "/pages/0/ops/0/to/0: must be a number from"},
      {Page(R"({"op": "rectangle", "rect": [14000, 0, 401, 1]})"), "/pages/0/ops/0/rect/2: must be a number from 0 to 400"},
      {Page(R"({"op": "rectangle", "rect": [0, 0, -1, 1]})"), "/pages/0/ops/0/rect/2: must be a number from 0"},
      {Page(R"({"op": "line", "from": [0, 0], "to": [1, 1], "pen": {"miter-limit": 0.5}})"),
       "/pages/0/ops/0/pen/miter-limit: must be a number from 1 to 100"},
      {Page(R"({"op": "line", "from": [0, 0], "to": [1, 1], "pen": {"dashes": [1, 721]}})"),
       "/pages/0/ops/0/pen/dashes/1: must be a number from 0 to 720"},
      {Page(R"({"op": "line", "from": [0, 0], "to": [1, 1], "pen": {"dashes": [0, 0]}})"),
       "/pages/0/ops/0/pen/dashes: the dashes and gaps add up to nothing"},
      {Page(R"({"op": "line", "from": [0, 0], "to": [1, 1], "pen": {"dashes": []}})"),
       "/pages/0/ops/0/pen/dashes: must be an array of 1 to 16 lengths"},
      {Page(R"({"op": "line", "from": [0, 0], "to": [1, 1], "pen": {"dashes": [1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1]}})"),
       "/pages/0/ops/0/pen/dashes: must be an array of 1 to 16 lengths"},
      {Page(R"({"op": "line", "from": [0, 0], "to": [1, 1], "pen": {"dashes": [1,1,1,1,1,1,1,1,1,1,1]}})"),
       "/pages/0/ops/0/pen/dashes: an odd number of lengths is at most 9"},
      // Shapes that are not whole.
      {Page(R"({"op": "line", "from": [0, 0]})"), "/pages/0/ops/0: a line needs \"from\" and \"to\""},
      {Page(R"({"op": "polygon", "points": [[0, 0], [1, 1]]})"), "/pages/0/ops/0/points: needs at least 3 points"},
      {Page(R"({"op": "bezier", "points": [[0, 0], [1, 1], [2, 2], [3, 3], [4, 4]]})"),
       "/pages/0/ops/0/points: a Bézier curve is a start point and three points per segment"},
      {Page(R"({"op": "ellipse"})"), "/pages/0/ops/0: the operation needs \"rect\""},
      {Page(R"({"op": "polyline", "points": [[0, 0], [1, 1]], "brush": "#000000"})"),
       "/pages/0/ops/0/brush: only a closed figure is filled"},
      {Page(R"({"op": "line", "from": [0, 0], "to": [1, 1], "pen": {"style": "user"}})"),
       "/pages/0/ops/0/pen/style: the style \"user\" needs \"dashes\""},
      {Page(R"({"op": "line", "from": [0, 0], "to": [1, 1], "pen": {"style": "dot", "dashes": [1]}})"),
       "/pages/0/ops/0/pen/dashes: dashes go with the style \"user\""},
      // Clip paths and the clip stack.
      {Page(R"({"op": "clip-path"})"), "/pages/0/ops/0: a clip path needs \"path\""},
      {Page(R"({"op": "clip-path", "path": {"op": "line", "from": [0, 0], "to": [1, 1]}})"),
       "/pages/0/ops/0/path/op: a clip path is a \"polygon\""},
      {Page(R"({"op": "clip-path", "path": {"op": "polyline", "points": [[0, 0], [1, 1]]}})"),
       "/pages/0/ops/0/path/closed: a clip path must be closed"},
      {Page(R"({"op": "clip-path", "path": {"op": "ellipse", "rect": [0, 0, 1, 1], "brush": "#000000"}})"),
       "/pages/0/ops/0/path/brush: unknown key"},
      {Page(R"({"op": "clip-path", "path": {"op": "clip-rect", "rect": [0, 0, 1, 1]}})"),
       "/pages/0/ops/0/path/op: a clip path is"},
      {Page(R"({"op": "save"}, {"op": "restore"}, {"op": "restore"})"), "/pages/0/ops/2: a restore without a save"},
      {Page([] {
         std::string s;
         // Writes 33 saves with a comma before each but the first. The first 32 are allowed, so
         // the fault is at position 32.
         for (int i = 0; i < 33; ++i) s += std::string(i ? "," : "") + R"({"op": "save"})";
         return s;
       }()),
       "/pages/0/ops/32: more than 32 saves without a restore"},
      // A number no double holds: the parser's own fault, with the place.
      {"{\"pages\": [{\"ops\": [\n {\"op\": \"line\", \"from\": [1e400, 0], \"to\": [1, 1]}]}]}",
       "not a JSON document: line 2, column 30: "},
      // Nesting and size.
      {R"({"pages": [{"ops": )" + deep + "}]}", "line 1, column 33: nested deeper than 16 arrays and objects"},
      {std::string(tools::kMaxDocumentBytes + 1, ' '), "larger than 64 MiB"},
      // Places escaped as JSON pointers.
      {R"({"pages": [{"a/b~": 1}]})", "/pages/0/a~1b~0: unknown key"},
  };
  for (const Case& c : cases) {
    // Cut to 200 characters, because one case is a text of more than 64 MiB that would otherwise
    // fill the log.
    SCOPED_TRACE(c.json.substr(0, 200));
    // A new document and error for each case, so that no message is left over from the one before.
    tools::Document doc;
    std::string error;
    EXPECT_FALSE(Parse(c.json, &doc, &error));
    // rfind with position 0 can match only at the very start, which makes this a prefix test. A
    // message that merely contains the text further on fails.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
  }
}

// Brackets inside a string are text and must not count as nesting. The name holds a long run of
// each kind with an escaped quote between them; a scan that took this quote for the end of the
// string would count the braces after it and refuse the document.
TEST(DocumentOps, NestingUpToTheLimitAndBracketsInStringsAreTaken) {
  tools::Document doc;
  std::string error;
  // 16 levels: the document, pages, a page, ops, an op, a clip path, its points, a point...
  EXPECT_TRUE(Parse(R"({"name": "[[[[[[[[[[[[[[[[[[\"{{{{{{{{{{{{{{{{{{{{", "pages": [{}]})", &doc, &error)) << error;
  // Real nesting through a clip path, the operation that holds another figure inside it, has to
  // stay within the limit as well.
  EXPECT_TRUE(Parse(Page(R"({"op": "clip-path", "path": {"op": "polygon", "points": [[0, 0], [1, 0], [0, 1]]}})"), &doc,
                    &error))
      << error;
}

}  // namespace
