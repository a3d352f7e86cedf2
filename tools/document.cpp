// Reading a document file. Everything in it is checked before it is used: the document
// comes from the user, names settings the driver is asked to take and shapes the engine
// hands to the driver. A refusal names the place as a JSON pointer.
#include "document.h"

#include <nlohmann/json.hpp>
#include <plat/strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "document_ops.h"

namespace tools {
namespace {

// Turns a JSON text or file into a Document, or refuses it with a single message. Control runs
// from ReadDocument, which vets the file, to ParseDocument, which checks size and nesting, parses,
// then walks the root's keys and hands settings and pages to the helpers. Those write straight
// into the caller's Document and stop at the first fault; callers pass the false on without
// touching the message. ParseAssignment stands apart and makes the same kind of setting from a
// command-line argument.
const char* TypeName(const json& v) { return v.type_name(); }

// A settings object: keyword names with option names or integers.
bool ReadSettings(const json& v, const std::string& where, std::vector<DocumentSetting>* out, std::string* error) {
  if (!v.is_object()) {
    *error = where + ": must be an object of keyword names and values, not " + TypeName(v);
    return false;
  }
  for (const auto& [name, value] : v.items()) {
    const std::string at = PointerTo(where, name);
    DocumentSetting s{FindKeyword(name), {}};
    // A null keyword means the name is unknown, so this test must come before the reads through
    // s.keyword below.
    if (!s.keyword) {
      *error = at + ": unknown keyword '" + name + "' (see 'quadrell settings --help')";
      return false;
    }
    if (!s.keyword->settable) {
      *error = at + ": '" + name + "' cannot be changed";
      return false;
    }
    // Both kinds end as text, the form a command line gives: 2 becomes "2". The JSON type decides,
    // so 2.0 and true are refused. Whether the keyword accepts the value is not checked here.
    if (value.is_string())
      s.value = value.get<std::string>();
    else if (value.is_number_integer())
      s.value = value.dump();
    else {
      *error = at + ": the value of '" + name + "' must be a string or an integer, not " + TypeName(value);
      return false;
    }
    out->push_back(std::move(s));
  }
  return true;
}

// Both keys are optional: {} is a valid page with no settings and no operations.
bool ReadPage(const json& v, const std::string& where, DocumentPage* page, std::string* error) {
  if (!v.is_object()) {
    *error = where + ": a page must be an object, not " + TypeName(v);
    return false;
  }
  for (const auto& [key, value] : v.items()) {
    if (key == "settings") {
      if (!ReadSettings(value, where + "/settings", &page->settings, error)) return false;
    } else if (key == "ops") {
      if (!ReadOps(value, where + "/ops", &page->ops, error)) return false;
    } else {
      *error = PointerTo(where, key) + ": unknown key (a page holds \"settings\" and \"ops\")";
      return false;
    }
  }
  return true;
}

// The parser would follow any nesting; a document deeper than the format ever needs is
// refused before it is parsed, with the line and column where it goes too deep.
bool CheckDepth(const std::string& text, std::string* error) {
  int depth = 0, line = 1, column = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    ++column;
    // The newline itself counts as column 0, so the first character of the next line is column 1.
    if (c == '\n') line++, column = 0;
    // Brackets inside a string are text and must not count. An escape covers just the next
    // character, which keeps \" from ending the string.
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // The deepest valid document, a point in a clip path, needs eight levels: document, pages,
      // page, ops, operation, path, points, point.
      if (++depth > kMaxDocumentDepth) {
        *error = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": nested deeper than " +
                 std::to_string(kMaxDocumentDepth) + " arrays and objects";
        return false;
      }
    } else if (c == ']' || c == '}') {
      // A stray closer can take the depth below zero; the parser stops at that closer, so nothing
      // after it is followed.
      --depth;
    }
  }
  return true;
}

// The parser's own document builder, keeping where a fault stopped it: its message for a
// number too large for a double names no place.
struct PlacedBuilder : nlohmann::detail::json_sax_dom_parser<json> {
  using json_sax_dom_parser::json_sax_dom_parser;
  template <class Exception>
  bool parse_error(std::size_t at, const std::string& token, const Exception& e) {
    // Stored before the base call, because that call throws and nothing after it would run.
    stop = at;
    return json_sax_dom_parser::parse_error(at, token, e);
  }
  size_t stop = 0;
};

std::string LineAndColumn(const std::string& text, size_t at) {
  at = std::min(at, text.size());
  const size_t lineStart = text.rfind('\n', at ? at - 1 : 0);
  const size_t line = 1 + std::count(text.begin(), text.begin() + ptrdiff_t(at), '\n');
  const size_t column = lineStart == std::string::npos || at == 0 ? at : at - lineStart - 1;
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

// On false, `doc` may be partly filled and must not be used; `error` is written only on failure.
bool ParseDocument(const std::string& text, Document* doc, std::string* error) {
  *doc = Document{};
  if (text.size() > kMaxDocumentBytes) {
    *error = "larger than " + std::to_string(kMaxDocumentBytes >> 20) + " MiB";
    return false;
  }
  if (!CheckDepth(text, error)) return false;
  json root;
  PlacedBuilder builder(root);
  // out_of_range derives from json::exception, so its handler has to stand first to be reached.
  try {
    json::sax_parse(text, &builder);
  } catch (const json::out_of_range& e) {
    *error = "not a JSON document: " + LineAndColumn(text, builder.stop) + ": " + e.what();
    return false;
  } catch (const json::exception& e) {
    // The parser's message names the place: "[json.exception.parse_error.101] parse
    // error at line 3, column 5: ...".
    *error = std::string("not a JSON document: ") + e.what();
    return false;
  }
  if (!root.is_object()) {
    *error = std::string("the document must be a JSON object, not ") + TypeName(root);
    return false;
  }
  bool hasPages = false;
  for (const auto& [key, value] : root.items()) {
    const std::string at = PointerTo("", key);
    if (key == "name") {
      if (!value.is_string()) {
        *error = at + ": must be a string, not " + TypeName(value);
        return false;
      }
      // Tells an empty name from an absent one.
      doc->hasName = true;
      doc->name = value.get<std::string>();
      // The limit applies to the length after conversion to wide characters, not to the UTF-8
      // bytes.
      if (plat::Utf8ToWide(doc->name).size() > kMaxDocumentName) {
        *error = at + ": longer than " + std::to_string(kMaxDocumentName) + " characters";
        return false;
      }
    } else if (key == "settings") {
      if (!ReadSettings(value, at, &doc->settings, error)) return false;
    } else if (key == "pages") {
      if (!value.is_array()) {
        *error = at + ": must be an array of pages, not " + TypeName(value);
        return false;
      }
      if (value.size() > kMaxDocumentPages) {
        *error = at + ": holds more than " + std::to_string(kMaxDocumentPages) + " pages";
        return false;
      }
      // Sized once before the loop, so each page is filled in place and its address holds.
      doc->pages.resize(value.size());
      for (size_t i = 0; i < value.size(); ++i)
        if (!ReadPage(value[i], at + "/" + std::to_string(i), &doc->pages[i], error)) return false;
      hasPages = true;
    } else {
      *error = at + ": unknown key (a document holds \"name\", \"settings\" and \"pages\")";
      return false;
    }
  }
  // Catches both a missing "pages" key and an empty array.
  if (!hasPages || doc->pages.empty()) {
    *error = "the document has no pages (\"pages\" must hold at least one)";
    return false;
  }
  return true;
}

bool ReadDocument(const std::string& path, Document* doc, std::string* error) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    *error = strerror(errno);
    return false;
  }
  // Pipes and devices are refused before opening, since st_size says nothing useful about them and
  // a read might never end.
  if (!S_ISREG(st.st_mode)) {
    *error = "not a file";
    return false;
  }
  if (size_t(st.st_size) > kMaxDocumentBytes) {
    *error = "larger than " + std::to_string(kMaxDocumentBytes >> 20) + " MiB";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // A file that exists but cannot be opened ends here. An empty one goes on and is refused by the
  // parser.
  if (!in && !in.eof()) {
    *error = "cannot be read";
    return false;
  }
  // The size is checked again in there, on the text actually read, as the file may have grown
  // since stat.
  return ParseDocument(text.str(), doc, error);
}

bool ParseAssignment(const std::string& arg, DocumentSetting* setting, std::string* error) {
  // The first '=' splits the argument, so "a=b=c" has the value "b=c", and a value may be empty.
  size_t eq = arg.find('=');
  if (eq == std::string::npos) {
    *error = "'" + arg + "' is not KEYWORD=VALUE";
    return false;
  }
  // Filled in before the checks: after a false return the keyword may be null.
  setting->keyword = FindKeyword(arg.substr(0, eq));
  setting->value = arg.substr(eq + 1);
  if (!setting->keyword) {
    *error = "unknown keyword '" + arg.substr(0, eq) + "' (see 'quadrell settings --help')";
    return false;
  }
  if (!setting->keyword->settable) {
    *error = "'" + std::string(setting->keyword->name) + "' cannot be changed";
    return false;
  }
  return true;
}

}  // namespace tools
