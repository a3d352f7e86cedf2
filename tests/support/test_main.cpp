// Test program entry: every test runs in a fresh root folder, and a test that leaves
// global memory or pool blocks outstanding fails the program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <plat/win32.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/testroot.h"

namespace {

bool g_leaked = false;

class RootListener : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override {
    root_ = testsupport::MakeFreshRoot();
    global_ = PlatGlobalOutstanding();
    pool_ = PlatPoolOutstanding();
  }
  void OnTestEnd(const testing::TestInfo& info) override {
    SIZE_T g = PlatGlobalOutstanding(), p = PlatPoolOutstanding();
    if (g != global_ || p != pool_) {
      g_leaked = true;
      fprintf(stderr, "[  LEAK    ] %s.%s: %zu global and %zu pool blocks outstanding (before: %zu, %zu)\n",
              info.test_suite_name(), info.name(), g, p, global_, pool_);
    }
    if (!info.result()->Failed() && !getenv("QUADRELL_KEEP_ROOT")) {
      std::error_code ec;
      std::filesystem::remove_all(root_, ec);
    }
  }

 private:
  std::string root_;
  SIZE_T global_ = 0, pool_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new RootListener);
  int rc = RUN_ALL_TESTS();
  if (g_leaked) rc = 1;
  return rc;
}
