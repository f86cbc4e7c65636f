// The crushable foam's device unit in whole runs on an emulated device
// against the host run of the same deck: the cube of
// tests/decks/run/spinning_cube.k made of foam, spinning and squeezed
// (an initial velocity -(300, 100, 100) (x - c) about its centre c),
// crushes; every "energy.out" row follows the host run's within 1e-5 of
// the largest column's largest value (the device sums the element's forces
// in another order; the file has five digits). The devices hold element sizes for the cubic
// hexahedron only: a damped foam of linear hexahedra keeps its stresses on
// the host. A crush curve the deck does not define stops the run at the
// material's report, before anything reaches the device.
#include "device_unit_comparison.h"

namespace device_foam_runs {

using kestova_run::RunResult;

class DeviceFoamRun : public device_unit_comparison::DeviceUnitRun {
 protected:
  static std::string squeezed_foam(const std::string& curve_id, const std::string& damping = "0.0") {
    return cube("*MAT_FOAM\n\"foam\"\n    1, 100.0, 1.0e8, 0.25\n    " + curve_id +
                    ", 5.0e5, " + damping + "\n*CURVE\n    7\n    0.0, 1.0e6\n    1.0, 3.0e6\n",
                "  100,    0,   0.0, 0.0, 0.0,  0.0, 0.0, 300.0\n"
                "    0.005, 0.005, 0.005,  -300.0, -100.0, -100.0\n",
                " 4.0e-4,", "   1.0e-4, 4.0e-6, 1.0");
  }
};

TEST_F(DeviceFoamRun, SqueezedFoamCubeFollowsTheHostRun) {
  run_both(squeezed_foam("7"));
  // Values are printed to five digits: the last digit's rounding of the
  // small crushing work is measured against the largest column.
  const auto g = expect_rows_follow("energy.out", 1e-5, true);
  // Column 2: the work the foam dissipates by crushing.
  ASSERT_FALSE(g.empty());
  EXPECT_GT(g.back()[2], 5e-5);
}

TEST_F(DeviceFoamRun, ADampedFoamOfLinearHexahedraKeepsItsStressesOnTheHost) {
  ::setenv("KESTOVA_EMULATED_GPUS", "1:256", 1);
  write("deck.k", on_device(squeezed_foam("7", "0.1")));
  const RunResult r = run({"i=deck.k", "o=gpu/"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(read(folder_ / "gpu" / "gpu.info").find("lhex stress"), std::string::npos);
}

TEST_F(DeviceFoamRun, AMissingCrushCurveStopsAtTheReportBeforeAnyLaunch) {
  ::setenv("KESTOVA_EMULATED_GPUS", "1:256", 1);
  write("deck.k", on_device(squeezed_foam("9")));
  const RunResult r = run({"i=deck.k", "o=gpu/"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find("\n Invalid curve/function ID\n"), std::string::npos) << r.output;
  const std::filesystem::path info = folder_ / "gpu" / "gpu.info";
  if (std::filesystem::exists(info)) {
    EXPECT_EQ(read(info).find("lhex stress"), std::string::npos);
  }
  const std::string errors = read(folder_ / "gpu" / "kestova.err");
  EXPECT_NE(errors.find("#deck.k#24,1#Invalid curve/function ID#"), std::string::npos) << errors;
}

}  // namespace device_foam_runs
