// Particle erosion through the program: *PERODE is read once at set-up
// ("m=" runs the set-up), a second entry is refused instead of silently
// leaving every value at its default; eroded elements turn into particles
// that carry their mass and momentum, and energy.out's balance holds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::RunResult;
using kestova_run::number_rows;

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

// eroding_block.k with n x n x n elements: every element fails at the first
// step. energy.out: 10 eroded kinetic energy, 18 particle kinetic, last the
// balance; particle_domain.out: 7 soil kinetic energy, 23..25 soil momentum.
struct ErodingBlock {
  const char* name;
  int n;
  // elements that make no particles (their kinetic energy stays in the
  // eroded column)
  int crowded_out;
};

void PrintTo(const ErodingBlock& c, std::ostream* out) { *out << c.name; }

class ErodingBlockRun : public KestovaRun, public testing::WithParamInterface<ErodingBlock> {};

TEST_P(ErodingBlockRun, TheParticlesTakeTheElementsMomentumAndTheBalanceHolds) {
  const ErodingBlock& c = GetParam();
  copy_deck("eroding_block.k", "particles");
  std::string deck = read(folder_ / "eroding_block.k");
  const std::string grid = "1, 2, 2, 2, 2, 0";
  deck.replace(deck.find(grid), grid.size(), "1, 2, " + std::to_string(c.n) + ", " + std::to_string(c.n) + ", " +
                                                 std::to_string(c.n) + ", 0");
  write("eroding_block.k", deck);
  const RunResult r = run({"i=eroding_block.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const double element_mass = 7850.0 * 8e-6 / (c.n * c.n * c.n);
  const double element_kinetic = 0.5 * element_mass * 125.0;
  const int converted = c.n * c.n * c.n - c.crowded_out;
  const auto energy = number_rows(read(folder_ / "energy.out"));
  ASSERT_GE(energy.size(), 15u);
  const double total = energy[0].back();
  EXPECT_NEAR(energy[0][7], c.n * c.n * c.n * element_kinetic, 1e-4);
  for (const auto& row : energy) {
    EXPECT_NEAR(row.back(), total, 1e-4 * total) << "time " << row[0];
    if (row[0] > 0.0) {
      EXPECT_NEAR(row[10], c.crowded_out * element_kinetic, 1e-5) << "time " << row[0];
    }
  }
  // First row, 1 us after the erosion: the soil carries the converted
  // elements' mass times their velocity (the air has pushed it a little
  // since: 1 % of the momentum). Grains of neighbouring elements press on
  // each other, so the kinetic energy is checked on the lone element.
  const auto domain = number_rows(read(folder_ / "particle_domain.out"));
  ASSERT_FALSE(domain.empty());
  const auto& first = domain.front();
  const double momentum = converted * element_mass * std::sqrt(125.0);
  EXPECT_NEAR(first[22], converted * element_mass * 10.0, 0.01 * momentum);
  EXPECT_NEAR(first[23], converted * element_mass * 5.0, 0.01 * momentum);
  EXPECT_NEAR(first[24], 0.0, 0.01 * momentum);
  if (c.n == 1) {
    EXPECT_NEAR(first[6], converted * element_kinetic, 0.01 * element_kinetic);
  }
}

const ErodingBlock eroding_blocks[] = {
    {"OneElement", 1, 0},
    // every element of the moving block makes its particles (two of them
    // used to count as grown: their volume differs from the initial one
    // in the last bits, and they made none)
    {"Block", 2, 0},
};

INSTANTIATE_TEST_SUITE_P(Erosion, ErodingBlockRun, testing::ValuesIn(eroding_blocks),
                         [](const testing::TestParamInfo<ErodingBlock>& info) { return info.param.name; });

// held_soil_block.k with the held sub-domain given: grains (or air) placed
// inside the block's elements are held by them until the block erodes at
// the first step and frees them at their element points.
struct HeldParticles {
  const char* name;
  const char* subdomain;
  bool counted;  // the update counts the freed particles' energy
};

void PrintTo(const HeldParticles& c, std::ostream* out) { *out << c.name; }

class HeldParticlesRun : public KestovaRun, public testing::WithParamInterface<HeldParticles> {};

TEST_P(HeldParticlesRun, FreedByAMovingBlockTheyKeepTheBalance) {
  // The block's kinetic energy leaves the structure's column; what the
  // freed particles bring into the particles' columns is taken from it and
  // the rest is booked as eroded: the balance does not move (it fell by
  // the kinetic energy of the holding elements before).
  const HeldParticles& c = GetParam();
  copy_deck("held_soil_block.k", "particles");
  std::string deck = read(folder_ / "held_soil_block.k");
  const std::string soil = "*PARTICLE_SOIL\n    2\nDRY, 5, 0.0, 0.0, 0.0, 1.0\n";
  ASSERT_NE(deck.find(soil), std::string::npos);
  deck.replace(deck.find(soil), soil.size(), c.subdomain);
  write("held.k", deck);
  const RunResult r = run({"i=held.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto energy = number_rows(read(folder_ / "energy.out"));
  ASSERT_GE(energy.size(), 8u);
  const double block_kinetic = 0.5 * 7850.0 * 8e-6 * 125.0;
  EXPECT_NEAR(energy[0][7], block_kinetic, 1e-4) << "the block moves";
  const double total = energy[0].back();
  // Every row, also the one staged across the erosion (its kinetic
  // columns formed after the step's velocity update): it shows the block
  // as it was at its time, not beside the share the erosion booked since.
  for (const auto& row : energy) {
    EXPECT_NEAR(row.back(), total, 1e-4 * total) << "time " << row[0];
    EXPECT_FALSE(row[7] > 0.0 && row[10] > 0.0) << "the block twice, time " << row[0];
  }
  const auto& after = energy[2];
  EXPECT_EQ(after[7], 0.0) << "the block has eroded";
  if (c.counted) {
    EXPECT_LT(after[10], block_kinetic - 1e-3) << "the freed particles took a share";
  } else {
    EXPECT_NEAR(after[10], block_kinetic, 1e-4) << "the update counts none of the freed particles' energy";
  }
  // The freed grains move with the block: their momentum is along (10, 5, 0).
  if (!c.counted) {
    const auto domain = number_rows(read(folder_ / "particle_domain.out"));
    ASSERT_FALSE(domain.empty());
    EXPECT_GT(domain.back()[22], 0.0);
    EXPECT_NEAR(domain.back()[23], 0.5 * domain.back()[22], 0.05 * domain.back()[22]);
  }
}

const HeldParticles held_particles[] = {
    // Freed grains keep their active flag 0 (held particles start
    // inactive): the update counts none of their energy.
    {"Soil", "*PARTICLE_SOIL\n    2\nDRY, 5, 0.0, 0.0, 0.0, 1.0\n", false},
    // Freed air counts with its kinetic and internal energy (it is left
    // out of the set-up's energy while held, as out of the update's sums).
    {"Air", "*PARTICLE_AIR\n    2\nAIR, 5, 0.0, 0.0, 0.0, 1.0\n", true},
};

INSTANTIATE_TEST_SUITE_P(Erosion, HeldParticlesRun, testing::ValuesIn(held_particles),
                         [](const testing::TestParamInfo<HeldParticles>& info) { return info.param.name; });

TEST_F(KestovaRun, AnErodingBlockHasTheSameHistoriesOnAnyThreadCount) {
  copy_deck("eroding_block.k", "particles");
  expect_same_histories_on_thread_counts("eroding_block.k", {"particle_domain.out", "energy.out"}, 10, 4);
}

}  // namespace
