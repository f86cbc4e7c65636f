// A steel block bouncing off a wall of rigid shells through *CONTACT, the
// wall driven at 0.2 m/s by *BC_MOTION, through the whole program: the
// contact pushes the wall as hard as the block (the wall's reaction is the
// contact force), the wall keeps its prescribed motion, the shells carry
// their mass (density x area x thickness) into the part rows, the result
// database lists the shells, and the energy balance holds on one thread
// and on four.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "output/result_container.h"
#include "output/result_database_reader.h"
#include "run/energy_balance_check.h"
#include "run/kestova_run.h"

namespace result_rigid_shell_wall_run {

using kestova_run::KestovaRun;
using kestova_run::number_rows;

constexpr double wall_speed = 0.2;

// The block: 10 mm of 4 x 4 x 4 steel hexahedra (part 1), 10 um above the
// wall, at 10 m/s towards it; nodes and elements from 1.
std::string block() {
  const auto id = [](int i, int j, int k) { return 1 + i + 5 * (j + 5 * k); };
  std::string nodes = "*NODE\n", elements = "*ELEMENT_SOLID\n";
  char line[160];
  for (int k = 0; k <= 4; ++k)
    for (int j = 0; j <= 4; ++j)
      for (int i = 0; i <= 4; ++i) {
        std::snprintf(line, sizeof line, "%d, %.10g, %.10g, %.10g\n", id(i, j, k), -0.005 + 0.0025 * i,
                      -0.005 + 0.0025 * j, 1.0e-5 + 0.0025 * k);
        nodes += line;
      }
  int element = 1;
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) {
        std::snprintf(line, sizeof line, "%d, 1, %d, %d, %d, %d, %d, %d, %d, %d\n", element++, id(i, j, k),
                      id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k), id(i, j, k + 1), id(i + 1, j, k + 1),
                      id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1));
        elements += line;
      }
  return nodes + elements;
}

// The wall: 20 x 20 mm of 4 x 4 shells in the plane z = 0 (part 2, 1 mm
// thick), nodes and elements from 1001.
std::string wall() {
  const auto id = [](int i, int j) { return 1001 + i + 5 * j; };
  std::string nodes = "*NODE\n", shells = "*ELEMENT_SHELL\n";
  char line[160];
  for (int j = 0; j <= 4; ++j)
    for (int i = 0; i <= 4; ++i) {
      std::snprintf(line, sizeof line, "%d, %.10g, %.10g, 0.0\n", id(i, j), -0.01 + 0.005 * i, -0.01 + 0.005 * j);
      nodes += line;
    }
  int element = 1001;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      std::snprintf(line, sizeof line, "%d, 2, %d, %d, %d, %d\n", element++, id(i, j), id(i + 1, j), id(i + 1, j + 1),
                    id(i, j + 1));
      shells += line;
    }
  return nodes + shells;
}

std::string deck() {
  const std::string no_motion = "0, 0, 0, 0.0, 0\n";
  return "*UNIT_SYSTEM\nSI\n" + block() + wall() +
         "*PART\n\"Block\"\n1, 1\n*PART\n\"Wall\"\n2, 2, 0, 0.001\n"
         "*MAT_ELASTIC\n\"Steel\"\n1, 7850.0, 2.1e11, 0.3\n*MAT_RIGID\n\"Wall steel\"\n2, 7850.0, 2.1e11, 0.3\n"
         "*INITIAL_VELOCITY\n6, 1, 0.0, 0.0, -10.0, 0.0, 0.0, 0.0\n0, 0, 0, 0, 0, 0\n"
         "*CURVE\n10, 0.0, 0.0, 0, 0\n0.0, 1.0\n1.0, 1.0\n"
         "*BC_MOTION\n6, 2, 4, 7, 0, 0, 0.0, 0.0\n1, 3, 10, " + std::to_string(wall_speed) + ", 0\n" + no_motion +
         no_motion + no_motion + no_motion + no_motion +
         "*CONTACT\n\"Block on wall\"\n1\n6, 1, 6, 2, 0.0, 0.0, 0.0, 0.0\n0, 0.0, 0, 0, 0.0, 0.0, 0.0\n"
         "0, 0, 0, 0.0, 0, 0\n*TIME\n1.0e-5\n*OUTPUT\n1.0e-6, 1.0e-7, 1.0\n*END\n";
}

TEST_F(KestovaRun, BlockBouncesOffARigidShellWallThatKeepsItsMotion) {
  write("wall.k", deck());
  const auto files = expect_same_histories_on_thread_counts(
      "wall.k", {"energy.out", "part.out", "contact.out", "prescribed.out", "rigid.out"}, 20, 4);
  energy_balance_check::expect_balance_held(files.at("energy.out"), 20);

  // The wall's reaction is the contact force, row by row, while they touch.
  const auto contact = number_rows(files.at("contact.out"));
  const auto prescribed = number_rows(files.at("prescribed.out"));
  ASSERT_EQ(contact.size(), prescribed.size());
  int touching = 0;
  for (size_t r = 0; r < contact.size(); ++r) {
    const double pushed = contact[r][4], reaction = prescribed[r][8];
    if (std::fabs(pushed) < 1000.0) continue;
    ++touching;
    EXPECT_NEAR(std::fabs(reaction), std::fabs(pushed), 0.02 * std::fabs(pushed)) << "row at t = " << contact[r][0];
  }
  EXPECT_GT(touching, 10);

  // The wall moves as prescribed: at its speed, and as far as the speed
  // takes it (the row's displacement is that of the coming step, within
  // one step's travel of speed x time); the block comes back.
  for (const auto& row : number_rows(files.at("rigid.out"))) {
    EXPECT_NEAR(row[7], wall_speed, 1e-9) << "wall velocity at t = " << row[0];
    EXPECT_EQ(row[3], 0.0);
    EXPECT_NEAR(row[4], wall_speed * row[0], wall_speed * 4.0e-7) << "wall displacement at t = " << row[0];
  }
  double block_speed = 0.0, wall_mass = 0.0;
  for (const auto& row : number_rows(files.at("part.out"))) {
    if (row[1] == 1.0) block_speed = row[14];
    if (row[1] == 2.0) wall_mass = row[3];
  }
  EXPECT_GT(block_speed, 5.0) << "the block bounced back";
  EXPECT_NEAR(wall_mass, 7850.0 * 0.02 * 0.02 * 0.001, 1e-9) << "density x area x thickness";

  // The result mesh lists the 16 shells by their nodes.
  const StoredResultFile main = read_result_file((folder_ / "threads1" / "kestova.kes").string(), true);
  std::set<int32_t> shell_nodes;
  int32_t shell_blocks = 0;
  for (const StoredBlock& b : main.blocks) {
    if (body_int32(b.body, 0) != 1009 || body_int32(b.body, 8) != 100) continue;
    ++shell_blocks;
    constexpr size_t first_node = 12 + 40;
    EXPECT_EQ(b.body.size(), first_node + 4 * 16 * 4);
    for (size_t at = first_node; at + 4 <= b.body.size(); at += 4) shell_nodes.insert(body_int32(b.body, at));
  }
  EXPECT_EQ(shell_blocks, 1);
  EXPECT_EQ(shell_nodes.size(), 25u);
  EXPECT_EQ(*shell_nodes.begin(), 1001);
  EXPECT_EQ(*shell_nodes.rbegin(), 1025);
}

}  // namespace result_rigid_shell_wall_run
