// The description reader: parse record, line reader, file parsing, errors, defaults
// and the finishing passes over papers and page sizes.
#include <settings/pdd_keywords.h>
#include <settings/memblock.h>
#include <settings/pdd_reader.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <string>
#include <vector>

const char PDD_DELIM_WORD[] = "\t \n\r";
const char PDD_DELIM_QUOTED[] = "\"";
const char PDD_DELIM_OPTION[] = ":";
const char PDD_DELIM_REST[] = "\r\n";

namespace {

const char kModule[] = "pddread";

const char* const kHeaderTags[] = {"*PDD-OXN:", "*PDD-Traxwell:"};

// PddFlags set and cleared before the first line.
const DWORD kDefFlagsSet = PDDF_LOCK_BOOKLET | PDDF_LOCK_ZOOM | PDDF_LOCK_FIT | PDDF_LOCK_NUP | PDDF_SCALING |
                           PDDF_TRANSLATION | PDDF_RESTRICT_CLIENT;
const DWORD kDefFlagsClear = PDDF_LOCK_BINDING;

const char* const kDefaultInsCodes[14] = {"00", "01", "02", "03", "04", "11", "12",
                                          "13", "14", "21", "22", "23", "24", "E1"};

const char* const kMessages[] = {
    nullptr,
    "Error in %s at line %d\n",
    "Invalid PDD File (%s at line %d).\n",
    "Memory Allocation Error (%s at line %d).\n",
    "Unable to open PDD File.\n",
    "Error parsing halftone in %s at line %d\n",
};

BOOL Check_Tag(const char* line, const char* tag) { return strncmp(line, tag, strlen(tag)) == 0; }

BOOL ValidPDD(const char* line) {
  for (const char* tag : kHeaderTags)
    if (Check_Tag(line, tag)) return TRUE;
  return FALSE;
}

using FileChain = std::vector<std::string>;


LONG Scale(LONG size, LONG dpi) {
  long long v = static_cast<long long>(size) * dpi / 720;
  return static_cast<LONG>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// The outer file's state, put back when an included file is done.
struct SavedState {
  LPCWSTR fileName;
  PddFile* file;
  DWORD line;
  PddLineReader* reader;
  PddTokenizer* tok;
  char* lineBuffer;
};

}  // namespace

// Files.

PddFile::PddFile(LPCWSTR path) {
  const std::string host = path ? plat::HostPath(path) : std::string();
  if (host.empty()) {
    errno = ENOENT;
    return;
  }
  // O_NONBLOCK keeps the open of a named pipe from waiting for a writer; reads of the
  // regular file that is kept never wait in any case.
  int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  const bool known = fstat(fd, &st) == 0;
  if (!known || !S_ISREG(st.st_mode)) {
    const int why = !known ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    close(fd);
    errno = why;
    return;
  }
  fd_ = fd;
  identity_ = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

PddFile::~PddFile() {
  if (fd_ >= 0) close(fd_);
}

long PddFile::read(void* buf, size_t size) {
  if (fd_ < 0) return -1;
  for (;;) {
    ssize_t n = ::read(fd_, buf, size);
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

// Tokenizer.

char* PddTokenizer::token(char* start, const char* delims) {
  if (start) next = start;
  if (!next) return nullptr;
  char* s = next + strspn(next, delims);
  if (!*s) {
    next = s;
    return nullptr;
  }
  char* e = s + strcspn(s, delims);
  if (*e) {
    *e = 0;
    next = e + 1;
  } else {
    next = e;
  }
  return s;
}

// Line reader.

namespace {

// The character at the reader's position, refilling the buffer; -1 at the end of the
// file (also at a NUL byte).
int Peek(PddLineReader* r) {
  if (r->atEnd) return -1;
  if (r->pos >= r->end) {
    r->pos = r->end = 0;
    long got = r->file ? r->file->read(r->buf, sizeof r->buf) : -1;
    if (got <= 0) {
      r->atEnd = TRUE;
      return -1;
    }
    r->end = std::min<DWORD>(static_cast<DWORD>(got), sizeof r->buf);
  }
  char c = r->buf[r->pos];
  return c == 0 ? -1 : static_cast<unsigned char>(c);
}

}  // namespace

int PddLineReader::lgets(char* out, int capacity) {
  if (!out || capacity < 3) return 0;
  if (held) {
    const int n = std::min(heldLength, capacity - 1);
    if (out != held) memmove(out, held, n);
    out[n] = 0;
    held = nullptr;
    return n;
  }
  const int room = capacity - 3;
  int c = Peek(this);
  if (c < 0) {
    lastTerm = 0;
    out[0] = 0;
    return 0;
  }
  if (c == '\r' || c == '\n') {
    if (c == lastTerm) {
      // Two equal line ends in a row: this one ends an empty line.
      lastTerm = 0;
    } else {
      // Second half of CR LF or LF CR. With no line before it (the start of the file)
      // a line end is taken for one as well, so a single leading one is skipped.
      pos++;
      lastTerm = 0;
      c = Peek(this);
      if (c < 0) {
        out[0] = 0;
        return 0;
      }
    }
  }
  int n = 0;
  while (c >= 0 && c != '\r' && c != '\n') {
    // The line's characters up to a line end or a NUL in what is buffered, a block at a
    // time. A line longer than the buffer keeps its beginning; the rest is dropped so
    // that it is never taken for a line of its own.
    size_t span = end - pos;
    for (char stopper : {'\r', '\n', '\0'})
      if (const void* at = memchr(buf + pos, stopper, span)) span = static_cast<const char*>(at) - (buf + pos);
    const int take = std::min<int>(static_cast<int>(span), room - n);
    if (take > 0) {
      memcpy(out + n, buf + pos, take);
      n += take;
    }
    pos += static_cast<DWORD>(span);
    c = Peek(this);
  }
  if (c < 0) {
    lastTerm = 0;
    out[n] = 0;
    return n;
  }
  pos++;
  lastTerm = static_cast<char>(c);
  out[n++] = '\r';
  out[n++] = '\n';
  out[n] = 0;
  return n;
}

void PddLineReader::unget(const char* line, int length) {
  held = line;
  heldLength = length;
}

void PddLineReader::end_lgets() {
  pos = end = 0;
  lastTerm = 0;
  atEnd = FALSE;
  held = nullptr;
  file = 0;
}

// Record lifecycle.

HGLOBAL PDD_Startup(HANDLE printer) {
  HGLOBAL h = MemAlloc(sizeof(PddData));
  if (!h) return 0;
  auto* pdd = static_cast<PddData*>(MemLock(h));
  if (!pdd) {
    MemFree(h);
    return 0;
  }
  pdd->self = h;
  pdd->printer = printer;
  MemUnlock(h);
  return h;
}

int PDD_FreeLists(HGLOBAL hPdd) {
  auto* pdd = static_cast<PddData*>(MemLock(hPdd));
  if (!pdd) return PDD_ERR_MEMORY;
  for (PddList* l : {&pdd->resolutions, &pdd->papers, &pdd->environment, &pdd->inputSlots, &pdd->insertionCodes,
                     &pdd->outputBins, &pdd->mediaTypes, &pdd->fontMappings, &pdd->downloadMethods,
                     &pdd->driverDithers, &pdd->pagePixels, &pdd->colorMaps, &pdd->printerDithers,
                     &pdd->colorSpaces})
    FreeItemList(l);
  delete static_cast<FileChain*>(pdd->openFiles);
  pdd->openFiles = nullptr;
  MemUnlock(hPdd);
  MemFree(hPdd);
  return PDD_OK;
}

BOOL PDD_Shutdown(HGLOBAL hPdd) {
  if (!hPdd) return FALSE;
  // The reader belongs to the parse and is gone with it; nothing to empty here.
  PDD_FreeLists(hPdd);
  return TRUE;
}

int PDD_HandleError(PddData* pdd, int code, const char* module, int position) {
  if (!pdd || !pdd->errorCallback) return code;
  const int why = errno;
  char name[MAX_PATH * 2] = "";
  if (pdd->fileName)
    WideCharToMultiByte(CP_ACP, 0, pdd->fileName, -1, name, sizeof name - 1, nullptr, nullptr);
  name[sizeof name - 1] = 0;
  char message[PDD_MESSAGE_SIZE];
  const char* fmt = code > 0 && code < static_cast<int>(std::size(kMessages)) ? kMessages[code] : "Error %s %d\n";
  // A long file name cuts the message at the buffer's end.
  snprintf(message, sizeof message, fmt, name, static_cast<int>(pdd->line));
  errno = why;
  pdd->errorCallback(message, code, pdd->fileName, pdd->line, module, position, pdd->errorContext);
  return code;
}

void PDD_SetDefaultValues(PddData* pdd) {
  pdd->flags = (pdd->flags | kDefFlagsSet) & ~kDefFlagsClear;
  pdd->languageId = 9;
  pdd->notEnglish = 0;
  pdd->fontPitch = 12;
  pdd->throughput = 6;
  txtcpy(&pdd->insertionKey, "Insertion");
  for (int i = 0; i < 14; i++) {
    PddListEntry* e = GetOrAddListEntry(pdd, Internal_InsTypes[i], &pdd->insertionCodes);
    if (e) txtcpy(&e->value, kDefaultInsCodes[i]);
  }
}

// Parsing.

int PDD_ParseFile(HGLOBAL hPdd, LPCWSTR path) {
  auto* pdd = static_cast<PddData*>(MemLock(hPdd));
  if (!pdd) return PDD_HandleError(nullptr, PDD_ERR_MEMORY, kModule, __LINE__);
  const bool top = pdd->reader == nullptr;
  SavedState outer{pdd->fileName, pdd->file, pdd->line, pdd->reader, pdd->tok, pdd->lineBuffer};
  // Every exit puts the outer file's state back, so a failed include leaves nothing behind.
  auto finish = [&](int code) {
    pdd->fileName = outer.fileName;
    pdd->file = outer.file;
    pdd->line = outer.line;
    pdd->reader = outer.reader;
    pdd->tok = outer.tok;
    pdd->lineBuffer = outer.lineBuffer;
    MemUnlock(hPdd);
    return code;
  };
  if (top) {
    // Errors before the file is open name the file asked for.
    pdd->fileName = path;
    pdd->line = 0;
  }
  if (!path) return finish(PDD_HandleError(pdd, PDD_ERR_OPEN, kModule, __LINE__));

  auto* chain = static_cast<FileChain*>(pdd->openFiles);
  if (!chain) {
    chain = new (std::nothrow) FileChain;
    if (!chain) return finish(PDD_HandleError(pdd, PDD_ERR_MEMORY, kModule, __LINE__));
    pdd->openFiles = chain;
  }
  // An include nested too deep never opens; one of a file already being read (by any
  // name: the open file's identity says) is closed unread.
  if (chain->size() > PDD_MAX_INCLUDE_DEPTH) {
    errno = 0;  // nothing wrong with the file itself
    return finish(PDD_HandleError(pdd, PDD_ERR_OPEN, kModule, __LINE__));
  }

  char* line = static_cast<char*>(PddAlloc(PDD_LINE_SIZE));
  if (!line) return finish(PDD_HandleError(pdd, PDD_ERR_MEMORY, kModule, __LINE__));
  PddFile f(path);
  if (!f.isOpen()) {
    const int why = errno;
    PddFree(line);
    errno = why;
    return finish(PDD_HandleError(pdd, PDD_ERR_OPEN, kModule, __LINE__));
  }
  const std::string key = f.identity();
  if (std::find(chain->begin(), chain->end(), key) != chain->end()) {
    PddFree(line);
    errno = 0;
    return finish(PDD_HandleError(pdd, PDD_ERR_OPEN, kModule, __LINE__));
  }
  try {
    chain->push_back(key);
  } catch (...) {
    PddFree(line);
    return finish(PDD_HandleError(pdd, PDD_ERR_MEMORY, kModule, __LINE__));
  }

  // This file's own reader and tokenizer.
  PddLineReader reader{};
  reader.file = &f;
  PddTokenizer tok{};
  pdd->fileName = path;
  pdd->file = &f;
  pdd->line = 0;
  pdd->reader = &reader;
  pdd->tok = &tok;
  pdd->lineBuffer = line;
  auto done = [&](int code) {
    reader.end_lgets();
    chain->pop_back();
    PddFree(line);
    return finish(code);
  };

  if (top) PDD_SetDefaultValues(pdd);

  reader.lgets(line, PDD_LINE_SIZE);
  pdd->line = 1;
  if (!ValidPDD(line)) return done(PDD_HandleError(pdd, PDD_ERR_HEADER, kModule, __LINE__));

  while (reader.lgets(line, PDD_LINE_SIZE) > 0) {
    pdd->line++;
    if (line[0] != '*' || line[1] == '%' || line[1] == '\r' || line[1] == '\n') continue;
    char* keyword = tok.token(line + 1, PDD_DELIM_WORD);
    if (!keyword) continue;
    const PddKey* key = InterestingKey(keyword);
    if (!key || !key->enabled) continue;
    key->handler(pdd, keyword);  // a bad line is reported and skipped
  }

  if (top) {
    PDD_CalcPapers(pdd);
    PDD_CheckAndFixPagePixels(pdd);
  }
  return done(PDD_OK);
}

// Finishing passes.

void PDD_CalcPapers(PddData* pdd) {
  auto complete = [](const LONG* a) { return a[0] && a[1] && a[2] && a[3]; };
  for (PddListEntry* p = pdd->papers.head; p; p = p->next) {
    if (!p->width || !p->length) return;
    if (p->landscape[0] && p->portrait[0]) {
      if (!complete(p->portrait) || !complete(p->landscape)) return;
    } else if (p->landscape[0]) {
      if (!complete(p->landscape)) return;
      memcpy(p->portrait, p->landscape, sizeof p->portrait);
    } else {
      if (!complete(p->portrait)) return;
      memcpy(p->landscape, p->portrait, sizeof p->landscape);
    }
    for (LONG* a : {p->portrait, p->landscape}) {
      a[2] = PddSub(a[2], a[0]);
      a[3] = PddSub(a[3], a[1]);
    }
  }
}

void PDD_CheckAndFixPagePixels(PddData* pdd) {
  if (!pdd->pagePixels.count) return;
  // A table of more pairs than the page-pixel section can hold (two 8-byte entries a
  // pair) does not compile; making a record for each of them would only exhaust memory.
  const unsigned long long pairs = static_cast<unsigned long long>(pdd->papers.count) * pdd->resolutions.count;
  if (pairs * 16 > PDD_MAX_SECTION_BYTES) return;
  for (PddListEntry* p = pdd->papers.head; p; p = p->next) {
    for (PddListEntry* r = pdd->resolutions.head; r; r = r->next) {
      if (PddPagePixels* rec = FindPagePixels(pdd, p, r)) {
        if (rec->portraitWidth <= 0) rec->portraitWidth = Scale(p->portrait[2], r->xdpi);
        if (rec->portraitHeight <= 0) rec->portraitHeight = Scale(p->portrait[3], r->ydpi);
        // Landscape sizes are those of the turned sheet, as AddPagePixels makes them below:
        // the imageable length across, the imageable width down.
        if (rec->landscapeWidth <= 0) rec->landscapeWidth = Scale(p->landscape[3], r->ydpi);
        if (rec->landscapeHeight <= 0) rec->landscapeHeight = Scale(p->landscape[2], r->xdpi);
        continue;
      }
      if (!AddPagePixels(pdd, r, p, 1, Scale(p->portrait[2], r->xdpi), Scale(p->portrait[3], r->ydpi)) ||
          !AddPagePixels(pdd, r, p, 2, Scale(p->landscape[3], r->ydpi), Scale(p->landscape[2], r->xdpi)))
        return;
    }
  }
}
