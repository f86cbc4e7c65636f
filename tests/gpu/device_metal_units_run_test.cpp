// The visco-plastic, TRIP and metal device units in whole runs on an emulated
// device against the host run of the same deck: the squeezed copper cube of
// tests/decks/thermal/zerilli_armstrong_heating.k, run for 25 steps, as
// a visco-plastic metal with every option of the model at work (Voce
// hardening, pressure and thermal factors, heating, stiffening, a filtered
// viscous stress from a curve), and as a TRIP steel with a martensite share
// of 0.3 (the stress-assisted transformation acts below yield), and as a
// metal with a Tresca surface, mixed hardening on a tabulated curve, a rate
// factor and heating, with and without an equation of state. Their
// "energy.out" and "part.out" rows follow the host run's to a millionth of
// each file's largest value (the device sums the element's forces in
// another order). With the viscosity given as a function the stresses stay
// on the host.
#include <gtest/gtest.h>

#include <string>

#include "device_unit_comparison.h"

namespace device_metal_unit_runs {

namespace fs = std::filesystem;

const char* const za_card =
    "*MAT_ZA\n\"za\"\n2, 8960, 1.2e11, 0.34, 0, 4, 0, 0\n4.6e7, 5e3, 0, 8.9e8, 0.5, 0, 0, 0\n"
    "0.001, 1e-5, 0.002, 1e-4, 0\n";

class DeviceMetalUnitRun : public device_unit_comparison::DeviceUnitRun {
 protected:
  // The squeezed cube with its material card replaced by `card`: 25
  // steps of about 1 us (a strain of 0.125 at 5000/s), rows every 0.5 us.
  static std::string squeezed_cube(const std::string& card) {
    std::string deck = read(fs::path(KESTOVA_DECKS) / "thermal" / "zerilli_armstrong_heating.k");
    deck = kestova_run::replaced_once(deck, "*TIME\n   2.0e-6, 0.7\n", "*TIME\n   2.5e-5, 0.7\n");
    deck = kestova_run::replaced_once(deck, "*OUTPUT\n   1.0e-6, 2.0e-7, 1.0\n",
                                      "*OUTPUT\n   1.0e-6, 5.0e-7, 1.0\n");
    return kestova_run::replaced_once(deck, za_card, card);
  }
  static std::string visco_plastic(const std::string& viscosity) {
    return squeezed_cube(
        "*MAT_VISCO_PLASTIC\n\"vp\"\n2, 8960, 1.2e11, 0.34, 0, 4, 0, 0\n"
        "1e8, 2e8, 20, 1e8, 2, 11, 1e-7, 0.5\n0.2, 1.0, 200.0, 1300.0\n" +
        viscosity);
  }
};

TEST_F(DeviceMetalUnitRun, SqueezedViscoPlasticCubeFollowsTheHostRun) {
  run_both(visco_plastic("*CURVE\n11\n0.0, 1.0e4\n1.0e6, 3.0e4\n"));
  expect_rows_follow("energy.out", 1e-6, true);
  const auto rows = expect_rows_follow("part.out", 1e-6, true);
  // The cube flows and heats: plastic work and thermal energy (columns 10
  // and 11) grow from 0.
  ASSERT_GE(rows.size(), 30u);
  EXPECT_GT(rows.back()[10], 1.0);
  EXPECT_GT(rows.back()[11], 0.5);
}

TEST_F(DeviceMetalUnitRun, AViscosityFunctionKeepsTheStressesOnTheHost) {
  const std::string deck = visco_plastic("*FUNCTION\n11\n1.0e4 + 2.0e-2 * rate\n");
  write("host.k", deck);
  write("gpu.k", on_device(deck));
  const kestova_run::RunResult host = run({"i=host.k", "o=host/"});
  ASSERT_EQ(host.exit_code, 0) << host.output;
  ::setenv("KESTOVA_EMULATED_GPUS", "1:256", 1);
  const kestova_run::RunResult gpu = run({"i=gpu.k", "o=gpu/"});
  ASSERT_EQ(gpu.exit_code, 0) << gpu.output;
  const std::string info = read(folder_ / "gpu" / "gpu.info");
  EXPECT_EQ(info.find(" stress "), std::string::npos) << info;
  // The other device work (strains, forces) still runs: the rows agree to
  // round-off.
  expect_rows_follow("energy.out", 1e-6, true);
  expect_rows_follow("part.out", 1e-6, true);
}

TEST_F(DeviceMetalUnitRun, SqueezedTripCubeFollowsTheHostRun) {
  run_both(squeezed_cube(
      "*MAT_TRIP\n\"TRIP steel\"\n2, 7850.0, 2.0e11, 0.3, 0, 4, 0, 0\n"
      "2.0e8, 1.0e9, 0, 500.0, 1.2e-5, 0, 0, 293.0\n"
      "1.0e9, 2.0e9, 0.5, 500.0, 1.0e-5, 0, 0, 293.0\n"
      "700.0, 0.01, 0.02, 0, 0, 0, 0, 0.3\n"));
  expect_rows_follow("energy.out", 1e-6, true);
  const auto rows = expect_rows_follow("part.out", 1e-6, true);
  ASSERT_GE(rows.size(), 30u);
  EXPECT_GT(rows.back()[10], 1.0) << "the cube flows";
}

// The metal: Tresca surface, half kinematic hardening on curve 12 (its
// inverse gives the combined stress's abscissa), rate coefficient 0.02,
// thermal softening from the heating of the thermal property.
std::string metal_card(int32_t eos) {
  return "*MAT_METAL\n\"metal\"\n2, 8960, 1.2e11, 0.34, 0, 4, " + std::to_string(eos) +
         ", 0\n12, 0.5, 1, 0.02, 1.0, 1.0, 293.0, 1356.0\n*CURVE\n12\n0.0, 1.0e8\n0.2, 2.2e8\n1.0, 4.0e8\n";
}

TEST_F(DeviceMetalUnitRun, SqueezedMetalCubeFollowsTheHostRun) {
  run_both(squeezed_cube(metal_card(0)));
  expect_rows_follow("energy.out", 1e-6, true);
  const auto rows = expect_rows_follow("part.out", 1e-6, true);
  ASSERT_GE(rows.size(), 30u);
  EXPECT_GT(rows.back()[10], 1.0) << "the cube flows";
  EXPECT_GT(rows.back()[11], 0.5) << "and heats";
}

TEST_F(DeviceMetalUnitRun, SqueezedMetalCubeWithAnEquationOfStateFollowsTheHostRun) {
  run_both(squeezed_cube(metal_card(3) + "*EOS_GRUNEISEN\n3, 1.5, 2.0, 0\n"));
  expect_rows_follow("energy.out", 1e-6, true);
  const auto rows = expect_rows_follow("part.out", 1e-6, true);
  ASSERT_GE(rows.size(), 30u);
  EXPECT_GT(rows.back()[10], 1.0) << "the cube flows";
}

// A metal the unit cannot follow keeps the stresses on the host, and the
// run follows the host run: the Xue-Wierzbicki damage (type 13, no device
// form) and a hardening curve given as a function.
TEST_F(DeviceMetalUnitRun, AMetalTheUnitCannotFollowKeepsTheStressesOnTheHost) {
  const std::string xw = "*MAT_METAL\n\"metal\"\n2, 8960, 1.2e11, 0.34, 7, 4, 0, 0\n12, 0, 0, 0, 1.0\n"
                         "*CURVE\n12\n0.0, 1.0e8\n1.0, 4.0e8\n"
                         "*PROP_DAMAGE_XW\n\"xw\"\n7, 0, 0, 0, 0\n0.5, 1.0, 0.3, 1.0, 2.0\n";
  const std::string function = "*MAT_METAL\n\"metal\"\n2, 8960, 1.2e11, 0.34, 0, 4, 0, 0\n12, 0, 0, 0, 1.0\n"
                               "*FUNCTION\n12\n1.0e8 + 3.0e8 * epsp\n";
  for (const std::string& card : {xw, function}) {
    const std::string deck = squeezed_cube(card);
    write("host.k", deck);
    write("gpu.k", on_device(deck));
    ::unsetenv("KESTOVA_EMULATED_GPUS");
    const kestova_run::RunResult host = run({"i=host.k", "o=host/"});
    ASSERT_EQ(host.exit_code, 0) << host.output;
    ::setenv("KESTOVA_EMULATED_GPUS", "1:256", 1);
    const kestova_run::RunResult gpu = run({"i=gpu.k", "o=gpu/"});
    ASSERT_EQ(gpu.exit_code, 0) << gpu.output;
    EXPECT_EQ(read(folder_ / "gpu" / "gpu.info").find(" stress "), std::string::npos);
    expect_rows_follow("energy.out", 1e-6, true);
    const auto rows = expect_rows_follow("part.out", 1e-6, true);
    ASSERT_GE(rows.size(), 30u);
    EXPECT_GT(rows.back()[10], 0.1) << "the cube flows";
  }
}

}  // namespace device_metal_unit_runs
