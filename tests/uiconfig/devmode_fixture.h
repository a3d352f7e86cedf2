// Helpers of the devmode tests: a sample printer installed with its plug-in, devmodes
// held by RAII, and raw devmode blocks of any public size.
#pragma once
#include <gtest/gtest.h>
#include <plat/win32.h>
#include <uiconfig/devmode.h>

#include <memory>
#include <string>
#include <vector>

#include "plugins/plugtest.h"

namespace devmodetest {

using namespace plugtest;

struct DevmodeFree {
  void operator()(DriverDevmode* dm) const { ENV_FreeDevmode(dm); }
};
using Devmode = std::unique_ptr<DriverDevmode, DevmodeFree>;

// A devmode of another origin as plain bytes: a public part of size bytes (its header
// filled), extra private bytes behind it.
inline std::vector<BYTE> ForeignDevmode(WORD size, WORD extra = 0) {
  std::vector<BYTE> bytes(size_t(size) + extra, 0);
  DEVMODEW head{};
  head.dmSpecVersion = size == 188 ? 0x320 : size == 212 ? 0x400 : 0x401;
  head.dmDriverVersion = 0x100;
  head.dmSize = size;
  head.dmDriverExtra = extra;
  memcpy(bytes.data(), &head, std::min<size_t>(size, offsetof(DEVMODEW, dmOrientation)));
  return bytes;
}
inline DEVMODEW* AsDevmode(std::vector<BYTE>& bytes) { return reinterpret_cast<DEVMODEW*>(bytes.data()); }

class DevmodeTest : public BindingTest {
 protected:
  void TearDown() override {
    ENV_SetXferWriter(nullptr);
    BindingTest::TearDown();
  }
  // One of the sample printers (qlx600, qcx450) with its own plug-in, or with another
  // plug-in module.
  Printer AddSample(const std::string& name, const std::string& model, const std::string& plugin = "") {
    return Add(name, SampleFile(model + ".pdd"), plugin.empty() ? SampleFile(model + ".DLL") : plugin, model);
  }
  Devmode Defaults(const Printer& p) { return Devmode(ENV_MakePrinterDefaults(p.handle)); }
};

}  // namespace devmodetest
