// The rubber's device unit in a whole run on an emulated device against the
// host run of the same deck: the Mooney-Rivlin block of
// tests/decks/materials/rubber_block.k with two Maxwell elements (one with
// memory, one without), pulled to a stretch of about 1.1. The device
// updates the stresses with the deformation gradients it forms itself;
// every "energy.out" row follows the host run's within 1e-4 of the largest
// energy of the run (the file prints five digits), and the stresses of
// "element.out" within 1e-4 of their largest value.
#include "device_unit_comparison.h"

namespace device_mooney_rivlin_runs {

class DeviceRubberRun : public device_unit_comparison::DeviceUnitRun {};

TEST_F(DeviceRubberRun, ViscousRubberBlockFollowsTheHostRun) {
  const std::string deck = read(std::filesystem::path(KESTOVA_DECKS) / "materials" / "rubber_block.k");
  run_both(kestova_run::replaced_once(deck, "    0.4e6, 0.1e6\n", "    0.4e6, 0.1e6, 100.0, 1.0e-4, 50.0, 0\n"));
  const auto g = expect_rows_follow("energy.out", 1e-4, true);
  expect_rows_follow("element.out", 1e-4, true);
  // Column 2 of "energy.out": the viscous work of the Maxwell elements.
  ASSERT_FALSE(g.empty());
  EXPECT_GT(g.back()[2], 1e-3);
}

}  // namespace device_mooney_rivlin_runs
