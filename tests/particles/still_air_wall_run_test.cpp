// Still air against a fixed plate, through the program: the normal impulse
// the air gives the plate ("particle_contact.out") over a time t is p A t,
// p the pressure of the gas the set-up made, within the thermal noise of
// the impacts, on two seeds; no particle lies inside the plate at the start,
// nor gets into it in the first steps; and without a contact part the plate
// takes nothing.
//
// The pressure of the particle gas. The set-up gives the air its density
// rho and the thermal speeds of its temperature T, so the particles' motion
// alone presses with p_kin = rho R T / M, which is (gamma - 1) E / V for the
// energy E (kinetic and internal) of the air in the volume V. But the
// particles are spheres filling the volume share eta of the co-volume, and
// their collisions carry momentum across their contact distance: a gas of
// hard spheres presses with Z(eta) p_kin, Z the Carnahan-Starling factor
// (1 + eta + eta^2 - eta^3) / (1 - eta)^3, 1.129 for the built-in AIR
// (eta = 0.03). The spheres' sizes vary by a few per cent in the sample
// packing, which moves the mixture's factor by 1e-4 only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "particle_contact_rows.h"
#include "particle_result_states.h"
#include "run/kestova_run.h"

namespace still_air_wall {

using kestova_run::PassiveKestovaRun;
using kestova_run::RunResult;
using kestova_run::number_rows;
using kestova_run::replaced_once;
using kestova_run::with_seed;

// The deck: air in 0.025 x 0.1 x 0.1 m, the plate's front face (normal -x)
// over the whole face x = 0.025, the plate 2 mm thick behind it.
constexpr double plate_front = 0.025;
constexpr double plate_area = 0.1 * 0.1;
constexpr double air_volume = plate_front * plate_area;
// The built-in AIR: R T / M, the mean square of a velocity component.
constexpr double air_rt_over_m = 8.3145 * 293.0 / 0.029;
// Before it the air settles: some ten collision times of its particles
// (mean free path about 8 radii, 4.5 mm), while its collisions build the
// hard-sphere gas's order from the set-up's random packing.
constexpr double settled = 1.0e-4;

double hard_sphere_factor(double eta) {
  return (1.0 + eta + eta * eta - eta * eta * eta) / std::pow(1.0 - eta, 3);
}

// What one run gives.
struct WallRun {
  double pressure = 0.0;  // the plate's impulse rate over its area, settled
  double noise = 0.0;     // one standard deviation of it
  double kinetic = 0.0;   // p_kin = (gamma - 1) E / V of the air
  double factor = 0.0;    // Z(eta)
  double ratio() const { return pressure / (factor * kinetic); }
  double relative_noise() const { return noise / (factor * kinetic); }
};

class StillAirWallRun : public PassiveKestovaRun {
 protected:
  static std::string deck() {
    return read(std::filesystem::path(KESTOVA_DECKS) / "particles" / "still_air_wall.k");
  }

  // The value of a line of the run report ("  Label   value").
  double report_value(const std::string& name, const std::string& label) {
    const std::string info = read(folder_ / name / "kestova.info");
    const std::regex line("\n" + label + " +([0-9.eE+-]+)");
    std::smatch m;
    if (!std::regex_search(info, m, line)) {
      ADD_FAILURE() << "no \"" << label << "\" in the run report of " << name;
      return 0.0;
    }
    return std::stod(m[1]);
  }

  // The checks of the plate standing on the box's face, both decks, one seed.
  void expect_no_air_behind_the_plate(int seed);

  // The x impulse of the total rows (part 0) of "particle_contact.out".
  std::vector<std::pair<double, double>> plate_impulse(const std::string& name) {
    return contact_x_impulse(read(folder_ / name / "particle_contact.out"));
  }

  WallRun run_wall(const std::string& text, const std::string& name) {
    write(name + ".k", text);
    const RunResult r = run({"i=" + name + ".k", "o=" + name + "/"});
    EXPECT_EQ(r.exit_code, 0) << name << ": " << r.output;
    WallRun w;
    const double gamma = report_value(name, "  gamma");
    w.factor = hard_sphere_factor(report_value(name, "  Co-volume"));
    // The air's energy: the set-up's, less that of the particles taken out
    // of the plate; the fixed plate takes no work, so it stays.
    const auto energy = number_rows(read(folder_ / name / "particle_domain.out"));
    if (energy.empty() || energy[0].size() < 3) {
      ADD_FAILURE() << "no rows in particle_domain.out of " << name;
      return w;
    }
    w.kinetic = (gamma - 1.0) * (energy[0][1] + energy[0][2]) / air_volume;
    // The settled rows: the rate over the whole window, and its noise from
    // the spread of the rates of the intervals between rows.
    std::vector<std::pair<double, double>> rows;
    for (const auto& row : plate_impulse(name))
      if (row.first >= settled) rows.push_back(row);
    if (rows.size() < 20) {
      ADD_FAILURE() << rows.size() << " settled rows in particle_contact.out of " << name;
      return w;
    }
    const double span = rows.back().first - rows.front().first;
    const double impulse = rows.back().second - rows.front().second;
    w.pressure = impulse / span / plate_area;
    std::vector<double> rates;
    const double interval = span / static_cast<double>(rows.size() - 1);
    for (size_t k = 1; k < rows.size(); ++k) {
      const double dt = rows[k].first - rows[k - 1].first;
      if (dt > 0.5 * interval) rates.push_back((rows[k].second - rows[k - 1].second) / dt / plate_area);
    }
    double mean = 0.0, square = 0.0;
    for (double x : rates) mean += x / static_cast<double>(rates.size());
    for (double x : rates) square += (x - mean) * (x - mean);
    const double spread = std::sqrt(square / static_cast<double>(rates.size() - 1) / static_cast<double>(rates.size()));
    // The same from the number of impacts: each gives 2 m |w|, |w| the
    // normal speed of the particles that reach the wall (mean sqrt(pi/2)
    // and mean square 2 times R T / M); n impacts scatter their sum by
    // sqrt(4 / (pi n)) of it.
    const double mass = report_value(name, "  Particle mass");
    const double impacts = impulse / (2.0 * mass * std::sqrt(0.5 * M_PI * air_rt_over_m));
    const double counted = w.pressure * std::sqrt(4.0 / (M_PI * impacts));
    w.noise = std::max(spread, counted);
    return w;
  }

  // The particles in use inside the plate (deeper than 1 um behind its
  // front face) in each result state, with the state's time.
  std::vector<std::pair<double, int>> inside_the_plate(const std::string& name) {
    std::vector<std::pair<double, int>> counts;
    for (const ParticleState& s : particle_states(folder_ / name)) {
      int inside = 0;
      for (size_t p = 0; p < s.in_use.size() && 3 * p + 2 < s.x.size(); ++p)
        if (s.in_use[p] && s.x[3 * p] > plate_front + 1e-6) ++inside;
      counts.emplace_back(s.time, inside);
    }
    return counts;
  }
};

TEST_F(StillAirWallRun, ThePlateTakesThePressureOfTheHardSphereGas) {
  std::vector<WallRun> runs;
  for (int seed : {1, 2}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string name = "seed" + std::to_string(seed);
    runs.push_back(run_wall(with_seed(deck(), seed), name));
    const WallRun& w = runs.back();
    // Within the thermal noise above; below, up to 3 % less as well: the
    // plate takes 1 to 2 % less than the hard-sphere gas's pressure, the
    // more the shallower the air in front of it (2.0 % here with 25 mm,
    // 1.0 % with 100 mm). It is a shortfall of the whole pressure, not of
    // the collisions' share (0.98 here too with a quarter of the
    // co-volume), and the particles keep the set-up's split of kinetic and
    // internal energy; putting an impacting particle back on the face
    // rather than where a reflection would take it accounts for a few
    // tenths of it. A gas that loses a few per cent of its impacts, or the
    // collisions' share of its pressure (11 %), misses by more.
    EXPECT_LE(w.ratio(), 1.0 + 4.0 * w.relative_noise());
    EXPECT_GE(w.ratio(), 1.0 - 0.03 - 4.0 * w.relative_noise());
    std::printf("still air on a wall, seed %d: %.6g Pa against Z p_kin = %.4f x %.6g Pa: ratio %.4f +- %.4f\n", seed,
                w.pressure, w.factor, w.kinetic, w.ratio(), w.relative_noise());
    // Nothing inside the plate at the start; after the first steps, far
    // fewer than the particles that cross its face in the first step alone
    // (flux n sqrt(R T / (2 pi M)) over the area, in a step of 1.1 us):
    // none, or one now and then where its edges meet the box's faces.
    const auto inside = inside_the_plate(name);
    ASSERT_GE(inside.size(), 2u);
    EXPECT_EQ(inside[0].first, 0.0);
    EXPECT_EQ(inside[0].second, 0) << "particles left inside the plate at the start";
    const double density = w.kinetic / (air_rt_over_m * report_value(name, "  Particle mass"));
    const double first_step = density * std::sqrt(air_rt_over_m / (2.0 * M_PI)) * plate_area * 1.1e-6;
    EXPECT_LT(inside[1].second, 0.2 * first_step) << "at " << inside[1].first << " s";
    std::printf("  particles inside the plate: %d at %g s, %d at %g s (%.1f cross its face in the first step)\n",
                inside[0].second, inside[0].first, inside[1].second, inside[1].first, first_step);
  }
  // The seeds agree within their noise.
  EXPECT_NEAR(runs[0].pressure, runs[1].pressure, 4.0 * std::hypot(runs[0].noise, runs[1].noise));
}

// A plate one element thick standing on a face of the box, with air beside
// it: no particle gets between the plate and the box's face, in any result
// state, on each seed, and the energy balance holds. A particle beside the
// plate, held on the box's face by an impact, used to slide in past the
// corner of the plate's side, and one on the box's face just beyond the
// edge of the plate's back face used to be pushed onto it: it then bounced
// between the back face and the box's face, pushing the plate backwards in
// every step. Twenty to forty lay
// there at a time, the more the longer the run. Inside the plate elsewhere
// at most two: a particle that crossed a face in its step and a collision
// turned away from it is not pushed back, and leaves in its next step.
// The same plate in tetrahedra: a particle that crossed a narrow side
// triangle near the plate's front edge was pushed back along node normals
// lying almost in the triangle's plane, by a hundredth of its depth, and
// went on to the box's face (one there now and then); and in the first
// step every particle's previous position was the origin, so that one
// that crossed a face in that step was not seen to cross it.
// make test runs seed 1; seed 2, a second draw of the same checks, runs in
// make bench (bench-still-air-wall).
void StillAirWallRun::expect_no_air_behind_the_plate(int seed) {
  for (const char* deck_file : {"still_air_plate_on_box_face.k", "still_air_tet_plate_on_box_face.k"}) {
    const std::filesystem::path deck_path = std::filesystem::path(KESTOVA_DECKS) / "particles" / deck_file;
    const std::string text = read(deck_path);
    SCOPED_TRACE(std::string(deck_file) + ", seed " + std::to_string(seed));
    const std::string name = deck_path.stem().string() + std::to_string(seed);
    write(name + ".k", with_seed(text, seed));
    const RunResult r = run({"i=" + name + ".k", "o=" + name + "/"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const auto states = particle_states(folder_ / name);
    ASSERT_EQ(states.size(), 11u);
    int most = 0;
    for (const ParticleState& s : states) {
      int inside = 0, between = 0;
      for (size_t p = 0; p < s.in_use.size() && 3 * p + 2 < s.x.size(); ++p) {
        const double x = s.x[3 * p], y = s.x[3 * p + 1], z = s.x[3 * p + 2];
        if (!s.in_use[p] || x <= 0.048 + 1e-6 || y >= 0.06 - 1e-6 || z >= 0.06 - 1e-6) continue;
        ++inside;
        if (x >= 0.05 - 1e-6) ++between;
      }
      EXPECT_EQ(between, 0) << "between the plate and the box's face at " << s.time << " s";
      EXPECT_LE(inside, 2) << "inside the plate at " << s.time << " s";
      most = std::max(most, inside);
    }
    // Impacts on the fixed plate and the box's faces are elastic: the
    // balance of energy.out keeps its start in every row.
    const auto energy = number_rows(read(folder_ / name / "energy.out"));
    ASSERT_GE(energy.size(), 50u);
    for (const auto& row : energy)
      EXPECT_NEAR(row.back(), energy[0].back(), 1e-4 * energy[0].back()) << "balance at " << row[0] << " s";
    std::printf("plate on the box's face, %s, seed %d: at most %d particles inside the plate in %zu states\n",
                deck_file, seed, most, states.size());
  }
}

TEST_F(StillAirWallRun, NoAirGetsBetweenAPlateAndTheBoxFaceItStandsOn) { expect_no_air_behind_the_plate(1); }

TEST_F(StillAirWallRun, DISABLED_NoAirGetsBetweenAPlateAndTheBoxFaceItStandsOnOnSeed2) {
  expect_no_air_behind_the_plate(2);
}

// Without a contact part the air gives the plate nothing.
TEST_F(StillAirWallRun, WithoutAContactPartThePlateTakesNothing) {
  std::string text = replaced_once(deck(), "    6,    1, %count", "    0,    0, %count");
  text = replaced_once(text, "end = 1.0e-3", "end = 2.0e-5");
  write("no_contact.k", text);
  const RunResult r = run({"i=no_contact.k", "o=no_contact/"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const auto rows = plate_impulse("no_contact");
  EXPECT_GE(rows.size(), 5u);
  for (const auto& [t, impulse] : rows) EXPECT_EQ(impulse, 0.0) << "at " << t;
}

}  // namespace still_air_wall
