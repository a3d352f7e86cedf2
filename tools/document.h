// A document to print: a JSON file holding the document's name, its settings (DDI
// keyword names as `quadrell settings` takes them, with their values) and its pages.
// A page is an object that may hold settings of its own (applied on top of the
// document's for that page, as an application resets its device context between pages)
// and an "ops" array of drawing operations, which the renderer does not draw yet and
// which is ignored here.
//
//   {"name": "Letter", "settings": {"copies": 2, "paper-source": "Upper"},
//    "pages": [{}, {"settings": {"paper-source": "Lower"}, "ops": []}]}
#pragma once
#include <string>
#include <vector>

#include "keywords.h"

namespace tools {

struct DocumentSetting {
  const Keyword* keyword;
  std::string value;  // as typed on the command line: an option's name or an integer
};

struct DocumentPage {
  std::vector<DocumentSetting> settings;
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

// Reads and checks a document strictly: false with a message naming what is wrong (a
// JSON error with its place, an unknown or misplaced key, a value of the wrong type, an
// unknown or unchangeable keyword, no pages).
bool ParseDocument(const std::string& text, Document* doc, std::string* error);
bool ReadDocument(const std::string& path, Document* doc, std::string* error);

// A KEYWORD=VALUE argument as a setting; false with a message.
bool ParseAssignment(const std::string& arg, DocumentSetting* setting, std::string* error);

}  // namespace tools
