// The vibrating bar under gravity with selective mass scaling, its scaled
// mass system solved on an emulated device (*GPU with time integration on
// one device): the run ends normally, the centre of mass falls freely, the
// energies follow the host run's (the device iterates on the three
// directions at once, the host one after the other, so the iterates differ
// within the solve's tolerance), and the device results are the same bytes
// on one and two host threads.
#include "run/kestova_run.h"

#include <cmath>

namespace {

using kestova_run::KestovaRun;
namespace fs = std::filesystem;

class GpuSmsRun : public KestovaRun {
 protected:
  void TearDown() override {
    ::unsetenv("KESTOVA_EMULATED_GPUS");
    ::unsetenv("OMP_NUM_THREADS");
    KestovaRun::TearDown();
  }
  static std::string deck(bool gpu) {
    const std::string text = read(fs::path(KESTOVA_DECKS) / "sms" / "gravity_bar.k");
    return gpu ? "*GPU\n1, 0, 0, 0\n" + text : text;
  }
};

TEST_F(GpuSmsRun, ScaledMassSolveOnAnEmulatedDeviceFollowsTheHost) {
  write("host.k", deck(false));
  write("gpu.k", deck(true));
  ::setenv("OMP_NUM_THREADS", "1", 1);
  const kestova_run::RunResult host = run({"i=host.k", "o=host/"});
  ASSERT_EQ(host.exit_code, 0) << host.output;
  std::string first_energy, first_part;
  for (const char* threads : {"1", "2"}) {
    SCOPED_TRACE(threads);
    ::setenv("OMP_NUM_THREADS", threads, 1);
    ::setenv("KESTOVA_EMULATED_GPUS", "1:256", 1);
    const std::string out = std::string("gpu") + threads;
    const kestova_run::RunResult gpu = run({"i=gpu.k", "o=" + out + "/"});
    ::unsetenv("KESTOVA_EMULATED_GPUS");
    ASSERT_EQ(gpu.exit_code, 0) << gpu.output;
    EXPECT_EQ(gpu.output.find("its device side is not part of this build"), std::string::npos) << gpu.output;
    const std::string info = read(folder_ / out / "gpu.info");
    EXPECT_NE(info.find("[ GPU TIMING INFO ]"), std::string::npos) << info;

    // The centre of mass falls freely: vz = -9.81 (t - 0.5 us), to 1e-3
    // (the host keeps five digits; the device's joint stopping test keeps
    // the gravity's small share of the forces a little less well).
    const std::string part = read(folder_ / out / "part.out");
    const std::vector<std::vector<double>> rows = kestova_run::number_rows(part);
    ASSERT_GE(rows.size(), 10u);
    for (const std::vector<double>& row : rows) {
      ASSERT_GE(row.size(), 15u);
      const double t = row[0], vz = row[14];
      if (t == 0.0) continue;
      EXPECT_NEAR(vz, -9.81 * (t - 0.5e-6), 1e-3 * 9.81 * t) << "at t = " << t;
    }

    // Every energy.out column within 1e-4 of the row's largest value of the
    // host run.
    const std::string energy = read(folder_ / out / "energy.out");
    const auto h = kestova_run::number_rows(read(folder_ / "host" / "energy.out"));
    const auto g = kestova_run::number_rows(energy);
    ASSERT_EQ(g.size(), h.size());
    ASSERT_GE(h.size(), 10u);
    for (size_t r = 0; r < h.size(); ++r) {
      ASSERT_EQ(g[r].size(), h[r].size());
      double largest = 0.0;
      for (size_t c = 1; c < h[r].size(); ++c) largest = std::max(largest, std::abs(h[r][c]));
      for (size_t c = 1; c < h[r].size(); ++c)
        EXPECT_NEAR(g[r][c], h[r][c], 1e-4 * largest) << "row " << r << " column " << c;
    }
    if (first_energy.empty()) {
      first_energy = energy;
      first_part = part;
    } else {
      EXPECT_TRUE(energy == first_energy) << "energy.out differs between 1 and 2 threads";
      EXPECT_TRUE(part == first_part) << "part.out differs between 1 and 2 threads";
    }
  }
}

}  // namespace
