// quadrell fax: a host of the fax plug-in. It loads telsend.dll as any host would and
// works its dialogs by pressing their controls, so that the dialogs' own code decides
// what is stored:
//   fax setup PRINTER JOB ...     chooses a job's recipients and cover sheet (FaxSetup)
//   fax book PRINTER ACTION ...   lists or edits the address book (Edit Address Book)
//   fax document PRINTER JOB ...  writes the job text (FaxDocument)
// Every choice comes from the command line; when a dialog would need one that is not
// there, the command says so and ends without waiting for input.
#include <fax/ids.h>
#include <fax/telsend.h>
#include <fcntl.h>
#include <plat/win32.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace fax;

const char kUsage[] =
    "usage: quadrell fax setup PRINTER JOB [--to NAME]... [--number [NAME:]FAX]...\n"
    "                          [--cover on|off] [--comment TEXT] [--preview FILE.png]\n"
    "       quadrell fax book PRINTER [list|add-person|add-group|remove] ...\n"
    "       quadrell fax document PRINTER JOB [--ps RESOLUTION] [-o FILE]\n"
    "       quadrell fax COMMAND --help\n"
    "\n"
    "Works the fax plug-in (telsend.dll, beside this program) for an installed printer:\n"
    "its dialogs run and are answered from the command line. The printer's fax settings\n"
    "are kept under HKEY_CURRENT_USER\\Software\\Quadrell\\Printers\\PRINTER.\n"
    "\n"
    "commands:\n"
    "  setup     choose the recipients and the cover sheet of a job\n"
    "  book      list or edit the address book\n"
    "  document  write the fax job text of a job\n"
    "\n"
    "The exit status is 0 on success, 1 when the work could not be done, 2 for a usage\n"
    "error. Nothing is stored when a command fails.\n";

const char kSetupUsage[] =
    "usage: quadrell fax setup PRINTER JOB [--to NAME]... [--number [NAME:]FAX]...\n"
    "                          [--cover on|off] [--comment TEXT] [--preview FILE.png]\n"
    "\n"
    "Opens the Fax Setup dialog for job JOB (a number from 0 to 4294967295), adds the\n"
    "recipients given to those already stored for the job, and confirms it.\n"
    "\n"
    "options:\n"
    "  --to NAME           an address-book person or group, by the name the book shows\n"
    "                      (\"First Last\"); a group stands for its members\n"
    "  --number [NAME:]FAX a recipient typed in: digits, blanks and ( ) - + . / and the\n"
    "                      dialling signs , # * ^ &; at most 25 characters\n"
    "  --cover on|off      whether a cover sheet goes with the job\n"
    "  --comment TEXT      the cover sheet's comment (at most 500 characters; a new line\n"
    "                      in TEXT is a new line of the comment); needs the cover sheet\n"
    "  --preview FILE.png  writes the cover-sheet preview as a PNG image\n"
    "  -h, --help          show this help\n";

const char kBookUsage[] =
    "usage: quadrell fax book PRINTER list\n"
    "       quadrell fax book PRINTER add-person --first NAME [--last NAME] [--company NAME]\n"
    "                                [--department NAME] [--comments TEXT] --number FAX[:NOTE]...\n"
    "       quadrell fax book PRINTER add-group NAME --member NAME...\n"
    "       quadrell fax book PRINTER remove NAME\n"
    "\n"
    "Lists or edits the printer's fax address book through its Edit Address Book dialog.\n"
    "list prints one line per row the dialog shows: the kind (person, group or member),\n"
    "the name, the company and the fax number, separated by tabs. A person has one to\n"
    "five fax numbers; names are at most 50 characters, comments 200. A group's members\n"
    "are copies of the persons (or groups) named. remove deletes a person, or a group\n"
    "with its members.\n"
    "\n"
    "options:\n"
    "  -h, --help  show this help\n";

const char kDocumentUsage[] =
    "usage: quadrell fax document PRINTER JOB [--ps RESOLUTION] [-o FILE]\n"
    "\n"
    "Writes the fax job text that the plug-in hands over when job JOB is printed: the\n"
    "PJL form, or the PostScript form with --ps. The job's recipients must have been\n"
    "chosen with 'quadrell fax setup' before.\n"
    "\n"
    "options:\n"
    "  --ps RESOLUTION  the PostScript form, naming the fax resolution\n"
    "  -o FILE          write the text to FILE instead of standard output\n"
    "  -h, --help       show this help\n";

constexpr int kUsageError = 2;
constexpr int kFailed = 1;
// The limits count UTF-16 units, since CheckText steps through the widened text. A shown name can
// reach 50 + 1 + 50 = 101 units, the limit used where an option names an existing book entry
// rather than a new one.
constexpr size_t kNameChars = 50, kNumberChars = 25, kCommentChars = 500, kPersonCommentChars = 200;
// A person's name as the book shows it: first name, a blank, last name.
constexpr size_t kShownNameChars = 2 * kNameChars + 1;
// Book refuses a sixth number before a dialog opens. Its message and the usage text spell the 5
// out, so a change here has to be made there too.
constexpr size_t kMaxNumbers = 5;
// The limit is on the whole key path in ANSI bytes, with kKeyRoot counted in. The root takes 27 of
// them, which leaves 992 for the printer's name.
constexpr size_t kMaxKey = 1019;
constexpr char kKeyRoot[] = "Software\\Quadrell\\Printers\\";

// A usage error names the help that explains the command.
int Usage(const char* text, const std::string& error) {
  // The help texts are told apart by address, not by content, so callers must pass the array
  // itself. With kBookUsage the hint reads 'quadrell fax book --help'; kUsage matches none of the
  // three and gives 'quadrell fax --help'.
  const char* command = text == kSetupUsage ? " setup" : text == kBookUsage ? " book" : text == kDocumentUsage ? " document" : "";
  fprintf(stderr, "quadrell fax: %s (see 'quadrell fax%s --help')\n", error.c_str(), command);
  return kUsageError;
}

// Prints at once and yields the exit status, so callers can return it directly. Inside Script the
// name means the member function, which only records the error for later.
int Fail(const std::string& error) {
  fprintf(stderr, "quadrell fax: %s\n", error.c_str());
  return kFailed;
}

bool IsHelp(const char* a) { return strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0; }

// Runs before the arguments are parsed, so help is shown even when the rest of the line is wrong
// or incomplete. The scan does not know which options take values: an -h standing in a value's
// place counts as well. It starts at 1 because argv[0] is the subcommand's own name.
bool WantsHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (IsHelp(argv[i])) return true;
  return false;
}

std::string Trim(std::string s) {
  // Only blanks are cut, not tabs or line ends. For "  Ann Lee " a is 2 and b is 8, so 7
  // characters from position 2 remain. An all-blank text finds no position and gives an empty
  // string, which callers use as their test for a blank name.
  size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// ---- checks of what the command line gives ----

// A text the dialogs take as it stands: no control characters, representable in the
// ANSI code page, and within its limit.
std::string CheckText(const char* what, const std::string& utf8, size_t limit, bool lines = false) {
  std::u16string w = plat::Utf8ToWide(utf8);
  // An empty result from a text that was not empty is taken to mean that the bytes could not be
  // decoded. An empty text itself passes, because most options may be given empty.
  if (w.empty() && !utf8.empty()) return std::string(what) + " is not valid UTF-8";
  size_t count = 0;
  for (char16_t c : w) {
    // With lines set, "a\nb" counts 1 + 2 + 1 = 4 towards the limit. Without it a new line falls
    // through to the next test and is refused as a control character.
    if (lines && c == u'\n') {
      count += 2;  // stored as CR LF
      continue;
    }
    if (c < 0x20 || c == 0x7F) return std::string(what) + " holds a control character";
    ++count;
  }
  // The text goes to ANSI and back; a character without an equivalent in the code page returns as
  // something else or not at all, so the comparison finds it.
  if (plat::AnsiToWide(plat::WideToAnsi(w)) != w) return std::string(what) + " holds characters the fax text cannot carry";
  if (count > limit)
    return std::string(what) + " is " + std::to_string(count) + " characters long; at most " + std::to_string(limit);
  // An empty string means that nothing is wrong. CheckNumber and OpenHost report in the same way,
  // which is why callers test the result with !e.empty().
  return "";
}

// Fax numbers from the command line: digits, separators and the dialling signs. Letters
// would be dialled as keypad digits, which from a command line is more likely a typo.
std::string CheckNumber(const std::string& number) {
  if (number.empty()) return "a fax number is empty";
  if (number.size() > kNumberChars)
    return "fax number '" + number + "' is longer than " + std::to_string(kNumberChars) + " characters";
  bool digit = false;
  for (char c : number) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      // Letters get a message of their own, ahead of the general one, because the remedy differs:
      // the user has to supply the digits meant.
      return "fax number '" + number + "' holds letters; give its digits";
    } else if (!strchr(" ()-+./,#*^&", c)) {
      return "fax number '" + number + "' holds '" + std::string(1, c) + "', which a fax number cannot hold";
    }
  }
  // Separators alone, such as "( ) -", pass each character test above, so at least one digit is
  // asked for separately.
  if (!digit) return "fax number '" + number + "' holds no digit";
  return "";
}

bool ParseJob(const char* text, DWORD* job) {
  // Ten characters are enough for the largest job, 4294967295. The cap also keeps the sum below
  // from overflowing: ten digits give at most 9999999999, which fits 64 bits and is then caught by
  // the range test. Leading zeros count, so an eleven-character "00000000001" is refused. On
  // failure *job is left untouched.
  if (!text || !*text || strlen(text) > 10) return false;
  unsigned long long v = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + static_cast<unsigned>(*p - '0');
  }
  if (v > 0xFFFFFFFFull) return false;
  *job = static_cast<DWORD>(v);
  return true;
}

// ---- the printer and the plug-in ----

struct Host {
  // Owned by this struct and released in the destructor. Pass a Host by reference: a copy would
  // release the same module a second time.
  HMODULE module = 0;
  // Both entry points lie inside the module, so they can be called only while this Host exists.
  PFN_FaxSetup setup = nullptr;
  PFN_FaxDocument document = nullptr;
  std::string key;  // below HKEY_CURRENT_USER, ANSI
  ~Host() {
    if (module) FreeLibrary(module);
  }
};

// Takes the folder from the running program's own link, so the plug-in is found whatever the
// current directory is. If the link cannot be read, the current directory is used.
std::string ProgramFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

// Finds the printer, keeps its driver's name in its fax key and loads the plug-in.
std::string OpenHost(const char* printer, Host& host) {
  std::string name = printer ? printer : "";
  if (name.empty()) return "no printer named";
  // The registry separates key levels with a backslash, so a name holding one would reach a key
  // below another printer's.
  if (name.find('\\') != std::string::npos) return "printer name '" + name + "' cannot hold a backslash";
  std::u16string wname = plat::Utf8ToWide(name);
  // The plug-in receives the key as ANSI text. A name changed by the conversion would lead to a
  // different key from the one meant, so only names that survive the round trip go on.
  if (plat::AnsiToWide(plat::WideToAnsi(wname)) != wname)
    return "printer name '" + name + "' holds characters the fax settings cannot carry";
  host.key = kKeyRoot + plat::WideToAnsi(wname);
  if (host.key.size() > kMaxKey) return "printer name '" + name + "' is too long for its fax settings";

  HANDLE h = 0;
  // Opening the printer comes before the key is created, so a mistyped name leaves no settings key
  // behind.
  if (!OpenPrinterW(wname.data(), &h, nullptr))
    return "no printer named '" + name + "' (install the printer first)";
  DWORD needed = 0;
  // The first call passes no buffer and serves only to learn the size. That size exceeds the
  // structure's own, because the strings it points to are placed in the same buffer.
  GetPrinterW(h, 2, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed ? needed : 1);
  std::u16string driver;
  if (needed && GetPrinterW(h, 2, buf.data(), needed, &needed)) {
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    if (info->pDriverName) driver = info->pDriverName;
  }
  ClosePrinter(h);

  HKEY key = 0;
  // An existing key is opened with its values intact; only a missing one is created.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, plat::AnsiToWide(host.key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return "cannot create the printer's fax settings key";
  // When the driver's name could not be found, a name stored earlier stays. The length is given in
  // bytes with the closing null: a three-letter name is (3 + 1) * 2 = 8 bytes.
  if (!driver.empty())
    RegSetValueExW(key, u"Printer Driver", 0, REG_SZ, reinterpret_cast<const BYTE*>(driver.c_str()),
                   static_cast<DWORD>((driver.size() + 1) * sizeof(WCHAR)));
  RegCloseKey(key);

  std::string dll = ProgramFolder() + "/telsend.dll";
  host.module = LoadLibraryW(plat::Utf8ToWide(dll).c_str());
  if (!host.module) return "cannot load the fax plug-in " + dll + " (error " + std::to_string(GetLastError()) + ")";
  // The step through void* keeps compilers from warning about a cast between unrelated function
  // types.
  host.setup = reinterpret_cast<PFN_FaxSetup>(reinterpret_cast<void*>(GetProcAddress(host.module, "FaxSetup")));
  host.document =
      reinterpret_cast<PFN_FaxDocument>(reinterpret_cast<void*>(GetProcAddress(host.module, "FaxDocument")));
  // Both entry points are demanded although each command calls only one. On this return the module
  // is already loaded, and the caller's Host releases it.
  if (!host.setup || !host.document) return "the fax plug-in lacks FaxSetup or FaxDocument";
  return "";
}

// The dialogs read the address book when they open and write it back whole when they
// are confirmed, and a confirmed set-up rewrites the job's recipients one by one, so
// two programs at work at once would lose one's changes or read half a job. Every call
// of the plug-in here holds this lock (the scripted dialogs take moments); without a
// lock file the call goes on alone.
class DialogLock {
 public:
  // flock waits until the other holder is done. A signal that interrupts the wait starts it again;
  // any other failure ends the loop and the work goes on without the lock. O_CLOEXEC keeps a
  // started program from inheriting the descriptor, and with it the lock.
  DialogLock() {
    std::string path = plat::RootFolder() + "/fax-dialogs.lock";
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0)
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  // Closing the descriptor releases the lock, while the file stays for the next run. Callers hold
  // the object in a block of its own, so the lock ends with the plug-in call and not after the
  // reporting.
  ~DialogLock() {
    if (fd_ >= 0) close(fd_);
  }
  // A copy would close the same descriptor a second time, and the lock would end with the first of
  // the two.
  DialogLock(const DialogLock&) = delete;
  DialogLock& operator=(const DialogLock&) = delete;

 private:
  int fd_ = -1;
};

// ---- working the dialogs ----

// A list of steps, each for the dialog that holds a given control. After the first
// failure (or in a dialog that is not the expected one) each step presses Cancel, so
// that every open dialog ends and nothing is stored.
class Script {
 public:
  // The step is handed to plat::ui and runs later, inside the plug-in's call, and it holds this
  // Script's address. The Script must therefore stay in place until that call has returned. The
  // error test comes before the step, so a step that fails by itself has to press Cancel too;
  // otherwise its dialog would wait for the next step.
  void Add(int control, std::function<void(HWND)> step) {
    plat::ui::AddStep([this, control, step](HWND d) {
      if (error_.empty() && (!d || !GetDlgItem(d, control))) Fail("a dialog did not open as expected");
      if (!error_.empty()) {
        if (d) Press(d, IDCANCEL);
        return;
      }
      step(d);
    });
  }
  // Only the first error is kept. Once the dialogs are being cancelled, later steps may fail
  // merely as a consequence, and their messages would hide the cause.
  void Fail(const std::string& e) {
    if (error_.empty()) error_ = e;
  }
  const std::string& Error() const { return error_; }

  // Presses without looking at the button's state. It suits Cancel and buttons already known to
  // work; where a greyed button carries meaning, PressEnabled is the one to use.
  static void Press(HWND dialog, int id) { plat::ui::Click(GetDlgItem(dialog, id)); }
  // Replaces an edit's text by typing it (a new line is the Enter key's CR).
  static void Type(HWND dialog, int id, const std::string& utf8) {
    // Selecting everything and deleting it first makes an empty text a way to clear the field. The
    // keys then pass through the edit's own handling, so its filters act as they would for a user.
    HWND edit = GetDlgItem(dialog, id);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    plat::ui::PressKey(edit, VK_DELETE);
    std::u16string text = plat::Utf8ToWide(utf8);
    for (auto& c : text)
      if (c == u'\n') c = u'\r';
    plat::ui::TypeText(edit, text);
  }
  // Fails unless the button is there to press.
  bool PressEnabled(HWND dialog, int id, const char* what) {
    // A dialog shows by a disabled button that it did not take what was entered before, so this
    // test also judges the preceding step. The caller's text names that cause. Callers may ignore
    // the result, since the error is recorded and the following steps cancel.
    HWND b = GetDlgItem(dialog, id);
    if (!b || !IsWindowEnabled(b) || !IsWindowVisible(b)) {
      Fail(what);
      Press(dialog, IDCANCEL);
      return false;
    }
    Press(dialog, id);
    return true;
  }

 private:
  std::string error_;
};

enum class RowKind { Person, Group, Member };

// One row as shown, in UTF-8 and without surrounding blanks. A part that the row does not draw
// stays empty.
struct Row {
  RowKind kind;
  std::string name, company, number;
};

// What an address-book row shows, read from its drawing: a group row has its box, a
// member row its tree lines.
Row ReadRow(HWND list, int index) {
  Row row{RowKind::Person, "", "", ""};
  bool box = false, lines = false;
  std::vector<std::string> texts;
  // The row has no text of its own to ask for, so its recorded drawing operations are read. Texts
  // count in the order drawn: name, company, number. A change in how the plug-in draws its rows
  // has to be followed here.
  for (const auto& op : plat::gdi::ListItemRecord(list, index)) {
    if (op.op == plat::gdi::Op::Rectangle) box = true;
    if (op.op == plat::gdi::Op::Line) lines = true;
    if (op.op == plat::gdi::Op::Text) texts.push_back(plat::WideToUtf8(op.text));
  }
  // The box is tested first, so a row with both a box and lines is a group. Lines without a box
  // make a member, and neither makes a person.
  row.kind = box ? RowKind::Group : lines ? RowKind::Member : RowKind::Person;
  if (texts.size() > 0) row.name = Trim(texts[0]);
  if (texts.size() > 1) row.company = Trim(texts[1]);
  if (texts.size() > 2) row.number = Trim(texts[2]);
  return row;
}

// LB_GETCOUNT answers a negative value on error; that becomes 0, so loops over the rows simply do
// nothing.
int RowCount(HWND list) {
  LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0);
  return n > 0 ? static_cast<int>(n) : 0;
}

// The row of the person or group with this name (members are not looked at).
int FindEntry(Script& script, HWND list, const std::string& name) {
  // The search goes on after the first match, because a name held by two entries must not pick one
  // by chance. With two rows "Ann Lee", count ends at 2, the error says so and the result is -1.
  // Letter case matters; blanks at either end do not. On -1 the error is already recorded and the
  // caller only has to press Cancel.
  int found = -1, count = 0;
  for (int i = 0, n = RowCount(list); i < n; ++i) {
    Row r = ReadRow(list, i);
    if (r.kind == RowKind::Member || r.name != Trim(name)) continue;
    if (found < 0) found = i;
    ++count;
  }
  if (count == 0) script.Fail("no person or group named '" + name + "' in the address book");
  else if (count > 1) script.Fail(std::to_string(count) + " entries of the address book are named '" + name + "'");
  return count == 1 ? found : -1;
}

// Checks after an addition that no limit message came up; its text is the reason.
class LimitWatch {
 public:
  // Remembers how many message boxes there have been, so earlier ones are not taken for a refusal.
  // The watch has to be made before the dialogs run, and the steps share one so that the count
  // carries over from one addition to the next.
  LimitWatch() : seen_(plat::ui::MessageBoxes().size()) {}
  bool Refused(Script& script) {
    const auto& boxes = plat::ui::MessageBoxes();
    if (boxes.size() == seen_) return false;
    // The newest box is put on one line. "Full\r\nMax 5\r\n" becomes "Full \nMax 5 \n" once each
    // CR is a blank, then "Full \nMax 5" after the end is trimmed.
    std::string text = plat::WideToUtf8(boxes.back().text);
    for (auto& c : text)
      if (c == '\r') c = ' ';
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    // The example now reads "Full; Max 5". Trimming has to come first, or the last line end would
    // leave a stray "; " behind.
    for (size_t at; (at = text.find(" \n")) != std::string::npos;) text.replace(at, 2, "; ");
    script.Fail("too many recipients: " + text);
    // Moves the mark forward so that the same box is not reported again.
    seen_ = boxes.size();
    return true;
  }

 private:
  size_t seen_;
};

// ---- fax setup ----

struct SetupOptions {
  std::vector<std::string> to;
  std::vector<std::pair<std::string, std::string>> numbers;  // name, number
  int cover = -1;                                           // -1: as stored
  // Kept apart from the text, because an empty --comment is a valid request: it clears the stored
  // comment.
  bool hasComment = false;
  std::string comment;
  std::string preview;
};

// Only queues; nothing is pressed until host.setup runs. Some steps hold s and o by reference, so
// both must live until that call returns. Each recipient takes three steps: choose or type it,
// press the add button, then look for a limit message.
void QueueSetup(Script& s, const SetupOptions& o, std::shared_ptr<LimitWatch> watch) {
  for (const auto& name : o.to) {
    s.Add(IDC_RECIPIENTS, [&s, name](HWND d) {
      HWND list = GetDlgItem(d, IDC_BOOKLIST);
      int row = FindEntry(s, list, name);
      // FindEntry has recorded the error but closes nothing, so the dialog is cancelled here.
      if (row < 0) Script::Press(d, IDCANCEL);
      else plat::ui::SelectItem(list, row);
    });
    // A button that is still disabled means that the selection did not take hold.
    s.Add(IDC_RECIPIENTS, [&s](HWND d) { s.PressEnabled(d, IDC_ADD, "the address-book row could not be selected"); });
    s.Add(IDC_RECIPIENTS, [&s, watch](HWND d) {
      if (watch->Refused(s)) Script::Press(d, IDCANCEL);
    });
  }
  for (const auto& entry : o.numbers) {
    s.Add(IDC_RECIPIENTS, [name = entry.first, number = entry.second](HWND d) {
      Script::Type(d, IDC_TYPEDNAME, name);
      Script::Type(d, IDC_TYPEDNUMBER, number);
    });
    s.Add(IDC_RECIPIENTS, [&s](HWND d) { s.PressEnabled(d, IDC_TYPEDADD, "the typed recipient was not taken"); });
    s.Add(IDC_RECIPIENTS, [&s, watch](HWND d) {
      if (watch->Refused(s)) Script::Press(d, IDCANCEL);
    });
  }
  int cover = o.cover;
  // Checked before the cover-sheet dialog, which stores what it is given at once.
  s.Add(IDC_RECIPIENTS, [&s, cover](HWND d) {
    // Recipients stored by an earlier set-up are in this list as well, so a job that has some can
    // be confirmed without --to or --number.
    if (RowCount(GetDlgItem(d, IDC_RECIPIENTS)) == 0) {
      s.Fail("the job has no recipients: give --to NAME or --number FAX");
      Script::Press(d, IDCANCEL);
      return;
    }
    bool checked = IsDlgButtonChecked(d, IDC_COVERSHEET) == BST_CHECKED;
    // A press toggles the box, so it is made only when the state differs. With cover 1 and the box
    // clear it is pressed; with cover 0 and the box clear it is not; with -1 the stored choice
    // stays.
    if (cover >= 0 && checked != (cover == 1)) Script::Press(d, IDC_COVERSHEET);
  });
  if (o.hasComment || !o.preview.empty()) {
    s.Add(IDC_RECIPIENTS, [&s, &o](HWND d) {
      // Without --cover the stored choice decides, and that is known only once the dialog is open.
      // Setup can refuse just an explicit --cover off beforehand. The step before this one has
      // already applied --cover.
      if (IsDlgButtonChecked(d, IDC_COVERSHEET) != BST_CHECKED) {
        s.Fail(std::string(o.hasComment ? "--comment" : "--preview") +
               " needs the cover sheet, which the job does not have (give --cover on)");
        Script::Press(d, IDCANCEL);
        return;
      }
      s.PressEnabled(d, IDC_COVERSETUP, "the cover-sheet dialog could not be opened");
    });
    if (o.hasComment) s.Add(IDC_COMMENTS, [&o](HWND d) { Script::Type(d, IDC_COMMENTS, o.comment); });
    // Queued after the comment is typed, so the preview is taken with the new text in the dialog.
    s.Add(IDC_COMMENTS, [&s, &o](HWND d) {
      if (!o.preview.empty()) {
        RECT area{};
        GetWindowRect(GetDlgItem(d, IDC_PREVIEW), &area);
        // The rectangle comes in screen coordinates and is needed relative to the dialog; a RECT
        // is converted as two points. With the dialog's client area starting at (100,50), a
        // control at (300,200)-(500,460) becomes (200,150)-(400,410).
        MapWindowPoints(0, d, reinterpret_cast<POINT*>(&area), 2);
        plat::gdi::Image image = plat::gdi::RenderRecord(plat::gdi::WindowRecord(d), area);
        if (!plat::gdi::WritePng(image, o.preview)) {
          s.Fail("cannot write the preview to " + o.preview);
          Script::Press(d, IDCANCEL);
          return;
        }
      }
      // A preview alone leaves by Cancel, so the cover sheet's stored data is not touched. Only a
      // given comment is confirmed.
      Script::Press(d, o.hasComment ? IDOK : IDCANCEL);
    });
  }
  s.Add(IDC_RECIPIENTS, [&s](HWND d) { s.PressEnabled(d, IDOK, "the Fax Setup dialog could not be confirmed"); });
}

int Setup(int argc, char** argv) {
  if (WantsHelp(argc, argv)) {
    fputs(kSetupUsage, stdout);
    return 0;
  }
  // CmdFax passes its arguments shifted by one: argv[0] is "setup", argv[1] the printer, argv[2]
  // the job and options start at 3.
  if (argc < 3) return Usage(kSetupUsage, "setup needs a printer and a job");
  DWORD job = 0;
  if (!ParseJob(argv[2], &job)) return Usage(kSetupUsage, std::string("'") + argv[2] + "' is not a job number");
  SetupOptions o;
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--to" || a == "--number" || a == "--cover" || a == "--comment" || a == "--preview") {
      const char* v = i + 1 < argc ? argv[++i] : nullptr;
      if (!v) return Usage(kSetupUsage, a + " needs a value");
      std::string text = v;
      if (a == "--to") {
        if (Trim(text).empty()) return Usage(kSetupUsage, "--to needs a name");
        if (std::string e = CheckText("the name", text, kShownNameChars); !e.empty()) return Usage(kSetupUsage, e);
        o.to.push_back(text);
      } else if (a == "--number") {
        // The last colon separates the two, so a name may hold colons itself: "Lab: west:555-0100"
        // gives the name "Lab: west" and the number "555-0100". Without a colon the whole text is
        // the number and the name is empty.
        size_t colon = text.rfind(':');
        std::string name = colon == std::string::npos ? "" : text.substr(0, colon);
        std::string number = colon == std::string::npos ? text : text.substr(colon + 1);
        if (std::string e = CheckNumber(number); !e.empty()) return Usage(kSetupUsage, e);
        if (std::string e = CheckText("the recipient's name", name, kNameChars); !e.empty())
          return Usage(kSetupUsage, e);
        o.numbers.emplace_back(name, number);
      } else if (a == "--cover") {
        if (text != "on" && text != "off") return Usage(kSetupUsage, "--cover takes on or off");
        o.cover = text == "on" ? 1 : 0;
      } else if (a == "--comment") {
        if (std::string e = CheckText("the comment", text, kCommentChars, true); !e.empty())
          return Usage(kSetupUsage, e);
        o.hasComment = true;
        o.comment = text;
      } else {
        if (text.empty()) return Usage(kSetupUsage, "--preview needs a file name");
        o.preview = text;
      }
    } else {
      return Usage(kSetupUsage, "unknown argument '" + a + "'");
    }
  }
  // Tested after the loop because the options may come in any order.
  if (o.cover == 0 && (o.hasComment || !o.preview.empty()))
    return Usage(kSetupUsage, "--comment and --preview need the cover sheet; they cannot go with --cover off");

  // All arguments have been checked by now, so a usage error neither creates a settings key nor
  // loads the plug-in.
  Host host;
  if (std::string e = OpenHost(argv[1], host); !e.empty()) return Fail(e);
  Script script;
  QueueSetup(script, o, std::make_shared<LimitWatch>());
  int rc;
  {
    DialogLock lock;
    // The queued steps run inside this call, which returns when the dialog has ended.
    rc = host.setup(0, host.key.c_str(), job);
  }
  // The script's error is looked at before rc: a failed script cancels the dialog, and rc alone
  // would only tell of the cancelling.
  if (!script.Error().empty()) return Fail(script.Error());
  if (rc != IDOK) return Fail("the Fax Setup dialog ended without confirmation (" + std::to_string(rc) + ")");
  return 0;
}

// ---- fax book ----

struct PersonOptions {
  std::string first, last, company, department, comments;
  // The order is the reverse of SetupOptions::numbers: here the number comes first.
  std::vector<std::pair<std::string, std::string>> numbers;  // number, note
};

// Opens Edit Address Book from Fax Setup; the steps given run in it, then it ends with
// the button given and Fax Setup is cancelled (on OK the book is saved at once).
void QueueInEditor(Script& s, const std::function<void()>& steps, int end) {
  s.Add(IDC_RECIPIENTS, [&s](HWND d) { s.PressEnabled(d, IDC_EDITBOOK, "Edit Address Book could not be opened"); });
  // Called at once, not kept: the steps it queues have to land between opening the editor and
  // pressing its end button.
  steps();
  s.Add(IDC_NEWPERSON, [end](HWND d) { Script::Press(d, end); });
  s.Add(IDC_RECIPIENTS, [](HWND d) { Script::Press(d, IDCANCEL); });
}

void QueueAddPerson(Script& s, const PersonOptions& p) {
  s.Add(IDC_NEWPERSON, [&s](HWND d) { s.PressEnabled(d, IDC_NEWPERSON, "New Person is not available"); });
  s.Add(IDC_FIRSTNAME, [&p](HWND d) {
    const std::pair<int, const std::string*> fields[] = {{IDC_FIRSTNAME, &p.first},
                                                         {IDC_LASTNAME, &p.last},
                                                         {IDC_COMPANY, &p.company},
                                                         {IDC_DEPARTMENT, &p.department},
                                                         {IDC_PERSONCOMMENTS, &p.comments}};
    for (const auto& [id, text] : fields) Script::Type(d, id, *text);
  });
  for (const auto& [number, note] : p.numbers) {
    s.Add(IDC_FIRSTNAME, [&s](HWND d) { s.PressEnabled(d, IDC_ADD, "no more fax numbers can be added"); });
    // Copied to plain variables because a lambda cannot capture structured bindings before C++20.
    std::string n = number, t = note;
    s.Add(IDC_NUMBER, [n, t](HWND d) {
      // Typed as it is: the edit's filter drops what a fax number cannot hold.
      SetFocus(GetDlgItem(d, IDC_NUMBER));
      plat::ui::TypeText(GetDlgItem(d, IDC_NUMBER), plat::Utf8ToWide(n));
      Script::Type(d, IDC_NOTE, t);
    });
    // The joined message is a temporary that lives until the call ends, which is enough since Fail
    // copies it into a string.
    s.Add(IDC_NUMBER, [&s, n](HWND d) { s.PressEnabled(d, IDOK, ("fax number '" + n + "' was not taken").c_str()); });
  }
  s.Add(IDC_FIRSTNAME, [&s](HWND d) { s.PressEnabled(d, IDOK, "the person could not be confirmed"); });
}

void QueueAddGroup(Script& s, const std::string& name, const std::vector<std::string>& members,
                   std::shared_ptr<LimitWatch> watch) {
  s.Add(IDC_NEWPERSON, [&s](HWND d) { s.PressEnabled(d, IDC_NEWGROUP, "New Group is not available"); });
  s.Add(IDC_GROUPNAME, [name](HWND d) { Script::Type(d, IDC_GROUPNAME, name); });
  for (const auto& m : members) {
    s.Add(IDC_GROUPNAME, [&s, m](HWND d) {
      HWND list = GetDlgItem(d, IDC_BOOKLIST);
      // Members are looked up in the group dialog's own copy of the book list, under the same rule
      // of one match as elsewhere.
      int row = FindEntry(s, list, m);
      if (row < 0) Script::Press(d, IDCANCEL);
      else plat::ui::SelectItem(list, row);
    });
    s.Add(IDC_GROUPNAME, [&s](HWND d) { s.PressEnabled(d, IDC_ADD, "the member could not be selected"); });
    s.Add(IDC_GROUPNAME, [&s, watch](HWND d) {
      if (watch->Refused(s)) Script::Press(d, IDCANCEL);
    });
  }
  s.Add(IDC_GROUPNAME, [&s](HWND d) { s.PressEnabled(d, IDOK, "the group could not be confirmed"); });
}

void QueueRemove(Script& s, const std::string& name) {
  s.Add(IDC_NEWPERSON, [&s, name](HWND d) {
    HWND list = GetDlgItem(d, IDC_BOOKLIST);
    int row = FindEntry(s, list, name);
    if (row < 0) Script::Press(d, IDCANCEL);
    else plat::ui::SelectItem(list, row);
  });
  // Pressing Delete may bring up a question; the hook that Book installs answers it with yes.
  s.Add(IDC_NEWPERSON, [&s](HWND d) { s.PressEnabled(d, IDC_DELETEENTRY, "the entry could not be selected"); });
}

void QueueList(Script& s, std::vector<Row>& rows) {
  // The rows are copied out while the editor is open, since its list is gone once the plug-in
  // returns. Book prints them afterwards.
  s.Add(IDC_NEWPERSON, [&rows](HWND d) {
    HWND list = GetDlgItem(d, IDC_BOOKLIST);
    for (int i = 0, n = RowCount(list); i < n; ++i) rows.push_back(ReadRow(list, i));
  });
}

int Book(int argc, char** argv) {
  if (WantsHelp(argc, argv)) {
    fputs(kBookUsage, stdout);
    return 0;
  }
  if (argc < 2) return Usage(kBookUsage, "book needs a printer");
  std::string action = argc > 2 ? argv[2] : "list";
  PersonOptions person;
  std::string groupName;
  std::vector<std::string> members;
  if (action == "list") {
    if (argc > 3) return Usage(kBookUsage, "list takes no arguments");
  } else if (action == "add-person") {
    bool first = false;
    for (int i = 3; i < argc; ++i) {
      std::string a = argv[i];
      // Each option here takes a value, so a last argument standing alone is wrong in either case.
      // rfind with position 0 tests whether it starts with "--" and so chooses the message.
      if (i + 1 >= argc) return Usage(kBookUsage, a.rfind("--", 0) == 0 ? a + " needs a value" : "unknown argument '" + a + "'");
      std::string v = argv[++i];
      std::string e;
      if (a == "--first") {
        e = CheckText("the first name", v, kNameChars);
        person.first = v;
        // A blank first name does not count as given. If --first is repeated, the last one
        // decides.
        first = !Trim(v).empty();
      } else if (a == "--last") {
        e = CheckText("the last name", v, kNameChars);
        person.last = v;
      } else if (a == "--company") {
        e = CheckText("the company", v, kNameChars);
        person.company = v;
      } else if (a == "--department") {
        e = CheckText("the department", v, kNameChars);
        person.department = v;
      } else if (a == "--comments") {
        e = CheckText("the comments", v, kPersonCommentChars, true);
        person.comments = v;
      } else if (a == "--number") {
        // Here the first colon separates, because the number leads and the note may hold colons:
        // "555-0100:home: late" gives the note "home: late". Without a colon substr takes the
        // whole text as the number.
        size_t colon = v.find(':');
        std::string number = v.substr(0, colon), note = colon == std::string::npos ? "" : v.substr(colon + 1);
        e = CheckNumber(number);
        // The note is checked only when the number passed, so the number's error is not
        // overwritten.
        if (e.empty()) e = CheckText("the note", note, kNumberChars);
        person.numbers.emplace_back(number, note);
      } else {
        return Usage(kBookUsage, "unknown argument '" + a + "'");
      }
      if (!e.empty()) return Usage(kBookUsage, e);
    }
    if (!first) return Usage(kBookUsage, "add-person needs --first NAME");
    if (person.numbers.empty()) return Usage(kBookUsage, "add-person needs at least one --number FAX");
    if (person.numbers.size() > kMaxNumbers) return Usage(kBookUsage, "a person has at most 5 fax numbers");
  } else if (action == "add-group") {
    if (argc < 4 || Trim(argv[3]).empty()) return Usage(kBookUsage, "add-group needs the group's name");
    groupName = argv[3];
    if (std::string e = CheckText("the group's name", groupName, kNameChars); !e.empty()) return Usage(kBookUsage, e);
    for (int i = 4; i < argc; ++i) {
      if (strcmp(argv[i], "--member") != 0) return Usage(kBookUsage, std::string("unknown argument '") + argv[i] + "'");
      if (i + 1 >= argc) return Usage(kBookUsage, "--member needs a name");
      members.push_back(argv[++i]);
      if (std::string e = CheckText("the member's name", members.back(), kShownNameChars); !e.empty())
        return Usage(kBookUsage, e);
    }
    if (members.empty()) return Usage(kBookUsage, "add-group needs at least one --member NAME");
  } else if (action == "remove") {
    if (argc != 4 || Trim(argv[3]).empty()) return Usage(kBookUsage, "remove needs one name");
    // The variable also serves for the entry to remove, which may be a person. That is why the
    // limit below is that of a shown name and not of a group's.
    groupName = argv[3];
    if (std::string e = CheckText("the name", groupName, kShownNameChars); !e.empty()) return Usage(kBookUsage, e);
  } else {
    return Usage(kBookUsage, "unknown book action '" + action + "'");
  }

  Host host;
  if (std::string e = OpenHost(argv[1], host); !e.empty()) return Fail(e);
  Script script;
  std::vector<Row> rows;
  auto watch = std::make_shared<LimitWatch>();
  // The delete confirmation is what the command asked for.
  plat::ui::SetMessageBoxHook([](HWND, const std::u16string&, const std::u16string&, UINT type) {
    // Other boxes, limit messages among them, get OK so that nothing waits for input. They still
    // show up in the recorded boxes, where LimitWatch finds them.
    return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
  });
  QueueInEditor(script, [&] {
    if (action == "list") QueueList(script, rows);
    else if (action == "add-person") QueueAddPerson(script, person);
    else if (action == "add-group") QueueAddGroup(script, groupName, members, watch);
    else QueueRemove(script, groupName);
  }, action == "list" ? IDCANCEL : IDOK);
  // Job 0 is the recall key: the dialog is cancelled, so it is left as it is.
  {
    DialogLock lock;
    // The result is not used: Fax Setup is cancelled even when all went well, so only the script's
    // error tells success from failure.
    host.setup(0, host.key.c_str(), 0);
  }
  plat::ui::SetMessageBoxHook({});
  if (!script.Error().empty()) return Fail(script.Error());
  for (const Row& r : rows) {
    const char* kind = r.kind == RowKind::Group ? "group" : r.kind == RowKind::Member ? "member" : "person";
    printf("%s\t%s\t%s\t%s\n", kind, r.name.c_str(), r.company.c_str(), r.number.c_str());
  }
  return 0;
}

// ---- fax document ----

int Document(int argc, char** argv) {
  if (WantsHelp(argc, argv)) {
    fputs(kDocumentUsage, stdout);
    return 0;
  }
  if (argc < 3) return Usage(kDocumentUsage, "document needs a printer and a job");
  DWORD job = 0;
  if (!ParseJob(argv[2], &job)) return Usage(kDocumentUsage, std::string("'") + argv[2] + "' is not a job number");
  bool pjl = true;
  std::string resolution, output;
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--ps" || a == "-o") && i + 1 >= argc) return Usage(kDocumentUsage, a + " needs a value");
    if (a == "--ps") {
      pjl = false;
      resolution = argv[++i];
      if (std::string e = CheckText("the resolution", resolution, kNameChars); !e.empty())
        return Usage(kDocumentUsage, e);
    } else if (a == "-o") {
      output = argv[++i];
    } else {
      return Usage(kDocumentUsage, "unknown argument '" + a + "'");
    }
  }
  Host host;
  if (std::string e = OpenHost(argv[1], host); !e.empty()) return Fail(e);
  // Without stored recipients the plug-in asks for them; nothing here can answer.
  bool asked = false;
  // This step runs only if the plug-in opens a dialog. The flag then lets the code below tell
  // missing recipients from another cancelled dialog.
  plat::ui::AddStep([&asked](HWND d) {
    asked = true;
    if (d) Script::Press(d, IDCANCEL);
  });
  LPVOID data = nullptr;
  DWORD cb = 0;
  int rc;
  DWORD error;
  {
    // A set-up rewrites the job's recipients one by one: read them whole.
    DialogLock lock;
    rc = host.document(0, host.key.c_str(), job, pjl ? TRUE : FALSE, &data, &cb, resolution.c_str());
    // Read at once, before releasing the lock or freeing memory can change the last error.
    error = GetLastError();
  }
  // Copied by its length, not up to a null. The block handed over is then freed before rc is
  // judged, so none of the returns below leaks it.
  std::string text = data ? std::string(static_cast<const char*>(data), cb) : std::string();
  if (data) {
    HGLOBAL h = GlobalHandle(data);
    GlobalUnlock(h);
    GlobalFree(h);
  }
  if (rc == 0 && asked)
    return Fail("no recipients are stored for job " + std::string(argv[2]) + " (choose them with 'quadrell fax setup')");
  if (rc == 0) return Fail("the fax dialog was cancelled");
  if (rc < 0) {
    return Fail(error == ERROR_INSUFFICIENT_BUFFER ? "the fax job text is longer than the PJL form can hold"
                                                   : "the fax job text could not be made (error " +
                                                         std::to_string(error) + ")");
  }
  if (text.empty()) return Fail("the plug-in gave no fax job text: the job would print without faxing");
  if (output.empty()) {
    fwrite(text.data(), 1, text.size(), stdout);
    return fflush(stdout) == 0 ? 0 : Fail("cannot write the job text");
  }
  // The file is opened only when there is text to write, so a command that failed earlier leaves
  // an existing file as it was.
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing writes out what is still buffered. The test has to follow it to catch a full disk, and
  // it also covers a file that could not be opened.
  out.close();
  if (!out) return Fail("cannot write " + output);
  return 0;
}

}  // namespace

int CmdFax(int argc, char** argv) {
  if (argc < 2) return Usage(kUsage, "fax needs a command");
  std::string cmd = argv[1];
  if (IsHelp(argv[1])) {
    fputs(kUsage, stdout);
    return 0;
  }
  // Shifted by one so that each subcommand sees its own name as argv[0]. A --help after the
  // subcommand is left for it to answer with its own text.
  if (cmd == "setup") return Setup(argc - 1, argv + 1);
  if (cmd == "book") return Book(argc - 1, argv + 1);
  if (cmd == "document") return Document(argc - 1, argv + 1);
  return Usage(kUsage, "unknown fax command '" + cmd + "'");
}
