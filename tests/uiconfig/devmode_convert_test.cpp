// Conversion between devmode versions: versions by size, the copy of the fields both
// sides carry, the spooler's conversion modes, and buffers of exactly the sizes the
// devmodes state (so that the sanitizer sees any byte read or written past them).
#include "uiconfig/devmode_fixture.h"

namespace {

using namespace devmodetest;

// The run-time slots of a private part that begins at privateAt.
void ExpectReferencesCleared(const BYTE* devmode, DWORD privateAt) {
  // Reads one slot by its offset in DriverDevmode, where the private part begins at byte 220.
  // Taking 220 off gives the place within the private part, and privateAt moves it to where that
  // part really starts: offset 300 with privateAt 188 is byte 268. memcpy makes the read
  // independent of alignment.
  auto slot = [&](size_t offset) {
    DWORD v;
    memcpy(&v, devmode + privateAt + offset - 220, sizeof v);
    return v;
  };
  for (size_t offset : {offsetof(DriverDevmode, hPrinter), offsetof(DriverDevmode, hCfg),
                        offsetof(DriverDevmode, hLongName), offsetof(DriverDevmode, oemSession),
                        offsetof(DriverDevmode, hKeptTable), offsetof(DriverDevmode, custDataSlot),
                        offsetof(DriverDevmode, outDevmodeSlot), offsetof(DriverDevmode, hJobName)})
    EXPECT_EQ(slot(offset), 0u) << "slot at " << offset;
}

// A driver devmode with every run-time slot set, as one held by a running process is.
std::vector<BYTE> BusyDevmode(WORD extra = 264) {
  // With the default extra the buffer is 220 + 264 = 484 bytes, the value also stored in
  // privateMark. The fields are written through the full structure, so extra must be large enough
  // to hold them.
  std::vector<BYTE> bytes = ForeignDevmode(220, extra);
  auto* dm = reinterpret_cast<DriverDevmode*>(bytes.data());
  dm->dm.dmSpecVersion = 0x401;
  dm->dm.dmDriverVersion = 0x410;
  dm->privateMark = 484;
  dm->privateVersion = 0x1010;
  dm->nup = 0x84;
  dm->hPrinter = dm->hCfg = dm->hLongName = dm->oemSession = dm->hKeptTable = 0x1234;
  dm->custDataSlot = dm->outDevmodeSlot = dm->hJobName = 0x5678;
  // Ten bytes are the four letters and the terminator, two bytes each.
  memcpy(dm->dm.dmDeviceName, u"Busy", 10);
  return bytes;
}

TEST(DevmodeVersion, BySizeOfThePublicPart) {
  // Sizes 188, 212 and 220 decide the version whatever dmSpecVersion says, which is why those rows
  // carry 0x999. Other sizes from 76 up answer with dmSpecVersion itself, and anything below 76
  // gives 0.
  struct Case {
    WORD size, spec, version;
  } cases[] = {{188, 0x999, 0x320}, {212, 0x999, 0x400}, {220, 0x999, 0x401},
               {76, 0x123, 0x123},  {300, 0x401, 0x401}, {75, 0x401, 0},    {0, 0x401, 0}};
  for (const Case& c : cases) {
    // The buffer has at least 76 bytes even where the stated size is 75 or 0, so the header fields
    // can be set without leaving it.
    std::vector<BYTE> bytes = ForeignDevmode(std::max<WORD>(c.size, 76));
    AsDevmode(bytes)->dmSize = c.size;
    AsDevmode(bytes)->dmSpecVersion = c.spec;
    EXPECT_EQ(CheckDevmodeVersion(AsDevmode(bytes)), c.version) << c.size;
  }
  EXPECT_EQ(CheckDevmodeVersion(nullptr), 0);
}

// Public bytes and private bytes are each copied as far as both sides carry them; the
// destination keeps its own sizes and driver version and gets its version by size.
TEST(DevmodeConvert, CopiesWhatBothCarry) {
  // copied is the smaller public size plus the smaller private size. For 100 + 4 into 212 + 8 that
  // is 100 + 4 = 104.
  struct Case {
    WORD srcSize, srcExtra, dstSize, dstExtra;
    LONG copied;
  } cases[] = {{220, 264, 188, 264, 188 + 264}, {188, 10, 220, 264, 188 + 10}, {212, 0, 188, 40, 188},
               {220, 264, 220, 100, 220 + 100}, {100, 4, 212, 8, 100 + 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.srcSize * 1000 + c.dstSize);
    std::vector<BYTE> src = ForeignDevmode(c.srcSize, c.srcExtra), dst = ForeignDevmode(c.dstSize, c.dstExtra);
    // The fill starts at dmFields so that the sizes and versions before it stay valid.
    // Neighbouring bytes differ, so a copy that lands a few bytes off would fail the comparisons
    // below.
    for (size_t i = offsetof(DEVMODEW, dmFields); i < src.size(); ++i) src[i] = BYTE(i * 7 + 1);
    AsDevmode(dst)->dmDriverVersion = 0x777;
    EXPECT_EQ(ConvertDevmode(AsDevmode(src), AsDevmode(dst)), c.copied);
    EXPECT_EQ(AsDevmode(dst)->dmSize, c.dstSize);
    EXPECT_EQ(AsDevmode(dst)->dmDriverExtra, c.dstExtra);
    EXPECT_EQ(AsDevmode(dst)->dmDriverVersion, 0x777);
    EXPECT_EQ(AsDevmode(dst)->dmSpecVersion, CheckDevmodeVersion(AsDevmode(dst)));
    const DWORD pub = std::min(c.srcSize, c.dstSize), priv = std::min(c.srcExtra, c.dstExtra);
    EXPECT_EQ(memcmp(&src[offsetof(DEVMODEW, dmFields)], &dst[offsetof(DEVMODEW, dmFields)],
                     pub - offsetof(DEVMODEW, dmFields)),
              0);
    // Each private part is found behind its own side's public part, so the two offsets differ when
    // the public sizes do.
    EXPECT_EQ(memcmp(&src[c.srcSize], &dst[c.dstSize], priv), 0);
  }
  std::vector<BYTE> ok = ForeignDevmode(220), tiny = ForeignDevmode(76);
  // Only the stated size is lowered; the storage stays at 76 bytes. Too short a size is refused on
  // either side.
  AsDevmode(tiny)->dmSize = 40;
  EXPECT_EQ(ConvertDevmode(AsDevmode(tiny), AsDevmode(ok)), -1);
  EXPECT_EQ(ConvertDevmode(AsDevmode(ok), AsDevmode(tiny)), -1);
  EXPECT_EQ(ConvertDevmode(nullptr, AsDevmode(ok)), -1);
}

TEST(DevmodeConvert, DriverPrivatePartLosesItsRunTimeSlots) {
  std::vector<BYTE> src = BusyDevmode(), dst = ForeignDevmode(188, 264);
  ASSERT_EQ(ConvertDevmode(AsDevmode(src), AsDevmode(dst)), 188 + 264);
  WORD mark;
  memcpy(&mark, &dst[188], sizeof mark);
  EXPECT_EQ(mark, 484);
  // nup sits at its usual distance from the start of the private part, which is now byte 188 and
  // not 220.
  EXPECT_EQ(dst[188 + offsetof(DriverDevmode, nup) - 220], 0x84);
  ExpectReferencesCleared(dst.data(), 188);
  // The source is only read.
  EXPECT_EQ(reinterpret_cast<DriverDevmode*>(src.data())->hLongName, 0x1234u);
}

class SpoolerConvertTest : public DevmodeTest {};

// The needed size is 188 plus the private size, whatever the public size of the input: 212 + 40
// asks for 188 + 40 = 228, and 100 + 0 still asks for 188.
TEST_F(SpoolerConvertTest, Convert351NeedsThePublicPartOf188AndTheWholePrivatePart) {
  struct Case {
    WORD size, extra;
    DWORD needed;
  } cases[] = {{220, 264, 452}, {188, 264, 452}, {212, 264, 452}, {188, 0, 188}, {212, 40, 228}, {100, 0, 188}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size * 1000 + c.extra);
    std::vector<BYTE> in = ForeignDevmode(c.size, c.extra);
    LONG size = 0;
    // Clearing the error first makes sure that the code read below was set by this call.
    SetLastError(0);
    EXPECT_EQ(CommonDrvConvertDevmode(u"X", AsDevmode(in), nullptr, &size, CDM_CONVERT351), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    ASSERT_EQ(DWORD(size), c.needed);
    // One byte short is still refused, and the needed size is reported again in place of the one
    // passed in.
    std::vector<BYTE> out(c.needed - 1);
    size = LONG(out.size());
    EXPECT_EQ(CommonDrvConvertDevmode(u"X", AsDevmode(in), AsDevmode(out), &size, CDM_CONVERT351), 0);
    EXPECT_EQ(DWORD(size), c.needed);
    out.assign(c.needed, 0xEE);  // exactly what was asked for
    EXPECT_EQ(CommonDrvConvertDevmode(u"X", AsDevmode(in), AsDevmode(out), &size, CDM_CONVERT351), 1);
    EXPECT_EQ(DWORD(size), c.needed);
    const DEVMODEW* o = AsDevmode(out);
    EXPECT_EQ(o->dmSize, 188);
    EXPECT_EQ(o->dmSpecVersion, 0x320);
    EXPECT_EQ(o->dmDriverVersion, 0x350);
    EXPECT_EQ(o->dmDriverExtra, c.extra);
    // The private bytes move from behind the input's public part to byte 188.
    EXPECT_EQ(memcmp(&in[c.size], &out[188], c.extra), 0);
    // What the input does not carry is zero, not what the buffer held.
    EXPECT_EQ(out[187], c.size < 188 ? 0 : in[187]);
  }
}

TEST_F(SpoolerConvertTest, Convert351OutputLosesTheRunTimeSlots) {
  std::vector<BYTE> in = BusyDevmode(), out(452);
  LONG size = 452;
  ASSERT_EQ(CommonDrvConvertDevmode(u"X", AsDevmode(in), AsDevmode(out), &size, CDM_CONVERT351), 1);
  ExpectReferencesCleared(out.data(), 188);
}

TEST_F(SpoolerConvertTest, ConvertIntoTheOutputsOwnSizes) {
  // The output must be a filled devmode here, because this mode reads the target sizes from it.
  // Its name "Busy" has to give way to "Input".
  std::vector<BYTE> in = ForeignDevmode(188, 0), out = BusyDevmode();
  memcpy(in.data(), u"Input", 12);
  LONG size = LONG(out.size());
  EXPECT_EQ(CommonDrvConvertDevmode(u"X", AsDevmode(in), AsDevmode(out), &size, CDM_CONVERT), 1);
  EXPECT_EQ(size, 484);
  EXPECT_EQ(std::u16string(AsDevmode(out)->dmDeviceName), u"Input");
  EXPECT_EQ(AsDevmode(out)->dmSize, 220);
  // An output that says it is larger than the buffer, a buffer too small for its
  // header, no input or no size: refused.
  struct Case {
    // Each row spoils one argument of a call that otherwise succeeds. 483 is one byte less than
    // the 220 + 264 the output states.
    const char* name;
    LONG size;
    bool input, output, sizePtr;
  } refusals[] = {{"output larger than size", 483, true, true, true},
                  {"size below header", 60, true, true, true},
                  {"no input", 484, false, true, true},
                  {"no output", 484, true, false, true},
                  {"no size", 484, true, true, false}};
  for (const Case& c : refusals) {
    SetLastError(0);
    // The size is set anew for each row, since the call is able to write through the pointer.
    size = c.size;
    EXPECT_EQ(CommonDrvConvertDevmode(u"X", c.input ? AsDevmode(in) : nullptr, c.output ? AsDevmode(out) : nullptr,
                                      c.sizePtr ? &size : nullptr, CDM_CONVERT),
              0)
        << c.name;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << c.name;
  }
  std::vector<BYTE> tiny = ForeignDevmode(76);
  AsDevmode(tiny)->dmSize = 50;
  // The output buffer is large enough, so the refusal comes from the input's stated size of 50.
  size = 484;
  EXPECT_EQ(CommonDrvConvertDevmode(u"X", AsDevmode(tiny), AsDevmode(out), &size, CDM_CONVERT351), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(SpoolerConvertTest, DriverDefaultModeAsksForThePluginsSize) {
  Printer plain = AddSample("Plain", "qlx600");
  Printer custom = AddSample("Custom", "qlx600", BuiltModule("testplug_new.dll"));
  Plugin plug(custom.plugin);
  struct Case {
    const Printer* printer;
    // The second printer's plug-in adds 100 bytes of custom data to the 484 of the devmode itself,
    // which makes 584.
    LONG needed;
  } cases[] = {{&plain, LONG(kSampleDevmodeTotal)}, {&custom, 584}};
  for (const Case& c : cases) {
    std::vector<BYTE> out(size_t(c.needed));
    LONG size = c.needed - 1;
    SetLastError(0);
    EXPECT_EQ(CommonDrvConvertDevmode(c.printer->name.c_str(), nullptr, AsDevmode(out), &size, CDM_DRIVER_DEFAULT),
              0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, c.needed);
    // size now holds what the refused call wrote into it, so the reported value is used as it
    // stands. Success is 2 in this mode, where the conversions answer 1.
    EXPECT_EQ(CommonDrvConvertDevmode(c.printer->name.c_str(), nullptr, AsDevmode(out), &size, CDM_DRIVER_DEFAULT),
              2);
    EXPECT_EQ(size, c.needed);
  }
  // dmDriverExtra is a 16-bit count, and 264 + 70000 is more than the 65535 it can hold. The call
  // therefore reports an invalid parameter instead of a size to allocate.
  plug.SetResult("OEM_GetCustDataSize", 70000);
  LONG size = 0;
  EXPECT_EQ(CommonDrvConvertDevmode(custom.name.c_str(), nullptr, nullptr, &size, CDM_DRIVER_DEFAULT), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(CommonDrvConvertDevmode(u"X", nullptr, nullptr, &size, 8), 2);
}

TEST_F(SpoolerConvertTest, CopyBackInTheApplicationsSizes) {
  Printer p = AddSample("QLX", "qlx600");
  Devmode working = Defaults(p);
  ASSERT_TRUE(working);
  // The defaults have 0x81 here, so 0x82 in the output shows that it was copied from this working
  // devmode.
  working->nup = 0x82;
  // Without an input devmode: the whole working devmode, its run-time slots cleared.
  std::vector<BYTE> whole(kSampleDevmodeTotal);
  EXPECT_TRUE(ConvertDevmodeOut(working.get(), nullptr, AsDevmode(whole)));
  EXPECT_EQ(reinterpret_cast<DriverDevmode*>(whole.data())->nup, 0x82);
  ExpectReferencesCleared(whole.data(), 220);
  // An input of another version: its sizes where smaller.
  struct Case {
    WORD size, extra;
  } cases[] = {{188, 0}, {212, 264}, {220, 100}, {220, 264}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size * 1000 + c.extra);
    // The output has exactly the input's total size, for example 212 + 264 = 476 bytes, although
    // the working devmode is larger.
    std::vector<BYTE> in = ForeignDevmode(c.size, c.extra), out(in.size(), 0xEE);
    EXPECT_TRUE(ConvertDevmodeOut(working.get(), AsDevmode(in), AsDevmode(out)));
    EXPECT_EQ(AsDevmode(out)->dmSize, c.size);
    EXPECT_EQ(AsDevmode(out)->dmDriverExtra, c.extra);
    // The version follows the application's devmode, while settings such as the paper size come
    // from the working one.
    EXPECT_EQ(AsDevmode(out)->dmSpecVersion, AsDevmode(in)->dmSpecVersion);
    EXPECT_EQ(AsDevmode(out)->dmPaperSize, working->dm.dmPaperSize);
  }
  // An input too short to state its sizes leaves the output untouched.
  std::vector<BYTE> in = ForeignDevmode(76), out(76, 0xEE);
  AsDevmode(in)->dmSize = 20;
  EXPECT_FALSE(ConvertDevmodeOut(working.get(), AsDevmode(in), AsDevmode(out)));
  // The whole buffer is compared, so even a header written before the refusal would show.
  EXPECT_EQ(out, std::vector<BYTE>(76, 0xEE));
}

}  // namespace
