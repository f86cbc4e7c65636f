// The crushable foam's device unit in whole runs on an emulated device
// against the host run of the same deck: the cube of
// tests/decks/run/spinning_cube.k made of foam, spinning and squeezed
// (an initial velocity -(300, 100, 100) (x - c) about its centre c),
// crushes; every "energy.out" row follows the host run's within 1e-5 of
// the largest column's largest value (the device sums the element's forces
// in another order; the file has five digits). A damped foam's damping
// stress scales with the element size: the device's stress update takes
// the sizes of every family (the cubic hexahedron's it forms itself, the
// others' the host sends), so a damped foam of any solid family runs on
// the device and follows the host run (a value may also round to the
// neighbouring fifth printed digit). A crush curve the deck does not
// define stops the run at the material's report, before anything reaches
// the device.
#include "device_unit_comparison.h"
#include "family_decks.h"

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

TEST_F(DeviceFoamRun, ADampedFoamOfLinearHexahedraRunsOnTheDevice) {
  run_both(squeezed_foam("7", "0.1"));
  const auto g = expect_rows_follow("energy.out", 1e-5, true);
  ASSERT_FALSE(g.empty());
  EXPECT_GT(g.back()[2], 5e-5);
}

// One element of each solid family (1 m across) of damped foam squeezed
// at 60/s: the damping stress, 0.1 rho c h times the strain rate, is about
// 6e5 Pa against a crush stress of 1e6 Pa, so a device size other than the
// host's moves every energy row. The tetrahedra and the quadratic and
// cubic prisms sum their forces in single precision (a last printed digit).
TEST_F(DeviceFoamRun, ADampedFoamOfEverySolidFamilyFollowsTheHostRun) {
  std::string nine = read(std::filesystem::path(KESTOVA_DECKS) / "model" / "nine_families.k");
  nine = kestova_run::replaced_once(nine, "*MAT_ELASTIC\n\"Steel\"\n1, 1000.0, 2.1e11, 0.3\n",
                                    "*MAT_FOAM\n\"foam\"\n1, 100.0, 1.0e8, 0.25\n7, 5.0e5, 0.1\n"
                                    "*CURVE\n7\n0.0, 1.0e6\n1.0, 3.0e6\n");
  for (int f = 1; f <= 9; ++f) {
    SCOPED_TRACE(family_decks::element_card(f));
    const std::string velocity = "*INITIAL_VELOCITY\n100, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 20.0\n" +
                                 std::to_string(3 * f) + ".5, 0.5, 0.5, -60.0, -20.0, -20.0\n";
    const std::string deck = family_decks::one_family(
        kestova_run::replaced_once(nine, "*TIME\n1.0e-3\n", velocity + "*TIME\n1.0e-3\n*OUTPUT\n1.0, 1.0e-4, 1.0\n"),
        f, "1.0e-2");
    const std::filesystem::path host = "host" + std::to_string(f), gpu = "gpu" + std::to_string(f);
    write(host.string() + ".k", deck);
    write(gpu.string() + ".k", on_device(deck));
    ::unsetenv("KESTOVA_EMULATED_GPUS");
    const RunResult h = run({"i=" + host.string() + ".k", "o=" + host.string() + "/"});
    ASSERT_EQ(h.exit_code, 0) << h.output;
    ::setenv("KESTOVA_EMULATED_GPUS", "1:256", 1);
    const RunResult g = run({"i=" + gpu.string() + ".k", "o=" + gpu.string() + "/"});
    ASSERT_EQ(g.exit_code, 0) << g.output;
    const std::string info = read(folder_ / gpu / "gpu.info");
    EXPECT_NE(info.find(std::string(family_decks::timing_name(f)) + " stress"), std::string::npos) << info;
    for (const char* file : {"energy.out", "part.out"}) {
      const auto hr = kestova_run::number_rows(read(folder_ / host / file));
      const auto gr = kestova_run::number_rows(read(folder_ / gpu / file));
      ASSERT_GE(hr.size(), 15u) << file;
      ASSERT_EQ(gr.size(), hr.size()) << file;
      double largest = 0.0;
      for (const auto& r : hr)
        for (size_t c = 1; c < r.size(); ++c) largest = std::max(largest, std::fabs(r[c]));
      for (size_t r = 0; r < hr.size(); ++r) {
        ASSERT_EQ(gr[r].size(), hr[r].size()) << file << " row " << r;
        for (size_t c = 0; c < hr[r].size(); ++c)
          EXPECT_NEAR(gr[r][c], hr[r][c], c == 0 ? 0.0 : std::max(1e-5 * largest, last_printed_digit(hr[r][c])))
              << file << " row " << r << " column " << c;
      }
    }
  }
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
