// The HSS metal's and the Hoek-Brown rock's device units in whole runs on
// an emulated device against the host run of the same deck: the cube of
// tests/decks/run/spinning_cube.k made of each material, spinning and
// squeezed (an initial velocity -(300, 100, 100) (x - c) about its
// centre c), yields; every "energy.out" row follows the host run's within
// 1e-5 of the largest column's largest value (the device sums the
// element's forces in another order; the file has five digits).
#include "device_unit_comparison.h"

namespace device_units_c_runs {

class DeviceUnitsCRun : public device_unit_comparison::DeviceUnitRun {
 protected:
  static std::string squeezed(const std::string& material) {
    return cube(material,
                "  100,    0,   0.0, 0.0, 0.0,  0.0, 0.0, 300.0\n"
                "    0.005, 0.005, 0.005,  -3000.0, -1000.0, -1000.0\n",
                " 4.0e-4,", "   1.0e-4, 4.0e-6, 1.0");
  }
};

TEST_F(DeviceUnitsCRun, SqueezedCubesOfHssAndHoekBrownFollowTheHostRuns) {
  const struct {
    const char* name;
    std::string material;
  } materials[] = {
      {"HSS, Hosford 8, viscous",
       "*MAT_HSS\n\"steel\"\n    1, 7850.0, 2.0e11, 0.3\n    4.0e8, 6.0e8, 0.4, 2.0e3, 1.0e-5, 0.1, 8\n"},
      {"Hoek-Brown with dilation",
       "*MAT_HOEK_BROWN\n\"rock\"\n    1, 2600.0, 25.0e9, 0.25\n    100.0e6, 10.0, 50.0, 0.0, 20.0, 20.0e6\n"},
  };
  for (const auto& m : materials) {
    SCOPED_TRACE(m.name);
    run_both(squeezed(m.material));
    const auto g = expect_rows_follow("energy.out", 1e-5, true);
    // Column 2: the plastic work.
    ASSERT_FALSE(g.empty());
    EXPECT_GT(g.back()[2], 0.0);
  }
}

}  // namespace device_units_c_runs
