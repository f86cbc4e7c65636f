// *PERODE through the program: one entry is read at set-up ("m=" runs the
// set-up), a second one is refused instead of silently leaving every value
// at its default.
#include <gtest/gtest.h>

#include <string>

#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::RunResult;

// reserved_soil.k with part 2 eroding into one particle slot (value 1) and
// the *PERODE entries given.
std::string perode_deck(int entries) {
  std::string deck =
      "*UNIT_SYSTEM\nSI\n*INCLUDE\ncube.inc\n*PARTICLE_DOMAIN\n    0,    0, 1000\n"
      "  0.0, 0.0, 0.0, 0.1, 0.1, 0.1\n    0,    0,    0,    0,    0,    0\n*PARTICLE_AIR\n    1\nAIR\n"
      "*PART\n\"Cube 2\"\n    2,  1, 0, 0, 0, 0, 0, 0, 1\n*NODE\n 11, 2.0, 2.0, 2.0\n 12, 2.01, 2.0, 2.0\n"
      " 13, 2.01, 2.01, 2.0\n 14, 2.0, 2.01, 2.0\n 15, 2.0, 2.0, 2.01\n 16, 2.01, 2.0, 2.01\n"
      " 17, 2.01, 2.01, 2.01\n 18, 2.0, 2.01, 2.01\n*ELEMENT_SOLID\n 2, 2, 11, 12, 13, 14, 15, 16, 17, 18\n";
  for (int k = 0; k < entries; ++k) deck += "*PERODE\n    0,    0,    0,  500, 0.001\n0.0\n0\n";
  return deck + "*END\n";
}

TEST_F(KestovaRun, PerodeIsReadOnceAndASecondEntryIsRefused) {
  copy_deck("cube.inc", "particles");
  write("one.k", perode_deck(1));
  const RunResult one = run({"i=one.k", "m=4"});
  EXPECT_EQ(one.exit_code, 0) << one.output;
  EXPECT_EQ(one.output.find("not available"), std::string::npos) << one.output;
  write("two.k", perode_deck(2));
  const RunResult two = run({"i=two.k", "m=4"});
  EXPECT_EQ(two.exit_code, 1) << two.output;
  EXPECT_NE(two.output.find("Multiple commands not allowed"), std::string::npos) << two.output;
  EXPECT_EQ(read(folder_ / "kestova.err").rfind("#E#PERODE#two.k#", 0), 0u) << read(folder_ / "kestova.err");
}

}  // namespace
