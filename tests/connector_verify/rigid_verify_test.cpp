// Verification decks of rigid bodies, a revolute joint and the meshed
// components, through the whole program: free rigid bodies keep their
// momentum and spin, a tumbling brick its kinetic energy and angular
// momentum, a spin curve drives a body about its centre and about an offset
// axis, a rigid pendulum on a revolute joint swings with the period of a
// physical pendulum, and the box, cylinder and cone-record generators give
// the counts, radii, volumes and mass properties of their closed forms.
// Each check also runs once on its deck with the feature under test
// removed, where it must fail, so that none passes vacuously; the decks
// with a state to carry (free bodies, tumbling brick, pendulum) are also
// restarted at half time and run on four threads, and must give the same
// rows byte for byte. The figures measured are printed with the output.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "restart/history_rows.h"
#include "run/kestova_run.h"

namespace rigid_verify {

using kestova_run::replaced_once;
using kestova_run::RunResult;
using kestova_run::without_keyword;
namespace fs = std::filesystem;
using Row = std::vector<double>;
using Rows = std::vector<Row>;
using Failures = std::vector<std::string>;
using Vec = std::array<double, 3>;

// Columns of a "rigid.out" row: time, ID, displacement, velocity,
// acceleration, rotation, spin, force, moment (3 each), external work.
namespace rigid_col {
constexpr int id = 1, disp = 2, vel = 5, acc = 8, rot = 11, spin = 14;
}
// Columns of "energy.out": rigid-body kinetic energy, balance.
namespace energy_col {
constexpr int rigid = 6, balance = 25;
}
// Columns of "part.out": ID, mass, centre of gravity.
namespace part_col {
constexpr int id = 1, mass = 3, cog = 21;
}
// Columns of "node.out": ID, position; of "rigid_body_joint.out": the
// translational penetration.
constexpr int node_x = 2, joint_penetration = 19;

constexpr double pi = 3.141592653589793, steel = 7850.0, gravity = 9.81;

void check(Failures& failures, bool ok, const std::string& what) {
  if (!ok) failures.push_back(what);
}

std::string figure(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Half a unit in the last place of a value written with five significant
// digits (the E13.5 fields of the history files): the rounding a row adds.
double half_ulp(double x) {
  if (x == 0.0) return 0.0;
  return 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(x))) + 1.0 - 5.0);
}

// Whether a printed value is the exact one rounded to five digits; the
// deviation in units of that rounding goes into *worst. A component of a
// vector is allowed the rounding of the vector's largest component, scale
// (a component that should be 0 holds the rounding of the others).
bool printed_as(double printed, double exact, double* worst, double scale = 0.0) {
  const double allowed =
      half_ulp(std::max({std::fabs(printed), std::fabs(exact), std::fabs(scale)}));
  const double off = std::fabs(printed - exact);
  if (allowed == 0.0) return off == 0.0;
  *worst = std::max(*worst, off / allowed);
  return off <= allowed * (1.0 + 1e-9);
}

Rows rows_of_id(const Rows& rows, int column, int id) {
  Rows out;
  for (const Row& row : rows)
    if (static_cast<int>(row[static_cast<size_t>(column)]) == id) out.push_back(row);
  return out;
}

double relative(double value, double exact) {
  return std::fabs(value - exact) / std::fabs(exact);
}

Vec at(const Row& row, int column) {
  return {row[static_cast<size_t>(column)], row[static_cast<size_t>(column) + 1],
          row[static_cast<size_t>(column) + 2]};
}
double norm(const Vec& a) {
  return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}
Vec minus(const Vec& a, const Vec& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
double largest(const Vec& a) {
  return std::max({std::fabs(a[0]), std::fabs(a[1]), std::fabs(a[2])});
}

// The values after a label line of the run report ("  Mass    ..."), from
// the section of rigid body `body` in "[ RIGID BODIES ]" on; `lines` lines
// of numbers (the inertia tensor has three).
std::vector<double> body_values(const std::string& report, int body, const std::string& label,
                                int lines = 1) {
  const size_t section = report.find("[ RIGID BODIES ]");
  if (section == std::string::npos) return {};
  const size_t start =
      report.find("  RIGID BODY ID               " + std::to_string(body) + "\n", section);
  if (start == std::string::npos) return {};
  size_t at_label = report.find("  " + label, start);
  if (at_label == std::string::npos) return {};
  std::vector<double> values;
  std::istringstream text(report.substr(at_label + 2 + label.size()));
  for (int k = 0; k < lines; ++k) {
    std::string line;
    std::getline(text, line);
    std::istringstream fields(line);
    for (double x; fields >> x;) values.push_back(x);
  }
  return values;
}

// A count line of the run report: the number after "[ NUMBER OF NODES ]",
// or after a label such as "  Linear hexahedra".
long report_count(const std::string& report, const std::string& label) {
  const size_t at_label = report.find(label);
  if (at_label == std::string::npos) return -1;
  std::istringstream text(report.substr(at_label + label.size()));
  long n = -1;
  text >> n;
  return n;
}

// The "Mass" line of a part in "[ PART DATA ]"; -1 when absent.
double part_mass(const std::string& report, int part) {
  const size_t data = report.find("[ PART DATA ]");
  if (data == std::string::npos) return -1.0;
  size_t at_part =
      report.find("  PART ID                     " + std::to_string(part) + "\n", data);
  if (at_part == std::string::npos) return -1.0;
  at_part = report.find("  Mass ", at_part);
  if (at_part == std::string::npos) return -1.0;
  std::istringstream text(report.substr(at_part + 7));
  double m = -1.0;
  text >> m;
  return m;
}

class RigidVerify : public kestova_run::SingleThreadRun {
 protected:
  // The deck of tests/decks/connector_verify/ as text.
  static std::string deck(const std::string& name) {
    return read(fs::path(KESTOVA_DECKS) / "connector_verify" / name);
  }

  // Writes the deck into a folder of the test's folder and runs it there.
  RunResult run_deck(const std::string& name, const std::string& text, const std::string& where) {
    write(fs::path(where) / name, text);
    return run_in(where, {"i=" + name});
  }

  Rows history(const std::string& where, const std::string& file) {
    return kestova_run::number_rows(read(folder_ / where / file));
  }
  std::string report(const std::string& where) { return read(folder_ / where / "kestova.info"); }

  // The history files (".out") of a run's folder, by name.
  std::vector<std::string> history_files(const std::string& where) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_ / where))
      if (entry.is_regular_file() && entry.path().extension() == ".out")
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The run of the deck in folder `whole` (one thread, a restart dump at
  // half time) continued from that dump, and the deck run on four threads
  // (every loop shared out, however little): both write every history file
  // of the whole run byte for byte (dt.out without its clock column). A
  // long deck runs on four threads only for a while (its end time changed
  // by `shorter`, a pair of texts), and its rows before time `until` are
  // compared.
  void expect_same_rows_restarted_and_on_four_threads(
      const std::string& name, const std::string& whole,
      const std::pair<std::string, std::string>& shorter = {}, double until = 0.0) {
    const std::vector<std::string> files = history_files(whole);
    ASSERT_GE(files.size(), 3u);
    ASSERT_TRUE(fs::exists(folder_ / whole / "kestova_database1.bin")) << "the dump at half time";
    fs::create_directories(folder_ / "restarted");
    bring_result_states(whole, "restarted");
    RunResult r = run_in("restarted", {"d=../" + whole + "/kestova_database1.bin"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string text = read(folder_ / whole / name);
    write(fs::path("threads4") / name,
          shorter.first.empty() ? text : replaced_once(text, shorter.first, shorter.second));
    ::setenv("OMP_NUM_THREADS", "4", 1);
    ::setenv("KESTOVA_THREAD_WORK", "0", 1);
    r = run_in("threads4", {"i=" + name});
    ::setenv("OMP_NUM_THREADS", "1", 1);
    ::unsetenv("KESTOVA_THREAD_WORK");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    for (const char* other : {"restarted", "threads4"}) {
      EXPECT_EQ(history_files(other), files) << other;
      const bool part = other == std::string("threads4") && until > 0.0;
      for (const std::string& file : files) {
        const std::string rows = restart_history::history_bytes(folder_ / whole / file);
        if (file == "rigid.out") {
          EXPECT_GT(kestova_run::number_rows(rows).size(), 50u) << file;
        }
        const std::string mine = restart_history::history_bytes(folder_ / other / file);
        const std::string a = part ? lines_before(mine, until) : mine,
                          b = part ? lines_before(rows, until) : rows;
        size_t first = 0;
        while (first < std::min(a.size(), b.size()) && a[first] == b[first]) ++first;
        EXPECT_TRUE(a == b) << file << " of the " << other
                            << " run differs from the whole run's at byte " << first << ":\n"
                            << a.substr(first > 80 ? first - 80 : 0, 200) << "\n---\n"
                            << b.substr(first > 80 ? first - 80 : 0, 200);
      }
    }
  }

  // The lines of a history file up to its first data row at or after time
  // `until` (the header lines and the rows before it).
  static std::string lines_before(const std::string& text, double until) {
    std::istringstream lines(text);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line[0] != '#' &&
          std::strtod(line.c_str(), nullptr) >= until * (1.0 - 1e-9))
        break;
      kept += line + "\n";
    }
    return kept;
  }
};

// ---------------------------------------------------------------------------
// Check 1: free rigid bodies (rigid_free_bodies.k, rigid_tumbling_brick.k).
constexpr double free_step = 1e-6;

struct FreeBody {
  int id;
  Vec v, w;
};
const FreeBody free_bodies[] = {{1, {2.0, -1.0, 0.5}, {300.0, -200.0, 1000.0}},
                                {2, {0.0, 1.5, 0.0}, {0.0, 0.0, 900.0}}};

// Every row: velocity and spin as given (so m v and I w with the constant
// mass and the kept inertia) to 1e-12; displacement v t and rotation w t as
// the five digits of the row give them. A row of time t holds the state at
// the end of its step, t + dt.
Failures free_body_failures(const Rows& rigid, std::string& figures) {
  Failures f;
  figures.clear();
  for (const FreeBody& body : free_bodies) {
    const Rows rows = rows_of_id(rigid, rigid_col::id, body.id);
    if (rows.size() < 90) return {"too few rows of body " + std::to_string(body.id)};
    double momentum = 0.0, spin = 0.0, moved = 0.0, turned = 0.0;
    bool moves = true, turns = true;
    for (const Row& row : rows) {
      const double t = row[0] + free_step;
      for (int k = 0; k < 3; ++k) {
        const size_t uk = static_cast<size_t>(k);
        const double vk = row[static_cast<size_t>(rigid_col::vel + k)],
                     wk = row[static_cast<size_t>(rigid_col::spin + k)];
        momentum = std::max(momentum, std::fabs(vk - body.v[uk]) / norm(body.v));
        spin = std::max(spin, std::fabs(wk - body.w[uk]) / norm(body.w));
        moves = printed_as(row[static_cast<size_t>(rigid_col::disp + k)], body.v[uk] * t, &moved,
                           largest(body.v) * t) &&
                moves;
        turns = printed_as(row[static_cast<size_t>(rigid_col::rot + k)], body.w[uk] * t, &turned,
                           largest(body.w) * t) &&
                turns;
      }
    }
    const std::string which = " (body " + std::to_string(body.id) + ")";
    check(f, momentum <= 1e-12, "m v kept to 1e-12" + which);
    check(f, spin <= 1e-12, "I w kept to 1e-12" + which);
    check(f, moves, "displacement v t" + which);
    check(f, turns, "rotation w t" + which);
    figures += "body " + std::to_string(body.id) + ": " + std::to_string(rows.size()) +
               " rows, largest change of v " + figure("%.1e", momentum) + ", of w " +
               figure("%.1e", spin) +
               " (relative); displacement and rotation off v t, w t by at most " +
               figure("%.2f", std::max(moved, turned)) + " of the rows' rounding; ";
  }
  return f;
}

TEST_F(RigidVerify, FreeBodiesKeepMomentumAndSpinAndMoveByVtAndTurnByWt) {
  const std::string text = deck("rigid_free_bodies.k");
  RunResult r = run_deck("rigid_free_bodies.k", text, "whole");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::string figures;
  const Failures with = free_body_failures(history("whole", "rigid.out"), figures);
  std::printf("free rigid bodies: %s\n", figures.c_str());
  EXPECT_TRUE(with.empty()) << testing::PrintToString(with) << "\n" << figures;
  expect_same_rows_restarted_and_on_four_threads("rigid_free_bodies.k", "whole");

  // Without the rigid material the bodies are elastic: no body rows.
  r = run_deck("rigid_free_bodies.k", replaced_once(text, "*MAT_RIGID", "*MAT_ELASTIC"), "elastic");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_FALSE(free_body_failures(history("elastic", "rigid.out"), figures).empty());
}

// The tumbling brick: 24 x 12 x 6 mm, its mass lumped at the corners; the
// set-up blends the diagonal of the inertia tensor with 0.001 of its
// largest entry.
constexpr double brick_a = 0.012, brick_b = 0.006, brick_c = 0.003;
const Vec brick_v = {-3.0, 0.0, 4.0}, brick_w = {300.0, 700.0, 400.0};

Vec brick_inertia() {
  const double m = steel * 8.0 * brick_a * brick_b * brick_c;
  const Vec lumped = {m * (brick_b * brick_b + brick_c * brick_c),
                      m * (brick_a * brick_a + brick_c * brick_c),
                      m * (brick_a * brick_a + brick_b * brick_b)};
  const double largest = std::max({lumped[0], lumped[1], lumped[2]});
  return {0.999 * lumped[0] + 0.001 * largest, 0.999 * lumped[1] + 0.001 * largest,
          0.999 * lumped[2] + 0.001 * largest};
}

// Over the 1000 steps: the kinetic energy of the body ("energy.out") within
// 1e-5 of 1/2 m v^2 + 1/2 w.I w, and |L| = |I R^T w| within 1e-3 of its
// start, R the brick's orientation from nodes 1, 2 and 4 at the row's time
// (the spin of a row is the one over the step from that time on); at most
// 0.001 rad in each step.
Failures tumbling_failures(const Rows& rigid, const Rows& energy, const Rows& nodes,
                           std::string& figures) {
  if (rigid.size() < 90 || energy.size() < 90 || nodes.size() < 270) return {"too few rows"};
  const double m = steel * 8.0 * brick_a * brick_b * brick_c;
  const Vec inertia = brick_inertia();
  double kinetic =
      0.5 * m * (brick_v[0] * brick_v[0] + brick_v[1] * brick_v[1] + brick_v[2] * brick_v[2]);
  Vec l0{};
  for (size_t k = 0; k < 3; ++k) {
    kinetic += 0.5 * inertia[k] * brick_w[k] * brick_w[k];
    l0[k] = inertia[k] * brick_w[k];
  }
  double energy_drift = 0.0;
  for (const Row& row : energy)
    energy_drift = std::max(energy_drift, relative(row[energy_col::rigid], kinetic));
  std::map<double, std::map<int, Vec>> positions;
  for (const Row& row : nodes) positions[row[0]][static_cast<int>(row[1])] = at(row, node_x);
  double momentum_drift = 0.0, largest_turn = 0.0;
  size_t compared = 0;
  for (const Row& row : rigid) {
    const Vec w = at(row, rigid_col::spin);
    largest_turn = std::max(largest_turn, norm(w) * free_step);
    const auto found = positions.find(row[0]);
    if (found == positions.end() || found->second.size() < 3) continue;
    const std::map<int, Vec>& p = found->second;
    // Orthonormal axes of the brick (Gram-Schmidt on its x and y edges).
    Vec ex = minus(p.at(2), p.at(1)), ey = minus(p.at(4), p.at(1));
    const double lx = norm(ex);
    for (double& c : ex) c /= lx;
    const double along = ex[0] * ey[0] + ex[1] * ey[1] + ex[2] * ey[2];
    for (size_t k = 0; k < 3; ++k) ey[k] -= along * ex[k];
    const double ly = norm(ey);
    for (double& c : ey) c /= ly;
    const Vec ez = {ex[1] * ey[2] - ex[2] * ey[1], ex[2] * ey[0] - ex[0] * ey[2],
                    ex[0] * ey[1] - ex[1] * ey[0]};
    const Vec body_w = {ex[0] * w[0] + ex[1] * w[1] + ex[2] * w[2],
                        ey[0] * w[0] + ey[1] * w[1] + ey[2] * w[2],
                        ez[0] * w[0] + ez[1] * w[1] + ez[2] * w[2]};
    const Vec l = {inertia[0] * body_w[0], inertia[1] * body_w[1], inertia[2] * body_w[2]};
    momentum_drift = std::max(momentum_drift, relative(norm(l), norm(l0)));
    ++compared;
  }
  Failures f;
  check(f, compared >= 90, "orientation at every row");
  check(f, energy_drift <= 1e-5, "kinetic energy within 1e-5");
  check(f, momentum_drift <= 1e-3, "|L| within 1e-3");
  check(f, largest_turn <= 1e-3, "at most 0.001 rad a step");
  // The spin must have turned within the body, or the check says nothing.
  const Vec last = at(rigid.back(), rigid_col::spin);
  const double spin_turned = norm(minus(last, brick_w)) / norm(brick_w);
  check(f, spin_turned > 0.05, "the spin turns in space");
  figures = "kinetic energy " + figure("%.5f", kinetic) + " J, largest deviation " +
            figure("%.2e", energy_drift) + " (rows of 5 digits); |L| largest deviation " +
            figure("%.2e", momentum_drift) + " over " + std::to_string(compared) +
            " rows; largest turn a step " + figure("%.2e", largest_turn) +
            " rad; the spin moved by " + figure("%.3f", spin_turned) + " of |w|";
  return f;
}

TEST_F(RigidVerify, TumblingBrickKeepsItsKineticEnergyAndAngularMomentum) {
  const std::string text = deck("rigid_tumbling_brick.k");
  RunResult r = run_deck("rigid_tumbling_brick.k", text, "whole");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::string figures;
  const Failures with =
      tumbling_failures(history("whole", "rigid.out"), history("whole", "energy.out"),
                        history("whole", "node.out"), figures);
  std::printf("tumbling brick: %s\n", figures.c_str());
  EXPECT_TRUE(with.empty()) << testing::PrintToString(with) << "\n" << figures;
  expect_same_rows_restarted_and_on_four_threads("rigid_tumbling_brick.k", "whole");

  r = run_deck("rigid_tumbling_brick.k", replaced_once(text, "*MAT_RIGID", "*MAT_ELASTIC"),
               "elastic");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_FALSE(tumbling_failures(history("elastic", "rigid.out"), history("elastic", "energy.out"),
                                 history("elastic", "node.out"), figures)
                   .empty());
}

// ---------------------------------------------------------------------------
// Check 2: a spin curve about z (rigid_spin_curve.k).
double spin_curve(double t) {
  return t <= 1e-3 ? 1e6 * t : 1000.0 - 6e5 * (t - 1e-3);
}

Failures spin_curve_failures(const Rows& rigid, const Rows& parts, const Rows& nodes,
                             std::string& figures) {
  Failures f;
  const Rows own = rows_of_id(rigid, rigid_col::id, 1),
             offset = rows_of_id(rigid, rigid_col::id, 2);
  if (own.size() < 190 || offset.size() != own.size()) return {"too few rows"};
  double spin_off = 0.0, rotation_off = 0.0, at_rest = 0.0;
  bool rotations = true;
  for (const Rows* body : {&own, &offset}) {
    for (const Row& row : *body) {
      const double t = row[0];
      const double w = spin_curve(t);
      spin_off = std::max(spin_off, w == 0.0 ? std::fabs(row[rigid_col::spin + 2])
                                             : relative(row[rigid_col::spin + 2], w));
      // The rotation is the sum of curve(t_n) dt_n over the steps up to and
      // including the row's.
      const long steps = std::lround(t / free_step);
      double sum = 0.0;
      for (long n = 0; n <= steps; ++n)
        sum += spin_curve(static_cast<double>(n) * free_step) * free_step;
      rotations = printed_as(row[rigid_col::rot + 2], sum, &rotation_off) && rotations;
      for (int k = 0; k < 2; ++k)
        at_rest = std::max(at_rest, std::fabs(row[static_cast<size_t>(rigid_col::spin + k)]));
      for (int k = 0; k < 3; ++k)
        at_rest = std::max(at_rest, std::fabs(row[static_cast<size_t>(rigid_col::vel + k)]));
    }
  }
  check(f, spin_off <= 1e-12, "spin equals the curve in every row");
  check(f, rotations, "rotation is the sum of curve(t_n) dt_n");
  check(f, at_rest <= 1e-9, "the other degrees of freedom stay at rest");
  // Node distances within each body, to the rounding of node.out.
  std::map<int, Rows> by_node;
  for (const Row& row : nodes) by_node[static_cast<int>(row[1])].push_back(row);
  double distance_off = 0.0;
  bool distances = by_node.size() == 4;
  for (const auto& [a, b] : {std::pair{1, 7}, std::pair{11, 17}}) {
    if (by_node[a].size() < 190 || by_node[b].size() != by_node[a].size()) {
      distances = false;
      continue;
    }
    const double d0 = norm(minus(at(by_node[a][0], node_x), at(by_node[b][0], node_x)));
    for (size_t i = 0; i < by_node[a].size(); ++i) {
      const Vec xa = at(by_node[a][i], node_x), xb = at(by_node[b][i], node_x);
      const double rounding = 2.0 * std::sqrt(3.0) *
                              half_ulp(std::max({std::fabs(xa[0]), std::fabs(xa[1]),
                                                 std::fabs(xb[0]), std::fabs(xb[1])}));
      const double off = std::fabs(norm(minus(xa, xb)) - d0);
      distance_off = std::max(distance_off, off);
      distances = distances && off <= rounding;
    }
  }
  check(f, distances, "node distances kept to rounding");
  // The offset body's centre on the circle of radius 0.05 about the axis
  // through (0.05, 0, 0), turned with the body (the part rows lag the body
  // rows by up to two steps).
  const Rows centre = rows_of_id(parts, part_col::id, 2);
  double radius_off = 0.0, angle_off = 0.0;
  std::map<double, double> rotation;
  for (const Row& row : offset) rotation[row[0]] = row[rigid_col::rot + 2];
  for (const Row& row : centre) {
    const double x = row[part_col::cog] - 0.05, y = row[part_col::cog + 1];
    radius_off = std::max(radius_off, std::fabs(std::hypot(x, y) - 0.05));
    const auto found = rotation.find(row[0]);
    if (found != rotation.end())
      angle_off = std::max(angle_off, std::fabs(std::atan2(y, x) - found->second));
  }
  check(f, centre.size() >= 190, "rows of the offset body's centre");
  check(f, radius_off <= 2.0 * half_ulp(0.1), "the centre runs on the circle");
  check(f, angle_off <= 2.5 * 1000.0 * free_step, "the centre turns with the body");
  figures = "spin off the curve " + figure("%.1e", spin_off) +
            " (relative); rotation off the sum by " + figure("%.2f", rotation_off) +
            " of the rows' rounding; other motion " + figure("%.1e", at_rest) +
            "; node distances off by " + figure("%.1e", distance_off) +
            " m; the offset centre off the circle by " + figure("%.1e", radius_off) +
            " m, its angle off the rotation by " + figure("%.1e", angle_off) + " rad";
  return f;
}

TEST_F(RigidVerify, SpinCurveDrivesTheBodyAboutItsCentreAndAboutAnOffsetAxis) {
  const std::string text = deck("rigid_spin_curve.k");
  RunResult r = run_deck("rigid_spin_curve.k", text, "driven");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::string figures;
  const Failures with =
      spin_curve_failures(history("driven", "rigid.out"), history("driven", "part.out"),
                          history("driven", "node.out"), figures);
  std::printf("spin curve: %s\n", figures.c_str());
  EXPECT_TRUE(with.empty()) << testing::PrintToString(with) << "\n" << figures;

  r = run_deck("rigid_spin_curve.k", without_keyword(text, "*BC_MOTION"), "free");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const Failures free =
      spin_curve_failures(history("free", "rigid.out"), history("free", "part.out"),
                          history("free", "node.out"), figures);
  EXPECT_NE(std::find(free.begin(), free.end(), "spin equals the curve in every row"), free.end())
      << figures;
}

// ---------------------------------------------------------------------------
// Check 3: a rigid pendulum on a revolute joint (pendulum_revolute.k).
Failures pendulum_failures(const Rows& rigid, const Rows& joint, const std::string& info,
                           std::string& figures) {
  const Rows bar = rows_of_id(rigid, rigid_col::id, 2);
  const std::vector<double> mass = body_values(info, 2, "Mass"),
                            inertia = body_values(info, 2, "Rotational inertia", 3),
                            centre = body_values(info, 2, "Center of gravity");
  if (bar.size() < 100 || mass.size() != 1 || inertia.size() != 9 || centre.size() != 3)
    return {"too few rows"};
  // The period of the physical pendulum from the body's mass properties:
  // I_p = I_zz + m d^2 about the joint axis through the origin.
  const double m = mass[0], d = std::hypot(centre[0], centre[1]), ip = inertia[8] + m * d * d;
  const double period = 2.0 * pi * std::sqrt(ip / (m * gravity * d)), start = 2.0 * pi / 180.0;
  // The angle from the vertical: the start plus the body's rotation about z.
  std::vector<double> crossings;
  for (size_t i = 1; i < bar.size(); ++i) {
    const double a = start + bar[i - 1][rigid_col::rot + 2], b = start + bar[i][rigid_col::rot + 2];
    if ((a > 0.0) != (b > 0.0))
      crossings.push_back(bar[i - 1][0] + a / (a - b) * (bar[i][0] - bar[i - 1][0]));
  }
  Failures f;
  check(f, crossings.size() >= 10, "five periods");
  if (crossings.size() < 3) return f;
  const double measured =
      (crossings[crossings.size() - 1 - (crossings.size() - 1) % 2] - crossings[0]) /
      static_cast<double>((crossings.size() - 1) / 2);
  // The largest angle of every half swing, against the start.
  double amplitude_off = 0.0;
  for (size_t c = 0; c + 1 < crossings.size(); ++c) {
    double largest = 0.0;
    for (const Row& row : bar)
      if (row[0] >= crossings[c] && row[0] <= crossings[c + 1])
        largest = std::max(largest, std::fabs(start + row[rigid_col::rot + 2]));
    amplitude_off = std::max(amplitude_off, relative(largest, start));
  }
  double penetration = 0.0;
  for (const Row& row : joint) penetration = std::max(penetration, row[joint_penetration]);
  check(f, relative(measured, period) <= 0.01, "period within 1 %");
  check(f, amplitude_off <= 0.02, "amplitude within 2 %");
  check(f, !joint.empty() && penetration < 1e-3 * d, "penetration below 1e-3 d");
  figures = "I_p " + figure("%.5e", ip) + " kg m^2, d " + figure("%.5f", d) + " m: period " +
            figure("%.5f", measured) + " s against " + figure("%.5f", period) + " s (" +
            figure("%+.3f", 100.0 * (measured / period - 1.0)) + " %) over " +
            std::to_string(crossings.size()) + " crossings; amplitude off by at most " +
            figure("%.3f", 100.0 * amplitude_off) + " %; largest penetration " +
            figure("%.2e", penetration) + " m (" + figure("%.2e", penetration / d) + " d)";
  return f;
}

TEST_F(RigidVerify, RevolutePendulumSwingsWithThePeriodOfAPhysicalPendulum) {
  const std::string text = deck("pendulum_revolute.k");
  RunResult r = run_deck("pendulum_revolute.k", text, "whole");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::string figures;
  const Failures with =
      pendulum_failures(history("whole", "rigid.out"), history("whole", "rigid_body_joint.out"),
                        report("whole"), figures);
  std::printf("revolute pendulum: %s\n", figures.c_str());
  EXPECT_TRUE(with.empty()) << testing::PrintToString(with) << "\n" << figures;
  // On four threads the first 0.3 s (the threads share out every loop of
  // every step, which is slow on a small model); its rows before 0.29 s (the
  // step that ends a run writes a row of its own).
  expect_same_rows_restarted_and_on_four_threads(
      "pendulum_revolute.k", "whole", {"2.85, 0.0, 0.0, 8.0e-5", "0.3, 0.0, 0.0, 8.0e-5"}, 0.29);

  // Without the joint the bar falls (0.6 s of it is enough to see).
  const std::string loose = replaced_once(without_keyword(text, "*RIGID_BODY_JOINT"),
                                          "2.85, 0.0, 0.0, 8.0e-5", "0.6, 0.0, 0.0, 8.0e-5");
  r = run_deck("pendulum_revolute.k", loose, "loose");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const Failures fell =
      pendulum_failures(history("loose", "rigid.out"), {}, report("loose"), figures);
  EXPECT_NE(std::find(fell.begin(), fell.end(), "five periods"), fell.end()) << figures;
}

// ---------------------------------------------------------------------------
// Check 8: meshed components and the cone record.
TEST_F(RigidVerify, ComponentBoxHasItsCountsAndMass) {
  const std::string text = deck("component_box.k");
  const auto failures = [&](const std::string& where, std::string& figures) {
    const std::string info = report(where);
    const long nodes = report_count(info, "[ NUMBER OF NODES ]"),
               hexahedra = report_count(info, "  Linear hexahedra");
    const double mass = part_mass(info, 1), expected = steel * 0.04 * 0.03 * 0.02;
    Failures f;
    check(f, nodes == 60, "60 nodes");
    check(f, hexahedra == 24, "24 elements");
    check(f, std::fabs(mass - expected) <= 1e-6 * expected, "part mass rho V");
    figures = std::to_string(nodes) + " nodes, " + std::to_string(hexahedra) +
              " hexahedra, part mass " + figure("%.6g", mass) + " kg against rho V " +
              figure("%.6g", expected) + " kg";
    return f;
  };
  ASSERT_EQ(run_deck("component_box.k", text, "box").exit_code, 0);
  std::string figures;
  const Failures with = failures("box", figures);
  std::printf("component box: %s\n", figures.c_str());
  EXPECT_TRUE(with.empty()) << testing::PrintToString(with) << "\n" << figures;
  // Without the component the deck has no mesh and stops.
  EXPECT_NE(run_deck("component_box.k", without_keyword(text, "*COMPONENT_BOX"), "none").exit_code,
            0);
  EXPECT_FALSE(failures("none", figures).empty());
}

// The cylinder of N1 = 4, N2 = 2: its counts, its outer nodes on the radius
// (to the nine digits of the state deck; the generator's own records hold
// them to 1e-12, see the component mesh tests), and its volume below
// pi R^2 L, rising towards it for N2 = 2, 4, 8.
TEST_F(RigidVerify, ComponentCylinderHasItsCountsRadiusAndVolume) {
  const std::string text = deck("component_cylinder.k");
  const double radius = 0.02, length = 0.1, round_mass = steel * pi * radius * radius * length;
  ASSERT_EQ(run_deck("component_cylinder.k", text, "n2_2").exit_code, 0);
  const std::string info = report("n2_2");
  const long nodes = report_count(info, "[ NUMBER OF NODES ]"),
             hexahedra = report_count(info, "  Linear hexahedra");
  EXPECT_EQ(nodes, 125);
  EXPECT_EQ(hexahedra, 80);
  // The nodes of the state deck: "ID, x, y, z" lines after *NODE.
  std::istringstream state(read(folder_ / "n2_2" / "kestova_state1.k"));
  bool in_nodes = false;
  int outer = 0;
  double radius_off = 0.0, beyond = 0.0;
  for (std::string line; std::getline(state, line);) {
    if (!line.empty() && line[0] == '*') in_nodes = line == "*NODE";
    if (!in_nodes || line.empty() || line[0] == '*') continue;
    std::replace(line.begin(), line.end(), ',', ' ');
    std::istringstream fields(line);
    double id = 0, x = 0, y = 0, z = 0;
    fields >> id >> x >> y >> z;
    const double r = std::hypot(x, y);
    beyond = std::max(beyond, r - radius);
    if (std::fabs(r - radius) < 1e-6 * radius) {
      ++outer;
      radius_off = std::max(radius_off, std::fabs(r - radius));
    }
  }
  EXPECT_EQ(outer, 5 * 4 * 2) << "4 N2 outer nodes in each of the 5 layers";
  // The state deck writes nine digits: x and y of a node at radius 0.02
  // are rounded by up to 5e-11 each.
  EXPECT_LE(radius_off, 1e-10) << "on the radius to the state deck's digits";
  EXPECT_LE(beyond, 1e-10) << "no node beyond the radius";
  std::vector<double> masses = {part_mass(info, 1)};
  for (const char* n2 : {"4", "8"}) {
    const std::string where = std::string("n2_") + n2;
    ASSERT_EQ(run_deck("component_cylinder.k",
                       replaced_once(text, "    1,    1,    4,    2,    0",
                                     std::string("    1,    1,    4,    ") + n2 + ",    0"),
                       where)
                  .exit_code,
              0);
    masses.push_back(part_mass(report(where), 1));
  }
  for (size_t k = 0; k < masses.size(); ++k) {
    EXPECT_LT(masses[k], round_mass) << "below pi R^2 L, N2 = " << (2 << k);
    if (k > 0) {
      EXPECT_GT(masses[k], masses[k - 1]) << "rising towards it, N2 = " << (2 << k);
    }
  }
  std::printf(
      "component cylinder: %ld nodes, %ld hexahedra, %d outer nodes off the radius by at most %.1e "
      "m; "
      "volume / (pi R^2 L) %.6f, %.6f, %.6f for N2 = 2, 4, 8\n",
      nodes, hexahedra, outer, radius_off, masses[0] / round_mass, masses[1] / round_mass,
      masses[2] / round_mass);
  // Without the component the deck has no mesh and stops.
  EXPECT_NE(run_deck("component_cylinder.k", without_keyword(text, "*COMPONENT_CYLINDER"), "none")
                .exit_code,
            0);
}

// The cylinder of a cone record alone: a rigid body whose reported mass,
// centre and moments are those of a solid cylinder (the axial moment with
// the set-up's blend of 0.001 of the largest moment into the diagonal),
// falling at g: every row's acceleration is -g, its velocity -g (t + dt/2),
// its displacement -g (t + dt)^2 / 2; energy.out balances within 1 % of
// the kinetic energy.
Failures cone_failures(const Rows& rigid, const Rows& energy, const std::string& info,
                       std::string& figures) {
  const double radius = 0.02, length = 0.1, m = steel * pi * radius * radius * length;
  const double across = m * (radius * radius / 4.0 + length * length / 12.0),
               axial = m * radius * radius / 2.0;
  const double axial_blended = 0.999 * axial + 0.001 * across;
  const Rows rod = rows_of_id(rigid, rigid_col::id, 1);
  const std::vector<double> mass = body_values(info, 1, "Mass"),
                            inertia = body_values(info, 1, "Rotational inertia", 3),
                            centre = body_values(info, 1, "Center of gravity");
  if (rod.size() < 90 || mass.size() != 1 || inertia.size() != 9 || centre.size() != 3 ||
      energy.empty())
    return {"no rows of the cylinder"};
  Failures f;
  double worst = 0.0;
  check(f, printed_as(mass[0], m, &worst), "mass rho pi R^2 L");
  check(f, printed_as(inertia[0], across, &worst) && printed_as(inertia[4], across, &worst),
        "moment m (R^2/4 + L^2/12) across the axis");
  check(f, printed_as(inertia[8], axial_blended, &worst),
        "moment m R^2 / 2 about the axis (blended)");
  check(f, printed_as(centre[2], 0.05, &worst) && centre[0] == 0.0 && centre[1] == 0.0,
        "centre at mid-length");
  double acceleration = 0.0, motion = 0.0;
  bool falls = true;
  for (const Row& row : rod) {
    const double t = row[0];
    acceleration = std::max(acceleration, relative(row[rigid_col::acc + 2], -gravity));
    falls = printed_as(row[rigid_col::vel + 2], -gravity * (t + 0.5 * free_step), &motion) && falls;
    falls = printed_as(row[rigid_col::disp + 2], -0.5 * gravity * (t + free_step) * (t + free_step),
                       &motion) &&
            falls;
    for (int k = 0; k < 2; ++k)
      falls = falls && row[static_cast<size_t>(rigid_col::vel + k)] == 0.0;
  }
  check(f, acceleration <= 1e-12, "acceleration g");
  check(f, falls, "falls at g");
  const double kinetic = energy.back()[energy_col::rigid],
               balance = energy.back()[energy_col::balance];
  check(f, std::fabs(balance) <= 0.01 * kinetic, "energy balance within 1 %");
  figures = "mass " + figure("%.5f", mass[0]) + " kg against " + figure("%.5f", m) + "; moments " +
            figure("%.4e", inertia[0]) + " against " + figure("%.4e", across) + ", " +
            figure("%.4e", inertia[8]) + " against m R^2/2 = " + figure("%.4e", axial) +
            " (blended " + figure("%.4e", axial_blended) + "); reported values off by at most " +
            figure("%.2f", worst) + " of their rounding; acceleration off g by " +
            figure("%.1e", acceleration) + "; velocity and displacement off by at most " +
            figure("%.2f", motion) + " of the rows' rounding; energy balance " +
            figure("%.2e", balance) + " J against kinetic " + figure("%.4e", kinetic) + " J";
  return f;
}

TEST_F(RigidVerify, ConeRecordCylinderIsARigidBodyFallingAtG) {
  const std::string text = deck("component_cone_cylinder.k");
  RunResult r = run_deck("component_cone_cylinder.k", text, "cone");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::string figures;
  const Failures with = cone_failures(history("cone", "rigid.out"), history("cone", "energy.out"),
                                      report("cone"), figures);
  std::printf("cone-record cylinder: %s\n", figures.c_str());
  EXPECT_TRUE(with.empty()) << testing::PrintToString(with) << "\n" << figures;

  r = run_deck("component_cone_cylinder.k", without_keyword(text, "*COMPONENT_CYLINDER"), "none");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_FALSE(cone_failures(history("none", "rigid.out"), history("none", "energy.out"),
                             report("none"), figures)
                   .empty());
}

}  // namespace rigid_verify
