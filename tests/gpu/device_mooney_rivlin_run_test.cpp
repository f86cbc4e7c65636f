// The rubber's device unit in a whole run on an emulated device against the
// host run of the same deck: the Mooney-Rivlin block of
// tests/decks/materials/rubber_block.k with two Maxwell elements (one with
// memory, one without), pulled to a stretch of about 1.1. The device
// updates the stresses with the deformation gradients it forms itself;
// every "energy.out" row follows the host run's within 1e-4 of the largest
// energy of the run (the file prints five digits), and the stresses of
// "element.out" within 1e-4 of their largest value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace device_mooney_rivlin_runs {

namespace fs = std::filesystem;
using kestova_run::RunResult;

class DeviceRubberRun : public kestova_run::SingleThreadRun {
 protected:
  void TearDown() override {
    ::unsetenv("KESTOVA_EMULATED_GPUS");
    kestova_run::SingleThreadRun::TearDown();
  }
  static std::string viscous_rubber(bool gpu) {
    std::string deck = read(fs::path(KESTOVA_DECKS) / "materials" / "rubber_block.k");
    deck = kestova_run::replaced_once(deck, "    0.4e6, 0.1e6\n", "    0.4e6, 0.1e6, 100.0, 1.0e-4, 50.0, 0\n");
    return gpu ? "*GPU\n0, 1, 0, 0\n" + deck : deck;
  }
  // Largest magnitude of the columns from `first` on over all rows.
  static double largest(const std::vector<std::vector<double>>& rows, size_t first) {
    double m = 0.0;
    for (const auto& r : rows)
      for (size_t c = first; c < r.size(); ++c) m = std::max(m, std::fabs(r[c]));
    return m;
  }
};

TEST_F(DeviceRubberRun, ViscousRubberBlockFollowsTheHostRun) {
  write("host.k", viscous_rubber(false));
  write("gpu.k", viscous_rubber(true));
  const RunResult host = run({"i=host.k", "o=host/"});
  ASSERT_EQ(host.exit_code, 0) << host.output;
  ::setenv("KESTOVA_EMULATED_GPUS", "1:256", 1);
  const RunResult gpu = run({"i=gpu.k", "o=gpu/"});
  ASSERT_EQ(gpu.exit_code, 0) << gpu.output;
  const std::string info = read(folder_ / "gpu" / "gpu.info");
  EXPECT_NE(info.find("lhex stress"), std::string::npos) << "the stresses are updated on the device\n" << info;

  for (const char* file : {"energy.out", "element.out"}) {
    SCOPED_TRACE(file);
    const auto h = kestova_run::number_rows(read(folder_ / "host" / file));
    const auto g = kestova_run::number_rows(read(folder_ / "gpu" / file));
    ASSERT_GT(h.size(), 20u);
    ASSERT_EQ(g.size(), h.size());
    const double scale = largest(h, 1);
    ASSERT_GT(scale, 0.0);
    for (size_t r = 0; r < g.size(); ++r) {
      ASSERT_EQ(g[r].size(), h[r].size()) << "row " << r;
      EXPECT_EQ(g[r][0], h[r][0]) << "row " << r;
      for (size_t c = 1; c < h[r].size(); ++c)
        EXPECT_NEAR(g[r][c], h[r][c], 1e-4 * scale) << "row " << r << " column " << c;
    }
  }
  // Column 2 of "energy.out": the viscous work of the Maxwell elements.
  const auto g = kestova_run::number_rows(read(folder_ / "gpu" / "energy.out"));
  EXPECT_GT(g.back()[2], 1e-3);
}

}  // namespace device_mooney_rivlin_runs
