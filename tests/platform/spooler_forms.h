// The print server's forms as a test reads them.
#pragma once
#include <gtest/gtest.h>
#include <plat/win32.h>

#include <string>
#include <vector>

namespace spoolertest {

struct Form {
  DWORD flags;
  std::u16string name;
  SIZEL size;
};

// Every form, built-in ones first, as EnumFormsW lists them.
inline std::vector<Form> SpoolerForms() {
  HANDLE server = 0;
  EXPECT_TRUE(OpenPrinterW(nullptr, &server, nullptr));
  DWORD needed = 0, count = 0;
  EnumFormsW(server, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> buf(needed);
  EXPECT_TRUE(EnumFormsW(server, 1, buf.data(), needed, &needed, &count));
  ClosePrinter(server);
  std::vector<Form> forms;
  const auto* f = reinterpret_cast<const FORM_INFO_1W*>(buf.data());
  for (DWORD i = 0; i < count; ++i) forms.push_back(Form{f[i].Flags, f[i].pName, f[i].Size});
  return forms;
}

// The names of the forms that are not built in, in their order.
inline std::vector<std::u16string> AddedFormNames() {
  std::vector<std::u16string> names;
  for (const Form& f : SpoolerForms())
    if (f.flags != FORM_BUILTIN) names.push_back(f.name);
  return names;
}

}  // namespace spoolertest
