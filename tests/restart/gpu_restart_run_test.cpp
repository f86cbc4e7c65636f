// The *GPU command of a restart deck: with emulated devices the restart
// creates the GPU solver, which writes its log, and the run goes on as the
// one that was never interrupted; without devices it stops, as a fresh run
// does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../run/kestova_run.h"

namespace gpu_restart {

using namespace kestova_run;

TEST_F(KestovaRun, GpuCommandOfARestartDeckCreatesTheGpuSolver) {
  fs::create_directories(folder_ / "whole");
  fs::copy_file(fs::path(KESTOVA_DECKS) / "restart" / "part_sets_block.k", folder_ / "whole" / "part_sets_block.k");
  RunResult r = run_in("whole", {"i=part_sets_block.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  for (const char* devices : {"2", ""}) {
    SCOPED_TRACE(devices);
    const std::string to = std::string("from_1_") + (devices[0] != 0 ? "gpu" : "host");
    fs::create_directories(folder_ / to);
    bring_result_states("whole", to);
    write(to + "/restart.k", "*GPU\n2, 0, 0, 0\n*END\n");
    ::setenv("KESTOVA_EMULATED_GPUS", devices, 1);
    r = run_in(to, {"d=../whole/kestova_database1.bin", "i=restart.k"});
    ::unsetenv("KESTOVA_EMULATED_GPUS");
    if (devices[0] == 0) {
      EXPECT_EQ(r.exit_code, 1) << r.output;
      EXPECT_NE(r.output.find(" Error: No device supporting CUDA\n"), std::string::npos) << r.output;
      EXPECT_FALSE(fs::exists(folder_ / to / "gpu.info"));
      continue;
    }
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(read(folder_ / to / "node.out"), read(folder_ / "whole" / "node.out"));
    const std::string info = read(folder_ / to / "gpu.info");
    EXPECT_NE(info.find("  Using device 0 [Kestova emulated device]\n  Using device 1 [Kestova emulated device]\n"),
              std::string::npos)
        << info;
  }
}

}  // namespace gpu_restart
