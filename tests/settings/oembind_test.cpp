// The OEM plug-in binding: entry names and their older fallbacks, sessions, the tables
// kept across calls and each export's value when the plug-in lacks an entry.
#include <gtest/gtest.h>

#include <settings/cfg_store.h>

#include <cstring>

#include "plugins/plugtest.h"

namespace {

using namespace plugtest;

// Calls the exported OEM functions against several builds of a test plug-in and checks which entry
// answered, with which session, and what stays bound afterwards. A call finds the printer through
// the devmode or by name, binds a function table, calls the plug-in's entry and lets the table go.
// Documents and property pages are different: they keep the table in hKeptTable until their
// closing call. The Plugin helper reports call counts, the sessions seen and the references still
// held, and a balanced test ends with none.
class OemBindTest : public BindingTest {
 protected:
  // All printers get the same description file, so a difference in behaviour comes from the
  // plug-in module alone.
  Printer AddWith(const char* module, const std::string& name = "P") {
    return Add(name, SampleFile("qlx600.pdd"), module[0] ? BuiltModule(module) : "");
  }
};

// Each generation of entries answers with its own numbers: 7 comes from the newer init entry, 17
// from the older and 27 from the Ex one. The result alone therefore tells which name was bound.
TEST_F(OemBindTest, OlderNamesOnlyWhenTheNewerOnesAreMissing) {
  // The Ex module answers only the init call here. Its size of 0 and its 1 for reading and writing
  // are the values for a missing entry.
  struct {
    const char* module;
    DWORD initResult, sizeResult, readResult, writeResult;
    const char* initEntry;
    const char* unusedEntry;  // never called for this variant
  } cases[] = {
      {"testplug_new.dll", 7, 100, 5, 6, "OEM_InitCustData", nullptr},
      {"testplug_both.dll", 7, 100, 5, 6, "OEM_InitCustData", "OEMInitCustData"},
      {"testplug_old.dll", 17, 50, 15, 16, "OEMInitCustData", nullptr},
      {"testplug_ex.dll", 27, 0, 1, 1, "OEM_InitCustDataEx", "OEMInitCustData"},
  };
  int n = 0;
  for (auto& c : cases) {
    SCOPED_TRACE(c.module);
    // Gives P0 to P3, so each variant has a printer of its own.
    Printer p = AddWith(c.module, "P" + std::to_string(n++));
    Plugin plug(p.plugin);
    DriverDevmode dm = MakeDevmode(p, "Quadrell QLX 600");
    EXPECT_EQ(OEMInitCustData(&dm), c.initResult);
    EXPECT_EQ(plug.Count(c.initEntry), 1);
    EXPECT_EQ(OEMGetCustDataSize(p.name.c_str()), c.sizeResult);
    EXPECT_EQ(OEMReadCustData(&dm), c.readResult);
    EXPECT_EQ(OEMWriteCustData(&dm), c.writeResult);
    if (c.unusedEntry) {
      EXPECT_EQ(plug.Count(c.unusedEntry), 0);
    }
    // This module has both sets of names, so a count of 0 shows that the older ones were passed
    // over and not merely absent.
    if (std::string(c.module) == "testplug_both.dll") {
      for (const char* older : {"OEMGetCustDataSize", "OEMReadCustData", "OEMWriteCustData"})
        EXPECT_EQ(plug.Count(older), 0) << older;
    }
    // Four calls were made and each gave its table back.
    EXPECT_EQ(plug.BindingRefs(), 0u);
  }
}

TEST_F(OemBindTest, ExNamesAndCapabilities) {
  Printer ex = AddWith("testplug_ex.dll", "EX");
  Printer old = AddWith("testplug_old.dll", "OLD");
  Plugin exPlug(ex.plugin), oldPlug(old.plugin);
  DriverDevmode dm = MakeDevmode(ex, "Quadrell QLX 600");
  // The second argument is handed on to the entry and comes back as the size.
  EXPECT_EQ(OEMGetCustDataSizeEx(ex.name.c_str(), 33), 33u);
  LONG sixth = 5;
  int inputs = 1;
  EXPECT_EQ(OEMGetWmarkParams(&dm, &inputs, 0, 0, 0, &sixth, 0, 0, 0, 0, 0, 0, 0, 0), 23u);
  EXPECT_EQ(sixth, 5);  // the Ex entry answers it itself

  DriverDevmode odm = MakeDevmode(old, "Quadrell QLX 600");
  // Starts FALSE so that the TRUE below must have come from the call.
  BOOL handled = FALSE;
  EXPECT_EQ(OEMDevCaps(old.name.c_str(), 0, 3, nullptr, &odm, &handled), 30);
  EXPECT_TRUE(handled);
  EXPECT_EQ(oldPlug.Count("OEMDevCaps"), 1);
  // Both the handled flag and the devmode are required. With either one null the answer is -1, the
  // same as for a capability nobody handles.
  EXPECT_EQ(OEMDevCaps(old.name.c_str(), 0, 3, nullptr, &odm, nullptr), -1);
  EXPECT_EQ(OEMDevCaps(old.name.c_str(), 0, 3, nullptr, nullptr, &handled), -1);
}

TEST_F(OemBindTest, NewerEntriesPassTheirResults) {
  Printer p = AddWith("testplug_new.dll");
  Plugin plug(p.plugin);
  DriverDevmode dm = MakeDevmode(p, "Quadrell QLX 600");
  BOOL handled = FALSE;
  // Cut to 16 bits, 0x10005 is 5.
  EXPECT_EQ(OEMDevCaps(p.name.c_str(), 0, 0x10005, nullptr, &dm, &handled), 45);  // 16-bit capability
  EXPECT_TRUE(handled);
  LONG sixth = 5;
  int inputs = 1;
  // 21 is the answer of the older entry, against 23 from the Ex one. Because that entry cannot
  // fill the sixth value, the export sets it to -1 itself, replacing the 5.
  EXPECT_EQ(OEMGetWmarkParams(&dm, &inputs, 0, 0, 0, &sixth, 0, 0, 0, 0, 0, 0, 0, 0), 21u);
  EXPECT_EQ(sixth, -1);  // the older entry has no sixth argument
  // Without the inputs pointer the result is 0, not the 21 of the entry.
  EXPECT_EQ(OEMGetWmarkParams(&dm, nullptr, 0, 0, 0, &sixth, 0, 0, 0, 0, 0, 0, 0, 0), 0u);
  EXPECT_EQ(OEMGetIPPInfo(&dm, 0, 0, 0, 0, 0), 22u);
  EXPECT_EQ(OEMBidiGetPrinterData(&dm, 4), 5u);
  EXPECT_EQ(OEMPJLCustJobHeader(&dm), 11u);
  EXPECT_EQ(OEMPDLCustJobHeader(&dm), 12u);
  EXPECT_EQ(OEMPDLCustPageHeader(&dm), 13u);
  EXPECT_EQ(OEMPJLCustJobFooter(&dm), 14u);
  EXPECT_EQ(OEMUpdateCustData(&dm, &dm), 8u);
  EXPECT_EQ(OEMDevInstall(&dm, p.name.c_str(), 0, 0), 1u);
  EXPECT_EQ(plug.Count("OEM_DevInstall"), 1);
  EXPECT_TRUE(OEMKelvaroUI(p.name.c_str()));
  EXPECT_EQ(plug.BindingRefs(), 0u);
}

// Each export's answer when the plug-in lacks the entry, and when there is no plug-in.
TEST_F(OemBindTest, FixedValuesWithoutEntryOrTable) {
  // This module can be bound but offers no entry, which is a different case from having no module:
  // many exports then answer 1, so a missing hook does not stop the operation.
  Printer bare = Add("BARE", SampleFile("qlx600.pdd"), BuiltModule("testmod.dll"));  // no plug-in entries
  Printer none = AddWith("", "NONE");
  // Wraps each export in one signature so that a single loop can run them all. The first number is
  // for a bound module without the entry, the second for no table at all.
  struct Row {
    const char* name;
    LONG (*call)(DriverDevmode* dm, LPCWSTR name);
    LONG withoutEntry, withoutTable;
  } rows[] = {
      {"GetConfig", [](DriverDevmode* d, LPCWSTR) { return LONG(OEMGetConfig(d, 0)); }, 1, 0},
      {"GetCustDataSize", [](DriverDevmode*, LPCWSTR n) { return LONG(OEMGetCustDataSize(n)); }, 0, 0},
      {"GetCustDataSizeEx", [](DriverDevmode*, LPCWSTR n) { return LONG(OEMGetCustDataSizeEx(n, 3)); }, 0, 0},
      {"InitCustData", [](DriverDevmode* d, LPCWSTR) { return LONG(OEMInitCustData(d)); }, 1, 0},
      {"ReadCustData", [](DriverDevmode* d, LPCWSTR) { return LONG(OEMReadCustData(d)); }, 1, 0},
      {"WriteCustData", [](DriverDevmode* d, LPCWSTR) { return LONG(OEMWriteCustData(d)); }, 1, 0},
      {"UpdateCustData", [](DriverDevmode* d, LPCWSTR) { return LONG(OEMUpdateCustData(d, d)); }, 0, 0},
      {"DevCaps",
       [](DriverDevmode* d, LPCWSTR n) {
         BOOL h = TRUE;
         return OEMDevCaps(n, 0, 1, nullptr, d, &h);
       },
       -1, -1},
      {"DevInstall", [](DriverDevmode* d, LPCWSTR n) { return LONG(OEMDevInstall(d, n, 0, 0)); }, 1, 0},
      {"GetPropertyPages",
       [](DriverDevmode* d, LPCWSTR n) {
         DWORD count = 0;
         return OEMGetPropertyPages(d, n, 0, 0, nullptr, &count);
       },
       0, 0},
      {"KelvaroUI", [](DriverDevmode*, LPCWSTR n) { return LONG(OEMKelvaroUI(n)); }, 0, 0},
      {"DocPropSheets",
       [](DriverDevmode*, LPCWSTR n) {
         // The first argument of the call is null, so the header, and with it the printer name,
         // has to arrive through the LPARAM.
         DOCUMENTPROPERTYHEADER hdr{sizeof hdr, 0, 0, const_cast<LPWSTR>(n), nullptr, nullptr, 0, 0};
         return OEMDocPropSheets(nullptr, reinterpret_cast<LPARAM>(&hdr));
       },
       -1, -1},
      {"StartEndDoc",
       [](DriverDevmode* d, LPCWSTR) {
         // Folds two results into one number: start 1 and end 1 give 11, and two refusals give 0.
         LONG s = OEMStartDoc(d, u"job");
         return s * 10 + OEMEndDoc(d);
       },
       11, 0},
      {"PJLCustJobHeader", [](DriverDevmode* d, LPCWSTR) { return LONG(OEMPJLCustJobHeader(d)); }, 0, 0},
      {"PDLCustJobHeader", [](DriverDevmode* d, LPCWSTR) { return LONG(OEMPDLCustJobHeader(d)); }, 0, 0},
      {"PDLCustPageHeader", [](DriverDevmode* d, LPCWSTR) { return LONG(OEMPDLCustPageHeader(d)); }, 0, 0},
      {"PJLCustJobFooter", [](DriverDevmode* d, LPCWSTR) { return LONG(OEMPJLCustJobFooter(d)); }, 0, 0},
      {"GetWmarkParams",
       [](DriverDevmode* d, LPCWSTR) {
         int in = 0;
         return LONG(OEMGetWmarkParams(d, &in, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
       },
       0, 0},
      {"GetIPPInfo", [](DriverDevmode* d, LPCWSTR) { return LONG(OEMGetIPPInfo(d, 0, 0, 0, 0, 0)); }, 0, 0},
      {"BidiGetPrinterData", [](DriverDevmode* d, LPCWSTR) { return LONG(OEMBidiGetPrinterData(d, 1)); }, 0, 0},
      {"Enable",
       [](DriverDevmode*, LPCWSTR n) {
         // Enable hands out the table handle and Disable takes it back, so the pair leaves nothing
         // bound. The results are combined as for the document, 1 and 1 giving 11.
         HGLOBAL t = 0;
         LONG r = LONG(OEMEnable(n, &t));
         return r * 10 + LONG(OEMDisable(&t));
       },
       11, 0},
  };
  for (const Row& r : rows) {
    // Both devmodes are new for each row, so a configuration loaded by one export cannot help the
    // next.
    DriverDevmode withEntry = MakeDevmode(bare, "Quadrell QLX 600");
    DriverDevmode withoutTable = MakeDevmode(none, "Quadrell QLX 600");
    EXPECT_EQ(r.call(&withEntry, bare.name.c_str()), r.withoutEntry) << r.name;
    EXPECT_EQ(r.call(&withoutTable, none.name.c_str()), r.withoutTable) << r.name;
    EXPECT_EQ(withoutTable.hCfg, 0u) << r.name;  // without a plug-in nothing is loaded
    // A call may load the configuration and leave it in the devmode, and then the owner of the
    // devmode has to free it.
    if (withEntry.hCfg) FreeDeviceConfig(withEntry.hCfg);
  }
  EXPECT_EQ(OEMGetConfigEx(1, 2), 0u);
  EXPECT_EQ(OEMGetDiskFontList(1, 2, 3, 4), 0u);
  EXPECT_EQ(OEMReadFontSubs(1, 2, 3), -1);
  EXPECT_EQ(OEMWriteFontSubs(1, 2, 3, 4), -1);
  EXPECT_EQ(OEMSetHPVList(1, 2), 1u);
  // Without a place for the handle nothing could be released later, so the call fails.
  EXPECT_EQ(OEMEnable(bare.name.c_str(), nullptr), 0u);
  EXPECT_EQ(OEMDisable(nullptr), 0u);
  HGLOBAL zero = 0;
  EXPECT_EQ(OEMDisable(&zero), 0u);
  // After all the rows the module must be out of the process again; a leaked table would still
  // hold it.
  EXPECT_FALSE(PlatModuleLoaded(u"P1.DLL"));
}

TEST_F(OemBindTest, SessionsAreSavedAndRestored) {
  Printer p = AddWith("testplug_new.dll");
  Plugin plug(p.plugin);
  DriverDevmode dm = MakeDevmode(p, "Quadrell QLX 600");
  // Stands for a session that was already active, which the call must set aside and put back.
  dm.oemSession = 7;
  EXPECT_EQ(OEMReadCustData(&dm), 5u);
  EXPECT_EQ(plug.Session("OEM_ReadCustData"), 9u);  // the plug-in's own session during the call
  // The reason differs between reading and writing, so the plug-in can tell what the session is
  // for.
  EXPECT_EQ(plug.Session("reason"), OEM_SESSION_READ_CUSTDATA);
  EXPECT_EQ(dm.oemSession, 7u);
  // The saved slot is used only during the call. A value left here would look like a session still
  // waiting to be restored.
  EXPECT_EQ(dm.savedSession, 0u);
  EXPECT_EQ(OEMWriteCustData(&dm), 6u);
  EXPECT_EQ(plug.Session("reason"), OEM_SESSION_WRITE_CUSTDATA);
  EXPECT_EQ(dm.oemSession, 7u);
}

// A refused session is not the same as a missing entry. DevInstall answers 1 when the entry is
// missing, but 0 here, and the entry itself is never reached.
TEST_F(OemBindTest, RefusedSessionRefusesTheOperation) {
  Printer p = AddWith("testplug_refuse.dll");
  Plugin plug(p.plugin);
  DriverDevmode dm = MakeDevmode(p, "Quadrell QLX 600");
  dm.oemSession = 7;
  EXPECT_EQ(OEMWriteCustData(&dm), 0u);
  EXPECT_EQ(OEMReadCustData(&dm), 0u);
  EXPECT_EQ(dm.oemSession, 7u);  // the earlier session is kept
  EXPECT_EQ(dm.savedSession, 0u);
  EXPECT_EQ(OEMUpdateCustData(&dm, &dm), 0u);
  EXPECT_EQ(OEMDevInstall(&dm, p.name.c_str(), 0, 0), 0u);
  DWORD count = 0;
  EXPECT_EQ(OEMGetPropertyPages(&dm, p.name.c_str(), 0, OEM_SESSION_DOC_PROPERTIES, nullptr, &count), 0);
  EXPECT_EQ(OEMStartDoc(&dm, u"job"), 0);
  // The start bound a table before it was refused, and that table must not stay behind.
  EXPECT_EQ(dm.hKeptTable, 0u);
  for (const char* entry : {"OEM_WriteCustData", "OEM_ReadCustData", "OEM_UpdateCustData", "OEM_DevInstall",
                            "OEM_GetPropertyPages", "OEM_StartDoc"})
    EXPECT_EQ(plug.Count(entry), 0) << entry;
  EXPECT_EQ(plug.BindingRefs(), 0u);
}

TEST_F(OemBindTest, DocumentTableLivesFromStartToEnd) {
  Printer p = AddWith("testplug_new.dll");
  Plugin plug(p.plugin);
  DriverDevmode dm = MakeDevmode(p, "Quadrell QLX 600");
  EXPECT_EQ(OEMStartDoc(&dm, u"job"), 1);
  HGLOBAL kept = dm.hKeptTable;
  EXPECT_NE(kept, 0u);
  // The call has returned, but the devmode still holds the table for the end of the document.
  EXPECT_EQ(plug.BindingRefs(), 1u);
  // A second start takes over from the first and does not add to it, so a single end is still
  // enough.
  EXPECT_EQ(OEMStartDoc(&dm, u"job"), 1);  // the same printer reuses the kept table
  EXPECT_EQ(dm.hKeptTable, kept);
  EXPECT_EQ(plug.BindingRefs(), 1u);
  EXPECT_EQ(OEMEndDoc(&dm), 3);
  EXPECT_EQ(dm.hKeptTable, 0u);
  EXPECT_EQ(plug.BindingRefs(), 0u);
  // With no document running the plug-in is not called, and the 3 of its entry becomes 0.
  EXPECT_EQ(OEMEndDoc(&dm), 0);
  EXPECT_EQ(OEMStartDoc(&dm, u"job"), 1);
  // An abort closes the document as an end does and gives the kept table back.
  OEMAbortDoc(&dm);
  EXPECT_EQ(plug.Count("OEM_AbortDoc"), 1);
  EXPECT_EQ(plug.BindingRefs(), 0u);
  EXPECT_EQ(OEMStartDoc(nullptr, u"job"), 0);
}

// The property pages and a document of one devmode share its kept table, each with a
// reference of its own: the end of either leaves the plug-in loaded for the other.
TEST_F(OemBindTest, PagesAndDocumentHoldTheirOwnReferences) {
  Printer p = AddWith("testplug_new.dll");
  Plugin plug(p.plugin);
  DriverDevmode dm = MakeDevmode(p, "Quadrell QLX 600");
  DWORD count = 0;
  // The pages take the first reference, which belongs to them until OEMEndSession.
  ASSERT_EQ(OEMGetPropertyPages(&dm, p.name.c_str(), 0, OEM_SESSION_DOC_PROPERTIES, nullptr, &count), 1);
  const HGLOBAL kept = dm.hKeptTable;
  EXPECT_EQ(plug.BindingRefs(), 1u);
  ASSERT_EQ(OEMStartDoc(&dm, u"job"), 1);
  ASSERT_EQ(dm.hKeptTable, kept);  // the pages' table, reused
  // One for the pages and one for the document, both on the same table.
  EXPECT_EQ(FTAB_FromHandle(kept)->refs, 2u);
  EXPECT_EQ(OEMEndDoc(&dm), 3);
  EXPECT_EQ(plug.BindingRefs(), 1u);  // the pages are still open
  EXPECT_EQ(dm.hKeptTable, kept);
  // The kept table is still there, but it belongs to the pages. The call must not mistake it for a
  // document and take their reference.
  EXPECT_EQ(OEMEndDoc(&dm), 0);  // no document any more
  EXPECT_EQ(plug.BindingRefs(), 1u);
  OEMEndSession(&dm);
  EXPECT_EQ(plug.BindingRefs(), 0u);
  EXPECT_EQ(dm.hKeptTable, 0u);

  // The pages close while a document runs.
  ASSERT_EQ(OEMStartDoc(&dm, u"job"), 1);
  ASSERT_EQ(OEMGetPropertyPages(&dm, p.name.c_str(), 0, OEM_SESSION_DOC_PROPERTIES, nullptr, &count), 1);
  // Checked before it is followed, as the handle may be empty.
  ASSERT_NE(FTAB_FromHandle(dm.hKeptTable), nullptr);
  EXPECT_EQ(FTAB_FromHandle(dm.hKeptTable)->refs, 2u);
  OEMEndSession(&dm);
  EXPECT_EQ(plug.BindingRefs(), 1u);
  // The handle must stay in the devmode, since the document needs it to find its end entry and
  // release its own reference.
  EXPECT_NE(dm.hKeptTable, 0u);
  EXPECT_EQ(OEMEndDoc(&dm), 3);
  EXPECT_EQ(plug.BindingRefs(), 0u);
  EXPECT_EQ(dm.hKeptTable, 0u);
}

// Every operation puts back the session it replaced, however they nest: custom data
// read during a document, a document started again before it ended.
TEST_F(OemBindTest, EachUseRestoresTheSessionItReplaced) {
  Printer p = AddWith("testplug_new.dll");
  Plugin plug(p.plugin);
  DriverDevmode dm = MakeDevmode(p, "Quadrell QLX 600");
  // The session number goes from 7 to 21 for the document, to 22 for the read and back to 21, then
  // to 23 after the restart and finally to 7.
  dm.oemSession = 7;
  plug.SetResult("OEM_BeginSession", 21);
  ASSERT_EQ(OEMStartDoc(&dm, u"job"), 1);
  EXPECT_EQ(dm.oemSession, 21u);
  plug.SetResult("OEM_BeginSession", 22);
  EXPECT_EQ(OEMReadCustData(&dm), 5u);
  EXPECT_EQ(plug.Session("OEM_ReadCustData"), 22u);
  EXPECT_EQ(dm.oemSession, 21u);  // the document's own again

  plug.SetResult("OEM_BeginSession", 23);
  // The restart first ends session 21 and brings back the 7, and only then begins 23. Saving 21 as
  // the earlier session would leave the devmode with a session that is already over.
  ASSERT_EQ(OEMStartDoc(&dm, u"job"), 1);  // started again
  EXPECT_EQ(plug.Session("OEM_EndSession"), 21u) << "the first start's session is ended";
  EXPECT_EQ(dm.oemSession, 23u);
  EXPECT_EQ(plug.BindingRefs(), 1u);
  EXPECT_EQ(OEMEndDoc(&dm), 3);
  EXPECT_EQ(plug.Session("OEM_EndSession"), 23u);
  EXPECT_EQ(dm.oemSession, 7u);
  EXPECT_EQ(dm.savedSession, 0u);
  EXPECT_EQ(plug.BindingRefs(), 0u);

  // Refused when it starts again: the document is over, the first session is back.
  ASSERT_EQ(OEMStartDoc(&dm, u"job"), 1);
  // A result of 0 from the plug-in's begin entry means refusal.
  plug.SetResult("OEM_BeginSession", 0);
  // The earlier document is ended before the new session is asked for, so the refusal leaves no
  // document at all, and the later end answers 0.
  EXPECT_EQ(OEMStartDoc(&dm, u"job"), 0);
  EXPECT_EQ(dm.oemSession, 7u);
  EXPECT_EQ(dm.savedSession, 0u);
  EXPECT_EQ(dm.hKeptTable, 0u);
  EXPECT_EQ(plug.BindingRefs(), 0u);
  EXPECT_EQ(OEMEndDoc(&dm), 0);
}

// A devmode that moves to another printer between documents: the kept table of the
// first printer is let go and the second printer's own table is kept.
TEST_F(OemBindTest, DocumentTableOfAnotherPrinterIsReplaced) {
  Printer a = AddWith("testplug_new.dll", "A");
  Printer b = AddWith("testplug_both.dll", "B");
  Plugin plugA(a.plugin), plugB(b.plugin);
  DriverDevmode dm = MakeDevmode(a, "Quadrell QLX 600");
  ASSERT_EQ(OEMStartDoc(&dm, u"job"), 1);
  EXPECT_EQ(plugA.BindingRefs(), 1u);
  // A new devmode for the second printer that takes over the kept handle and the session of the
  // first. From here on only this one is used, so the handle has a single owner.
  DriverDevmode moved = MakeDevmode(b, "Quadrell QLX 600");
  moved.hKeptTable = dm.hKeptTable;
  moved.oemSession = dm.oemSession;
  EXPECT_EQ(OEMStartDoc(&moved, u"job"), 1);
  // The old table is recognised as belonging to another printer and is released, and the document
  // is started through the second plug-in.
  EXPECT_EQ(plugA.BindingRefs(), 0u);
  EXPECT_EQ(plugB.BindingRefs(), 1u);
  FTAB* kept = FTAB_FromHandle(moved.hKeptTable);
  // The validity check comes first because the next call reads the table.
  ASSERT_TRUE(FTAB_Valid(kept));
  EXPECT_TRUE(FTAB_ThisDevice(kept, b.name.c_str()));
  EXPECT_EQ(plugB.Count("OEM_StartDoc"), 1);
  EXPECT_EQ(OEMEndDoc(&moved), 3);
  EXPECT_EQ(plugB.BindingRefs(), 0u);
}

TEST_F(OemBindTest, PropertyPageTableLivesUntilEndSession) {
  Printer p = AddWith("testplug_new.dll");
  Plugin plug(p.plugin);
  DriverDevmode dm = MakeDevmode(p, "Quadrell QLX 600");
  DWORD count = 0;
  // The result says whether there are pages, and their number comes back through the count
  // pointer.
  EXPECT_EQ(OEMGetPropertyPages(&dm, p.name.c_str(), 0, OEM_SESSION_DEV_PROPERTIES, nullptr, &count), 1);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(plug.Count("OEM_InitUIData"), 1);
  // Unlike a read or a write, the session stays in the devmode after the call, because the open
  // pages go on using it.
  EXPECT_EQ(dm.oemSession, 9u);
  EXPECT_EQ(plug.BindingRefs(), 1u);
  OEMEndSession(&dm);
  EXPECT_EQ(dm.oemSession, 0u);
  EXPECT_EQ(dm.hKeptTable, 0u);
  EXPECT_EQ(plug.BindingRefs(), 0u);
  // No pages: the session ends at once and nothing stays bound.
  plug.SetResult("pages", 0);
  EXPECT_EQ(OEMGetPropertyPages(&dm, p.name.c_str(), 0, OEM_SESSION_DOC_PROPERTIES, nullptr, &count), 0);
  // One end belongs to the pages closed above and the other to this call, which ended its own
  // session because there was nothing to show.
  EXPECT_EQ(plug.Count("OEM_EndSession"), 2);
  EXPECT_EQ(plug.BindingRefs(), 0u);
}

TEST_F(OemBindTest, ForwardedSheetsKeepTheirTableFromInitToDestroy) {
  Printer p = AddWith("testplug_new.dll");
  Plugin plug(p.plugin);
  // The headers hold a plain pointer into this copy, so it has to outlive the loop below.
  std::u16string name = p.name;
  DOCUMENTPROPERTYHEADER doc{sizeof doc, 0, p.handle, name.data(), nullptr, nullptr, 0, 0};
  DEVICEPROPERTYHEADER dev{sizeof dev, 0, p.handle, name.data()};
  struct {
    LONG (*fn)(PROPSHEETUI_INFO*, LPARAM);
    LPARAM header;
    const char* entry;
  } kinds[] = {{OEMDocPropSheets, reinterpret_cast<LPARAM>(&doc), "DrvDocumentPropertySheets"},
               {OEMDevPropSheets, reinterpret_cast<LPARAM>(&dev), "DrvDevicePropertySheets"}};
  for (auto& k : kinds) {
    PROPSHEETUI_INFO info{};
    info.cbSize = sizeof info;
    info.lParamInit = k.header;
    // INIT binds the table and keeps it for the calls that follow. The printer is found through
    // lParamInit, as the second argument is 0.
    info.Reason = PROPSHEETUI_REASON_INIT;
    EXPECT_EQ(k.fn(&info, 0), 1);
    EXPECT_EQ(plug.BindingRefs(), 1u);
    info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
    EXPECT_EQ(k.fn(&info, 0), 1);
    // A call without the info block takes its header from the second argument. It binds and
    // releases by itself, and the reference kept since INIT does not change.
    EXPECT_EQ(k.fn(nullptr, k.header), 1);
    EXPECT_EQ(plug.BindingRefs(), 1u);
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(k.fn(&info, 0), 1);
    EXPECT_EQ(plug.BindingRefs(), 0u);
    // INIT, the info header, the call without an info block and DESTROY make 4; all of them
    // reached the plug-in.
    EXPECT_EQ(plug.Count(k.entry), 4);
    EXPECT_EQ(k.fn(nullptr, 0), -1);  // no header
  }
}

// A kept table of another printer may still be held elsewhere: binding another printer
// with it as the existing table lets go of one reference only.
TEST_F(OemBindTest, AnotherPrintersTableLosesOneReference) {
  Printer a = AddWith("testplug_new.dll", "A");
  Printer b = AddWith("testplug_both.dll", "B");
  Plugin plugA(a.plugin), plugB(b.plugin);
  // The first reference. Binding the same printer again with this table returns the same pointer
  // and raises the count to 2, where a second table would otherwise be made.
  FTAB* ta = FillFunctionTable(nullptr, a.name.c_str());
  ASSERT_NE(ta, nullptr);
  ASSERT_EQ(FillFunctionTableEx(nullptr, a.name.c_str(), ta), ta);
  EXPECT_EQ(ta->refs, 2u);
  // Gives up the caller's reference on the first table, so 2 becomes 1. Freeing the table outright
  // would leave the other holder with a dead pointer.
  FTAB* tb = FillFunctionTableEx(nullptr, b.name.c_str(), ta);
  ASSERT_NE(tb, nullptr);
  EXPECT_NE(tb, ta);
  EXPECT_TRUE(FTAB_Valid(ta));
  EXPECT_EQ(ta->refs, 1u);
  EXPECT_EQ(plugA.BindingRefs(), 1u);
  // The last reference, which releases the first plug-in. The second table is separate and needs
  // its own release.
  FreeFunctionTable(ta, FALSE);
  EXPECT_EQ(plugA.BindingRefs(), 0u);
  FreeFunctionTable(tb, FALSE);
  EXPECT_EQ(plugB.BindingRefs(), 0u);
}

TEST_F(OemBindTest, PluginPathFromTheDescription) {
  // Only the last dot after the last backslash counts, so P1.x.pdd keeps its .x. A name needs at
  // least one character before that dot, and the new extension may be longer than the old, as with
  // p.d.
  struct {
    const char16_t* path;
    const char16_t* expected;  // null: refused
  } cases[] = {
      {u"C:\\Drivers\\P1.PDD", u"C:\\Drivers\\P1.DLL"},
      {u"C:\\Drivers\\P1.x.pdd", u"C:\\Drivers\\P1.x.DLL"},
      {u"C:\\Drivers\\p.d", u"C:\\Drivers\\p.DLL"},
      {u"C:\\Dri.vers\\P1", nullptr},  // a dot in a folder is no extension
      {u"C:\\Drivers\\.pdd", nullptr},
      {u"P1", nullptr},
  };
  for (auto& c : cases) {
    WCHAR buf[MAX_PATH];
    BOOL ok = ReplaceExtension(c.path, u"DLL", buf, MAX_PATH);
    EXPECT_EQ(ok, c.expected != nullptr) << plat::WideToUtf8(c.path);
    // The buffer is looked at only after success; a refusal promises nothing about its content.
    if (c.expected && ok) {
      EXPECT_EQ(std::u16string(buf), c.expected);
    }
  }
  // The result would have 17 characters and a terminator, so 12 units are too few and the call
  // fails instead of cutting the path short.
  WCHAR small[12];
  EXPECT_FALSE(ReplaceExtension(u"C:\\Drivers\\P1.PDD", u"DLL", small, 12));
}

TEST_F(OemBindTest, PluginFromTheDriverFolderWhenNotBesideTheDescription) {
  Printer p = AddWith("", "FOLDER");
  // The copy takes the description's base name with the extension DLL, the name the lookup tries.
  CopyHost(BuiltModule("testplug_new.dll"), Host(kDriverDir) + "/P1.DLL");
  Plugin plug(kDriverDir + u"\\P1.DLL");
  EXPECT_EQ(OEMGetCustDataSize(p.name.c_str()), 100u);
  EXPECT_EQ(plug.Count("OEM_GetCustDataSize"), 1);
}

// A name from outside binds only a printer of this driver; a printer handle binds its own.
TEST_F(OemBindTest, ForeignPrinterIsNotBoundByName) {
  // The printer is registered with another driver file, although its description and plug-in are
  // complete, so only the driver check can refuse it.
  Printer p = Add("FOREIGN", SampleFile("qlx600.pdd"), BuiltModule("testplug_new.dll"), "P1", "other.dll");
  Plugin plug(p.plugin);
  // The same 0 as for a printer without a plug-in, and the count shows that the entry was not
  // called.
  EXPECT_EQ(OEMGetCustDataSize(p.name.c_str()), 0u);
  EXPECT_EQ(plug.Count("OEM_GetCustDataSize"), 0);
  DriverDevmode dm = MakeDevmode(p, "Quadrell QLX 600");
  EXPECT_EQ(OEMInitCustData(&dm), 7u);
  // Without the handle only the name is left, and the driver check applies again.
  dm.hPrinter = 0;
  EXPECT_EQ(OEMInitCustData(&dm), 0u);
}

}  // namespace
