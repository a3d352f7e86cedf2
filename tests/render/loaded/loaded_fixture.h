// kmrender loaded by the engine through the module loader for an installed sample
// printer: the printers set up as installation leaves them, and the job's records.
#pragma once
#include <plat/winddi.h>
#include <settings/cfg_store.h>
#include <settings/devinfo.h>
#include <uiconfig/devmode.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/plugtest.h"

namespace loaded {

using namespace plugtest;

constexpr ULONG kPoolTag = 0x70637044;
constexpr SHORT kLetter = 1, kA4 = 9;
constexpr ULONG kPassThrough = 19;
enum : BYTE { REC_PDEV = 1, REC_DEVMODE = 2, REC_DATA = 4, REC_DOCNAME = 8 };

struct Sample {
  const char* model;
  bool color;
};
const Sample kSamples[] = {{"qlx600", false}, {"qcx450", true}};

// A sample printer's devmode whole: the driver's part and the plug-in's custom data.
struct SampleDevmode : DriverDevmode {
  BYTE custom[kSampleCustData];
};

struct Record {
  BYTE type;
  std::string payload;
};

class LoadedDevice : public BindingTest {
 protected:
  void TearDown() override {
    if (dc_) PlatEngDeleteDevice(dc_);
    PlatPoolFailAfter(-1);
    PlatEngFailWriteAt(-1);
    EXPECT_EQ(PlatPoolOutstandingTag(kPoolTag), 0u);
    BindingTest::TearDown();
  }
  // A printer set up as installation leaves it: its description and plug-in, the
  // graphics DLL beside them, the compiled configuration and the default devmode stored.
  Printer Setup(const std::string& model) {
    Printer p = Add(model, SampleFile(model + ".pdd"), SampleFile(model + ".DLL"), model);
    CopyHost(BuiltModule("kmrender.dll"), Host(p.folder) + "/kmrender.dll");
    DriverDevmode* dm = ENV_MakePrinterDefaults(p.handle);
    EXPECT_NE(dm, nullptr);
    if (dm) {
      EXPECT_EQ(DM_Total(&dm->dm), sizeof defaults_);
      memcpy(static_cast<void*>(&defaults_), dm, std::min<size_t>(DM_Total(&dm->dm), sizeof defaults_));
      StoreDefaults(p.handle, dm);
    }
    ENV_FreeDevmode(dm);
    DiscardDeviceInfo(nullptr);
    return p;
  }
  // The device's records so far: type byte and payload.
  std::vector<Record> Records() {
    std::vector<Record> out;
    HANDLE printer = PlatEngDevicePrinter(dc_);
    for (DWORD i = 0; i < PlatEngRecordCount(printer); ++i) {
      DWORD n = 0;
      const BYTE* r = PlatEngRecord(printer, i, &n);
      out.push_back({n ? r[0] : BYTE(0), n ? std::string(reinterpret_cast<const char*>(r + 1), n - 1) : ""});
    }
    return out;
  }
  static std::vector<BYTE> Types(const std::vector<Record>& records) {
    std::vector<BYTE> t;
    for (const Record& r : records) t.push_back(r.type);
    return t;
  }
  std::vector<BYTE> RecordTypes() { return Types(Records()); }
  SampleDevmode defaults_{};
  HANDLE dc_ = 0;
};

}  // namespace loaded
