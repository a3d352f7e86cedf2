// A printer set up as installation leaves it (description, plug-in, compiled
// configuration, stored default devmode), and the records of its jobs: the device-record
// image, the devmode, the document name, data.
#pragma once
#include <plat/win32.h>
#include <uiconfig/devmode.h>

#include <filesystem>
#include <string>
#include <vector>

#include "plugins/plugtest.h"

namespace spooltest {

using namespace plugtest;
using Bytes = std::vector<BYTE>;

enum : BYTE { REC_PDEV = 1, REC_DEVMODE = 2, REC_DATA = 4, REC_DOCNAME = 8, REC_TEXT = 16, REC_STARTPAGE = 32,
              REC_ENDPAGE = 64, REC_OBJECTS = 100 };
constexpr DWORD kImageSize = 11952;
constexpr DWORD kSignature = 0x50434C58;
constexpr DWORD kImagePrinter = 12, kImageJobFlags = 220, kImagePageCount = 228, kImageSignature2 = 9824,
                kImageLayout = 8056;
constexpr DWORD kLayoutNup = 316, kLayoutSortFlags = 460 + 52;

template <class T>
void Put(Bytes& b, size_t at, T v) {
  memcpy(b.data() + at, &v, sizeof v);
}

inline Bytes Record(BYTE type, const void* payload, size_t n) {
  Bytes r(1 + n);
  r[0] = type;
  if (n) memcpy(r.data() + 1, payload, n);
  return r;
}

// A device-record image as the renderer writes it: both signatures, the layout switched
// off (N-up count -1), the rest as given.
inline Bytes Image(DWORD jobFlags = 0x1, LONG pageCount = 0, HANDLE printerInImage = 0) {
  Bytes img(kImageSize, 0);
  Put(img, 0, kSignature);
  Put(img, kImageSignature2, kSignature);
  Put(img, kImagePrinter, printerInImage);
  Put(img, kImageJobFlags, jobFlags);
  Put(img, kImagePageCount, pageCount);
  Put(img, kImageLayout + kLayoutNup, LONG(-1));
  return Record(REC_PDEV, img.data(), img.size());
}

inline Bytes DocName(const std::u16string& name) { return Record(REC_DOCNAME, name.data(), name.size() * 2); }
inline Bytes Data(const std::string& s, BYTE type = REC_DATA) { return Record(type, s.data(), s.size()); }

class SpoolFixture : public BindingTest {
 protected:
  // The printer with its plug-in (a sample's or a test plug-in's module) and stored defaults.
  Printer Setup(const std::string& name, const std::string& model = "qlx600", const std::string& plugin = "") {
    Printer p = Add(name, SampleFile(model + ".pdd"), plugin.empty() ? SampleFile(model + ".DLL") : plugin, model);
    DriverDevmode* dm = ENV_MakePrinterDefaults(p.handle);
    EXPECT_NE(dm, nullptr);
    if (dm) {
      const BYTE* b = reinterpret_cast<const BYTE*>(dm);
      defaults_.assign(b, b + DM_Total(&dm->dm));
      StoreDefaults(p.handle, dm);
    }
    ENV_FreeDevmode(dm);
    DiscardDeviceInfo(nullptr);
    return p;
  }
  // The devmode record: the defaults as bytes, changed by edit.
  template <class F>
  Bytes DevmodeRecord(F edit) const {
    Bytes dm = defaults_;
    edit(reinterpret_cast<DriverDevmode*>(dm.data()), dm);
    return Record(REC_DEVMODE, dm.data(), dm.size());
  }
  Bytes DevmodeRecord() const {
    return DevmodeRecord([](DriverDevmode*, Bytes&) {});
  }
  static std::string PortFile(const Printer& p) { return Host(u"C:\\port-" + p.name + u".prn"); }
  static std::string PortBytes(const Printer& p) {
    return std::filesystem::exists(PortFile(p)) ? testsupport::ReadHostFile(PortFile(p)) : std::string();
  }
  Bytes defaults_;
};

}  // namespace spooltest
