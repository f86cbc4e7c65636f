// The checks of the detonation box (tests/decks/particles/detonation_box.k:
// a TNT sphere lit in a closed box of air, every face reflecting, no
// structure) on its "particle_domain.out", shared by the host run test and
// the run on the emulated device. Each check answers "" when it holds,
// else what failed.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace detonation_box_checks {

// The deck: box 0.1 m a side, charge radius 10 mm, 4,000 particles. The
// constants of the built-in AIR and TNT.
constexpr double box_volume = 1e-3, charge_radius = 0.01, particles = 4000.0;
constexpr double air_density = 1.2, air_temperature = 293.0, air_molar_mass = 0.029, air_gamma = 1.4;
constexpr double gas_constant = 8.3145;
constexpr double tnt_energy = 7.0e9, tnt_density = 1630.0, tnt_detonation_velocity = 6930.0;

inline double charge_volume() { return 4.0 / 3.0 * M_PI * charge_radius * charge_radius * charge_radius; }

// p0 V_air / (gamma - 1) + e V_charge, with p0 = rho R T / M.
inline double reference_energy() {
  const double p0 = air_density * gas_constant * air_temperature / air_molar_mass;
  return p0 * (box_volume - charge_volume()) / (air_gamma - 1.0) + tnt_energy * charge_volume();
}

// The charge is lit at its centre at time 0; the front reaches its edge by
// t_max, at most 2 R / D along the hops from particle to particle. The
// release ends at t_max plus three times the spread of the detonation
// times (which start at 0): 4 t_max.
inline double release_end_bound() { return 4.0 * 2.0 * charge_radius / tnt_detonation_velocity; }

// particle_domain.out: 1 time, 2..6 Wka Wta Wkhe Wthe Wche, 15 flux,
// 16 contact, 17..28 the momenta of the four kinds.
inline double total_energy(const std::vector<double>& row) { return row[1] + row[2] + row[3] + row[4] + row[5]; }

struct BoxHistory {
  std::vector<std::vector<double>> rows;
  double smaller_count = 0.0;  // the smaller of the air and high-explosive counts
};

// The rows of a run's "particle_domain.out" and the smaller particle count
// of its run report ("kestova.info").
inline BoxHistory box_history(const std::string& domain_text, const std::string& info) {
  BoxHistory r;
  r.rows = kestova_run::number_rows(domain_text);
  static const std::regex count(R"(\n  Number of particles +(\d+))");
  double smallest = 1e300;
  for (std::sregex_iterator m(info.begin(), info.end(), count), end; m != end; ++m)
    smallest = std::min(smallest, std::stod((*m)[1]));
  r.smaller_count = smallest;
  return r;
}

inline std::string starts_at_the_reference(const BoxHistory& r) {
  const double tolerance = 4.0 * std::sqrt(2.0 / (3.0 * r.smaller_count));  // thermal sampling
  const double start = total_energy(r.rows.front()), reference = reference_energy();
  if (std::fabs(start - reference) <= tolerance * reference) return "";
  return "starts at " + std::to_string(start) + ", not " + std::to_string(reference);
}

inline std::string keeps_its_start(const BoxHistory& r) {
  const double start = total_energy(r.rows.front());
  for (const auto& row : r.rows)
    if (std::fabs(total_energy(row) - start) > 1e-4 * start)
      return "total " + std::to_string(total_energy(row)) + " at " + std::to_string(row[0]);
  return "";
}

inline std::string burns_the_whole_charge(const BoxHistory& r) {
  int after = 0;
  for (const auto& row : r.rows) {
    if (row[0] <= release_end_bound()) continue;
    ++after;
    if (row[5] != 0.0) return "chemical energy " + std::to_string(row[5]) + " at " + std::to_string(row[0]);
  }
  return after >= 2 ? "" : "no row after the release";
}

inline std::string books_no_flux_and_no_contact(const BoxHistory& r) {
  for (const auto& row : r.rows)
    if (row[14] != 0.0 || row[15] != 0.0)
      return "flux " + std::to_string(row[14]) + ", contact " + std::to_string(row[15]) + " at " +
             std::to_string(row[0]);
  return "";
}

// |sum m v| of N particles of total mass M and kinetic energy K moving
// with thermal noise only is about sqrt(2 M K / N); K is at most the total.
inline std::string has_no_net_momentum(const BoxHistory& r) {
  const double mass = air_density * (box_volume - charge_volume()) + tnt_density * charge_volume();
  for (const auto& row : r.rows) {
    double p2 = 0.0;
    for (int c = 0; c < 3; ++c) {
      const double p = row[16 + c] + row[19 + c] + row[22 + c] + row[25 + c];
      p2 += p * p;
    }
    const double bound = 5.0 * std::sqrt(2.0 * mass * total_energy(row) / particles);
    if (std::sqrt(p2) > bound)
      return "momentum " + std::to_string(std::sqrt(p2)) + " above " + std::to_string(bound) + " at " +
             std::to_string(row[0]);
  }
  return "";
}

inline void expect_every_check(const BoxHistory& r) {
  ASSERT_GE(r.rows.size(), 20u);
  for (const auto& row : r.rows) ASSERT_EQ(row.size(), 29u);
  EXPECT_EQ(starts_at_the_reference(r), "");
  EXPECT_EQ(keeps_its_start(r), "");
  EXPECT_EQ(burns_the_whole_charge(r), "");
  EXPECT_EQ(books_no_flux_and_no_contact(r), "");
  EXPECT_EQ(has_no_net_momentum(r), "");
}

// The deck's text with one piece replaced, the piece required.
inline std::string without(std::string text, const std::string& what, const std::string& with) {
  const size_t at = text.find(what);
  EXPECT_NE(at, std::string::npos) << what;
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

// Each check run once with its cause removed must fail there. `run` runs a
// deck text into the folder it names and gives its history.
inline void expect_each_check_fails_without_its_cause(
    const std::string& text, const std::function<BoxHistory(const std::string&, const std::string&)>& run) {
  const std::string point = "*PARTICLE_DETONATION\n   10\n  0.05, 0.05, 0.05, 0.0\n";
  const std::string charge = "*PARTICLE_HE\n    2\nTNT, 7\n*GEOMETRY_SPHERE\n    7\n  0.05, 0.05, 0.05, 0.010\n";
  {
    SCOPED_TRACE("no charge: the start lacks its energy");
    const BoxHistory r = run(without(without(text, point, ""), charge, ""), "no_charge");
    ASSERT_FALSE(r.rows.empty());
    EXPECT_NE(starts_at_the_reference(r), "");
  }
  {
    SCOPED_TRACE("open faces: the gas leaves and its energy goes to the flux");
    const BoxHistory r =
        run(without(text, "    1,    1,    1,    1,    1,    1", "    0,    0,    0,    0,    0,    0"), "open_faces");
    ASSERT_FALSE(r.rows.empty());
    EXPECT_NE(keeps_its_start(r), "");
    EXPECT_NE(books_no_flux_and_no_contact(r), "");
  }
  {
    SCOPED_TRACE("no detonation point: the charge never burns");
    const BoxHistory r = run(without(text, point, ""), "no_point");
    ASSERT_FALSE(r.rows.empty());
    EXPECT_NE(burns_the_whole_charge(r), "");
  }
  {
    SCOPED_TRACE("a charge 10 mm from a face: the blast reflects there first and the gas gains momentum");
    std::string off = without(text, "  0.05, 0.05, 0.05, 0.010\n", "  0.02, 0.05, 0.05, 0.010\n");
    off = without(off, "  0.05, 0.05, 0.05, 0.0\n", "  0.02, 0.05, 0.05, 0.0\n");
    const BoxHistory r = run(off, "off_centre");
    ASSERT_FALSE(r.rows.empty());
    EXPECT_NE(has_no_net_momentum(r), "");
    // The other checks hold there too: stale slots of the lattice passes
    // no longer carry energy into the flux at the first step.
    EXPECT_EQ(books_no_flux_and_no_contact(r), "");
    EXPECT_EQ(keeps_its_start(r), "");
  }
}

}  // namespace detonation_box_checks
