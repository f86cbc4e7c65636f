// The granular, Johnson-Holmquist ceramic, ceramic and Holmquist-Johnson-Cook
// concrete device units in whole runs on an emulated device against the host
// run of the same deck: the squeezed cube of tests/decks/thermal/zerilli_armstrong_heating.k, run for
// 25 us (a strain of 0.125; the soil and the concrete 60 us), made of each material in turn. Their
// "energy.out" and "part.out" rows follow the host run's to a millionth of
// each file's largest value (the device sums the element's forces in
// another order), and the cube takes internal energy.
#include <gtest/gtest.h>

#include <string>

#include "device_unit_comparison.h"

namespace device_brittle_unit_runs {

namespace fs = std::filesystem;

const char* const za_card =
    "*MAT_ZA\n\"za\"\n2, 8960, 1.2e11, 0.34, 0, 4, 0, 0\n4.6e7, 5e3, 0, 8.9e8, 0.5, 0, 0, 0\n"
    "0.001, 1e-5, 0.002, 1e-4, 0\n";

struct Material {
  const char* name;
  const char* card;
  const char* end;  // a larger step needs a longer run for its rows
};
const Material materials[] = {
    {"granular",
     "*MAT_GRANULAR\n\"soil\"\n2, 1800.0, 7.5e9, 0.25, 0, 0, 0, 0\n11, 12, 0, 0, 0.01, 0\n"
     "*CURVE\n11\n0.0, 0.0\n0.05, 2e8\n1.0, 8e9\n*CURVE\n12\n-1e9, 0.0\n0.0, 1e5\n1e9, 5e8\n",
     "6.0e-5"},
    {"Johnson-Holmquist ceramic",
     "*MAT_JH_CERAMIC\n\"ceramic\"\n2, 3700.0, 90.16e9, 0, 0, 0, 0, 0\n"
     "0.93, 0.31, 0.01, 0.6, 0.6, 1.0, 0.2e9, 0\n2.79e9, 0, 1.0, 0.005, 1.0, 130.95e9, 50e9, 0\n0, 1e6\n",
     "2.5e-5"},
    {"ceramic",
     "*MAT_CERAMIC\n\"ceramic\"\n2, 3800.0, 150e9, 0, 0, 0, 0, 0\n"
     "2e9, 1.0, 0.2e9, 1.0, 0.02, 0.3e9, 1e-5, 1.0\n200e9, 0, 0, 1.0, 0, 0, 0\n",
     "2.5e-5"},
    // Holmquist-Johnson-Cook concrete unit.
    {"Holmquist-Johnson-Cook concrete",
     "*MAT_HJC_CONCRETE\n\"concrete\"\n2, 2440.0, 14.86e9, 0, 0, 0, 0, 0\n"
     "0.79, 1.6, 0.61, 0.007, 48e6, 4e6, 1.0, 0.01\n7.0, 16e6, 0.001, 800e6, 0.1, 0.04, 1.0, 85e9\n"
     "-171e9, 208e9, 0, 0\n",
     "6.0e-5"},
};

class DeviceBrittleUnitRun : public device_unit_comparison::DeviceUnitRun {
 protected:
  // The squeezed cube with its material card replaced by `card`, run to
  // `end`: rows every 0.5 us.
  static std::string squeezed_cube(const std::string& card, const std::string& end) {
    std::string deck = read(fs::path(KESTOVA_DECKS) / "thermal" / "zerilli_armstrong_heating.k");
    deck = kestova_run::replaced_once(deck, "*TIME\n   2.0e-6, 0.7\n", "*TIME\n   " + end + ", 0.7\n");
    deck = kestova_run::replaced_once(deck, "*OUTPUT\n   1.0e-6, 2.0e-7, 1.0\n",
                                      "*OUTPUT\n   1.0e-6, 5.0e-7, 1.0\n");
    return kestova_run::replaced_once(deck, za_card, card);
  }
};

TEST_F(DeviceBrittleUnitRun, SqueezedCubesFollowTheHostRun) {
  for (const Material& m : materials) {
    SCOPED_TRACE(m.name);
    run_both(squeezed_cube(m.card, m.end));
    const auto energy = expect_rows_follow("energy.out", 1e-6, true);
    expect_rows_follow("part.out", 1e-6, true);
    ASSERT_GE(energy.size(), 21u);
    // Elastic energy and plastic work (columns 1 and 2) take a share of the
    // kinetic energy (about 1.1 J at the start).
    EXPECT_GT(energy.back()[1] + energy.back()[2], 0.01) << "the cube takes internal energy";
  }
}

}  // namespace device_brittle_unit_runs
