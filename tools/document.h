// A document to print: a JSON file holding the document's name, its settings (DDI
// keyword names as `quadrell settings` takes them, with their values) and its pages.
// A page is an object that may hold settings of its own (applied on top of the
// document's for that page, as an application resets its device context between pages)
// and an "ops" array of drawing operations (drawing_ops.h; docs/document-format.md).
//
//   {"name": "Letter", "settings": {"copies": 2, "paper-source": "Upper"},
//    "pages": [{}, {"settings": {"paper-source": "Lower"}, "ops": [{"op": "line", ...}]}]}
//
// A document that breaks the format is refused whole, with the place in it as a JSON
// pointer ("/pages/1/ops/3/pen/width: ...").
#pragma once
#include <string>
#include <vector>

#include "drawing_ops.h"
#include "keywords.h"

namespace tools {

struct DocumentSetting {
  const Keyword* keyword;
  std::string value;  // as typed on the command line: an option's name or an integer
};

struct DocumentPage {
  std::vector<DocumentSetting> settings;
  std::vector<DrawOp> ops;
};

struct Document {
  bool hasName = false;
  std::string name;
  std::vector<DocumentSetting> settings;
  std::vector<DocumentPage> pages;
};

// Limits of what a document may hold.
constexpr size_t kMaxDocumentBytes = 64u << 20;
constexpr size_t kMaxDocumentPages = 100000;
constexpr size_t kMaxDocumentName = 1024;  // characters
constexpr int kMaxDocumentDepth = 16;      // arrays and objects inside one another

// Reads and checks a document strictly: false with a message naming the place and what
// is wrong (a JSON error with its line and column, nesting too deep, an unknown or
// misplaced key, a value of the wrong type or out of range, an unknown or unchangeable
// keyword, no pages).
bool ParseDocument(const std::string& text, Document* doc, std::string* error);
bool ReadDocument(const std::string& path, Document* doc, std::string* error);

// A KEYWORD=VALUE argument as a setting; false with a message.
bool ParseAssignment(const std::string& arg, DocumentSetting* setting, std::string* error);

}  // namespace tools
