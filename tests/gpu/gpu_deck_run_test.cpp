// A deck that asks for nodal time integration on two GPUs without mass
// scaling (nothing runs on the devices): with two emulated devices the GPU
// solver is created, plans both devices and is shut down with the run, and
// the results are those of the host run, bit for bit; without devices the
// run stops.
#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
namespace fs = std::filesystem;

class GpuDeckRun : public KestovaRun {
 protected:
  void TearDown() override {
    ::unsetenv("KESTOVA_EMULATED_GPUS");
    ::unsetenv("OMP_NUM_THREADS");
    KestovaRun::TearDown();
  }
  // The elastic bar wave, with or without the *GPU command.
  static std::string deck(bool gpu) {
    const std::string text = read(fs::path(KESTOVA_DECKS) / "run" / "bar_wave.k");
    return gpu ? "*GPU\n2, 0, 0, 0\n" + text : text;
  }
};

TEST_F(GpuDeckRun, TimeIntegrationOnTwoEmulatedDevicesGivesTheHostsResults) {
  write("host.k", deck(false));
  write("gpu.k", deck(true));
  for (const char* threads : {"1", "2"}) {
    SCOPED_TRACE(threads);
    ::setenv("OMP_NUM_THREADS", threads, 1);
    ::unsetenv("KESTOVA_EMULATED_GPUS");
    const std::string host_out = std::string("host") + threads;
    const std::string gpu_out = std::string("gpu") + threads;
    const kestova_run::RunResult host = run({"i=host.k", "o=" + host_out + "/"});
    ASSERT_EQ(host.exit_code, 0) << host.output;
    ::setenv("KESTOVA_EMULATED_GPUS", "2:256", 1);
    const kestova_run::RunResult gpu = run({"i=gpu.k", "o=" + gpu_out + "/"});
    ASSERT_EQ(gpu.exit_code, 0) << gpu.output;
    EXPECT_EQ(gpu.output.find("no GPU device"), std::string::npos) << gpu.output;
    const std::string info = read(folder_ / gpu_out / "gpu.info");
    EXPECT_NE(info.find("[ DEVICE(S) IN USE ]\n\n  Using device 0 [Kestova emulated device]\n"
                        "  Using device 1 [Kestova emulated device]\n"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("[ GPU TIMING INFO ]"), std::string::npos) << "the solver was shut down: " << info;
    for (const char* file : {"energy.out", "element.out"}) {
      const std::string expected = read(folder_ / host_out / file);
      EXPECT_GT(kestova_run::number_rows(expected).size(), 20u) << file;
      EXPECT_TRUE(read(folder_ / gpu_out / file) == expected) << file << " differs from the host run";
    }
  }
}

// The deck asked for the devices: without one the run stops in its set-up
// instead of going on somewhere else, and writes no results.
TEST_F(GpuDeckRun, WithoutADeviceTheRunStops) {
  write("gpu.k", deck(true));
  ::unsetenv("KESTOVA_EMULATED_GPUS");
  const kestova_run::RunResult r = run({"i=gpu.k", "o=out/"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find(" Error: No device supporting CUDA\n"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("host only"), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(folder_ / "out" / "gpu.info"));
  EXPECT_FALSE(fs::exists(folder_ / "out" / "energy.out"));
}

}  // namespace
