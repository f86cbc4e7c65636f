// Elements inverted in the input mesh through the program: a deformable one
// fails from the start and is named on the screen and counted in the
// closing lines; one of a rigid part stops the set-up at its card.
#include <gtest/gtest.h>

#include <string>

#include "run/kestova_run.h"

namespace inverted_setup_elements_run_test {

using namespace kestova_run;

// Two unit cubes side by side, elements 7 and 9 of part 1, the second one
// mirrored (its two faces given in swapped order): a volume of -1.
const char* const two_cubes =
    "*NODE\n"
    "1, 0, 0, 0\n2, 1, 0, 0\n3, 1, 1, 0\n4, 0, 1, 0\n5, 0, 0, 1\n6, 1, 0, 1\n7, 1, 1, 1\n8, 0, 1, 1\n"
    "11, 2, 0, 0\n12, 3, 0, 0\n13, 3, 1, 0\n14, 2, 1, 0\n15, 2, 0, 1\n16, 3, 0, 1\n17, 3, 1, 1\n18, 2, 1, 1\n"
    "*ELEMENT_SOLID\n"
    "7, 1, 1, 2, 3, 4, 5, 6, 7, 8\n"
    "9, 1, 15, 16, 17, 18, 11, 12, 13, 14\n"
    "*PART\n\"Cubes\"\n1, 1\n";
const char* const run_cards =
    "*INITIAL_VELOCITY\n6, 1, 1.0, 0.0, 0.0, 0, 0, 0\n0, 0, 0, 0, 0, 0\n*TIME\n1.0e-4\n*END\n";

TEST_F(SingleThreadRun, InvertedDeformableElementIsNamedOnTheScreenAndCountedAtTheEnd) {
  write("cubes.k", std::string(two_cubes) + "*MAT_ELASTIC\n\"Steel\"\n1, 7850.0, 2.1e11, 0.3\n" + run_cards);
  const RunResult r = run({"i=cubes.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find(" 1 element has a volume of zero or less (inverted) and fails from the start:\n"
                          "          9\n"),
            std::string::npos)
      << r.output;
  // The closing lines after the termination line count it.
  const size_t end = r.output.find("Termination at time");
  ASSERT_NE(end, std::string::npos) << r.output;
  EXPECT_NE(r.output.find(" inverted at set-up                    1\n", end), std::string::npos) << r.output;
  // The run report has both.
  const std::string report = read(folder_ / "kestova.info");
  EXPECT_NE(report.find("fails from the start"), std::string::npos);
  EXPECT_NE(report.find("inverted at set-up"), std::string::npos);
}

// A sound model has no such lines.
TEST_F(SingleThreadRun, SoundModelNamesNoInvertedElement) {
  std::string deck = two_cubes;
  deck = replaced_once(deck, "9, 1, 15, 16, 17, 18, 11, 12, 13, 14", "9, 1, 11, 12, 13, 14, 15, 16, 17, 18");
  write("cubes.k", deck + "*MAT_ELASTIC\n\"Steel\"\n1, 7850.0, 2.1e11, 0.3\n" + run_cards);
  const RunResult r = run({"i=cubes.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output.find("inverted"), std::string::npos) << r.output;
}

// In a rigid part the inverted element would take mass from the body: the
// set-up stops at the element's card, file and line named.
TEST_F(SingleThreadRun, InvertedElementOfARigidPartStopsAtItsCard) {
  write("rigid.k", std::string(two_cubes) + "*MAT_RIGID\n\"Steel\"\n1, 7850.0, 2.1e11, 0.3\n" + run_cards);
  const RunResult r = run({"i=rigid.k"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find("Error in command *ELEMENT_LHEX at line 20 in file rigid.k"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("Zero or negative Jacobian"), std::string::npos) << r.output;
  EXPECT_EQ(read(folder_ / "kestova.err"), "#E#ELEMENT_LHEX#rigid.k#      20#Zero or negative Jacobian#\n");
}

}  // namespace inverted_setup_elements_run_test
