// The device setting of the environment, as the solver sees it: unset and a
// well-formed value run the deck; a malformed value stops before anything
// is read or written, naming the variable and the value, exit code 1.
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
  for (const char* text : {"x", "2:", "-1", "0:64"}) {
    SCOPED_TRACE(text);
    ::setenv("KESTOVA_EMULATED_GPUS", text, 1);
    const kestova_run::RunResult r = run({"i=free_cube.k", "o=out/"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.output.find(std::string("KESTOVA_EMULATED_GPUS=") + text + " is not a device setting"),
              std::string::npos)
        << r.output;
    EXPECT_FALSE(fs::exists(folder_ / "out")) << "nothing was written";
  }
  for (const char* text : {"", "0", "3:512"}) {
    SCOPED_TRACE(text);
    ::setenv("KESTOVA_EMULATED_GPUS", text, 1);
    const kestova_run::RunResult r = run({"i=free_cube.k", "o=out/"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
  }
}

}  // namespace
