// A Johnson-Cook block striking a rigid plane: the elements at the struck
// face (the lowest element numbers) yield while the rest stay elastic, so
// the stress update's work is uneven across the elements. The threads share
// it out in chunks as they come free; the histories and the result state
// are the same bytes on any thread count.
#include <gtest/gtest.h>

#include <string>

#include "run/kestova_run.h"

namespace impact_face_threads_run_test {

using kestova_run::KestovaRun;
namespace fs = std::filesystem;

// 8 x 8 x 8 hexahedra of 1 mm at 100 m/s onto the plane z = 0, which holds
// the bottom face; some 25 steps, a history row every step.
const std::string deck =
    "*UNIT_SYSTEM\nSI\n"
    "*COMPONENT_BOX\n\"Block\"\n1, 1, 8, 8, 8, 0\n0.0, 0.0, 0.0, 0.008, 0.008, 0.008\n"
    "*PART\n\"Block\"\n1, 1\n"
    "*MAT_JC\n\"Steel\"\n1, 7850, 210e9, 0.3\n350e6, 275e6, 0.36, 0.022, 1.0, 293, 1809, 1\n"
    "*INITIAL_VELOCITY\n6, 1, 0.0, 0.0, -100.0, 0.0, 0.0, 0.0\n0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n"
    "*BC_SYMMETRY\n3, 0, 0, 0, 1.0e-9\n"
    "*TIME\n4.0e-6, 0.9, 0.0, 1.0e-7\n"
    "*OUTPUT\n2.0e-6, 1.0e-7, 1.0\n"
    "*END\n";

TEST_F(KestovaRun, ImpactFaceYieldsAlikeOnAnyThreadCount) {
  write("impact.k", deck);
  const auto one = expect_same_histories_on_thread_counts("impact.k", {"energy.out", "part.out"}, 20, 3);
  // Plastic work was done: the struck face yielded.
  double plastic = 0.0;
  for (const auto& row : kestova_run::number_rows(one.at("energy.out"))) plastic = row.at(2);
  EXPECT_GT(plastic, 0.0);
  // The last result state holds every element's stresses and strains.
  const std::string state = read(folder_ / "threads1" / "kestova_0002.kes");
  ASSERT_FALSE(state.empty());
  EXPECT_TRUE(read(folder_ / "threads3" / "kestova_0002.kes") == state) << "result state differs on 3 threads";
}

}  // namespace impact_face_threads_run_test
