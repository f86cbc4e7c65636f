// A glass plate hit by a steel ball through the whole program: the glass
// fractures by node splitting, the result states list the fragments it
// breaks into, and the energy balance holds on one thread and on four.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "output/result_database_reader.h"
#include "run/ball_mesh.h"
#include "run/energy_balance_check.h"
#include "run/kestova_run.h"

namespace result_glass_fracture_run {

using kestova_run::KestovaRun;

constexpr int32_t block_fragment = 1053;

// The plate: 20 x 20 x 2 mm of 8 x 8 x 2 glass hexahedra (part 2), its top
// at z = 0, nodes and elements from 1.
std::string plate() {
  constexpr int n = 8;
  constexpr double edge = 0.0025, layer = 0.001;
  const auto id = [](int i, int j, int k) { return 1 + i + (n + 1) * (j + (n + 1) * k); };
  std::string text = "*NODE\n";
  char line[160];
  for (int k = 0; k <= 2; ++k)
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        std::snprintf(line, sizeof line, "%d, %.10g, %.10g, %.10g\n", id(i, j, k), -0.01 + i * edge, -0.01 + j * edge,
                      -0.002 + k * layer);
        text += line;
      }
  text += "*ELEMENT_SOLID\n";
  int element = 1;
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        std::snprintf(line, sizeof line, "%d, 2, %d, %d, %d, %d, %d, %d, %d, %d\n", element++, id(i, j, k),
                      id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k), id(i, j, k + 1), id(i + 1, j, k + 1),
                      id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1));
        text += line;
      }
  return text;
}

// A steel ball of radius 2 mm (part 1) 10 um above the plate at 50 m/s; the
// glass breaks at a principal stress of 50 MPa within about 1 us. A result
// state with the fragment list every 2 us, a history row every 0.2 us.
std::string deck() {
  return "*UNIT_SYSTEM\nSI\n" + plate() + ball_mesh::blended_ball(3, 0.002, 0.6, 10001, 0.00201) +
         "*PART\n\"Ball\"\n1, 1\n*PART\n\"Plate\"\n2, 2\n*MAT_ELASTIC\n\"Steel\"\n1, 7850.0, 2.1e11, 0.3\n"
         "*MAT_GLASS\n\"Glass\"\n2, 2500, 70e9, 0.22, 0, 0, 0, 0\n0, 0, 50e6, 0.75e6, 1e-6, 2\n"
         "*INITIAL_VELOCITY\n6, 1, 0.0, 0.0, -50.0, 0.0, 0.0, 0.0\n0, 0, 0, 0, 0, 0\n"
         "*CONTACT\n\"Ball on plate\"\n1\n6, 1, 6, 2, 0.0, 0.0, 0.0, 0.0\n0, 0.0, 0, 0, 0.0, 0.0, 0.0\n"
         "0, 0, 0, 0.0, 0, 0\n*TIME\n2.0e-5\n*OUTPUT\n2.0e-6, 2.0e-7, 1.0, 1\n*END\n";
}

int fragments_in(const std::string& state_path) {
  int count = 0;
  for (const StoredBlock& block : read_result_file(state_path, false).blocks)
    if (body_int32(block.body, 0) == block_fragment) ++count;
  return count;
}

TEST_F(KestovaRun, GlassPlateHitByASteelBallBreaksIntoPiecesWithItsBalanceHeld) {
  write("glass.k", deck());
  const auto files = expect_same_histories_on_thread_counts("glass.k", {"energy.out", "part.out", "contact.out"}, 50, 4);
  energy_balance_check::expect_balance_held(files.at("energy.out"), 50);
  // The ball has struck (the plate took some of its kinetic energy) and the
  // plate lies in several pieces.
  const auto rows = kestova_run::number_rows(files.at("energy.out"));
  EXPECT_LT(rows.back()[7], 0.97 * rows.front()[7]) << "kinetic energy of the deformable bodies";
  const std::string main_path = (folder_ / "threads1" / "kestova.kes").string();
  const int first = fragments_in(make_state_file_name(main_path, 0));
  const int last = fragments_in(make_state_file_name(main_path, 10));
  EXPECT_EQ(first, 0) << "whole at the start";
  EXPECT_GE(last, 4) << "broken into pieces";
}

}  // namespace result_glass_fracture_run
