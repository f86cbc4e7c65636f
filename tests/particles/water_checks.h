// The checks of the water decks of SPH-type particles (tests/decks/
// particles/: water_tank.k, dam_break.k, water_settling.k,
// water_shock_tube.k), shared by their runs on the host and on the
// emulated device: each check answers "" when it holds, else what failed,
// or expects what holds of a run's files.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "particles/particle_result_states.h"
#include "run/kestova_run.h"

namespace water_checks {

using kestova_run::number_rows;

constexpr double rho = 1000.0, g = 9.81;

// ---------------------------------------------------------------- tank

// The tank deck: water H deep on a lattice of spacing s, smoothing length
// 2 s, in a box of 0.06 x 0.03 x 0.2 m.
constexpr double tank_depth = 0.12, tank_spacing = 0.01, tank_smoothing = 2.0 * tank_spacing;
constexpr double tank_box[6] = {0.0, 0.0, 0.0, 0.06, 0.03, 0.2};
constexpr size_t tank_particles = 216;

// Each check answers "" when it holds, else what failed.

// The layers of the lattice deeper than one smoothing length below the
// surface hold, on average, the hydrostatic pressure rho g (H - z) within
// 0.05 rho g H: a wall that pushes or pulls the water, or a pressure that
// has not settled, shows as a layer off its line.
inline std::string holds_hydrostatic_pressure(const ParticleState& s) {
  const int layers = static_cast<int>(std::lround(tank_depth / tank_spacing));
  std::vector<double> sum_p(layers, 0.0), sum_z(layers, 0.0), count(layers, 0.0);
  for (size_t i = 0; i < s.count(); ++i) {
    if (!s.in_use[i]) continue;
    const int layer = std::clamp(static_cast<int>(s.x[3 * i + 2] / tank_spacing), 0, layers - 1);
    sum_p[layer] += s.p[i];
    sum_z[layer] += s.x[3 * i + 2];
    count[layer] += 1.0;
  }
  const double tolerance = 0.05 * rho * g * tank_depth;
  int checked = 0;
  for (int k = 0; k < layers; ++k) {
    if (count[k] == 0.0) continue;
    const double z = sum_z[k] / count[k], p = sum_p[k] / count[k];
    if (tank_depth - z <= tank_smoothing) continue;
    ++checked;
    const double expected = rho * g * (tank_depth - z);
    if (std::fabs(p - expected) > tolerance)
      return "layer at z = " + std::to_string(z) + " holds " + std::to_string(p) + " Pa, not " +
             std::to_string(expected);
  }
  return checked >= 8 ? "" : "only " + std::to_string(checked) + " layers deep enough";
}

// No particle faster than 0.01 sqrt(g H).
inline std::string is_at_rest(const ParticleState& s) {
  const double limit = 0.01 * std::sqrt(g * tank_depth);
  for (size_t i = 0; i < s.count(); ++i) {
    const double speed = std::sqrt(s.v[3 * i] * s.v[3 * i] + s.v[3 * i + 1] * s.v[3 * i + 1] +
                                   s.v[3 * i + 2] * s.v[3 * i + 2]);
    if (speed > limit) return "particle " + std::to_string(i + 1) + " at " + std::to_string(speed) + " m/s";
  }
  return "";
}

// Every particle still in use and inside the box.
inline std::string keeps_every_particle(const ParticleState& s) {
  if (s.count() != tank_particles || s.in_use.size() != tank_particles) return "a state without all particles";
  for (size_t i = 0; i < s.count(); ++i) {
    if (!s.in_use[i]) return "particle " + std::to_string(i + 1) + " left";
    for (int c = 0; c < 3; ++c)
      if (s.x[3 * i + c] < tank_box[c] || s.x[3 * i + c] > tank_box[3 + c])
        return "particle " + std::to_string(i + 1) + " outside the box";
  }
  return "";
}

inline void expect_tank_checks(const std::vector<ParticleState>& states) {
  ASSERT_GE(states.size(), 3u);
  for (const ParticleState& s : states) {
    ASSERT_EQ(s.count(), tank_particles);
    ASSERT_EQ(s.x.size(), 3 * tank_particles);
    ASSERT_EQ(s.v.size(), 3 * tank_particles);
    EXPECT_EQ(keeps_every_particle(s), "") << "time " << s.time;
  }
  const ParticleState& last = states.back();
  EXPECT_NEAR(last.time, 0.62, 1e-6) << "20 acoustic periods 4 H / c";
  EXPECT_EQ(holds_hydrostatic_pressure(last), "");
  EXPECT_EQ(is_at_rest(last), "");
}

// The walls hold the water without taking work from it, and the energy
// balance holds: particle_domain.out's contact work (column 16) stays 0
// and the elastic column (12) does not go negative; energy.out's balance
// (last column) keeps its start within 1e-3 of gravity's work (the
// particles' internal plus kinetic energy, columns 18 and 19, plus the box
// faces' work, 17).
inline void expect_tank_energy_checks(const std::filesystem::path& folder) {
  const auto domain = number_rows(kestova_run::text_of(folder / "particle_domain.out"));
  const auto energy = number_rows(kestova_run::text_of(folder / "energy.out"));
  ASSERT_GE(domain.size(), 50u);
  ASSERT_GE(energy.size(), 50u);
  const auto& end = energy.back();
  const double involved = end[16] + end[17] + end[18];
  EXPECT_GT(involved, 0.0);
  for (const auto& row : domain) {
    EXPECT_LE(row[15], 1e-3 * involved) << "contact work at " << row[0];
    EXPECT_GE(row[11], 0.0) << "elastic energy at " << row[0];
  }
  for (const auto& row : energy) EXPECT_NEAR(row.back(), energy[0].back(), 1e-3 * involved) << "time " << row[0];
}

// Runs a deck text into a folder of the given name; the states of the run.
using StatesOfRun = std::function<std::vector<ParticleState>(const std::string& text, const std::string& name)>;

// Each tank check run once with its cause removed must fail there.
inline void expect_tank_checks_fail_without_their_cause(const std::string& text, const StatesOfRun& run_deck) {
  {
    SCOPED_TRACE("no gravity: no pressure");
    const auto states = run_deck(kestova_run::without_keyword(text, "*LOAD_GRAVITY"), "no_gravity");
    ASSERT_FALSE(states.empty());
    EXPECT_NE(holds_hydrostatic_pressure(states.back()), "");
  }
  {
    SCOPED_TRACE("gravity 0 at time 0: no hydrostatic start, the column still rings");
    const auto states = run_deck(kestova_run::replaced_once(text, "0.0, 9.81\n", "0.0, 0.0\n1.0e-8, 9.81\n"), "no_start");
    ASSERT_FALSE(states.empty());
    EXPECT_NE(is_at_rest(states.back()), "");
  }
  {
    SCOPED_TRACE("an open floor: the water leaves");
    const auto states =
        run_deck(kestova_run::replaced_once(text, "    1,    1,    1,    1,    1,    1", "    1,    1,    0,    1,    1,    1"),
                 "open_floor");
    ASSERT_FALSE(states.empty());
    EXPECT_NE(keeps_every_particle(states.back()), "");
  }
}

// ----------------------------------------------------------- dam break

// The dam-break deck: column a wide and 2 a high against the wall x = 0,
// lattice spacing s; time scale sqrt(a / (2 g)).
constexpr double column_width = 0.1, column_spacing = 0.01;
constexpr size_t column_particles = 600;

// A surge front Z = x / a against T = t sqrt(2 g / a), linear between the
// points: Martin and Moyce's (tests/decks/particles/dam_break_martin_moyce.txt)
// or the frictionless collapse's (dam_break_inviscid_front.txt).
struct SurgeFront {
  std::vector<double> T, Z;
  double at(double t) const {
    for (size_t k = 1; k < T.size(); ++k)
      if (t <= T[k]) return Z[k - 1] + (t - T[k - 1]) / (T[k] - T[k - 1]) * (Z[k] - Z[k - 1]);
    return Z.back();
  }
};

// Column `column` (1 the first after T) of a front file of the particle
// decks against its first column, T.
inline SurgeFront surge_front(const std::string& name, int column = 1) {
  std::ifstream in(std::filesystem::path(KESTOVA_DECKS) / "particles" / name);
  SurgeFront f;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    double T = 0.0, Z = 0.0;
    if (!(fields >> T)) continue;
    for (int c = 1; c <= column; ++c)
      if (!(fields >> Z)) break;
    if (fields) {
      f.T.push_back(T);
      f.Z.push_back(Z);
    }
  }
  return f;
}

inline SurgeFront martin_moyce() { return surge_front("dam_break_martin_moyce.txt"); }

// The same column collapsing on the lattice of dam_break.k with free-slip
// faces and no friction, from a separate 2D weakly compressible SPH code;
// the converged one from its finest lattice (80 spacings across).
inline SurgeFront inviscid_collapse() { return surge_front("dam_break_inviscid_front.txt"); }
inline SurgeFront converged_inviscid_collapse() { return surge_front("dam_break_inviscid_front.txt", 2); }

// The front of a state: the largest x of the water particles in use.
inline double front(const ParticleState& s) {
  double x = -1e30;
  for (size_t i = 0; i < s.in_use.size(); ++i)
    if (s.in_use[i]) x = std::max(x, double{s.x[3 * i]});
  return x;
}

inline double scaled_time(double t) { return t * std::sqrt(2.0 * g / column_width); }

// Z(T) within the given fraction of a front for 1 <= T <= 2.5.
inline std::string front_within(const std::vector<ParticleState>& states, const SurgeFront& data, double fraction) {
  int checked = 0;
  for (const ParticleState& s : states) {
    const double T = scaled_time(s.time);
    if (T < 1.0 || T > 2.5) continue;
    ++checked;
    const double Z = front(s) / column_width, expected = data.at(T);
    if (std::fabs(Z - expected) > fraction * expected)
      return "Z = " + std::to_string(Z) + " at T = " + std::to_string(T) + ", not " + std::to_string(expected);
  }
  return checked >= 10 ? "" : "only " + std::to_string(checked) + " states in 1 <= T <= 2.5";
}

// Z(T) within 15 % of the experiment's data for 1 <= T <= 2.5. The gate and
// the floor's friction slowed the experiment: the frictionless collapse
// with free-slip faces runs 15 to 21 % ahead of the data there, once its
// front has converged (dam_break_inviscid_front.txt, 80 spacings across
// the column; 11 to 15 % on the 10 spacings of dam_break.k).
inline std::string front_follows_the_data(const std::vector<ParticleState>& states, const SurgeFront& data) {
  return front_within(states, data, 0.15);
}

// Z(T) within 3 % of the frictionless collapse on the same lattice for
// 1 <= T <= 2.5: the particles run the collapse that their free-slip
// faces and the missing friction make, not faster or slower (1.2 % apart
// at most in this build).
inline std::string front_follows_the_inviscid_collapse(const std::vector<ParticleState>& states) {
  return front_within(states, inviscid_collapse(), 0.03);
}

// Never more than one spacing ahead of Ritter's dry-bed front Z = 1 + 2 T.
inline std::string front_behind_ritter(const std::vector<ParticleState>& states) {
  for (const ParticleState& s : states) {
    const double T = scaled_time(s.time);
    const double ritter = column_width * (1.0 + 2.0 * T);
    if (front(s) > ritter + column_spacing)
      return "front " + std::to_string(front(s)) + " m at T = " + std::to_string(T) + ", Ritter's " +
             std::to_string(ritter);
  }
  return "";
}

inline void expect_whole_column(const std::vector<ParticleState>& states) {
  ASSERT_GE(states.size(), 30u);
  for (const ParticleState& s : states) {
    ASSERT_EQ(s.in_use.size(), column_particles);
    ASSERT_EQ(s.x.size(), 3 * column_particles);
  }
}

// The benchmark's dam break: dam_break.k's column on a lattice five times
// finer, 50 x 4 x 100 = 20,000 particles 2 mm apart, four spacings thick.
inline std::string twenty_thousand_particle_dam_break(std::string text) {
  text = kestova_run::replaced_once(text, "    0,    0,  600\n", "    0,    0, 20000\n");
  text = kestova_run::replaced_once(text, "  0.0, 0.0, 0.0, 0.6, 0.03, 0.25", "  0.0, 0.0, 0.0, 0.6, 0.008, 0.25");
  return kestova_run::replaced_once(text, "  0.0, 0.0, 0.0, 0.1, 0.03, 0.2", "  0.0, 0.0, 0.0, 0.1, 0.008, 0.2");
}

// The column does collapse: the front is past 2.5 a by T = 2.5.
inline void expect_the_column_collapses(const std::vector<ParticleState>& states) {
  double last = 0.0;
  for (const ParticleState& s : states)
    if (scaled_time(s.time) <= 2.5) last = front(s);
  EXPECT_GT(last, 2.5 * column_width);
}

// Each dam-break check run once with its cause removed must fail there.
inline void expect_column_checks_fail_without_their_cause(const std::string& text, const StatesOfRun& run_deck) {
  // The deck with its gravity curve at another value (m/s2).
  const auto with_gravity = [&text](const std::string& g) {
    return kestova_run::replaced_once(kestova_run::replaced_once(text, "0.0, 9.81\n", "0.0, " + g + "\n"),
                                      "10.0, 9.81\n", "10.0, " + g + "\n");
  };
  {
    SCOPED_TRACE("no gravity: no surge");
    const auto states = run_deck(kestova_run::without_keyword(text, "*LOAD_GRAVITY"), "no_gravity");
    ASSERT_FALSE(states.empty());
    EXPECT_NE(front_follows_the_data(states, martin_moyce()), "");
    EXPECT_NE(front_follows_the_inviscid_collapse(states), "");
  }
  {
    SCOPED_TRACE("four times the gravity the time scale assumes: ahead of Ritter's front");
    const auto states = run_deck(with_gravity("39.24"), "strong_gravity");
    ASSERT_FALSE(states.empty());
    EXPECT_NE(front_behind_ritter(states), "");
    EXPECT_NE(front_follows_the_inviscid_collapse(states), "");
  }
  {
    SCOPED_TRACE("a quarter more gravity than the time scale assumes: still behind Ritter's front, "
                 "ahead of the inviscid collapse");
    const auto states = run_deck(with_gravity("12.2625"), "quarter_more_gravity");
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(front_behind_ritter(states), "");
    EXPECT_NE(front_follows_the_inviscid_collapse(states), "");
  }
}

// ------------------------------------------------------- water settling

// water_settling.k: energy.out (after the time) 16 contact damping (the
// box faces), 17 particle internal, 18 particle kinetic, last the balance;
// particle_domain.out 1 time, 11..14 the SPH-type energies (kinetic,
// elastic, viscous, plastic), 16 the work of the box faces, 26..28 the
// SPH-type momentum. The water keeps energy.out's balance, gravity alone
// changes its momentum until it reaches the floor, and the floor holds it.
inline void expect_water_settling_checks(const std::filesystem::path& folder) {
  const auto energy = number_rows(kestova_run::text_of(folder / "energy.out"));
  ASSERT_GE(energy.size(), 20u);
  const auto& last = energy.back();
  const double gained = last[16] + last[17] + last[18];
  EXPECT_GT(gained, 0.5) << "the water fell and hit the floor";
  for (const auto& row : energy) EXPECT_NEAR(row.back(), energy[0].back(), 1e-3 * gained) << "time " << row[0];
  // The water (0.064 kg) falls freely at 1000 m/s2 until the floor comes
  // within a smoothing length of its lowest layer (12.5 mm lower, 5 ms):
  // its momentum changes by gravity's impulse between rows. Then the
  // floor holds it; the walls keep it from moving sideways.
  const double weight = 0.064 * 1000.0, free_fall = std::sqrt(2.0 * 0.0125 / 1000.0);
  const auto domain = number_rows(kestova_run::text_of(folder / "particle_domain.out"));
  ASSERT_GE(domain.size(), 35u);
  size_t k = 1;
  for (; k < domain.size() && domain[k][0] < free_fall; ++k) {
    const double impulse = -weight * (domain[k][0] - domain[k - 1][0]);
    // The momenta are written with five digits.
    EXPECT_NEAR(domain[k][27] - domain[k - 1][27], impulse, 1e-5) << "time " << domain[k][0];
  }
  EXPECT_GE(k, 20u) << "rows of free fall";
  ASSERT_LT(k, domain.size()) << "the water reached the floor";
  for (const auto& row : domain) {
    EXPECT_NEAR(row[25], 0.0, 1e-6 * weight * row[0]);
    EXPECT_NEAR(row[26], 0.0, 1e-6 * weight * row[0]);
  }
  EXPECT_GT(domain.back()[27], -weight * domain.back()[0]) << "the floor holds the water up";
  EXPECT_GT(domain.back()[12], 0.0) << "the viscous term dissipates";
  // Every state stores each particle's density, the first (before any
  // step) too: the water's near 1000 kg/m3 (less at the block's faces,
  // where the kernel reaches past the water).
  const std::vector<ParticleState> states = particle_states(folder);
  ASSERT_GE(states.size(), 2u);
  for (const ParticleState& s : {states.front(), states.back()}) {
    SCOPED_TRACE(s.time);
    ASSERT_EQ(s.density.size(), 512u);
    EXPECT_GT(*std::min_element(s.density.begin(), s.density.end()), 200.0f);
    EXPECT_LT(*std::max_element(s.density.begin(), s.density.end()), 1100.0f);
  }
}

// ---------------------------------------------------------- shock tube

// The deck: water of 1000 kg/m3 and bulk modulus 2.25 GPa, 1 mm lattice,
// blocks at +-15 m/s.
constexpr double density = 1000.0, bulk = 2.25e9, spacing = 1e-3, speed = 15.0;
const double sound = std::sqrt(bulk / density);
const double impact_pressure = density * sound * speed;

// Pressure history of one sensor (time to pressure) and the distance of
// its particle (or box) from the meeting plane.
struct SensorHistory {
  std::map<double, double> pressure;
  double distance = 0.0;
  double last_position[3] = {};  // of the particle, in the last row
};
using Sensors = std::map<int, SensorHistory>;

// "sph_sensor.out": 1 time, 2 sensor, 3..5 position, 13 pressure.
inline Sensors sph_sensors(const std::string& text) {
  Sensors s;
  for (const auto& row : number_rows(text)) {
    if (row.size() != 14u) continue;
    SensorHistory& h = s[static_cast<int>(row[1])];
    if (h.pressure.empty()) h.distance = std::fabs(row[2]);
    h.pressure[row[0]] = row[12];
    for (int c = 0; c < 3; ++c) h.last_position[c] = row[2 + c];
  }
  return s;
}

// Each check answers "" when it holds, else what failed.

// Sensors near the plane (within `near` of it) read rho c v within 5 %
// from the time the fronts have passed them by `settled` on, up to `until`.
inline std::string between_the_fronts_stands_rho_c_v(const Sensors& s, double near, double settled, double until) {
  int checked = 0;
  for (const auto& [id, h] : s) {
    if (h.distance > near) continue;
    const double from = h.distance / sound + settled;
    for (const auto& [t, p] : h.pressure) {
      if (t < from || t > until) continue;
      ++checked;
      if (std::fabs(p - impact_pressure) > 0.05 * impact_pressure)
        return "sensor " + std::to_string(id) + " reads " + std::to_string(p) + " at " + std::to_string(t) +
               ", not " + std::to_string(impact_pressure);
    }
  }
  return checked >= 10 ? "" : "only " + std::to_string(checked) + " readings between the fronts";
}

// The level the water stands at between the fronts: the mean of every
// sensor's readings within `near` of the plane, from `settled` after the
// front passed it up to `until`, is rho c v within 5 %. Single readings
// ring about it (see the disabled test below).
inline std::string between_the_fronts_the_mean_is_rho_c_v(const Sensors& s, double near, double settled, double until) {
  int checked = 0;
  for (const auto& [id, h] : s) {
    if (h.distance > near) continue;
    const double from = h.distance / sound + settled;
    double sum = 0.0;
    int n = 0;
    for (const auto& [t, p] : h.pressure)
      if (t >= from && t <= until) {
        sum += p;
        ++n;
      }
    if (n < 10) return "sensor " + std::to_string(id) + " has only " + std::to_string(n) + " readings between the fronts";
    ++checked;
    if (std::fabs(sum / n - impact_pressure) > 0.05 * impact_pressure)
      return "sensor " + std::to_string(id) + " reads " + std::to_string(sum / n) + " on average, not " +
             std::to_string(impact_pressure);
  }
  return checked >= 2 ? "" : "no sensor near the plane";
}

// Sensors at least 20 spacings from the plane pass rho c v / 2 at d / c
// within 5 %.
inline std::string the_front_arrives_at_d_over_c(const Sensors& s) {
  int checked = 0;
  for (const auto& [id, h] : s) {
    if (h.distance < 20.0 * spacing) continue;
    ++checked;
    std::map<double, double> falling;  // the crossing upwards, as a fall of -p
    for (const auto& [t, p] : h.pressure) falling[t] = -p;
    const double arrival = kestova_run::first_time_below(falling, -impact_pressure / 2.0);
    const double expected = h.distance / sound;
    if (!(std::fabs(arrival - expected) <= 0.05 * expected))
      return "sensor " + std::to_string(id) + " passes rho c v / 2 at " + std::to_string(arrival) + ", not " +
             std::to_string(expected);
  }
  return checked >= 1 ? "" : "no sensor 20 spacings from the plane";
}

// The windows of the checks: a sensor near the plane counts as between
// the fronts from `settled` after the front passed it, up to the end of
// the run; "near" is within 3 spacings of the plane.
constexpr double near_plane = 3.0 * spacing;
const double settled = 4.0 * spacing / sound;
constexpr double run_end = 2.0e-5;

// energy.out: 19 particle kinetic energy, last the balance.
// particle_domain.out: 12 the SPH-type elastic energy.
struct TubeRun {
  Sensors sensors;
  std::vector<std::vector<double>> energy, domain;
  std::vector<ParticleState> states;
};

// A reading at time t holds the pressure of the particle update at t, the
// update that moves the particles on from the positions the row shows.
// The result state written at the end of a step holds the pressures of
// that step's update: so the last state of the run holds those of the
// update that began the last step, at the time of the sensors' last rows
// (the history output asks for a row in every step here). With the rows
// written before the update, as they once were, a reading at t held the
// update of the step before t.
inline std::string each_reading_is_the_pressure_of_its_time(const TubeRun& r) {
  if (r.states.size() < 2) return "fewer than 2 result states";
  const ParticleState& last = r.states.back();
  for (const auto& [id, h] : r.sensors) {
    if (h.pressure.empty()) return "sensor " + std::to_string(id) + " has no rows";
    const double row_time = h.pressure.rbegin()->first;
    if (!(row_time < last.time && row_time > last.time - spacing / sound))
      return "sensor " + std::to_string(id) + "'s last row at " + std::to_string(row_time) +
             " is not of the last step before " + std::to_string(last.time);
    // The sensor's particle: the nearest in the state, which it left a
    // fraction of a spacing before.
    size_t nearest = 0;
    double best = 1e30;
    for (size_t j = 0; j < last.count(); ++j) {
      double d2 = 0.0;
      for (int c = 0; c < 3; ++c) d2 += std::pow(last.x[3 * j + c] - h.last_position[c], 2);
      if (d2 < best) best = d2, nearest = j;
    }
    if (std::sqrt(best) > 0.05 * spacing) return "no particle of the last state near sensor " + std::to_string(id);
    const double reading = h.pressure.rbegin()->second, update = last.p[nearest];
    if (std::fabs(reading - update) > 1e-4 * impact_pressure)
      return "sensor " + std::to_string(id) + " reads " + std::to_string(reading) + " at " +
             std::to_string(row_time) + ", its update of that time computed " + std::to_string(update);
  }
  return "";
}

// energy.out's balance keeps its start within 1e-4 of the blocks' kinetic
// energy in every row (five digits are written).
inline std::string keeps_its_balance(const TubeRun& r) {
  if (r.energy.empty()) return "no energy.out rows";
  const double start = r.energy.front().back(), kinetic = r.energy.front()[18];
  for (const auto& row : r.energy)
    if (std::fabs(row.back() - start) > 1e-4 * kinetic)
      return "balance " + std::to_string(row.back()) + " at " + std::to_string(row[0]) + ", start " +
             std::to_string(start);
  return "";
}

// The water the fronts stopped holds the blocks' kinetic energy as its
// compression: by the end (the fronts have run through both blocks) the
// SPH-type elastic energy is more than half the start's kinetic energy.
inline std::string stores_the_impact_as_compression(const TubeRun& r) {
  if (r.energy.empty() || r.domain.empty()) return "no rows";
  const double kinetic = r.energy.front()[18], stored = r.domain.back()[11];
  if (kinetic > 0.0 && stored > 0.5 * kinetic) return "";
  return "elastic energy " + std::to_string(stored) + " of kinetic " + std::to_string(kinetic);
}

// The files of a shock-tube run in its folder.
inline TubeRun tube_run(const std::filesystem::path& folder) {
  TubeRun t;
  t.sensors = sph_sensors(kestova_run::text_of(folder / "sph_sensor.out"));
  t.energy = number_rows(kestova_run::text_of(folder / "energy.out"));
  t.domain = number_rows(kestova_run::text_of(folder / "particle_domain.out"));
  t.states = particle_states(folder);
  return t;
}

inline void expect_the_checks(const TubeRun& r) {
  ASSERT_EQ(r.sensors.size(), 6u) << "six sensors";
  for (const auto& [id, h] : r.sensors) EXPECT_GT(h.pressure.size(), 40u) << "rows of sensor " << id;
  ASSERT_GT(r.energy.size(), 40u);
  const double kinetic = 0.5 * (2 * 28 * 3 * 3) * 1e-6 * speed * speed;
  EXPECT_NEAR(r.energy.front()[18], kinetic, 1e-4 * kinetic) << "the blocks' kinetic energy";
  EXPECT_EQ(keeps_its_balance(r), "");
  EXPECT_EQ(each_reading_is_the_pressure_of_its_time(r), "");
  EXPECT_EQ(stores_the_impact_as_compression(r), "");
  EXPECT_EQ(the_front_arrives_at_d_over_c(r.sensors), "");
  EXPECT_EQ(between_the_fronts_the_mean_is_rho_c_v(r.sensors, near_plane, settled, run_end), "");
}

// Runs a deck text into a folder of the given name; the files of the run.
using FilesOfTubeRun = std::function<TubeRun(const std::string& text, const std::string& name)>;

// With the blocks at rest nothing presses the water: the checks of what
// the impact does fail.
inline void expect_tube_checks_fail_with_the_blocks_at_rest(std::string text, const FilesOfTubeRun& run_deck) {
  text = kestova_run::replaced_once(text, "    9,    2,  15.0", "    9,    2,   0.0");
  text = kestova_run::replaced_once(text, "    9,    3, -15.0", "    9,    3,   0.0");
  const TubeRun r = run_deck(text, "at_rest");
  ASSERT_EQ(r.sensors.size(), 6u);
  EXPECT_NE(stores_the_impact_as_compression(r), "");
  EXPECT_NE(between_the_fronts_stands_rho_c_v(r.sensors, near_plane, settled, run_end), "");
  EXPECT_NE(between_the_fronts_the_mean_is_rho_c_v(r.sensors, near_plane, settled, run_end), "");
  EXPECT_NE(the_front_arrives_at_d_over_c(r.sensors), "");
}

}  // namespace water_checks
