// The restart dump at the end of a run and its input archive are written
// from the work arrays and the output files as they stand, piece by piece:
// they add next to nothing to the run's peak memory, however large the
// model and its result files.
#include <gtest/gtest.h>

#include <string>

#include "run/kestova_run.h"

namespace dump_peak_run_test {

using kestova_run::KestovaRun;
using kestova_run::RunResult;

// 30 x 30 x 30 elastic hexahedra stretching for a few steps; the dump
// interval of the *OUTPUT card is given.
std::string stretching_block(const char* dump_interval) {
  return "*UNIT_SYSTEM\nSI\n"
         "*COMPONENT_BOX\n\"Block\"\n1, 1, 30, 30, 30, 0\n0.0, 0.0, 0.0, 0.03, 0.03, 0.03\n"
         "*PART\n\"Block\"\n1, 1\n"
         "*MAT_ELASTIC\n\"Steel\"\n1, 7850.0, 2.1e11, 0.3\n"
         "*INITIAL_VELOCITY\n100, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n0.0, 0.0, 0.0, 10.0, 0.0, 0.0\n"
         "*TIME\n5.0e-7, 0.9, 0.0, 1.0e-7\n"
         "*OUTPUT\n1.0, 1.0, " + std::string(dump_interval) + "\n*END\n";
}

TEST_F(KestovaRun, TheEndOfRunDumpAddsNoPeak) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's quarantine keeps freed blocks: peaks are not the program's";
#endif
  // A dump interval beyond the end time writes no dump; 0 writes one at the
  // end.
  write("without.k", stretching_block("1.0"));
  write("with.k", stretching_block("0.0"));
  const RunResult without = run({"i=without.k", "o=without/"});
  ASSERT_EQ(without.exit_code, 0) << without.output;
  const RunResult with = run({"i=with.k", "o=with/"});
  ASSERT_EQ(with.exit_code, 0) << with.output;
  ASSERT_TRUE(std::filesystem::exists(folder_ / "with" / "kestova_database1.bin"));
  ASSERT_TRUE(std::filesystem::exists(folder_ / "with" / "kestova_database1.dat"));
  // 27,000 elements: an archive gathered in memory, or a table the run
  // never touched read for the dump, costs 0.6 KB and more per element.
  const long elements = 27000;
  EXPECT_LT(with.peak_kb - without.peak_kb, elements * 3 / 10)
      << "peak " << with.peak_kb << " KB with the dump, " << without.peak_kb << " KB without";
}

}  // namespace dump_peak_run_test
