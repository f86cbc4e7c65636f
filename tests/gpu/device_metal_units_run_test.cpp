// The visco-plastic device unit in a whole run on an emulated device
// against the host run of the same deck: the squeezed copper cube of
// tests/decks/thermal/zerilli_armstrong_heating.k, run for twenty steps, as
// a visco-plastic metal with every option of the model at work (Voce
// hardening, pressure and thermal factors, heating, stiffening, a filtered
// viscous stress from a curve). Its "energy.out" and "part.out" rows follow the host run's to a
// millionth of each row's largest value (the device sums the element's
// forces in another order). With the viscosity given as a function the
// stresses stay on the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "run/kestova_run.h"

namespace device_visco_plastic_run {

namespace fs = std::filesystem;
using kestova_run::RunResult;

const char* const za_card =
    "*MAT_ZA\n\"za\"\n2, 8960, 1.2e11, 0.34, 0, 4, 0, 0\n4.6e7, 5e3, 0, 8.9e8, 0.5, 0, 0, 0\n"
    "0.001, 1e-5, 0.002, 1e-4, 0\n";

class DeviceViscoPlasticRun : public kestova_run::SingleThreadRun {
 protected:
  void TearDown() override {
    ::unsetenv("KESTOVA_EMULATED_GPUS");
    kestova_run::SingleThreadRun::TearDown();
  }
  static std::string cube(const std::string& viscosity) {
    const std::string deck = read(fs::path(KESTOVA_DECKS) / "thermal" / "zerilli_armstrong_heating.k");
    // Twenty steps of about 1 us (a strain of 0.1 at 5000/s), a row each.
    std::string rows = kestova_run::replaced_once(deck, "*TIME\n   2.0e-6, 0.7\n",
                                                  "*TIME\n   2.0e-5, 0.7\n");
    rows = kestova_run::replaced_once(rows, "*OUTPUT\n   1.0e-6, 2.0e-7, 1.0\n",
                                      "*OUTPUT\n   1.0e-6, 1.0e-6, 1.0\n");
    return kestova_run::replaced_once(
        rows, za_card,
        "*MAT_VISCO_PLASTIC\n\"vp\"\n2, 8960, 1.2e11, 0.34, 0, 4, 0, 0\n"
        "1e8, 2e8, 20, 1e8, 2, 11, 1e-7, 0.5\n0.2, 1.0, 200.0, 1300.0\n" +
            viscosity);
  }
  // Runs the deck on the host and on the emulated device; returns the
  // device run's "gpu.info".
  std::string run_both(const std::string& deck) {
    write("host.k", deck);
    write("gpu.k", "*GPU\n0, 1, 0, 0\n" + deck);
    const RunResult host = run({"i=host.k", "o=host/"});
    EXPECT_EQ(host.exit_code, 0) << host.output;
    ::setenv("KESTOVA_EMULATED_GPUS", "1:256", 1);
    const RunResult gpu = run({"i=gpu.k", "o=gpu/"});
    EXPECT_EQ(gpu.exit_code, 0) << gpu.output;
    return read(folder_ / "gpu" / "gpu.info");
  }
};

// Each value against the host's, relative to the largest of its row.
void expect_rows_follow(const std::string& host_text, const std::string& gpu_text, const char* file) {
  const auto h = kestova_run::number_rows(host_text);
  const auto g = kestova_run::number_rows(gpu_text);
  ASSERT_GE(h.size(), 2u) << file;
  ASSERT_EQ(g.size(), h.size()) << file;
  for (size_t r = 0; r < h.size(); ++r) {
    ASSERT_EQ(g[r].size(), h[r].size()) << file << " row " << r;
    double largest = 0.0;
    for (double v : h[r]) largest = std::max(largest, std::fabs(v));
    for (size_t c = 0; c < h[r].size(); ++c)
      EXPECT_NEAR(g[r][c], h[r][c], 1e-6 * largest) << file << " row " << r << " column " << c;
  }
}

TEST_F(DeviceViscoPlasticRun, SqueezedHeatingCubeFollowsTheHostRun) {
  const std::string info = run_both(cube("*CURVE\n11\n0.0, 1.0e4\n1.0e6, 3.0e4\n"));
  EXPECT_NE(info.find("lhex stress"), std::string::npos) << "the unit updates the stresses\n" << info;
  for (const char* file : {"energy.out", "part.out"})
    expect_rows_follow(read(folder_ / "host" / file), read(folder_ / "gpu" / file), file);
  // The cube flows and heats: plastic work and thermal energy (part.out's
  // columns 10 and 11) grow from 0.
  const auto rows = kestova_run::number_rows(read(folder_ / "gpu" / "part.out"));
  ASSERT_GE(rows.size(), 30u);
  EXPECT_GT(rows.back()[10], 1.0);
  EXPECT_GT(rows.back()[11], 0.5);
}

TEST_F(DeviceViscoPlasticRun, AViscosityFunctionKeepsTheStressesOnTheHost) {
  const std::string info = run_both(cube("*FUNCTION\n11\n1.0e4 + 2.0e-2 * rate\n"));
  EXPECT_EQ(info.find(" stress "), std::string::npos) << info;
  // The other device work (strains, forces) still runs: the rows agree to
  // round-off.
  for (const char* file : {"energy.out", "part.out"})
    expect_rows_follow(read(folder_ / "host" / file), read(folder_ / "gpu" / file), file);
}

}  // namespace device_visco_plastic_run
