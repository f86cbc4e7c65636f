// The device setting of the environment, as the solver sees it: unset and a
// well-formed value run the deck; a malformed value stops before anything
// is read or written, naming the variable and the value, exit code 1 (the
// other malformed values: DeviceSettingDeathTest of test_platform).
#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
namespace fs = std::filesystem;

class EmulatedDevicesRun : public KestovaRun {
 protected:
  void TearDown() override {
    ::unsetenv("KESTOVA_EMULATED_GPUS");
    KestovaRun::TearDown();
  }
};

TEST_F(EmulatedDevicesRun, AMalformedSettingStopsBeforeTheSetUp) {
  copy_deck("free_cube.k");
  ::setenv("KESTOVA_EMULATED_GPUS", "0:64", 1);
  const kestova_run::RunResult stopped = run({"i=free_cube.k", "o=out/"});
  EXPECT_EQ(stopped.exit_code, 1);
  EXPECT_NE(stopped.output.find("KESTOVA_EMULATED_GPUS=0:64 is not a device setting"), std::string::npos)
      << stopped.output;
  EXPECT_FALSE(fs::exists(folder_ / "out")) << "nothing was written";
  for (const char* text : {static_cast<const char*>(nullptr), "3:512"}) {
    SCOPED_TRACE(text != nullptr ? text : "unset");
    if (text != nullptr) ::setenv("KESTOVA_EMULATED_GPUS", text, 1);
    else ::unsetenv("KESTOVA_EMULATED_GPUS");
    const kestova_run::RunResult r = run({"i=free_cube.k", "o=out/"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
  }
}

}  // namespace
