// The checks of the contact verification decks (tests/decks/contact_verify/)
// on their time-history files against closed forms: the head-on impact of
// two bars, a block sliding to a stop under gravity with friction and
// gliding on without, and an elastic ball dropped on a plate. Each returns
// the checks that failed (empty when all hold) and the figures measured;
// the host runs and the runs with the search on the device share them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "run/ball_mesh.h"

namespace contact_verify {

using Row = std::vector<double>;
using Failures = std::vector<std::string>;

// Columns of "part.out": time, part ID (0 for the total), volume, mass, ...
namespace part_col {
constexpr int time = 0, id = 1, mass = 3, vx = 12, vz = 14, px = 15, cogx = 21;
}
// Columns of "energy.out": time, ..., physical kinetic energy, ..., balance.
namespace energy_col {
constexpr int kinetic = 7, balance = 25;
}
// Columns of "contact.out": time, ID, force x y z, ..., largest penetration.
namespace contact_col {
constexpr int fx = 2, penetration = 14;
}

inline std::vector<Row> rows_of_part(const std::vector<Row>& rows, int part) {
  std::vector<Row> out;
  for (const Row& row : rows)
    if (static_cast<int>(row[part_col::id]) == part) out.push_back(row);
  return out;
}

inline void check(Failures& failures, bool ok, const std::string& what) {
  if (!ok) failures.push_back(what);
}

inline std::string figure(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

inline double force_of(const Row& row) {
  return std::fabs(row[contact_col::fx]) + std::fabs(row[contact_col::fx + 1]) + std::fabs(row[contact_col::fx + 2]);
}

// The time contact lasted, from the rows of "contact.out" (a row every
// step): from halfway between the last row without force and the first row
// with force to halfway between the last row with force and the next.
// Returns 0 without any force; *rows_after counts the rows after the last
// force and *gaps the rows without force between the first and the last.
inline double contact_duration(const std::vector<Row>& rows, size_t* rows_after, size_t* gaps = nullptr) {
  size_t first = rows.size(), last = 0, with_force = 0;
  for (size_t i = 0; i < rows.size(); ++i)
    if (force_of(rows[i]) > 0.0) {
      first = std::min(first, i);
      last = i;
      ++with_force;
    }
  *rows_after = first < rows.size() ? rows.size() - 1 - last : 0;
  if (gaps != nullptr) *gaps = first < rows.size() ? last - first + 1 - with_force : 0;
  if (first >= rows.size() || first == 0 || last + 1 >= rows.size()) return 0.0;
  return 0.5 * (rows[last][0] + rows[last + 1][0]) - 0.5 * (rows[first - 1][0] + rows[first][0]);
}

inline double largest(const std::vector<Row>& rows, int column) {
  double value = 0.0;
  for (const Row& row : rows) value = std::max(value, row[column]);
  return value;
}

// Largest deviation of the energy balance from the initial kinetic energy,
// relative to it.
inline double energy_drift(const std::vector<Row>& energy) {
  const double initial = energy.front()[energy_col::kinetic];
  double drift = 0.0;
  for (const Row& row : energy) drift = std::max(drift, std::fabs(row[energy_col::balance] - initial) / initial);
  return drift;
}

// ---------------------------------------------------------------------------
// Head-on impact of two identical bars (bar_impact.k): E, rho and the bar
// length of the deck.
constexpr double bar_e = 2.1e11, bar_rho = 7850.0, bar_length = 0.020, bar_element = 0.00025;

inline Failures bar_impact_failures(const std::vector<Row>& part, const std::vector<Row>& energy,
                             const std::vector<Row>& contact, std::string& figures) {
  Failures f;
  const std::vector<Row> a = rows_of_part(part, 1), b = rows_of_part(part, 2), total = rows_of_part(part, 0);
  if (a.size() < 20 || b.size() != a.size() || total.size() != a.size() || energy.size() < 20)
    return {"too few history rows"};
  const double c = std::sqrt(bar_e / bar_rho), v = a.front()[part_col::vx];
  check(f, std::fabs(v - c / 500.0) < 1e-4 * v, "bar A starts at c/500");
  // Velocities exchanged after separation: A at rest, B at v.
  const double va = a.back()[part_col::vx], vb = b.back()[part_col::vx];
  const double exchange = std::max(std::fabs(va), std::fabs(vb - v)) / v;
  check(f, exchange < 0.03, "velocities exchanged within 3 % of v");
  // Total energy.
  const double drift = energy_drift(energy);
  check(f, drift < 0.01, "total energy within 1 % of the initial kinetic energy");
  // Momentum of both bars, to the five digits of the file.
  const double p0 = total.front()[part_col::px];
  double momentum = 0.0;
  for (const Row& row : total) momentum = std::max(momentum, std::fabs(row[part_col::px] - p0) / p0);
  check(f, momentum < 1e-4, "momentum constant to round-off");
  // Duration 2L/c.
  size_t after = 0;
  const double duration = contact_duration(contact, &after), expected = 2.0 * bar_length / c;
  check(f, std::fabs(duration - expected) < 0.05 * expected, "contact lasts 2L/c within 5 %");
  // Penetration.
  const double penetration = largest(contact, contact_col::penetration);
  check(f, penetration < 0.01 * bar_element, "penetration below 1 % of the element length");
  figures = "v " + figure("%.4f", v) + " m/s; after separation vA/v " + figure("%.5f", va / v) + ", vB/v " +
            figure("%.5f", vb / v) + "; energy drift " + figure("%.3e", drift) + "; momentum drift " +
            figure("%.2e", momentum) + "; contact " + figure("%.4e", duration) + " s against 2L/c " +
            figure("%.4e", expected) + " s (" + figure("%+.2f", 100.0 * (duration / expected - 1.0)) +
            " %); largest penetration " + figure("%.3e", penetration) + " m (" +
            figure("%.3f", 100.0 * penetration / bar_element) + " % of the element)";
  return f;
}


// ---------------------------------------------------------------------------
// Block sliding under gravity (sliding_block.k).
constexpr double gravity = 9.81;

struct SlideFigures {
  double deceleration = 0.0, stop_time = 0.0, distance = 0.0;
};

// Deceleration fitted over 10 % to 80 % of the closed-form stopping time,
// the time the velocity first reaches 0 and the distance slid by then.
inline Failures sliding_failures(const std::vector<Row>& part, double mu, std::string& figures) {
  const std::vector<Row> block = rows_of_part(part, 1);
  if (block.size() < 50) return {"too few history rows"};
  const double v0 = block.front()[part_col::vx], x0 = block.front()[part_col::cogx];
  const double a = mu * gravity, stop = v0 / a, distance = v0 * v0 / (2.0 * a);
  double st = 0.0, sv = 0.0, stt = 0.0, stv = 0.0, n = 0.0;
  for (const Row& row : block) {
    const double t = row[part_col::time];
    if (t < 0.1 * stop || t > 0.8 * stop) continue;
    st += t, sv += row[part_col::vx], stt += t * t, stv += t * row[part_col::vx], n += 1.0;
  }
  SlideFigures m;
  m.deceleration = n > 2.0 ? -(n * stv - st * sv) / (n * stt - st * st) : 0.0;
  for (size_t i = 1; i < block.size(); ++i)
    if (block[i][part_col::vx] <= 0.0) {
      const Row &p = block[i - 1], &q = block[i];
      const double w = p[part_col::vx] / (p[part_col::vx] - q[part_col::vx]);
      m.stop_time = p[0] + w * (q[0] - p[0]);
      m.distance = p[part_col::cogx] + w * (q[part_col::cogx] - p[part_col::cogx]) - x0;
      break;
    }
  Failures f;
  check(f, std::fabs(m.deceleration - a) < 0.02 * a, "deceleration mu g within 2 %");
  check(f, std::fabs(m.stop_time - stop) < 0.03 * stop, "stops after v0/(mu g) within 3 %");
  check(f, std::fabs(m.distance - distance) < 0.03 * distance, "slides v0^2/(2 mu g) within 3 %");
  figures = "mu " + figure("%.2f", mu) + ": deceleration " + figure("%.5f", m.deceleration) + " m/s^2 against " +
            figure("%.5f", a) + " (" + figure("%+.3f", 100.0 * (m.deceleration / a - 1.0)) + " %); stop " +
            figure("%.5f", m.stop_time) + " s against " + figure("%.5f", stop) + " (" +
            figure("%+.3f", 100.0 * (m.stop_time / stop - 1.0)) + " %); distance " + figure("%.5f", m.distance) +
            " m against " + figure("%.5f", distance) + " (" + figure("%+.3f", 100.0 * (m.distance / distance - 1.0)) +
            " %)";
  return f;
}

// Without friction the block keeps v0, to the five digits of the file, and
// stays on the plate.
inline Failures gliding_failures(const std::vector<Row>& part, std::string& figures) {
  const std::vector<Row> block = rows_of_part(part, 1);
  if (block.size() < 50) return {"too few history rows"};
  const double v0 = block.front()[part_col::vx];
  double change = 0.0, sink = 0.0;
  for (const Row& row : block) {
    change = std::max(change, std::fabs(row[part_col::vx] - v0) / v0);
    sink = std::max(sink, block.front()[part_col::cogx + 2] - row[part_col::cogx + 2]);
  }
  Failures f;
  check(f, change <= 1e-5, "keeps v0 to round-off");
  check(f, sink < 1e-3, "stays on the plate");
  figures = "mu 0: largest change of the velocity " + figure("%.2e", change) + " of v0; largest sinking " +
            figure("%.2e", sink) + " m";
  return f;
}


// ---------------------------------------------------------------------------
// Elastic ball dropped on a rigid plate (ball_drop.k).
constexpr double ball_radius = 0.010, ball_e = 2.1e11, ball_nu = 0.3;


inline Failures ball_drop_failures(const std::vector<Row>& part, const std::vector<Row>& energy,
                            const std::vector<Row>& contact, std::string& figures) {
  const std::vector<Row> ball = rows_of_part(part, 1);
  if (ball.size() < 20 || energy.size() < 20) return {"too few history rows"};
  const double v = -ball.front()[part_col::vz], m = ball.front()[part_col::mass];
  const double rebound = ball.back()[part_col::vz];
  const double e_star = ball_e / (1.0 - ball_nu * ball_nu);  // against a rigid plate
  const double hertz = 2.87 * std::pow(m * m / (ball_radius * e_star * e_star * v), 0.2);
  // Hertz's largest approach of the ball's centre, for scale.
  const double approach = std::pow(15.0 * m * v * v / (16.0 * e_star * std::sqrt(ball_radius)), 0.4);
  size_t after = 0, gaps = 0;
  const double duration = contact_duration(contact, &after, &gaps);
  const double drift = energy_drift(energy);
  const double penetration = largest(contact, contact_col::penetration);
  // The interface accepts in each step a penetration up to its tolerance
  // beyond the penetration it already tracks: 0.001 times the size of the
  // plate's faces (10 mm) plus the reach of the step at the relative speed
  // r = 1.5 v, 1.5 dt r / 0.57. With a row every step (the history
  // interval is below the step), no row's penetration may exceed the last
  // one's by more.
  double beyond_band = 0.0;
  for (size_t i = 1; i < contact.size(); ++i) {
    const double dt = contact[i][0] - contact[i - 1][0];
    const double band = 0.001 * 0.010 + 1.5 * dt * 1.5 * v / 0.57;
    const double growth = contact[i][contact_col::penetration] - contact[i - 1][contact_col::penetration];
    beyond_band = std::max(beyond_band, growth / band);
  }
  Failures f;
  check(f, rebound > 0.9 * v && rebound <= v, "rebound speed between 0.9 v and v");
  check(f, drift < 0.02, "total energy within 2 %");
  check(f, penetration > 0.0 && beyond_band < 1.0, "penetration within the acceptance band");
  check(f, std::fabs(duration - hertz) < 0.25 * hertz, "contact duration within 25 % of Hertz's");
  check(f, gaps == 0, "contact.out shows the force in every row while in contact");
  check(f, after >= 10, "contact.out shows zero force after the contact");
  figures = "v " + figure("%.4f", v) + " m/s, mass " + figure("%.5e", m) + " kg; rebound " +
            figure("%.5f", rebound / v) + " v; energy drift " + figure("%.3e", drift) + "; largest penetration " +
            figure("%.3e", penetration) + " m (Hertz's approach " + figure("%.3e", approach) +
            " m), its growth in a step at most " + figure("%.3f", beyond_band) +
            " of the band; contact " +
            figure("%.4e", duration) + " s against Hertz " + figure("%.4e", hertz) + " s (" +
            figure("%+.1f", 100.0 * (duration / hertz - 1.0)) + " %); rows without force within it " +
            std::to_string(gaps) + ", after it " + std::to_string(after);
  return f;
}

// The ball's mesh: n x n x n hexahedra blended from a cube of half-width
// 0.6 R onto the sphere (ball_mesh.h). Nodes and elements from 1001, part
// 1; the lowest node, on the axis (n even), at z = lift.
inline std::string ball_include(int n, double lift) {
  return "$ An elastic ball of radius " + figure("%g", ball_radius) + " m: " + std::to_string(n * n * n) +
         " hexahedra blended from a cube onto the sphere\n" +
         ball_mesh::blended_ball(n, ball_radius, 0.6, 1001, ball_radius + lift);
}

}  // namespace contact_verify
