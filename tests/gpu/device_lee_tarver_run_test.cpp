// The reactive explosive's device unit in a whole run on an emulated device
// against the host run of the same deck: the cube of
// tests/decks/run/spinning_cube.k made of the explosive and squeezed from
// every side (an initial velocity -1000 (x - c) about its centre c) ignites,
// burns to its end and expands. The device updates the stresses and every
// "energy.out" row follows the host run's within a millionth of each
// column's largest value (the device sums the element's forces in another
// order); the chemical energy is spent on both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace device_lee_tarver_runs {

namespace fs = std::filesystem;
using kestova_run::RunResult;

class DeviceExplosiveRun : public kestova_run::SingleThreadRun {
 protected:
  void TearDown() override {
    ::unsetenv("KESTOVA_EMULATED_GPUS");
    kestova_run::SingleThreadRun::TearDown();
  }
  static std::string squeezed_explosive(bool gpu) {
    std::string deck = read(fs::path(KESTOVA_DECKS) / "run" / "spinning_cube.k");
    deck = kestova_run::replaced_once(
        deck, "*MAT_ELASTIC\n\"Steel\"\n    1, 7850.0, 2.1e11, 0.3\n",
        "*MAT_LEE_TARVER\n\"explosive\"\n    1, 1842.0, 3.54e9, 0, 0, 0, 0, 0\n"
        "    0.2e9, 0, 0, 7.781e13, -5.031e9, 11.3, 1.13, 0.8938\n"
        "    8.524e11, 1.802e10, 4.6, 1.3, 0.38, 8.5e9, 0, 0\n"
        "    0.01, 0.667, 0.667, 0.333, 0.667, 0.333, 1.0e12, 4.0\n"
        "    2.0, 2.0, 0.3, 1.0, 0.2, 1.0e-13, 1.0e-15, 0\n");
    deck = kestova_run::replaced_once(deck,
                                      "  100,    0,   0.0, 0.0, 0.0,  0.0, 0.0, 1000.0\n"
                                      "    0.005, 0.005, 0.005,  0.0, 0.0, 0.0",
                                      "  100,    0,   0.0, 0.0, 0.0,  0.0, 0.0, 0.0\n"
                                      "    0.005, 0.005, 0.005,  -1000.0, -1000.0, -1000.0");
    deck = kestova_run::replaced_once(deck, " 1.125e-3,", " 2.0e-4,");
    deck = kestova_run::replaced_once(deck, "   1.0e-4, 1.0e-5, 1.0", "   1.0e-4, 2.0e-6, 1.0");
    return gpu ? "*GPU\n0, 1, 0, 0\n" + deck : deck;
  }
};

TEST_F(DeviceExplosiveRun, SqueezedExplosiveCubeBurnsAsOnTheHost) {
  write("host.k", squeezed_explosive(false));
  write("gpu.k", squeezed_explosive(true));
  const RunResult host = run({"i=host.k", "o=host/"});
  ASSERT_EQ(host.exit_code, 0) << host.output;
  ::setenv("KESTOVA_EMULATED_GPUS", "1:256", 1);
  const RunResult gpu = run({"i=gpu.k", "o=gpu/"});
  ASSERT_EQ(gpu.exit_code, 0) << gpu.output;
  const std::string info = read(folder_ / "gpu" / "gpu.info");
  EXPECT_NE(info.find("lhex stress"), std::string::npos) << "the stresses are updated on the device\n" << info;

  const auto h = kestova_run::number_rows(read(folder_ / "host" / "energy.out"));
  const auto g = kestova_run::number_rows(read(folder_ / "gpu" / "energy.out"));
  ASSERT_GT(h.size(), 20u);
  ASSERT_EQ(g.size(), h.size());
  std::vector<double> scale(h[0].size(), 0.0);
  for (const auto& r : h)
    for (size_t c = 0; c < r.size(); ++c) scale[c] = std::max(scale[c], std::fabs(r[c]));
  for (size_t r = 0; r < g.size(); ++r) {
    ASSERT_EQ(g[r].size(), h[r].size()) << "row " << r;
    for (size_t c = 0; c < h[r].size(); ++c)
      EXPECT_NEAR(g[r][c], h[r][c], 1e-6 * scale[c]) << "row " << r << " column " << c;
  }
  // Column 4: the chemical energy the explosive still holds, E0 V0 at the
  // start (8.5e9 J/m3 in 1 cm3), none once burnt.
  EXPECT_NEAR(g.front()[4], 8500.0, 1e-6);
  EXPECT_EQ(g.back()[4], 0.0) << "the explosive burnt on the device";
  EXPECT_EQ(h.back()[4], 0.0);
}

}  // namespace device_lee_tarver_runs
