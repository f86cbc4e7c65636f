// Soil meeting the structure through the program: a slab of soil thrown
// onto a free plate (the collision variant, the default), the same plate
// as a distance grid, and the penalty variant, which leaves soil alone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace {

using kestova_run::PassiveKestovaRun;
using kestova_run::RunResult;

// energy.out: 5 friction (with the structure's), 16 damping (with the
// structure's), last the balance. particle_domain.out: 7 soil kinetic
// energy, 25 soil z momentum. part.out: 18 z momentum of the part.
class ParticleContactRun : public PassiveKestovaRun {
 protected:
  std::vector<std::vector<double>> rows(const std::string& file, const std::string& folder = ".") {
    return kestova_run::number_rows(read(folder_ / folder / file));
  }
  // The deck with `from` replaced by `to`, written as name.
  void variant(const std::string& name, const std::string& from, const std::string& to) {
    copy_deck("soil_on_block.k", "particles");
    std::string text = read(folder_ / "soil_on_block.k");
    if (!from.empty()) text.replace(text.find(from), from.size(), to);
    write(name, text);
  }
  // z momentum of the plate (part 1) in the last row of part.out.
  double plate_momentum(const std::string& folder = ".") {
    double last = 0.0;
    for (const auto& row : rows("part.out", folder))
      if (row.size() >= 18 && row[1] == 1.0) last = row[17];
    return last;
  }
};

constexpr const char* domain_line = "  100,    0, 600, 0.3";

TEST_F(ParticleContactRun, SoilThrownOntoAPlateGivesItItsMomentumAndKeepsTheBalance) {
  variant("soil.k", "", "");
  const RunResult r = run({"i=soil.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto domain = rows("particle_domain.out");
  ASSERT_GE(domain.size(), 20u);
  const double before = domain.front()[24], after = domain.back()[24];
  EXPECT_LT(before, -0.1) << "the soil comes down";
  EXPECT_GT(after, 0.5 * before) << "the plate stopped the soil";
  // The plate takes what the soil lost (equal and opposite impulses).
  const double plate = plate_momentum();
  EXPECT_LT(plate, 0.3 * before) << "the plate was pushed down";
  EXPECT_NEAR(plate, before - after, 0.01 * std::fabs(before));
  // energy.out: the contact's work (damping, springs) and its friction
  // work are booked, and the balance holds at every row (within 1 %: the
  // soil's grains press on each other in the impact, see the particle
  // step's known limit).
  const auto energy = rows("energy.out");
  ASSERT_GE(energy.size(), 20u);
  const auto& last = energy.back();
  const double total = energy.front().back();
  EXPECT_GT(last[16], 0.1 * total) << "contact work (the soil's damper)";
  // (3 % of the total: the friction between dry sand's grains takes a
  // share of what slid on the plate.)
  EXPECT_GT(last[15], 0.02 * total) << "friction work of the contact";
  for (const auto& row : energy) EXPECT_NEAR(row.back(), total, 0.01 * total) << "time " << row[0];
}

TEST_F(ParticleContactRun, TheSoilContactIsTheSameOnAnyThreadCount) {
  variant("soil.k", "   6.0e-4, 2.0e-5, 1.0", "   3.0e-4, 2.0e-5, 1.0");
  expect_same_histories_on_thread_counts("soil.k", {"particle_domain.out", "energy.out", "part.out"}, 4);
}

TEST_F(ParticleContactRun, ADistanceGridThrowsTheSoilBackAndTheStructureTakesNothing) {
  // The same plate as a distance grid: the soil bounces off a structure
  // that takes no impulse; the pushes' work is booked as contact work, so
  // the balance holds in the impact as well.
  variant("grid.k", "    0,    0,    0,    0,    0,    0", "    0,    0,    0,    0,    0,    0\n    1");
  const RunResult r = run({"i=grid.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto domain = rows("particle_domain.out");
  ASSERT_GE(domain.size(), 20u);
  EXPECT_GT(domain.back()[24], 0.0) << "the soil moves back up";
  EXPECT_NEAR(plate_momentum(), 0.0, 1e-12);
  const auto energy = rows("energy.out");
  const double total = energy.front().back();
  for (const auto& row : energy) EXPECT_NEAR(row.back(), total, 0.01 * total) << "time " << row[0];
}

TEST_F(ParticleContactRun, ThePenaltyVariantLeavesSoilWithoutStructureContact) {
  // Second *VORTEQ value exactly 1: only SPH-type particles meet the
  // faces; the soil passes through the plate with its momentum.
  variant("penalty.k", "*END", "*VORTEQ\n0.0, 1.0\n*END");
  const RunResult r = run({"i=penalty.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto domain = rows("particle_domain.out");
  ASSERT_GE(domain.size(), 2u);
  EXPECT_NEAR(domain.back()[24], domain.front()[24], 1e-3 * std::fabs(domain.front()[24]));
  EXPECT_NEAR(plate_momentum(), 0.0, 1e-12);
}

}  // namespace
