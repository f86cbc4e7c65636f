// The reactive explosive's device unit in a whole run on an emulated device
// against the host run of the same deck: the cube of
// tests/decks/run/spinning_cube.k made of the explosive and squeezed from
// every side (an initial velocity -1000 (x - c) about its centre c) ignites,
// burns to its end and expands. The device updates the stresses and every
// "energy.out" row follows the host run's within a millionth of each
// column's largest value (the device sums the element's forces in another
// order); the chemical energy is spent on both.
#include "device_unit_comparison.h"

namespace device_lee_tarver_runs {

class DeviceExplosiveRun : public device_unit_comparison::DeviceUnitRun {};

TEST_F(DeviceExplosiveRun, SqueezedExplosiveCubeBurnsAsOnTheHost) {
  run_both(cube("*MAT_LEE_TARVER\n\"explosive\"\n    1, 1842.0, 3.54e9, 0, 0, 0, 0, 0\n"
                "    0.2e9, 0, 0, 7.781e13, -5.031e9, 11.3, 1.13, 0.8938\n"
                "    8.524e11, 1.802e10, 4.6, 1.3, 0.38, 8.5e9, 0, 0\n"
                "    0.01, 0.667, 0.667, 0.333, 0.667, 0.333, 1.0e12, 4.0\n"
                "    2.0, 2.0, 0.3, 1.0, 0.2, 1.0e-13, 1.0e-15, 0\n",
                "  100,    0,   0.0, 0.0, 0.0,  0.0, 0.0, 0.0\n"
                "    0.005, 0.005, 0.005,  -1000.0, -1000.0, -1000.0\n",
                " 2.0e-4,", "   1.0e-4, 2.0e-6, 1.0"));
  const auto g = expect_rows_follow("energy.out", 1e-6);
  const auto h = kestova_run::number_rows(read(folder_ / "host" / "energy.out"));
  ASSERT_FALSE(g.empty());
  // Column 4: the chemical energy the explosive still holds, E0 V0 at the
  // start (8.5e9 J/m3 in 1 cm3), none once burnt.
  EXPECT_NEAR(g.front()[4], 8500.0, 1e-6);
  EXPECT_EQ(g.back()[4], 0.0) << "the explosive burnt on the device";
  EXPECT_EQ(h.back()[4], 0.0);
}

}  // namespace device_lee_tarver_runs
