// The device material units in whole runs on an emulated device against the
// host run of the same deck. The steel cube of tests/decks/run/spinning_cube.k
// (one linear hexahedron spinning at 1000 rad/s) as a Johnson-Cook material
// with its yield out of reach and an equation of state whose pressure is
// the elastic one: the unit updates the stresses on the device, the
// equation of state replaces its mean stress after it, and the cube keeps
// its 0.19625 J as on the host; every "energy.out" row follows the host
// run's. A damage type without a device form keeps the stresses on the
// host, whose model then acts as in the host run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace device_material_runs {

namespace fs = std::filesystem;
using kestova_run::RunResult;

class DeviceMaterialRun : public kestova_run::SingleThreadRun {
 protected:
  void TearDown() override {
    ::unsetenv("KESTOVA_EMULATED_GPUS");
    kestova_run::SingleThreadRun::TearDown();
  }
  static std::string jc_cube(bool gpu, const std::string& material =
                                           "\n    1,    1,    1\n*MAT_JC\n\"Steel\"\n"
                                           "1, 7850.0, 2.1e11, 0.3, 0, 0, 0, 0\n"
                                           "2.1e12, 0, 1, 0, 0, 300, 1800, 1\n"
                                           "*EOS_GRUNEISEN\n1, 0, 0, 0\n") {
    std::string deck = read(fs::path(KESTOVA_DECKS) / "run" / "spinning_cube.k");
    deck = kestova_run::replaced_once(
        deck, "\n    1,    1\n*MAT_ELASTIC\n\"Steel\"\n    1, 7850.0, 2.1e11, 0.3\n", material);
    return gpu ? "*GPU\n0, 1, 0, 0\n" + deck : deck;
  }
};

TEST_F(DeviceMaterialRun, SpinningJohnsonCookCubeWithAnEquationOfStateKeepsItsEnergyOnTheDevice) {
  write("host.k", jc_cube(false));
  write("gpu.k", jc_cube(true));
  const RunResult host = run({"i=host.k", "o=host/"});
  ASSERT_EQ(host.exit_code, 0) << host.output;
  ::setenv("KESTOVA_EMULATED_GPUS", "1:256", 1);
  const RunResult gpu = run({"i=gpu.k", "o=gpu/"});
  ASSERT_EQ(gpu.exit_code, 0) << gpu.output;
  const std::string info = read(folder_ / "gpu" / "gpu.info");
  EXPECT_NE(info.find("lhex stress"), std::string::npos)
      << "the stresses are updated on the device\n"
      << info;

  const auto h = kestova_run::number_rows(read(folder_ / "host" / "energy.out"));
  const auto g = kestova_run::number_rows(read(folder_ / "gpu" / "energy.out"));
  ASSERT_GT(h.size(), 100u);
  ASSERT_EQ(g.size(), h.size());
  const double start = g.front().back();
  EXPECT_NEAR(start, 0.19625, 1e-5) << "the corner masses at 7.07 mm spinning at 1000 rad/s";
  double worst = 0.0;
  for (size_t r = 0; r < g.size(); ++r) {
    ASSERT_EQ(g[r].size(), h[r].size()) << "row " << r;
    worst = std::max(worst, std::fabs(g[r].back() - start));
    // The device sums the element's forces in another order: the rows agree
    // to a millionth of the energy.
    for (size_t c = 0; c < h[r].size(); ++c)
      EXPECT_NEAR(g[r][c], h[r][c], c == 0 ? 0.0 : 1e-6 * start) << "row " << r << " column " << c;
  }
  EXPECT_LE(worst, 1e-4 * start) << "the device run keeps the balance";
  EXPECT_GT(g.back()[0], 1.1e-3) << "the run reached its end time";
}

// The general work model (damage type 4) stops a run whose strain has
// shears, which the spinning cube's has at once. It has no device form: on
// the device the unit would launch nothing and leave the stresses as they
// were; the run keeps the stresses on the host and stops as the host run.
TEST_F(DeviceMaterialRun, ADamageTypeWithoutADeviceFormKeepsTheStressesOnTheHost) {
  const std::string material =
      "\n    1,    1\n*MAT_JC\n\"Steel\"\n1, 7850.0, 2.1e11, 0.3, 3, 0, 0, 0\n2.1e12, 0, 1, 0, 0, "
      "300, 1800, 1\n"
      "*PROP_DAMAGE_KES_GENERAL\n\"work\"\n3, 0, 0, 0, 0\n0, 0, 1.0, 1.0e9\n";
  write("host.k", jc_cube(false, material));
  write("gpu.k", jc_cube(true, material));
  const RunResult host = run({"i=host.k", "o=host/"});
  ::setenv("KESTOVA_EMULATED_GPUS", "1:256", 1);
  const RunResult gpu = run({"i=gpu.k", "o=gpu/"});
  for (const RunResult* r : {&host, &gpu}) {
    EXPECT_EQ(r->exit_code, 1) << r->output;
    EXPECT_NE(r->output.find(" Error: kestova damage not finished"), std::string::npos)
        << r->output;
  }
  EXPECT_EQ(read(folder_ / "gpu" / "gpu.info").find(" stress "), std::string::npos);
}

}  // namespace device_material_runs
