// The fax job text in its PJL and PostScript forms.
#include "fax/jobtext.h"

#include <plat/errors.h>
#include <plat/memory.h>
#include <plat/strings.h>
#include <plat/system.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "fax/entries.h"
#include "fax/resources.h"
#include "fax/textrule.h"

namespace fax {

namespace {

// Keypad replacements of the characters that are not digits; first match wins.
struct KeyMap {
  char from;
  // Written in place of from. One character becomes exactly one, which lets ConvertFaxNumber work
  // in place.
  char to;
};
// Letters follow the telephone keypad in both cases, so "1-800-FAX" becomes 1800329; the hyphens
// have no entry and are dropped. Digits are not listed, as ConvertFaxNumber copies them before it
// looks here.
constexpr KeyMap kKeypad[] = {
    {'a', '2'}, {'b', '2'}, {'c', '2'}, {'A', '2'}, {'B', '2'}, {'C', '2'}, {'d', '3'}, {'e', '3'}, {'f', '3'},
    {'D', '3'}, {'E', '3'}, {'F', '3'}, {'g', '4'}, {'h', '4'}, {'i', '4'}, {'G', '4'}, {'H', '4'}, {'I', '4'},
    {'j', '5'}, {'k', '5'}, {'l', '5'}, {'J', '5'}, {'K', '5'}, {'L', '5'}, {'m', '6'}, {'n', '6'}, {'o', '6'},
    {'M', '6'}, {'N', '6'}, {'O', '6'}, {'p', '7'}, {'q', '7'}, {'r', '7'}, {'s', '7'}, {'P', '7'}, {'Q', '7'},
    {'R', '7'}, {'S', '7'}, {'t', '8'}, {'u', '8'}, {'v', '8'}, {'T', '8'}, {'U', '8'}, {'V', '8'}, {'w', '9'},
    {'x', '9'}, {'y', '9'}, {'z', '9'}, {'W', '9'}, {'X', '9'}, {'Y', '9'}, {'Z', '9'}, {'^', 't'}, {',', 'p'},
    {'#', '#'}, {'*', '*'}, {'&', 'E'},
};
// 26 letters in two cases make 52, plus 5 symbols; a pair lost or added by mistake stops the
// build.
static_assert(sizeof kKeypad / sizeof kKeypad[0] == 57);

// Indexed directly by SYSTEMTIME's wDayOfWeek, where 0 is Sunday; the months are indexed by wMonth
// - 1.
const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Shift-JIS characters for year, month and day.
constexpr char kKanjiYear[] = "\x94\x4E";
constexpr char kKanjiMonth[] = "\x8C\x8E";
constexpr char kKanjiDay[] = "\x93\xFA";

// Sunday has an id of its own, while Monday to Saturday are consecutive: day 3 gives IDS_MONDAY +
// 2 with "Wed" as fallback. A day above 6 gives an empty string instead of reading past the table.
std::string Weekday(WORD dayOfWeek) {
  if (dayOfWeek > 6) return std::string();
  UINT id = dayOfWeek == 0 ? static_cast<UINT>(IDS_SUNDAY) : IDS_MONDAY + dayOfWeek - 1u;
  return FaxString(id, kWeekdays[dayOfWeek]);
}

// Month 3 gives IDS_JANUARY + 2 with "Mar" as fallback; values outside 1 to 12 give an empty
// string.
std::string Month(WORD month) {
  if (month < 1 || month > 12) return std::string();
  return FaxString(IDS_JANUARY + month - 1u, kMonths[month - 1]);
}

// The cover-sheet labels, each with its English text as the fallback.
struct Labels {
  std::string fax, to, from, faxNumber, business, home, date;
  Labels()
      : fax(FaxString(IDS_FAX, "FAX")),
        to(FaxString(IDS_TO, "To:")),
        from(FaxString(IDS_FROM, "From:")),
        faxNumber(FaxString(IDS_FAXNUMBERLABEL, "Fax Number:")),
        business(FaxString(IDS_BUSINESSPHONE, "Business Phone:")),
        home(FaxString(IDS_HOMEPHONE, "Home Phone:")),
        date(FaxString(IDS_DATETIME, "Date & Time:")) {}
};

// The text of a fixed field: up to its terminator, and never more than the field can
// hold, so that a field that lost its terminator is not read past its end.
template <size_t N>
std::string Field(const char (&field)[N]) {
  // The last byte is never read as text: a 32-byte field yields at most 31 characters, even with
  // no terminator in it.
  return LineSafe(field, N - 1);
}

// Works on the caller's own objects, so everything written afterwards, cover sheet included, shows
// the converted numbers. The terminator is forced first because ConvertFaxNumber reads until it
// finds one.
void ConvertAllNumbers(OXObList& recipients) {
  for (POSITION pos = recipients.FirstPosition(); pos;) {
    Recipient* r = recipients.Next<Recipient>(pos);
    if (r) {
      r->FaxNumber[sizeof r->FaxNumber - 1] = '\0';
      ConvertFaxNumber(r->FaxNumber);
    }
  }
}

// Comment lines 1 to 9 of the cover sheet; missing ones are empty.
void CommentLines(const CoverSheetInfo& cover, std::string (&lines)[9]) {
  // The index moves on for real lines alone, so null items leave no gap, and lines after the ninth
  // are ignored. The array must come in empty, as unused elements are not touched.
  int i = 0;
  for (POSITION pos = cover.TextLines.FirstPosition(); pos && i < 9;) {
    const TextLine* t = cover.TextLines.Next<TextLine>(pos);
    if (t) lines[i++] = LineSafe(t->Text());
  }
}

// Called before any other work, so each failure path leaves null and 0 in the outputs. Either
// pointer may be null.
void Clear(LPVOID* ppData, DWORD* pcbData) {
  if (ppData) *ppData = nullptr;
  if (pcbData) *pcbData = 0;
}

// A locked movable global block holding a copy of text, or null.
char* NewBlock(const std::string& text) {
  // The block has exactly the size of the text, with no terminator, so users must go by the byte
  // count returned beside it.
  HGLOBAL h = GlobalAlloc(GHND, text.size());
  if (!h) return nullptr;
  char* p = static_cast<char*>(GlobalLock(h));
  if (!p) {
    GlobalFree(h);
    return nullptr;
  }
  std::memcpy(p, text.data(), text.size());
  return p;
}

// Collects the PJL lines in the fixed buffer; the first refused line fails the text.
class PjlWriter {
 public:
  // Must succeed before Line or Text is used. The buffer starts zeroed, and lack of memory gives
  // false instead of an exception.
  bool Init() {
    buf_.reset(new (std::nothrow) char[kPjlBufferSize]());
    return buf_ != nullptr;
  }
  // Line("DEV", "FAX") adds "@PJL COMMENT @@DEV=FAX" and a line feed. After one refusal later
  // lines are skipped too, so a shorter line cannot slip in behind a missing one; callers test
  // Failed once at the end.
  void Line(const char* code, const std::string& value) {
    if (failed_) return;
    std::string line = "@PJL COMMENT @@";
    line += code;
    line += '=';
    line += BreakCodeMarks(value);
    line += '\n';
    // The result is the new total length, not the number of bytes added; -1 means the buffer was
    // left as it was.
    LONG n = AppendToFixedBuffer(buf_.get(), kPjlBufferSize, length_, line.data(), line.size());
    if (n < 0)
      failed_ = true;
    else
      length_ = static_cast<size_t>(n);
  }
  bool Failed() const { return failed_; }
  std::string Text() const { return std::string(buf_.get(), length_); }

 private:
  std::unique_ptr<char[]> buf_;
  size_t length_ = 0;
  bool failed_ = false;
};

// Pieces of the PostScript form.
class PsWriter {
 public:
  // Keeps a reference, so buf must outlive the writer.
  PsWriter(GrowBuffer& buf, bool kanji) : buf_(buf), kanji_(kanji) {}
  // The result can be ignored because a failed append sets buf_.failed, which refuses all further
  // appends and is tested once by WritePsFaxJob.
  void Raw(const std::string& s) { AppendToBuffer(buf_, s.data(), s.size()); }
  // The value is not escaped, since a PostScript comment runs to the end of its line. It must
  // therefore hold no line break, which Field ensures for the fax numbers.
  void Header(const std::string& codeValue) { Raw("%%   @@" + codeValue + "\r\n"); }
  // "(", the escaped value, ")".
  void Paren(const std::string& value) { Raw("(" + EscapePsString(value.data(), value.size(), kanji_) + ")"); }
  // The name brings its own slash and trailing blank: Def("/FaxStr ", "FAX") writes "/FaxStr (FAX)
  // def".
  void Def(const char* name, const std::string& value) {
    Raw(name);
    Paren(value);
    Raw(" def\r\n");
  }

 private:
  GrowBuffer& buf_;
  bool kanji_;
};

// Name and number each end with a blank, so the company can follow directly. With all three
// switches off the value is empty, but its line is still written.
std::string PjlRecipientValue(const Recipient& r, const CoverSheetInfo& cover) {
  std::string v;
  if (cover.CheckRecipName) v += Field(r.FirstName) + " " + Field(r.LastName) + " ";
  if (cover.CheckRecipFaxNumber) v += Field(r.FaxNumber) + " ";
  if (cover.CheckRecipCompany) v += Field(r.CompanyName);
  return v;
}

// Kanji mode puts the last name first. Unlike the PJL value, this one can also carry the
// department.
std::string PsRecipientEntry(const Recipient& r, const CoverSheetInfo& cover, bool kanji) {
  std::string v;
  if (cover.CheckRecipName) {
    if (kanji)
      v += Field(r.LastName) + " " + Field(r.FirstName) + " ";
    else
      v += Field(r.FirstName) + " " + Field(r.LastName) + " ";
  }
  if (cover.CheckRecipFaxNumber) v += Field(r.FaxNumber) + " ";
  if (cover.CheckRecipCompany) v += Field(r.CompanyName);
  if (cover.CheckRecipDept) {
    // The company is the one piece without a trailing blank, so a separator is needed just when it
    // was written.
    if (cover.CheckRecipCompany) v += ' ';
    v += Field(r.Department);
  }
  return v;
}

}  // namespace

// Tells whether b starts a two-byte character. In code page 932 the gap from 0xA0 to 0xDF holds
// single-byte characters; other code pages are treated as single-byte.
bool IsLeadByteOf(UINT codePage, BYTE b) {
  switch (codePage) {
    case 932:
      return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950:
      return b >= 0x81 && b <= 0xFE;
    default:
      return false;
  }
}

// Rewrites text in place. Each step reads at least one byte and writes at most one, so out never
// overtakes in and the result is never longer than the input.
void ConvertFaxNumber(char* text, UINT codePage) {
  if (!text) return;
  char* out = text;
  for (const char* in = text; *in;) {
    unsigned char c = static_cast<unsigned char>(*in);
    // A trail byte can look like a letter. In code page 932 the pair 0x83 0x41 would otherwise
    // leave 'A' and add a 2 to the number.
    if (IsLeadByteOf(codePage, c)) {
      // The trail byte goes with it, unless the text ends first.
      ++in;
      if (*in) ++in;
      continue;
    }
    ++in;
    if (c >= '0' && c <= '9') {
      *out++ = static_cast<char>(c);
      continue;
    }
    // A character that matches no entry leaves the loop without output and so disappears.
    for (const auto& k : kKeypad) {
      if (k.from == static_cast<char>(c)) {
        *out++ = k.to;
        break;
      }
    }
  }
  *out = '\0';
}

void ConvertFaxNumber(char* text) { ConvertFaxNumber(text, GetACP()); }

// Kanji mode writes each byte in octal, so a trail byte equal to a backslash or parenthesis cannot
// end or alter the string.
std::string EscapePsString(const char* text, size_t length, bool kanji) {
  std::string out;
  if (!text) return out;
  // The longest octal form, \377, takes four characters, so the first size is an upper bound; the
  // second is an estimate that the string may outgrow.
  out.reserve(kanji ? length * 4 : length + length / 4);
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (kanji) {
      char oct[8];
      // The octal is not padded: a blank becomes \40. That stays unambiguous because the next byte
      // starts with its own backslash and the string ends with a parenthesis.
      std::snprintf(oct, sizeof oct, "\\%o", c);
      out += oct;
    } else {
      if (c == '(' || c == ')' || c == '[' || c == '\\' || c == ']') out += '\\';
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string EscapePsString(const char* text, size_t length) { return EscapePsString(text, length, IsKanjiMode()); }

// Stops at size or the terminator, whichever comes first. Control characters are dropped, so
// "AB\r\nC" becomes "ABC" and a value cannot start a new line in the job. Bytes from 0x80 up are
// kept for national text.
std::string LineSafe(const char* text, size_t size) {
  std::string out;
  if (!text) return out;
  for (size_t i = 0; i < size && text[i]; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != 0x7F) out += static_cast<char>(c);
  }
  return out;
}

// With this limit the terminator is what ends the text, so it must be present; null gives an empty
// string.
std::string LineSafe(const char* text) { return LineSafe(text, SIZE_MAX); }

// Numbers are not padded: seven minutes and three seconds past nine is written 9:7:3. Localized
// names too long for the buffer are cut off by snprintf, not written past its end.
std::string FormatDateText(const SYSTEMTIME& t, bool kanji) {
  char buf[160];
  std::string wd = Weekday(t.wDayOfWeek);
  if (!kanji) {
    std::string mon = Month(t.wMonth);
    std::snprintf(buf, sizeof buf, "%s %d %s %d %d:%d:%d", wd.c_str(), t.wDay, mon.c_str(), t.wYear, t.wHour,
                  t.wMinute, t.wSecond);
  } else {
    bool pm = t.wHour >= 13 && t.wHour <= 23;
    int hour = pm ? t.wHour - 12 : t.wHour;
    std::snprintf(buf, sizeof buf, "%d%s %d%s %d%s %s %d:%d:%d %s", t.wYear, kKanjiYear, t.wMonth, kKanjiMonth,
                  t.wDay, kKanjiDay, wd.c_str(), hour, t.wMinute, t.wSecond, pm ? "PM" : "AM");
  }
  return buf;
}

LONG AppendToFixedBuffer(char* buffer, size_t size, size_t length, const char* line, size_t lineLength) {
  // The length test comes first so that the subtraction cannot wrap. At least one byte stays
  // unused: with size 10 and length 4, five bytes fit and six are refused.
  if (!buffer || !line || length >= size || lineLength >= size - length) return -1;
  std::memcpy(buffer + length, line, lineLength);
  return static_cast<LONG>(length + lineLength);
}

// Does not reset failed, so a buffer that failed once stays refused. The block is unlocked first
// because it is kept locked while in use.
void GrowBuffer::Free() {
  if (handle) {
    GlobalUnlock(handle);
    GlobalFree(handle);
  }
  handle = 0;
  data = nullptr;
  capacity = length = 0;
}

// Failure is sticky. bytes must not point into the buffer itself, since growing frees the old
// block before the copy at the end.
bool AppendToBuffer(GrowBuffer& buffer, const void* bytes, size_t count) {
  if (buffer.failed) return false;
  if (count == 0) return true;
  // length never exceeds capacity, so the difference cannot wrap.
  if (buffer.capacity - buffer.length < count) {
    size_t grown = buffer.capacity + count + kPsGrowth;
    // The first test catches wrap-around; the second keeps the size within the DWORD in which the
    // result is reported.
    if (grown < buffer.capacity || grown > 0xFFFFFFFFu) {
      buffer.failed = true;
      return false;
    }
    HGLOBAL h = GlobalAlloc(GHND, grown);
    char* p = h ? static_cast<char*>(GlobalLock(h)) : nullptr;
    if (!p) {
      if (h) GlobalFree(h);
      buffer.failed = true;
      return false;
    }
    // The new block is filled before the old one is freed, so a failed allocation above leaves the
    // existing text intact.
    if (buffer.length) std::memcpy(p, buffer.data, buffer.length);
    // Free sets length to 0, so it is saved first and put back with the new block.
    size_t length = buffer.length;
    buffer.Free();
    buffer.handle = h;
    buffer.data = p;
    buffer.capacity = grown;
    buffer.length = length;
  }
  std::memcpy(buffer.data + buffer.length, bytes, count);
  buffer.length += count;
  return true;
}

// Takes language mode and local time together once, so every part of one job text uses the same
// moment and mode.
FaxTextEnv CurrentFaxTextEnv() {
  FaxTextEnv env;
  env.kanji = IsKanjiMode();
  GetLocalTime(&env.now);
  return env;
}

BOOL WritePjlFaxJob(OXObList& recipients, const CoverSheetInfo* cover, const FaxOptions& options, LPVOID* ppData,
                    DWORD* pcbData, const char* szResolution) {
  return WritePjlFaxJob(recipients, cover, options, ppData, pcbData, szResolution, CurrentFaxTextEnv());
}

BOOL WritePjlFaxJob(OXObList& recipients, const CoverSheetInfo* cover, const FaxOptions&, LPVOID* ppData,
                    DWORD* pcbData, const char*, const FaxTextEnv& env) {
  // Clearing comes before the parameter test so that, if one pointer is null, the other output is
  // still reset.
  Clear(ppData, pcbData);
  if (!ppData || !pcbData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  try {
    // This precedes the tests for an empty FaxNumber below, so a number with no usable character
    // counts as empty.
    ConvertAllNumbers(recipients);
    PjlWriter w;
    if (!w.Init()) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    w.Line("MJB", "SRT");
    w.Line("DEV", "FAX");
    if (cover) {
      Labels l;
      w.Line("CVS", "SRT");
      w.Line("LFX", LineSafe(l.fax.c_str()));
      w.Line("LTO", LineSafe(l.to.c_str()));
      w.Line("LFR", LineSafe(l.from.c_str()));
      w.Line("LFF", LineSafe(l.faxNumber.c_str()));
      w.Line("LFB", LineSafe(l.business.c_str()));
      w.Line("LHP", LineSafe(l.home.c_str()));
      w.Line("LDT", LineSafe(l.date.c_str()));
      w.Line("EFR", Field(cover->SenderName));
      w.Line("EFF", Field(cover->SenderFaxNumber));
      w.Line("EBP", Field(cover->SenderBusNumber));
      w.Line("EHP", Field(cover->SenderHomeNumber));
      // The date keeps the non-kanji form here, whatever env.kanji says.
      w.Line("EDT", LineSafe(FormatDateText(env.now, false).c_str()));
      std::string lines[9];
      CommentLines(*cover, lines);
      for (int i = 0; i < 9; ++i) {
        // Builds the codes EN1 to EN9. All nine lines are written, with an empty value where the
        // cover sheet has no text.
        char code[4] = {'E', 'N', static_cast<char>('1' + i), '\0'};
        w.Line(code, lines[i]);
      }
      for (POSITION pos = recipients.FirstPosition(); pos;) {
        const Recipient* r = recipients.Next<Recipient>(pos);
        // The same test guards the FXN lines below, so both lists cover the same recipients in the
        // same order.
        if (r && r->FaxNumber[0]) w.Line("FXP", PjlRecipientValue(*r, *cover));
      }
      w.Line("CVS", "END");
    }
    w.Line("FXM", "FIN");
    for (POSITION pos = recipients.FirstPosition(); pos;) {
      const Recipient* r = recipients.Next<Recipient>(pos);
      if (r && r->FaxNumber[0]) w.Line("FXN", Field(r->FaxNumber));
    }
    w.Line("FXN", "END");
    w.Line("MJB", "END");
    // One test covers all the lines above; a text that did not fit is given up whole, never handed
    // over cut short.
    if (w.Failed()) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    std::string text = w.Text();
    char* block = NewBlock(text);
    if (!block) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    *ppData = block;
    *pcbData = static_cast<DWORD>(text.size());
    // The caller now owns the block, which is still locked.
    return TRUE;
  } catch (const std::bad_alloc&) {
    Clear(ppData, pcbData);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

LONG WritePsFaxJob(OXObList& recipients, const CoverSheetInfo* cover, const FaxOptions& options, LPVOID* ppData,
                   DWORD* pcbData, const char* szResolution) {
  return WritePsFaxJob(recipients, cover, options, ppData, pcbData, szResolution, CurrentFaxTextEnv());
}

// Returns the number of bytes, or -1 with the last error set. Without a cover sheet the job
// consists of the comment header alone.
LONG WritePsFaxJob(OXObList& recipients, const CoverSheetInfo* cover, const FaxOptions& options, LPVOID* ppData,
                   DWORD* pcbData, const char* szResolution, const FaxTextEnv& env) {
  Clear(ppData, pcbData);
  if (!ppData || !pcbData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  GrowBuffer buf;
  try {
    ConvertAllNumbers(recipients);
    // The mode is fixed here for the whole job and governs the escaping of every parenthesized
    // value.
    PsWriter w(buf, env.kanji);
    w.Header("MJB=SRT");
    w.Header(options.PrintCopy ? "DEV=FAX&PRINT" : "DEV=FAX");
    w.Header("FXM=FIN");
    for (POSITION pos = recipients.FirstPosition(); pos;) {
      const Recipient* r = recipients.Next<Recipient>(pos);
      if (r) w.Header("FXN=" + Field(r->FaxNumber));
    }
    w.Header("FXN=END");
    w.Header("MJB=END");
    if (cover) {
      Labels l;
      const CoverSheetInfo& c = *cover;
      w.Raw("%% OXN-FAX coversheet data \r\n");
      w.Raw("% localized FAX string\r\n");
      w.Def("/FaxStr ", LineSafe(l.fax.c_str()));
      w.Raw("% to section\r\n");
      w.Def("/LocalizedTo ", LineSafe(l.to.c_str()));
      // The entries need no separator, as each brings its own parentheses: two recipients give
      // (first)(second) between the brackets.
      w.Raw("/FaxDataList[");
      for (POSITION pos = recipients.FirstPosition(); pos;) {
        const Recipient* r = recipients.Next<Recipient>(pos);
        if (r) w.Paren(PsRecipientEntry(*r, c, env.kanji));
      }
      w.Raw("] def\r\n");
      w.Raw("% from section\r\n");
      w.Def("/LocalizedFrom ", LineSafe(l.from.c_str()));
      // A sender field that is switched off is still defined, as an empty string, so the name
      // exists when the template runs. The other sender fields and the date work alike.
      w.Def("/FromStr ", c.CheckSenderName ? Field(c.SenderName) : std::string());
      w.Def("/LocalizedFromFaxNumber ", LineSafe(l.faxNumber.c_str()));
      w.Def("/FromFaxNumberStr ", c.CheckSenderFaxNumber ? Field(c.SenderFaxNumber) : std::string());
      w.Def("/LocalizedFromBusPhone ", LineSafe(l.business.c_str()));
      w.Def("/FromBusPhoneStr ", c.CheckSenderBusNumber ? Field(c.SenderBusNumber) : std::string());
      w.Def("/LocalizedFromHomePhone ", LineSafe(l.home.c_str()));
      w.Def("/FromHomePhoneStr ", c.CheckSenderHomeNumber ? Field(c.SenderHomeNumber) : std::string());
      w.Raw("% Content Section\r\n");
      w.Raw("/ContentStringArray[\r\n");
      std::string lines[9];
      CommentLines(c, lines);
      for (const auto& line : lines) {
        w.Paren(line);
        w.Raw("\r\n");
      }
      w.Raw("] def\r\n");
      w.Raw("% Date\r\n");
      w.Def("/LocalizedFromDateTime ", LineSafe(l.date.c_str()));
      w.Def("/DateTimeStr ", c.CheckDateTime ? FormatDateText(env.now, env.kanji) : std::string());
      // The host's text is escaped like every other value inside parentheses.
      w.Def("/FaxResolution ", LineSafe(szResolution));
      // The run operator executes the file at this point, so definitions meant for it have to be
      // written before this line.
      w.Raw("(/scsi0/pspages/faxtemplate.ps) run\r\n");
    }
  } catch (const std::bad_alloc&) {
    buf.failed = true;
  }
  // Collects both kinds of failure: a refused append and an exception from building a string.
  if (buf.failed || !buf.data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return -1;
  }
  *ppData = buf.data;
  *pcbData = static_cast<DWORD>(buf.length);
  LONG length = static_cast<LONG>(buf.length);
  buf.handle = 0;  // the block passes to the caller
  buf.data = nullptr;
  return length;
}

}  // namespace fax
