// A job context of the spooler side over an installed sample printer's devmode, with a
// sink that collects what the framing writes, and helpers that run the framing the way
// the spooler hooks do (start page, end page, end of document).
#pragma once
#include <gtest/gtest.h>
#include <plat/win32.h>
#include <render/layout_settings.h>
#include <uiconfig/devmode.h>

#include <string>

#include "headers.h"
#include "plugins/plugtest.h"
#include "support/pcl_tokens.h"

namespace framingtest {

using namespace plugtest;

class FramingTest : public BindingTest {
 protected:
  void SetUp() override { Open("qlx600"); }
  void TearDown() override {
    Close();
    BindingTest::TearDown();
  }

  // A fresh job over the sample printer's default devmode: plain pages.
  void Open(const std::string& model) {
    Close();
    printer_ = Add(model == "qlx600" ? "QLX" : "QCX", SampleFile(model + ".pdd"), SampleFile(model + ".DLL"), model);
    dm_ = ENV_MakePrinterDefaults(printer_.handle);
    ASSERT_NE(dm_, nullptr);
    ASSERT_TRUE(RetrieveDeviceInfo(dm_, 0));
    dm_->dm.dmPrintQuality = dm_->dm.dmYResolution;
    data_ = new _UMPDDATA{};
    data_->ctx.devmode = dm_;
    data_->ctx.layout = reinterpret_cast<BYTE*>(&data_->layout);
    data_->ctx.commandBuffer = buffer_;
    data_->ctx.DevWrite = Sink;
    data_->backSlot = 7;
    InitLayout(&data_->layout, 1);
    data_->layout.nupCount = -1;
    SetPaperInfoToUnknown(&data_->lastSent);
    PaperFormat();
    out_.clear();
  }
  void Close() {
    delete data_;
    data_ = nullptr;
    if (dm_) ENV_FreeDevmode(dm_);
    dm_ = nullptr;
  }
  // The page's paper format from the devmode, as the renderer's image carries it.
  void PaperFormat() {
    ASSERT_TRUE(GetPaperFormat(SettingsLayoutReaders(), dm_, &data_->paperFormat, dm_->paperIndex,
                               static_cast<WORD>(dm_->dm.dmPaperSize), dm_->dm.dmOrientation));
  }
  // N-up with n cells per side (the layout engine sets the sheet up at the first page).
  void Nup(BYTE n) {
    dm_->nup = static_cast<BYTE>((dm_->nup & ~0x1F) | n);
    data_->layout.nupCount = n;
  }

  // One page as the hooks run it, with a marker for its data.
  void Page(const char* marker = "DATA") {
    WriteHeaders(data_);
    Emit(marker);
    data_->ctx.pageFlags &= static_cast<BYTE>(~UMPD_PAGE_STARTED);
    ++data_->pageCount;
  }
  void EndDoc() {
    if (!(data_->ctx.pageFlags & UMPD_DOC_STARTED)) return;
    WriteJobCleanUp(data_);
    WriteDocFooter(data_);
    WriteJobFooter(data_);
  }
  void Emit(const char* text) { out_ += text; }

  // Everything written so far, as tokens; and cleared. The tokenizer does not know the
  // label terminator command (DT with its terminator byte), so its one form here is
  // shown as DT3,1.
  static std::string Readable() {
    std::string bytes = out_;
    const std::string dt("DT\x03,1", 5);
    for (size_t at = bytes.find(dt); at != std::string::npos; at = bytes.find(dt, at)) bytes.replace(at, dt.size(), "DT3,1");
    out_.clear();
    return bytes;
  }
  std::string Tokens() { return pcltok::Joined(Readable()); }
  std::vector<std::string> TokenList() { return pcltok::Texts(Readable()); }

  static BOOL Sink(PDLCONTEXT*, const void* bytes, LONG length) {
    if (length < 0) return FALSE;
    if (failWrites_) return FALSE;
    out_.append(static_cast<const char*>(bytes), static_cast<size_t>(length));
    return TRUE;
  }

  Printer printer_;
  DriverDevmode* dm_ = nullptr;
  _UMPDDATA* data_ = nullptr;
  char buffer_[kCommandBufferSize] = {};
  static inline std::string out_;
  static inline bool failWrites_ = false;
};

// Number of times needle occurs in hay.
inline size_t Count(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + needle.size())) ++n;
  return n;
}

}  // namespace framingtest
