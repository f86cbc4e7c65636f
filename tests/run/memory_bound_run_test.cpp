// Meshes that cannot fit are refused before anything is built, at their
// card and with the figures, and the model database's scratch files of
// earlier runs do not stay in the output folder.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>

#include "run/kestova_run.h"

namespace memory_bound_run_test {

using kestova_run::KestovaRun;
using kestova_run::RunResult;
namespace fs = std::filesystem;

const std::string material =
    "*PART\n\"Block\"\n1, 1\n"
    "*MAT_ELASTIC\n\"Steel\"\n1, 7850.0, 2.1e11, 0.3\n"
    "*TIME\n1.0e-6\n";

// 8 GB of address space: the memory figure of the refusals does not depend
// on the machine.
void limit_memory() {
  const rlimit limit{rlim_t{8} << 30, rlim_t{8} << 30};
  ::setrlimit(RLIMIT_AS, &limit);
}

class MemoryBound : public KestovaRun {
 protected:
  void SetUp() override {
    KestovaRun::SetUp();
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer maps terabytes of shadow memory at start-up: it
    // cannot start under an address-space limit.
    GTEST_SKIP() << "the address sanitizer cannot run under an address-space limit";
#endif
    child_setup_ = limit_memory;
    seconds_allowed_ = 60;
  }
};

TEST_F(MemoryBound, MeshTooLargeIsRefusedAtItsCard) {
  struct Case {
    const char* what;
    std::string mesh;
    const char* message;
  };
  const Case cases[] = {
      {"a sphere of 100000 divisions: more elements than IDs",
       "*COMPONENT_SPHERE\n\"Ball\"\n1, 1, 100000, 0, 0, 0\n0.0, 0.0, 0.0, 0.02\n",
       "Error in command *COMPONENT_SPHERE at line 3,3 in file d.k\n The component would have 7e+15 "
       "elements and 7e+15 nodes, more than the 2147483647 that element and node numbers reach"},
      {"a box of 8e8 elements: more than the memory",
       "*COMPONENT_BOX\n\"Block\"\n1, 1, 2000, 2000, 200, 0\n0.0, 0.0, 0.0, 0.02, 0.02, 0.02\n",
       "Error in command *COMPONENT_BOX at line 3,3 in file d.k\n The component would have 8e+08 elements "
       "and 8.048e+08 nodes, which take at least 858.9 GB, more than the 8 GB of memory this run may use"},
      {"8000 hexahedra refined to level 30",
       "*COMPONENT_BOX\n\"Block\"\n1, 1, 20, 20, 20, 0\n0.0, 0.0, 0.0, 0.02, 0.02, 0.02\n"
       "*REFINE\n6, 1, 30, 0, 0, 0.0, 0.0, 0\n",
       "Error in command *REFINE at line 6,3 in file d.k\n The refined mesh would have 2.16e+08 elements "
       "and 2.383e+08 nodes, which take at least 234.4 GB, more than the 8 GB of memory this run may use"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("d.k", c.mesh + material + "*END\n");
    const RunResult r = run({"i=d.k"});
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_NE(read(folder_ / "kestova.err").find("#E#"), std::string::npos);
  }
}

// Scratch files that runs left behind go when the next run starts.
TEST_F(MemoryBound, LeftScratchFilesAreRemoved) {
  write("d.k", "*COMPONENT_BOX\n\"Block\"\n1, 1, 2, 2, 2, 0\n0.0, 0.0, 0.0, 0.02, 0.02, 0.02\n" + material + "*END\n");
  for (const char* name : {"out/mem.tmp", "out/mem.tmp.4242", "out/mem.tmp.4242.1"}) write(name, "old contents");
  write("out/mem.tmp.notes", "a file of the user's");
  const RunResult r = run({"i=d.k", "o=out"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  for (const char* name : {"mem.tmp", "mem.tmp.4242", "mem.tmp.4242.1"}) EXPECT_FALSE(fs::exists(folder_ / "out" / name)) << name;
  EXPECT_TRUE(fs::exists(folder_ / "out" / "mem.tmp.notes"));
}

}  // namespace memory_bound_run_test
