// The engine as a printer driver's caller: loads a printer's graphics DLL, enables a
// device and runs the document, page, banding, reset and escape hooks in the order the
// NT 4.0 engine does.
#include <plat/errors.h>
#include <plat/module.h>
#include <plat/printjob.h>
#include <plat/spooler.h>
#include <plat/system.h>

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/engine.h"

namespace {

using plat::engine::Mutex;

// The driver's own enable data plus a copy of its hook table. Contexts on the same module share
// one Driver through the drivers map.
struct Driver {
  DRVENABLEDATA data{};
  std::vector<DRVFN> fns;
};

// One device: what the driver enabled for one devmode.
struct Device {
  // Zero until EnablePdev succeeds. It differs from the handle callers hold, because a reset
  // replaces it.
  HDEV hdev = 0;
  DHPDEV pdev = nullptr;
  HSURF hsurf = 0;
  GDIINFO gdi{};
  DEVINFO devinfo{};
};

// One open context. CloseDc accepts it with only some fields filled, which lets
// PlatEngCreateDevice give up at several stages through the same cleanup.
struct Dc {
  HANDLE printer = 0;
  HMODULE module = 0;
  const Driver* driver = nullptr;
  std::u16string printerName;
  plat::engine::DeviceNames names;
  Device dev;
  // Set once DrvStartDoc succeeds and cleared by PlatEngEndDoc; PlatEngResetDevice reads it to
  // decide whether the document must be started again.
  bool inDoc = false;
  std::u16string docName;
  DWORD jobId = 0;
};

// Both maps are touched only with Mutex() held.
struct Callers {
  std::unordered_map<HMODULE, std::unique_ptr<Driver>> drivers;
  std::unordered_map<HANDLE, std::unique_ptr<Dc>> dcs;
};

// Allocated once and not freed, so the maps outlive the destruction of other static objects at
// exit.
Callers& C() {
  static Callers* c = new Callers;
  return *c;
}

// The lock covers the lookup only. The pointer is good until PlatEngDeleteDevice removes the
// entry, so a caller must not delete a context that another call is using.
Dc* Find(HANDLE dc) {
  std::lock_guard<std::mutex> lock(Mutex());
  auto it = C().dcs.find(dc);
  return it == C().dcs.end() ? nullptr : it->second.get();
}

PFN Hook(const Driver* d, ULONG index) {
  if (!d) return nullptr;
  for (const DRVFN& f : d->fns)
    if (f.iFunc == index) return f.pfn;
  return nullptr;
}

// The cast is unchecked: F has to be the signature that belongs to index. A missing hook comes
// through as null, which callers test.
template <class F>
F Fn(const Dc& dc, ULONG index) {
  return reinterpret_cast<F>(Hook(dc.driver, index));
}

// DrvEnableDriver runs once per load of the DLL; its table is kept until the last
// FreeLibrary of the caller.
const Driver* EnableDriver(HMODULE module) {
  {
    std::lock_guard<std::mutex> lock(Mutex());
    auto it = C().drivers.find(module);
    if (it != C().drivers.end()) return it->second.get();
  }
  auto enable = reinterpret_cast<PFN_DrvEnableDriver>(reinterpret_cast<PFN>(GetProcAddress(module, "DrvEnableDriver")));
  if (!enable) return nullptr;
  DRVENABLEDATA ded{};
  // Indexes run from 0 to INDEX_LAST, so a table with one entry per index has at most INDEX_LAST +
  // 1 entries; a larger count is refused before anything is copied.
  if (!enable(DDI_DRIVER_VERSION_NT4, sizeof ded, &ded) || !ded.pdrvfn || ded.c > INDEX_LAST + 1) return nullptr;
  auto d = std::make_unique<Driver>();
  d->fns.assign(ded.pdrvfn, ded.pdrvfn + ded.c);
  d->data = ded;
  // Points the saved data at the copied table. Moving the unique_ptr into the map does not move
  // the vector's storage, so the pointer stays valid.
  d->data.pdrvfn = d->fns.data();
  std::lock_guard<std::mutex> lock(Mutex());
  return (C().drivers[module] = std::move(d)).get();
}

// Contexts on the same DLL share its Driver, so the entry goes only when the reference count
// reaches zero. The hook pointers would dangle after that, and a later load has to run
// DrvEnableDriver again.
void ReleaseModule(HMODULE module) {
  FreeLibrary(module);
  if (PlatModuleRefCount(module) == 0) {
    std::lock_guard<std::mutex> lock(Mutex());
    C().drivers.erase(module);
  }
}

HDEV NewDevice(const plat::engine::DeviceNames& names) {
  HDEV h;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    h = plat::engine::NewHandle();
  }
  if (h) plat::engine::RegisterDevice(h, names);
  return h;
}

// DrvEnablePDEV, DrvCompletePDEV; the surface comes separately.
bool EnablePdev(Dc& dc, const DEVMODEW* devmode, Device* dev) {
  auto enablePdev = Fn<PFN_DrvEnablePDEV>(dc, INDEX_DrvEnablePDEV);
  auto complete = Fn<PFN_DrvCompletePDEV>(dc, INDEX_DrvCompletePDEV);
  // Both hooks are checked before a handle is made, so this exit has nothing to undo.
  if (!enablePdev || !complete) return false;
  dev->hdev = NewDevice(dc.names);
  if (!dev->hdev) return false;
  // The driver may change the devmode it is given: it gets a copy of its own.
  std::vector<BYTE> dm;
  if (devmode) {
    // The driver's private data follows the public part: with dmSize 220 and dmDriverExtra 1000,
    // 1220 bytes are copied. Both fields must therefore describe memory the caller really owns.
    dm.assign(reinterpret_cast<const BYTE*>(devmode),
              reinterpret_cast<const BYTE*>(devmode) + devmode->dmSize + devmode->dmDriverExtra);
  }
  HSURF patterns[HS_DDI_MAX] = {};
  dev->pdev = enablePdev(devmode ? reinterpret_cast<DEVMODEW*>(dm.data()) : nullptr, nullptr, HS_DDI_MAX, patterns,
                         sizeof dev->gdi, reinterpret_cast<ULONG*>(&dev->gdi), sizeof dev->devinfo, &dev->devinfo,
                         dev->hdev, const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(dc.printerName.c_str())),
                         dc.printer);
  if (!dev->pdev) {
    plat::engine::ForgetDevice(dev->hdev);
    dev->hdev = 0;
    return false;
  }
  // Recorded before DrvCompletePDEV, so the device already has its pdev if the driver calls the
  // engine from that hook.
  plat::engine::SetDevicePdev(dev->hdev, dev->pdev);
  complete(dev->pdev, dev->hdev);
  return true;
}

// Needs a device from EnablePdev. A nonzero handle is not enough: the engine must also know the
// surface. On failure hsurf keeps what the driver returned, and DisableDevice uses it to decide
// whether to call DrvDisableSurface.
bool EnableSurface(Dc& dc, Device* dev) {
  auto enableSurface = Fn<PFN_DrvEnableSurface>(dc, INDEX_DrvEnableSurface);
  if (!enableSurface) return false;
  dev->hsurf = enableSurface(dev->pdev);
  return dev->hsurf != 0 && plat::engine::SurfaceObject(dev->hsurf) != nullptr;
}

// Undoes the enabling in reverse: surface, PDEV, then the engine's handle. Clearing the struct at
// the end makes a second call return at the pdev test.
void DisableDevice(Dc& dc, Device* dev) {
  if (!dev->pdev) return;
  if (dev->hsurf) {
    if (auto disableSurface = Fn<PFN_DrvDisableSurface>(dc, INDEX_DrvDisableSurface)) disableSurface(dev->pdev);
    dev->hsurf = 0;
  }
  if (auto disable = Fn<PFN_DrvDisablePDEV>(dc, INDEX_DrvDisablePDEV)) disable(dev->pdev);
  plat::engine::ForgetDevice(dev->hdev);
  *dev = Device{};
}

// The order matters: the disable hooks live in the DLL, so the module is released after them, and
// the printer handle the driver was given is closed last.
void CloseDc(std::unique_ptr<Dc> dc) {
  DisableDevice(*dc, &dc->dev);
  if (dc->module) ReleaseModule(dc->module);
  if (dc->printer) {
    PlatEngClearRecords(dc->printer);
    ClosePrinter(dc->printer);
  }
}

SURFOBJ* Surface(Dc& dc) { return dc.dev.hsurf ? plat::engine::SurfaceObject(dc.dev.hsurf) : nullptr; }

// Also used by PlatEngResetDevice, so it takes the name and job from the context. An empty name
// reaches the driver as null.
bool StartDoc(Dc& dc) {
  auto start = Fn<PFN_DrvStartDoc>(dc, INDEX_DrvStartDoc);
  SURFOBJ* so = Surface(dc);
  if (!start || !so) return false;
  return start(so, dc.docName.empty() ? nullptr : reinterpret_cast<LPWSTR>(dc.docName.data()), dc.jobId);
}

// DrvStartPage, the drawing, DrvSendPage; or the bands of a banding surface.
BOOL RunPage(Dc& dc, SURFOBJ* so, PLATENG_DRAWPROC draw, void* context) {
  if (PlatEngSurfaceBanding(dc.dev.hsurf)) {
    auto startBanding = Fn<PFN_DrvStartBanding>(dc, INDEX_DrvStartBanding);
    auto nextBand = Fn<PFN_DrvNextBand>(dc, INDEX_DrvNextBand);
    POINTL origin{0, 0};
    if (!startBanding || !nextBand || !startBanding(so, &origin)) return FALSE;
    // A bounded number of bands: a driver that never answers (-1, -1) cannot hang us.
    for (int band = 0; band < 4096; ++band) {
      // The callback runs once per band with the same context, so it must be able to replay the
      // whole page. If the third DrvNextBand answers (-1, -1), draw has run three times.
      if (draw && !draw(so, context)) return FALSE;
      if (!nextBand(so, &origin)) return FALSE;
      if (origin.x == -1 && origin.y == -1) return TRUE;
    }
    return FALSE;
  }
  auto start = Fn<PFN_DrvStartPage>(dc, INDEX_DrvStartPage);
  auto send = Fn<PFN_DrvSendPage>(dc, INDEX_DrvSendPage);
  if (!start || !send || !start(so)) return FALSE;
  // A failed draw leaves the page unsent; a null draw sends an empty page.
  if (draw && !draw(so, context)) return FALSE;
  return send(so);
}

}  // namespace

HANDLE PlatEngCreateDevice(LPCWSTR printerName, const DEVMODEW* devmode) {
  if (!printerName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto dc = std::make_unique<Dc>();
  dc->printerName = reinterpret_cast<const char16_t*>(printerName);
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &dc->printer, nullptr)) return 0;
  PlatEngClearRecords(dc->printer);
  DWORD needed = 0;
  // The first call only asks for the size; the second fills the buffer. The strings in info point
  // into buf, so the names are copied out of it.
  GetPrinterDriverW(dc->printer, nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed ? needed : 1);
  if (!needed || !GetPrinterDriverW(dc->printer, nullptr, 2, buf.data(), needed, &needed)) {
    CloseDc(std::move(dc));
    return 0;
  }
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buf.data());
  if (!info->pDriverPath || !info->pDataFile) {
    CloseDc(std::move(dc));
    // Set after CloseDc, whose own calls could replace the error.
    SetLastError(ERROR_INVALID_DATA);
    return 0;
  }
  dc->names.driver = reinterpret_cast<const char16_t*>(info->pDriverPath);
  dc->names.dataFile = reinterpret_cast<const char16_t*>(info->pDataFile);
  dc->module = LoadLibraryW(info->pDriverPath);
  // Each step needs the one before it, and the chain stops at the first failure. CloseDc then
  // undoes whatever was reached.
  if (!dc->module || !(dc->driver = EnableDriver(dc->module)) || !EnablePdev(*dc, devmode, &dc->dev) ||
      !EnableSurface(*dc, &dc->dev)) {
    DWORD err = GetLastError();
    CloseDc(std::move(dc));
    SetLastError(err);
    return 0;
  }
  // The context is named by a device handle of its own, kept to its end.
  HANDLE h = NewDevice(dc->names);
  if (!h) {
    CloseDc(std::move(dc));
    return 0;
  }
  // Entered in the map last, so Find cannot return a half-built context.
  std::lock_guard<std::mutex> lock(Mutex());
  C().dcs[h] = std::move(dc);
  return h;
}

VOID PlatEngDeleteDevice(HANDLE h) {
  std::unique_ptr<Dc> dc;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    auto it = C().dcs.find(h);
    if (it == C().dcs.end()) return;
    // Taken out of the map under the lock but closed after it: CloseDc can reach ReleaseModule,
    // which takes the same non-recursive mutex and would deadlock.
    dc = std::move(it->second);
    C().dcs.erase(it);
  }
  CloseDc(std::move(dc));
  plat::engine::ForgetDevice(h);
}

BOOL PlatEngStartDoc(HANDLE h, LPCWSTR docName, DWORD jobId) {
  Dc* dc = Find(h);
  if (!dc) return FALSE;
  // Name and job are stored, not just passed on, because a reset in mid-document needs them again.
  dc->docName = docName ? reinterpret_cast<const char16_t*>(docName) : u"";
  dc->jobId = jobId;
  if (StartDoc(*dc)) {
    dc->inDoc = true;
    return TRUE;
  }
  // A failed start is followed by an abort, provided the hook and a surface exist.
  if (auto end = Fn<PFN_DrvEndDoc>(*dc, INDEX_DrvEndDoc); end && Surface(*dc)) end(Surface(*dc), ED_ABORTDOC);
  return FALSE;
}

BOOL PlatEngPage(HANDLE h, PLATENG_DRAWPROC draw, void* context) {
  Dc* dc = Find(h);
  SURFOBJ* so = dc ? Surface(*dc) : nullptr;
  if (!so) return FALSE;
  // In a print job the spooler hears of the page too, as around GDI's StartPage and
  // EndPage: its start before the driver's page records, its end after them.
  const bool job = PlatPrinterInJob(dc->printer);
  if (job && !StartPagePrinter(dc->printer)) return FALSE;
  BOOL ok = RunPage(*dc, so, draw, context);
  // Runs even when RunPage failed, so a page opened in the spooler is also ended there. Its
  // failure overrides the driver's result.
  if (job && !EndPagePrinter(dc->printer)) return FALSE;
  return ok;
}

BOOL PlatEngEndDoc(HANDLE h, FLONG flags) {
  Dc* dc = Find(h);
  auto end = dc ? Fn<PFN_DrvEndDoc>(*dc, INDEX_DrvEndDoc) : nullptr;
  SURFOBJ* so = dc ? Surface(*dc) : nullptr;
  if (!end || !so) return FALSE;
  // Cleared before the hook and whatever it returns, so a later reset does not restart this
  // document.
  dc->inDoc = false;
  return end(so, flags);
}

// DrvResetPDEV carries state from the old PDEV to the new one, so both must be alive during the
// call. If the driver refuses, the new one is disabled and the old stays in use.
BOOL PlatEngResetDevice(HANDLE h, const DEVMODEW* devmode) {
  Dc* dc = Find(h);
  auto reset = dc ? Fn<PFN_DrvResetPDEV>(*dc, INDEX_DrvResetPDEV) : nullptr;
  if (!reset) return FALSE;
  Device fresh;
  if (!EnablePdev(*dc, devmode, &fresh)) return FALSE;
  if (!reset(dc->dev.pdev, fresh.pdev)) {
    DisableDevice(*dc, &fresh);
    return FALSE;
  }
  DisableDevice(*dc, &dc->dev);
  // Only the device inside the context changes; the caller's handle h remains the same.
  dc->dev = fresh;
  if (!EnableSurface(*dc, &dc->dev)) return FALSE;
  return dc->inDoc ? StartDoc(*dc) : TRUE;
}

ULONG PlatEngEscape(HANDLE h, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  Dc* dc = Find(h);
  auto escape = dc ? Fn<PFN_DrvEscape>(*dc, INDEX_DrvEscape) : nullptr;
  if (!escape) return 0;
  // The surface may be null here, unlike in the page and document calls.
  return escape(Surface(*dc), iEsc, cjIn, pvIn, cjOut, pvOut);
}

DHPDEV PlatEngDevicePdev(HANDLE h) {
  Dc* dc = Find(h);
  return dc ? dc->dev.pdev : nullptr;
}

SURFOBJ* PlatEngDeviceSurface(HANDLE h) {
  Dc* dc = Find(h);
  return dc ? Surface(*dc) : nullptr;
}

// Points into the context: a reset rewrites the contents in place, and deleting the device ends
// the pointer's life.
const GDIINFO* PlatEngDeviceCaps(HANDLE h) {
  Dc* dc = Find(h);
  return dc ? &dc->dev.gdi : nullptr;
}

const DEVINFO* PlatEngDeviceInfo(HANDLE h) {
  Dc* dc = Find(h);
  return dc ? &dc->dev.devinfo : nullptr;
}

HANDLE PlatEngDevicePrinter(HANDLE h) {
  Dc* dc = Find(h);
  return dc ? dc->printer : 0;
}

// The returned pointer leads into the driver DLL, so it must not be called once the module is
// unloaded.
PFN PlatEngDeviceHook(HANDLE h, ULONG index) {
  Dc* dc = Find(h);
  return dc ? Hook(dc->driver, index) : nullptr;
}
