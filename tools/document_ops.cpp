// The drawing operations of a document page. Each operation is an object with "op"
// naming it and only the keys that operation takes; numbers are bounded so that a
// converted coordinate or width always fits the engine's fixed-point and the driver's
// values (docs/document-format.md).
#include "document_ops.h"

#include <cmath>
#include <cstdio>

namespace tools {

// Reads a page's "ops" array into DrawOp records, refusing the page at the first fault. ReadOps
// walks the array, gives each element its own OpReader and keeps the balance of saves and
// restores, which no single operation can see. An OpReader holds the operation's place and the
// caller's error string; its ReadOp settles the kind first, reads the keys that kind takes through
// the typed readers, then checks what depends on several keys at once. PointerTo builds the places
// that messages start with.
std::string PointerTo(const std::string& base, const std::string& key) {
  std::string out = base + "/";
  for (char c : key) {
    // Escaping in one pass keeps the '~' of an added "~1" from being escaped again: the key
    // "a/b~c" becomes "a~1b~0c".
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

namespace {

// Prints a limit for a message without trailing zeros: 14400 gives "14400", where std::to_string
// would give "14400.000000".
std::string Number(double v) {
  char buf[32];
  snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// One operation's reader: the place of the operation and the first fault found.
class OpReader {
 public:
  OpReader(std::string where, std::string* error) : where_(std::move(where)), error_(error) {}

  // The result is always false, so a reader can report a fault and leave in one return statement.
  bool Fail(const std::string& at, const std::string& what) {
    *error_ = at + ": " + what;
    return false;
  }
  std::string At(const std::string& key) const { return PointerTo(where_, key); }

  // Both limits are included, and integers are accepted as well as fractions. `out` is written
  // only on success, so a refused number leaves the default in place.
  bool ReadNumber(const json& v, const std::string& at, double lo, double hi, double* out) {
    if (!v.is_number()) return Fail(at, "must be a number, not " + std::string(v.type_name()));
    const double d = v.get<double>();
    // A NaN would slip through the two comparisons, as both are false for it; isfinite stops it.
    if (!std::isfinite(d) || d < lo || d > hi)
      return Fail(at, "must be a number from " + Number(lo) + " to " + Number(hi) + ", not " + v.dump());
    *out = d;
    return true;
  }

  bool ReadPoint(const json& v, const std::string& at, DocPoint* p) {
    if (!v.is_array() || v.size() != 2) return Fail(at, "a point must be an array of two numbers [x, y]");
    // The && skips y once x has failed, so the message about x is not overwritten.
    return ReadNumber(v[0], at + "/0", -kMaxCoordinate, kMaxCoordinate, &p->x) &&
           ReadNumber(v[1], at + "/1", -kMaxCoordinate, kMaxCoordinate, &p->y);
  }

  bool ReadPoints(const json& v, const std::string& at, size_t least, std::vector<DocPoint>* out) {
    if (!v.is_array()) return Fail(at, "must be an array of points, not " + std::string(v.type_name()));
    if (v.size() < least) return Fail(at, "needs at least " + std::to_string(least) + " points");
    // The count is checked before the resize, so an oversized array is refused without allocating
    // its points.
    if (v.size() > kMaxOpPoints) return Fail(at, "holds more than " + std::to_string(kMaxOpPoints) + " points");
    out->resize(v.size());
    for (size_t i = 0; i < v.size(); ++i)
      if (!ReadPoint(v[i], at + "/" + std::to_string(i), &(*out)[i])) return false;
    return true;
  }

  // [x, y, width, height]: the corner and a size that keeps the far corner in range.
  bool ReadBox(const json& v, const std::string& at, DrawOp* op) {
    if (!v.is_array() || v.size() != 4) return Fail(at, "must be an array [x, y, width, height]");
    // The corner must be read before the size, because it sets the size's upper limit. With x =
    // 14000 the width may be at most 400; with x = -14400 it may reach 28800. A size of zero is
    // accepted.
    if (!ReadNumber(v[0], at + "/0", -kMaxCoordinate, kMaxCoordinate, &op->x) ||
        !ReadNumber(v[1], at + "/1", -kMaxCoordinate, kMaxCoordinate, &op->y) ||
        !ReadNumber(v[2], at + "/2", 0, kMaxCoordinate - op->x, &op->width) ||
        !ReadNumber(v[3], at + "/3", 0, kMaxCoordinate - op->y, &op->height))
      return false;
    return true;
  }

  // Gives the position of the matching name in `names`. Callers cast it straight to an enum, so
  // each list must keep the order of its enum. The quoted list for the message is built along the
  // way and used only if nothing matches; a value that is not a string never matches.
  bool ReadChoice(const json& v, const std::string& at, std::initializer_list<const char*> names, int* index) {
    std::string list;
    int i = 0;
    for (const char* n : names) {
      if (v.is_string() && v.get<std::string>() == n) {
        *index = i;
        return true;
      }
      // The increment here is what advances the index; its old value, zero for the first name,
      // also decides whether a comma is needed.
      list += (i++ ? ", " : "") + std::string("\"") + n + "\"";
    }
    return Fail(at, "must be one of " + list + ", not " + v.dump());
  }

  bool ReadColor(const json& v, const std::string& at, uint32_t* out) {
    unsigned rgb = 0;
    char end = 0;
    // sscanf alone is too lenient: %x also takes leading blanks, a sign or "0x", so the last test
    // demands hex digits after the '#'. For "#FF8000" rgb is 0xFF8000 and the stored value
    // 0x0080FF.
    if (!v.is_string() || v.get<std::string>().size() != 7 ||
        sscanf(v.get<std::string>().c_str(), "#%6x%c", &rgb, &end) != 1 ||
        v.get<std::string>().find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
      return Fail(at, "a colour must be a string \"#RRGGBB\", not " + v.dump());
    // As the engine keeps a colour: red in the low byte.
    *out = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
    return true;
  }

  bool ReadBool(const json& v, const std::string& at, bool* out) {
    if (!v.is_boolean()) return Fail(at, "must be true or false, not " + std::string(v.type_name()));
    *out = v.get<bool>();
    return true;
  }

  // Keys that are absent keep the defaults of Pen, so {} is a solid black pen one point wide. An
  // object leaves hasPen alone: ReadOp has already set it for the shapes that take a pen.
  bool ReadPen(const json& v, const std::string& at, DrawOp* op) {
    if (v.is_string() && v.get<std::string>() == "none") {
      op->hasPen = false;
      return true;
    }
    if (!v.is_object()) return Fail(at, "a pen must be an object or \"none\", not " + v.dump());
    Pen& pen = op->pen;
    // Remembers that a style was given, since an explicit "solid" looks the same as the default in
    // pen.style.
    bool styled = false;
    for (const auto& [key, value] : v.items()) {
      const std::string here = PointerTo(at, key);
      int choice = 0;
      if (key == "width") {
        if (!ReadNumber(value, here, 0, kMaxPenWidth, &pen.width)) return false;
      } else if (key == "style") {
        if (!ReadChoice(value, here, {"solid", "dash", "dot", "dash-dot", "user"}, &choice)) return false;
        pen.style = LineStyle(choice);
        styled = true;
      } else if (key == "dashes") {
        // Even counts may go up to 16, but odd ones stop at 9: doubled, 9 lengths make 18, while
        // 11 would make 22 and pass the printer's 20.
        if (!value.is_array() || value.empty() || value.size() > kMaxDashes)
          return Fail(here, "must be an array of 1 to " + std::to_string(kMaxDashes) + " lengths");
        // An odd count repeats with dashes and gaps swapped: the printer gets it twice over.
        if (value.size() % 2 && value.size() > kMaxOddDashes)
          return Fail(here, "an odd number of lengths is at most " + std::to_string(kMaxOddDashes));
        pen.dashes.resize(value.size());
        double total = 0;
        for (size_t i = 0; i < value.size(); ++i) {
          if (!ReadNumber(value[i], here + "/" + std::to_string(i), 0, kMaxDash, &pen.dashes[i])) return false;
          total += pen.dashes[i];
        }
        // A single zero length is fine, as in [0, 3], but a pattern of nothing but zeros would
        // never advance along the line.
        if (total <= 0) return Fail(here, "the dashes and gaps add up to nothing");
      } else if (key == "cap") {
        if (!ReadChoice(value, here, {"round", "square", "flat"}, &choice)) return false;
        pen.cap = LineCap(choice);
      } else if (key == "join") {
        if (!ReadChoice(value, here, {"round", "bevel", "miter"}, &choice)) return false;
        pen.join = LineJoin(choice);
      } else if (key == "miter-limit") {
        if (!ReadNumber(value, here, 1, kMaxMiterLimit, &pen.miterLimit)) return false;
      } else if (key == "color") {
        if (!ReadColor(value, here, &pen.color)) return false;
      } else {
        return Fail(here, "unknown key (a pen holds \"width\", \"style\", \"dashes\", \"cap\", \"join\", "
                          "\"miter-limit\" and \"color\")");
      }
    }
    // Checked after the loop because the keys may come in any order. Dashes alone imply the user
    // style: {"dashes": [3, 2]} passes, while adding "style": "solid" is refused.
    if (!pen.dashes.empty() && styled && pen.style != LineStyle::User)
      return Fail(PointerTo(at, "dashes"), "dashes go with the style \"user\"");
    if (!pen.dashes.empty()) pen.style = LineStyle::User;
    if (pen.style == LineStyle::User && pen.dashes.empty())
      return Fail(PointerTo(at, "style"), "the style \"user\" needs \"dashes\"");
    return true;
  }

  // One operation object. `inClip`: the shape of a clip path, which has no pen, brush
  // or mix.
  bool ReadOp(const json& v, DrawOp* op, bool inClip) {
    if (!v.is_object()) return Fail(where_, "an operation must be an object, not " + std::string(v.type_name()));
    // Looked up ahead of the loop, because the kind decides which keys are allowed and "op" need
    // not be the first key.
    auto name = v.find("op");
    if (name == v.end()) return Fail(where_, "an operation needs \"op\"");
    int kind = 0;
    if (!ReadChoice(*name, At("op"),
                    {"line", "polyline", "bezier", "polygon", "rectangle", "ellipse", "clip-rect", "clip-path",
                     "save", "restore"},
                    &kind))
      return false;
    // The names above must stay in the order of OpKind for this cast to hold.
    op->kind = OpKind(kind);
    // Relies on OpKind listing the shapes first, Line to Ellipse; a new shape has to go before
    // ClipRect.
    const bool shape = op->kind <= OpKind::Ellipse;
    // This also limits the recursion: a clip path is not a shape, so it cannot hold another clip
    // path.
    if (inClip && (!shape || op->kind == OpKind::Line))
      return Fail(At("op"), "a clip path is a \"polygon\", \"rectangle\", \"ellipse\", or a closed \"polyline\" "
                            "or \"bezier\"");
    // A shape is outlined unless its pen is "none"; one without a "pen" key gets the default pen.
    op->hasPen = shape && !inClip;
    // Record which keys were present, because the values cannot tell: a "from" of [0, 0] equals
    // the default.
    bool hasPoints = false, hasBox = false, hasPath = false, hasFrom = false, hasTo = false;
    for (const auto& [key, value] : v.items()) {
      const std::string at = At(key);
      // Which keys each operation takes.
      const bool takes =
          key == "op" ||
          (key == "points" && (op->kind == OpKind::Polyline || op->kind == OpKind::Bezier ||
                               op->kind == OpKind::Polygon)) ||
          ((key == "from" || key == "to") && op->kind == OpKind::Line) ||
          (key == "rect" && (op->kind == OpKind::Rectangle || op->kind == OpKind::Ellipse ||
                             op->kind == OpKind::ClipRect)) ||
          (key == "closed" && (op->kind == OpKind::Polyline || op->kind == OpKind::Bezier)) ||
          (key == "fill" && shape && op->kind != OpKind::Line) || (key == "path" && op->kind == OpKind::ClipPath) ||
          ((key == "pen" || key == "mix") && shape && !inClip) ||
          (key == "brush" && shape && !inClip && op->kind != OpKind::Line);
      if (!takes) return Fail(at, "unknown key for the operation \"" + name->get<std::string>() + "\"");
      if (key == "op") continue;
      int choice = 0;
      if (key == "points") {
        const size_t least = op->kind == OpKind::Polygon ? 3 : op->kind == OpKind::Bezier ? 4 : 2;
        if (!ReadPoints(value, at, least, &op->points)) return false;
        // Seven points pass, as (7 - 1) % 3 is 0, and make two segments; five leave a remainder of
        // 1. The minimum of four keeps the subtraction from wrapping.
        if (op->kind == OpKind::Bezier && (op->points.size() - 1) % 3 != 0)
          return Fail(at, "a Bézier curve is a start point and three points per segment (4, 7, 10, ... points)");
        hasPoints = true;
      } else if (key == "from" || key == "to") {
        // A second resize to 2 changes nothing, so "from" and "to" may come in either order
        // without losing the end already read.
        op->points.resize(2);
        if (!ReadPoint(value, at, &op->points[key == "to"])) return false;
        (key == "to" ? hasTo : hasFrom) = true;
      } else if (key == "rect") {
        if (!ReadBox(value, at, op)) return false;
        hasBox = true;
      } else if (key == "closed") {
        if (!ReadBool(value, at, &op->closed)) return false;
      } else if (key == "fill") {
        if (!ReadChoice(value, at, {"alternate", "winding"}, &choice)) return false;
        op->winding = choice == 1;
      } else if (key == "pen") {
        if (!ReadPen(value, at, op)) return false;
      } else if (key == "brush") {
        if (value.is_string() && value.get<std::string>() == "none")
          op->hasBrush = false;
        else if (!ReadColor(value, at, &op->brush))
          return false;
        else
          op->hasBrush = true;
      } else if (key == "mix") {
        if (!ReadChoice(value, at,
                        {"black", "notmergepen", "masknotpen", "notcopypen", "maskpennot", "not", "xorpen",
                         "notmaskpen", "maskpen", "notxorpen", "nop", "mergenotpen", "copypen", "mergepennot",
                         "mergepen", "white"},
                        &choice))
          return false;
        // The names follow Mix, which starts at 1: "copypen" has index 12 and becomes 13,
        // kMixCopyPen.
        op->mix = uint8_t(choice + 1);
      } else if (key == "path") {
        op->path.resize(1);
        // The inner reader gets the longer place and the same error string, so a fault inside the
        // path is reported with its full pointer.
        OpReader inner(at, error_);
        if (!inner.ReadOp(value, &op->path[0], true)) return false;
        hasPath = true;
      }
    }
    switch (op->kind) {
      case OpKind::Line:
        if (!hasFrom || !hasTo) return Fail(where_, "a line needs \"from\" and \"to\"");
        break;
      case OpKind::Polyline:
      case OpKind::Bezier:
      case OpKind::Polygon:
        if (!hasPoints) return Fail(where_, "the operation needs \"points\"");
        // A polygon takes no "closed" key, so the flag is set here, before the brush and clip
        // checks below read it. Rectangles and ellipses get the same treatment.
        if (op->kind == OpKind::Polygon) op->closed = true;
        break;
      case OpKind::Rectangle:
      case OpKind::Ellipse:
      case OpKind::ClipRect:
        if (!hasBox) return Fail(where_, "the operation needs \"rect\"");
        if (op->kind != OpKind::ClipRect) op->closed = true;
        break;
      case OpKind::ClipPath:
        if (!hasPath) return Fail(where_, "a clip path needs \"path\"");
        break;
      default: break;
    }
    // An open figure has nothing to fill (the engine would close it; a document says so).
    if (op->hasBrush && !op->closed) return Fail(At("brush"), "only a closed figure is filled (\"closed\": true)");
    // Only a polyline or Bézier can fail here, when it lacks "closed": true.
    if (inClip && !op->closed) return Fail(At("closed"), "a clip path must be closed");
    return true;
  }

 private:
  std::string where_;
  std::string* error_;
};

}  // namespace

bool ReadOps(const json& v, const std::string& where, std::vector<DrawOp>* ops, std::string* error) {
  if (!v.is_array()) {
    *error = where + ": must be an array of operations, not " + std::string(v.type_name());
    return false;
  }
  if (v.size() > kMaxPageOps) {
    *error = where + ": holds more than " + std::to_string(kMaxPageOps) + " operations";
    return false;
  }
  ops->resize(v.size());
  // Counts the saves still open, not all saves: a restore frees a place. The count starts afresh
  // on each page, and saves left open at its end are accepted.
  int saves = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    const std::string at = where + "/" + std::to_string(i);
    DrawOp& op = (*ops)[i];
    if (!OpReader(at, error).ReadOp(v[i], &op, false)) return false;
    op.index = i;
    // The && keeps the counter still for other kinds. With 32 saves open, one more is refused.
    if (op.kind == OpKind::Save && ++saves > kMaxClipSaves) {
      *error = at + ": more than " + std::to_string(kMaxClipSaves) + " saves without a restore";
      return false;
    }
    if (op.kind == OpKind::Restore && --saves < 0) {
      *error = at + ": a restore without a save";
      return false;
    }
  }
  return true;
}

}  // namespace tools
