// The eight-chain rubber's device unit in a whole run on an emulated device
// against the host run of the same deck: the squeezed cube of
// tests/decks/thermal/zerilli_armstrong_heating.k made of the rubber with
// both networks and a rate filter. Its "energy.out" and "part.out" rows
// follow the host run's to 1e-4 of each file's largest value: the device
// sums the element's forces in another order, and the viscous work and
// kinetic columns print five digits, so the last one may differ. The cube
// takes internal energy.
#include <gtest/gtest.h>

#include <string>

#include "device_unit_comparison.h"

namespace device_bergstrom_boyce_run {

namespace fs = std::filesystem;

const char* const za_card =
    "*MAT_ZA\n\"za\"\n2, 8960, 1.2e11, 0.34, 0, 4, 0, 0\n4.6e7, 5e3, 0, 8.9e8, 0.5, 0, 0, 0\n"
    "0.001, 1e-5, 0.002, 1e-4, 0\n";
const char* const rubber_card =
    "*MAT_BERGSTROM_BOYCE\n\"rubber\"\n2, 1100.0, 0, 0, 0, 0, 0, 0\n1e8, 3, 0.5, 1, 0.3, 1, 0.05, -1\n"
    "2e7, 1e7, 10, 2, 1e-6, 0, 0, 0\n";

class DeviceBergstromBoyceRun : public device_unit_comparison::DeviceUnitRun {};

TEST_F(DeviceBergstromBoyceRun, ASqueezedRubberCubeFollowsTheHostRun) {
  std::string deck = read(fs::path(KESTOVA_DECKS) / "thermal" / "zerilli_armstrong_heating.k");
  deck = kestova_run::replaced_once(deck, "*TIME\n   2.0e-6, 0.7\n", "*TIME\n   2.5e-5, 0.7\n");
  deck = kestova_run::replaced_once(deck, "*OUTPUT\n   1.0e-6, 2.0e-7, 1.0\n", "*OUTPUT\n   1.0e-6, 5.0e-7, 1.0\n");
  run_both(kestova_run::replaced_once(deck, za_card, rubber_card));
  const auto energy = expect_rows_follow("energy.out", 1e-4, true);
  expect_rows_follow("part.out", 1e-4, true);
  ASSERT_GE(energy.size(), 21u);
  EXPECT_GT(energy.back()[1] + energy.back()[2], 0.01) << "the cube takes internal energy";
}

}  // namespace device_bergstrom_boyce_run
