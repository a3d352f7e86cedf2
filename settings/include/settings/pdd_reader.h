// The printer description reader: the parse record (PddData) with its option lists,
// the buffered line reader, the per-parse tokenizer, the numbered errors and the
// finishing passes that run after the last line of the top-level file.
#pragma once
#include <plat/win32.h>

#include <string>

// Error codes of a parse; 0 is success.
enum PddError : int {
  PDD_OK = 0,
  PDD_ERR_LINE = 1,     // keyword line that cannot be used
  PDD_ERR_HEADER = 2,   // not a description file
  PDD_ERR_MEMORY = 3,   // memory allocation failed
  PDD_ERR_OPEN = 4,     // the file cannot be opened (also an include cycle or too deep)
  PDD_ERR_MATRIX = 5,   // a custom dither matrix cannot be read
};

// Sizes the reader works with.
constexpr int PDD_TEXT_SIZE = 120;        // text field bytes, terminator included
constexpr int PDD_LINE_SIZE = 1024;       // line buffer every caller passes to the reader
constexpr int PDD_READ_BUFFER = 2048;     // bytes the line reader reads at a time
constexpr int PDD_MESSAGE_SIZE = 80;      // error message buffer
constexpr int PDD_INCLUDE_PATH = 512;     // wide characters of an include path, terminator included
constexpr int PDD_MAX_INCLUDE_DEPTH = 16; // nested "Include:" files beyond the top-level file
// Upper bound of a compiled section built from products of counts, so that no size
// wraps; a description that needs a larger one does not compile.
constexpr unsigned long long PDD_MAX_SECTION_BYTES = 0x40000000ull;

// PddFlags bits.
enum PddFlags : DWORD {
  PDDF_APPLY_IN_APPS = 0x1,
  PDDF_APPLY_IN_PRINTERS = 0x2,
  PDDF_LANDSCAPE_MINUS90 = 0x4,
  PDDF_TEXT_CLIPPING = 0x8,
  PDDF_DUPLEX = 0x10,
  PDDF_COLLATE = 0x20,
  PDDF_HIDE_ROM_FONTS = 0x40,
  PDDF_PRINTER_DITHERS = 0x80,
  PDDF_DRIVER_DITHERS = 0x100,
  PDDF_PRINTER_DITHER_DEFAULT = 0x200,
  PDDF_NOT_ENGLISH = 0x400,
  PDDF_LOCK_BOOKLET = 0x800,
  PDDF_LOCK_ZOOM = 0x1000,
  PDDF_LOCK_FIT = 0x2000,
  PDDF_LOCK_BINDING = 0x4000,
  PDDF_LOCK_NUP = 0x8000,
  PDDF_SCALING = 0x10000,
  PDDF_TRANSLATION = 0x20000,
  PDDF_STAPLER = 0x40000,
  PDDF_FILL_TRAPS = 0x80000,
  PDDF_RASTER_ROTATION = 0x100000,
  PDDF_STROKE_TRAPS = 0x200000,
  PDDF_LOAD_BALANCING = 0x400000,
  PDDF_RESTRICT_CLIENT = 0x800000,
};

// A text field: at most 119 characters, cut at the first CR or LF, zero-terminated.
struct PddText {
  char text[PDD_TEXT_SIZE];
  WORD length;
};

// What an entry's extra block is, so that freeing knows its shape.
enum PddExtraKind : DWORD {
  PDD_EXTRA_NONE = 0,
  PDD_EXTRA_BINFLAGS = 1,  // DWORD: bit 0 reverse stacking, bit 1 staple from the bottom
  PDD_EXTRA_GRAY = 2,      // WORD 1: the grayscale colour map
  PDD_EXTRA_MATRIX = 3,    // PddDitherMatrix
  PDD_EXTRA_PAGEPIX = 4,   // PddPagePixels
};

// One option of a list. Papers use the size fields, resolutions the dpi fields;
// an environment entry keeps its key in name.
struct PddListEntry {
  PddText name;
  PddText translation;
  PddText value;
  void* extra;
  PddExtraKind extraKind;
  PddListEntry* next;
  LONG width, length, feed;  // papers: 1/720 inch; feed 1 long edge, 0 short edge, -1 other
  LONG portrait[4];          // left, top, right, bottom corners (sizes after the finishing pass)
  LONG landscape[4];
  LONG xdpi, ydpi;           // resolutions
};

// A custom threshold matrix of a driver dither.
struct PddDitherMatrix {
  DWORD width;
  DWORD height;
  BYTE* data;  // width x height thresholds in the order read
};

// Page size in device pixels of one paper at one resolution.
struct PddPagePixels {
  PddListEntry* paper;
  PddListEntry* res;
  LONG portraitWidth, portraitHeight;
  LONG landscapeWidth, landscapeHeight;
};

// An option list in order of first mention, with a name index for lookups.
struct PddList {
  PddListEntry* head;
  PddListEntry* tail;
  DWORD count;
  void* index;  // owned lookup table; see pdd_values.cpp
};

// Called for every reported error with the message built for it.
typedef void (*PddErrorCallback)(const char* message, int code, LPCWSTR file, DWORD line, const char* module,
                                 int position, void* context);

struct PddLineReader;
struct PddTokenizer;
class PddFile;

// The parse record: one movable, zero-initialised global block, locked while a file is read.
struct PddData {
  HGLOBAL self;
  HANDLE printer;
  DWORD line;                // last line read (1 for the header line)
  LPCWSTR fileName;          // file being read
  PddFile* file;
  DWORD printerLanguage;     // 1, 4, 8, 16; 0 none
  DWORD languageLevel;
  DWORD colorDevice;         // 3 true, 1 otherwise, 0 absent
  PddListEntry* defaultResolution;
  PddList resolutions;
  PddListEntry* defaultPaper;
  PddList papers;
  PddList environment;
  PddListEntry* defaultInputSlot;
  PddList inputSlots;
  PddText plugIn;
  PddText product;
  PddText fileVersion;
  PddListEntry* defaultOutputBin;
  PddList outputBins;
  PddListEntry* defaultMediaType;
  PddList mediaTypes;
  DWORD reserved[3];
  LONG custom[10];           // min w, min l, max w, max l, default w, default l, left, top, right, bottom
  PddListEntry* customPaper;
  PddListEntry* customAlias;
  BYTE languageId;
  BYTE notEnglish;
  PddText portraitText;
  PddText landscapeText;
  BYTE fontPitch;
  DWORD flags;               // PddFlags
  PddText renderer;
  PddListEntry* defaultFontMapping;
  PddList fontMappings;
  PddListEntry* defaultDownloadMethod;
  PddList downloadMethods;
  PddListEntry* defaultDither;  // a driver or a printer dither, whichever default came last
  PddList driverDithers;
  PddText insertionKey;
  PddList insertionCodes;
  PddErrorCallback errorCallback;
  DWORD throughput;
  PddList pagePixels;
  PddList colorMaps;
  PddListEntry* defaultColorMap;
  DWORD reserved2;
  PddList printerDithers;
  PddList colorSpaces;
  PddListEntry* defaultColorSpace;
  // Per-parse state, never shared between parses: the reader and tokenizer of the
  // file being read, the line buffer, and the chain of files being read.
  void* errorContext;
  BOOL noIncludes;             // "Include:" lines are reported and skipped
  PddLineReader* reader;
  PddTokenizer* tok;
  char* lineBuffer;
  DWORD depth;                 // 0 for the top-level file
  void* openFiles;             // host paths of the files being read; see pdd_reader.cpp
};

// The custom-paper value slots of PddData::custom.
enum PddCustom { CUST_MIN_W, CUST_MIN_L, CUST_MAX_W, CUST_MAX_L, CUST_DEF_W, CUST_DEF_L,
                 CUST_LEFT, CUST_TOP, CUST_RIGHT, CUST_BOTTOM };

// A description file open for reading. Only a regular file is opened, and the open
// never waits: a named pipe or a device named by an "Include:" line would otherwise hold
// the reader for good. When the open fails, errno says why (EISDIR for a folder, EINVAL
// for another file that is not a regular one).
class PddFile {
 public:
  explicit PddFile(LPCWSTR path);
  ~PddFile();
  PddFile(const PddFile&) = delete;
  PddFile& operator=(const PddFile&) = delete;
  bool isOpen() const { return fd_ >= 0; }
  // Reads up to size bytes: the number read, 0 at the end of the file, -1 on an error.
  long read(void* buf, size_t size);
  // Which file this is, whatever name reached it (device and inode of the open file).
  std::string identity() const { return identity_; }

 private:
  int fd_ = -1;
  std::string identity_;
};

// The buffered line reader of one file. Each parse has its own, so nothing of one file
// reaches the next.
struct PddLineReader {
  PddFile* file;
  char buf[PDD_READ_BUFFER];
  DWORD pos;       // next character
  DWORD end;       // number of valid characters
  char lastTerm;   // CR or LF that ended the previous line, or 0
  BOOL atEnd;
  const char* held;  // a line handed back (see unget), or null
  int heldLength;
  // Reads the next line into out (capacity bytes): its characters, then CR LF and a 0.
  // A last line without an ending comes back without CR LF. Returns the number of
  // characters stored, 0 at the end of the file. A line longer than capacity - 3 keeps
  // its first capacity - 3 characters; the rest up to its end is dropped.
  int lgets(char* out, int capacity);
  // Hands back the line just read into line (length characters, as lgets returned
  // them): the next lgets returns it again. The line must stay as it was until then.
  void unget(const char* line, int length);
  // Empties the buffer and forgets the last terminator.
  void end_lgets();
};

// strtok over one line, with its state kept per parse.
struct PddTokenizer {
  char* next;
  char* token(char* start, const char* delims);
};

// Delimiter sets of the keyword lines.
extern const char PDD_DELIM_WORD[];    // tab, blank, LF, CR
extern const char PDD_DELIM_QUOTED[];  // double quote
extern const char PDD_DELIM_OPTION[];  // colon
extern const char PDD_DELIM_REST[];    // up to the end of the line

// Record lifecycle.
HGLOBAL PDD_Startup(HANDLE printer);
int PDD_ParseFile(HGLOBAL hPdd, LPCWSTR path);
BOOL PDD_Shutdown(HGLOBAL hPdd);
int PDD_FreeLists(HGLOBAL hPdd);
// Reports code through the record's callback (when there is one) and returns it. The
// callback sees errno as it was when PDD_HandleError was called: for error 4 the
// system's reason the file could not be opened, or 0 when there is none (the file is
// already being read, nested too deep, or includes are turned off).
int PDD_HandleError(PddData* pdd, int code, const char* module, int position);
void PDD_SetDefaultValues(PddData* pdd);
void PDD_CalcPapers(PddData* pdd);
void PDD_CheckAndFixPagePixels(PddData* pdd);

// Memory of entries and extra blocks (zeroed movable global blocks kept locked).
void* PddAlloc(size_t size);
void PddFree(void* p);

// Lists.
PddListEntry* GetOrAddListEntry(PddData* pdd, const char* text, PddList* list);
PddListEntry* GetOrAddPaperEntry(PddData* pdd, const char* text, int* orientation);
PddListEntry* GetOrAddResEntry(PddData* pdd, const char* text);
PddListEntry* GetOrAddEnvironmentEntry(PddData* pdd, const char* text);
PddListEntry* FindListEntry(PddList* list, const char* text);
PddListEntry* FindPaperEntry(PddData* pdd, const char* text, int* orientation);
PddListEntry* FindResEntry(PddData* pdd, const char* text);
int ListIndexOf(const PddList* list, const PddListEntry* entry);  // -1 when not in the list
void FreeItemList(PddList* list);
// Page pixels: kind 0 both orientations, 1 portrait, 2 landscape.
BOOL AddPagePixels(PddData* pdd, PddListEntry* res, PddListEntry* paper, int kind, LONG first, LONG second);
PddPagePixels* FindPagePixels(PddData* pdd, const PddListEntry* paper, const PddListEntry* res);
// Sets dots per inch from a resolution name: "600dpi" or "600x300dpi".
void ResFromName(PddListEntry* res);

// Texts.
int txtcpy(PddText* dst, const char* src);
char* trimcrlf(char* s);
int txtcmp(const char* a, const char* b);
// Case-insensitive comparison in lstrcmpiA's order (null is the empty text), of whole
// texts or of at most n characters.
int txtcmpi(const char* a, const char* b);
int txtncmpi(const char* a, const char* b, size_t n);
char* TransString(char* text);
char* OrientString(char* text);
BOOL OrientValue(char* text, int* orientation);
char* StripLeadingSpaces(char* s);
char* StripTrailingSpaces(char* s);
char* StripQuotes(char* s, BYTE* found);
char* CleanupArgumentString(char* s);

// Numbers, independent of the process locale.
double PddStrToDouble(const char* s);  // like atof
LONG PddAtoi(const char* s);           // like atoi, saturating
LONG PddPoints(const char* s);         // points to 1/720 inch: value x 10, truncated
LONG PddSub(LONG a, LONG b);           // a - b, saturating
