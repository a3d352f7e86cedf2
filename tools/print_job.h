// Printing a document as an application prints through the Windows spooler: the
// printer's devmode from its printer interface DLL with the document's and the caller's
// settings applied through the DLL's settings API, a device of the printer's graphics
// DLL in the engine layer, a print job on it (StartDoc, one page after another, EndDoc)
// and the spooler running the job through the spooler-side library to the port.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "document.h"
#include "page_drawing.h"

namespace tools {

struct PrintRequest {
  std::string printer;
  const Document* document = nullptr;
  std::vector<DocumentSetting> overrides;  // applied after the document's settings
  std::string output;                      // a port for this job in place of the printer's; empty: the printer's
  std::function<void(size_t page, size_t pages)> pageDone;  // after each page, when set
  // Each operation the engine could not have drawn (page from 1), when set.
  std::function<void(size_t page, const NotDrawn&)> notDrawn;
};

// What became of the pages' drawing operations.
struct PrintCounts {
  size_t drawn = 0, clipped = 0, notDrawn = 0;
};

enum class PrintFailure { None, Printer, Setting, Job };

// Prints; PrintFailure::None when the whole job reached the port, else what failed with
// a message (the job then left nothing on the port).
// The counts, when asked for, cover the pages printed.
PrintFailure PrintDocument(const PrintRequest& request, std::string* error, PrintCounts* counts = nullptr);

}  // namespace tools
