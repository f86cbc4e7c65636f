// The concrete's device unit in whole runs on an emulated device against
// the host run of the same deck: the cube of tests/decks/run/spinning_cube.k
// made of concrete, spinning at 300 rad/s and squeezed (an initial velocity
// -(300, 100, 100) (x - c) about its centre c), yields with its rate terms,
// viscous stress and dilatancy; every "energy.out" row follows the host
// run's within a millionth of each column's largest value (the device sums
// the element's forces in another order). A compaction strain or a
// fracture strain of 0, which the update divides by, stops both runs at
// its field. The 2018 concrete (same cards, a power-law rate law) the same.
#include "device_unit_comparison.h"

namespace device_concrete_runs {

using kestova_run::RunResult;

class DeviceConcreteRun : public device_unit_comparison::DeviceUnitRun {
 protected:
  // strengths: the second data card from K_0; rates: the third.
  static std::string squeezed_concrete(
      const std::string& strengths = "14.0e9, 30.0e9, 30.0e6, 500.0e6, 0.05, 0, 4.0e6, 40.0e6",
      const std::string& rates = "1.0e3, 1.0e4, 0.001, 0.01, 1.0e4, 1.0e-5, 0, 0.5",
      const std::string& keyword = "*MAT_CONCRETE") {
    return cube(keyword + "\n\"concrete\"\n    1, 2300.0, 12.0e9, 0, 0, 0, 0, 0\n    " + strengths + "\n    " +
                    rates + "\n",
                "  100,    0,   0.0, 0.0, 0.0,  0.0, 0.0, 300.0\n"
                "    0.005, 0.005, 0.005,  -300.0, -100.0, -100.0\n",
                " 4.0e-4,", "   1.0e-4, 4.0e-6, 1.0");
  }
};

TEST_F(DeviceConcreteRun, SqueezedConcreteCubeFollowsTheHostRun) {
  run_both(squeezed_concrete());
  const auto g = expect_rows_follow("energy.out", 1e-6);
  // Column 2: the plastic and viscous work, which the concrete does.
  ASSERT_FALSE(g.empty());
  EXPECT_GT(g.back()[2], 1e-3);
}

TEST_F(DeviceConcreteRun, AZeroCompactionOrFractureStrainStopsBothRunsAtItsField) {
  struct Case {
    const char* what;
    std::string strengths, rates;
    int32_t line, field;  // of the refused value in the host deck
  };
  const std::string strengths = "14.0e9, 30.0e9, 30.0e6, 500.0e6, 0.05, 0, 4.0e6, 40.0e6";
  const std::string rates = "1.0e3, 1.0e4, 0.001, 0.01, 1.0e4, 1.0e-5, 0, 0.5";
  const Case cases[] = {
      {"eps_L = 0", "14.0e9, 30.0e9, 30.0e6, 500.0e6, 0, 0, 4.0e6, 40.0e6", rates, 22, 5},
      {"epsf_t = 0", strengths, "1.0e3, 1.0e4, 0, 0.01, 1.0e4, 1.0e-5, 0, 0.5", 23, 3},
      {"epsf_c = 0", strengths, "1.0e3, 1.0e4, 0.001, 0, 1.0e4, 1.0e-5, 0, 0.5", 23, 4},
  };
  ::setenv("KESTOVA_EMULATED_GPUS", "1:256", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool gpu : {false, true}) {
      const std::string deck = squeezed_concrete(c.strengths, c.rates);
      write("deck.k", gpu ? on_device(deck) : deck);
      const RunResult r = run({"i=deck.k", gpu ? "o=gpu/" : "o=host/"});
      EXPECT_EQ(r.exit_code, 1) << r.output;
      EXPECT_NE(r.output.find("\n Invalid value\n"), std::string::npos) << r.output;
      // The *GPU card adds two lines in front of the material.
      const std::string errors = read(folder_ / (gpu ? "gpu" : "host") / "kestova.err");
      const std::string record = "#E#MAT_CONCRETE#deck.k#" + std::to_string(c.line + (gpu ? 2 : 0)) + "," +
                                 std::to_string(c.field) + "#Invalid value#";
      EXPECT_NE(errors.find(record), std::string::npos) << errors;
    }
  }
}

constexpr const char* rates_2018 = "2.0e5, 0.5, 0.001, 0.01, 1.0e4, 1.0e-5, 0, 0.5";

TEST_F(DeviceConcreteRun, Squeezed2018ConcreteCubeFollowsTheHostRun) {
  run_both(squeezed_concrete("14.0e9, 30.0e9, 30.0e6, 500.0e6, 0.05, 0, 4.0e6, 40.0e6", rates_2018,
                             "*MAT_CONCRETE_2018"));
  const auto g = expect_rows_follow("energy.out", 1e-6);
  ASSERT_FALSE(g.empty());
  EXPECT_GT(g.back()[2], 1e-3);
}

TEST_F(DeviceConcreteRun, A2018ConcreteWithoutCompressiveFractureStrainStopsBeforeAnyLaunch) {
  ::setenv("KESTOVA_EMULATED_GPUS", "1:256", 1);
  const std::string deck = squeezed_concrete("14.0e9, 30.0e9, 30.0e6, 500.0e6, 0.05, 0, 4.0e6, 40.0e6",
                                             "2.0e5, 0.5, 0.001, 0, 1.0e4, 1.0e-5, 0, 0.5", "*MAT_CONCRETE_2018");
  write("deck.k", on_device(deck));
  const RunResult r = run({"i=deck.k", "o=gpu/"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find("\n Invalid value\n"), std::string::npos) << r.output;
  // Nothing reached the device: no stress update is on record.
  const std::filesystem::path info = folder_ / "gpu" / "gpu.info";
  if (std::filesystem::exists(info)) {
    EXPECT_EQ(read(info).find("lhex stress"), std::string::npos);
  }
  const std::string errors = read(folder_ / "gpu" / "kestova.err");
  EXPECT_NE(errors.find("#deck.k#25,4#Invalid value#"), std::string::npos) << errors;
}

}  // namespace device_concrete_runs
