// Verification decks of the tied interfaces, connector springs, spot welds,
// rebar bond and mesh refinement through the whole program, checked on the
// files the run writes against closed forms: a bar of two meshes tied by
// *MERGE passes a wave as the one-piece bar does; a point mass on a
// connector spring swings with the period and amplitude of its oscillator
// and the spring breaks at its failure force; a spot weld pulled along its
// axis and in shear peaks at its failure force and takes its failure
// energy; a bar pulled out of a block levels at its bond strength; refined
// blocks keep their counts, mass and volume, and a refined half tied to an
// unrefined one moves rigidly and passes the wave. Each check also runs once
// without the feature under test, where it must fail, so that none passes
// vacuously; three decks are continued from a restart dump at half time
// and run on one and four threads, with the same rows. The figures measured
// are printed with the test output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "database/element_queries.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "restart/history_rows.h"
#include "run/kestova_run.h"
#include "thermal/thermal_fixture.h"

namespace tie_weld_verify {

using kestova_run::RunResult;
namespace fs = std::filesystem;
using Row = std::vector<double>;
using Failures = std::vector<std::string>;

// Runs the binary on one thread with its waiting threads asleep: the decks
// are small, and make test runs several tests side by side.
class TieWeldVerify : public kestova_run::SingleThreadRun {
 protected:
  // The deck of tests/decks/connector_verify/ as text.
  static std::string deck(const std::string& name) {
    return read(fs::path(KESTOVA_DECKS) / "connector_verify" / name);
  }

  // Writes the deck into a folder below the test's folder and runs it there.
  void run_deck(const std::string& where, const std::string& name, const std::string& text) {
    write(fs::path(where) / name, text);
    const RunResult r = run_in(where, {"i=" + name});
    ASSERT_EQ(r.exit_code, 0) << r.output;
  }

  // The data rows of a file the run in the folder wrote.
  std::vector<Row> history(const std::string& where, const std::string& file) {
    return kestova_run::number_rows(read(folder_ / where / file));
  }

  std::string text_of(const std::string& where, const std::string& file) {
    return read(folder_ / where / file);
  }
};

// A deck without a keyword and its cards; a deck with a card replaced.
std::string without(const std::string& text, const std::string& keyword) {
  return kestova_run::without_keyword(text, keyword);
}
std::string replaced(const std::string& text, const std::string& from, const std::string& to) {
  return kestova_run::replaced_once(text, from, to);
}

void check(Failures& failures, bool ok, const std::string& what) {
  if (!ok) failures.push_back(what);
}

bool failed(const Failures& failures, const std::string& what) {
  return std::find(failures.begin(), failures.end(), what) != failures.end();
}

std::string figure(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string percent(double value, double reference) {
  return figure("%+.3f %%", 100.0 * (value / reference - 1.0));
}

// Columns of "energy.out": time, internal elastic energy, ..., physical
// kinetic energy, ..., external mechanical work, ..., balance.
namespace energy_col {
constexpr int elastic = 1, kinetic = 7, work = 11, balance = 25;
}

// Value of a column at time t, linear between the rows.
double at_time(const std::vector<Row>& rows, int column, double t) {
  for (size_t i = 1; i < rows.size(); ++i)
    if (rows[i][0] >= t) {
      const double w = (t - rows[i - 1][0]) / (rows[i][0] - rows[i - 1][0]);
      return rows[i - 1][column] + w * (rows[i][column] - rows[i - 1][column]);
    }
  return rows.empty() ? 0.0 : rows.back()[column];
}

// ---------------------------------------------------------------------------
// The tied bar (tie_bar.k, tie_bar_one_piece.k, refine_tie_bar.k): steel,
// nu 0, driven at 1 m/s at x = 0; sigma = -rho c v behind the front.
constexpr double bar_rho = 7850.0, bar_e = 2.1e11;
const double bar_sigma = bar_rho * std::sqrt(bar_e / bar_rho) * 1.0;
// Element 1127 lies at x = 14 mm (before the middle); the element past it
// is 5321 in the two-mesh bar and 1406 in the others, at x = 45 mm.
constexpr int before_middle = 1127;

// Axial stress of an element over time: the mean of sig-xx over its
// integration points in "element.out".
std::map<double, double> axial_stress(const std::vector<Row>& element, int id) {
  std::map<double, std::pair<double, int>> sums;
  for (const Row& row : element)
    if (row.size() > 3 && static_cast<int>(row[1]) == id) {
      auto& s = sums[row[0]];
      s.first += row[3];
      s.second += 1;
    }
  std::map<double, double> stress;
  for (const auto& [t, s] : sums) stress[t] = s.first / s.second;
  return stress;
}

// Time the compression first reaches half the plateau (linear between the
// rows); negative when it never does.
double arrival(const std::map<double, double>& stress) {
  double t0 = 0.0, s0 = 0.0;
  for (const auto& [t, s] : stress) {
    if (-s0 < 0.5 * bar_sigma && -s >= 0.5 * bar_sigma)
      return t0 + (-0.5 * bar_sigma - s0) / (s - s0) * (t - t0);
    t0 = t;
    s0 = s;
  }
  return -1.0;
}

// Mean compression over a time window, relative to rho c v.
double mean_compression(const std::map<double, double>& stress, double from, double to) {
  double sum = 0.0;
  int n = 0;
  for (const auto& [t, s] : stress)
    if (t >= from && t <= to) sum += -s, ++n;
  return n > 0 ? sum / n / bar_sigma : 0.0;
}

struct WaveFigures {
  double arrival = -1.0;  // at the element past the middle [s]
  double behind = 0.0;    // its compression 1.5 to 4 us behind the front, / rho c v
  double reflection =
      1.0;  // change of the plateau before the middle once a reflection would be back, / rho c v
  double balance = 1.0;  // largest |balance| in the last microsecond, / the work done
  double end_time = 0.0, end_energy = 0.0;  // internal + kinetic energy at the last row
};

WaveFigures wave_figures(const std::vector<Row>& element, const std::vector<Row>& energy,
                         int past_middle) {
  WaveFigures w;
  const std::map<double, double> before = axial_stress(element, before_middle);
  const std::map<double, double> past = axial_stress(element, past_middle);
  w.arrival = arrival(past);
  if (w.arrival > 0.0) w.behind = mean_compression(past, w.arrival + 1.5e-6, w.arrival + 4.0e-6);
  // The incident plateau passes x = 14 mm from 4 us on; a reflection from
  // the middle would be back there after 9.3 us, the free end's after 20 us.
  w.reflection =
      std::fabs(mean_compression(before, 9.5e-6, 14e-6) - mean_compression(before, 4e-6, 8e-6));
  if (!energy.empty()) {
    const Row& last = energy.back();
    w.end_time = last[0];
    w.end_energy = last[energy_col::elastic] + last[energy_col::kinetic];
    double largest = 0.0;
    for (const Row& row : energy)
      if (row[0] >= last[0] - 1e-6)
        largest = std::max(largest, std::fabs(row[energy_col::balance]));
    w.balance = last[energy_col::work] > 0.0 ? largest / last[energy_col::work] : 1.0;
  }
  return w;
}

// Internal + kinetic energy of a run at time t.
double energy_at(const std::vector<Row>& energy, double t) {
  return at_time(energy, energy_col::elastic, t) + at_time(energy, energy_col::kinetic, t);
}

Failures wave_failures(const WaveFigures& w, const WaveFigures& whole,
                       const std::vector<Row>& energy, const std::vector<Row>& whole_energy,
                       std::string& figures) {
  Failures f;
  const double t = std::min(w.end_time, whole.end_time);
  const double e = energy_at(energy, t), e_whole = energy_at(whole_energy, t);
  check(f, w.arrival > 0.0 && std::fabs(w.arrival - whole.arrival) < 0.02 * whole.arrival,
        "arrival past the middle within 2 % of the one-piece bar's");
  check(f, std::fabs(w.behind - whole.behind) < 0.05 * whole.behind,
        "stress behind the front within 5 % of the one-piece bar's");
  check(f, w.reflection < 0.05, "reflection at the middle below 5 % of the incident stress");
  check(f, w.balance < 0.01, "energy balance within 1 % of the work done");
  check(f, std::fabs(e - e_whole) < 0.01 * e_whole, "energy within 1 % of the one-piece bar's");
  figures = "arrival " + figure("%.5e", w.arrival) + " s against " + figure("%.5e", whole.arrival) +
            " s (" + percent(w.arrival, whole.arrival) + "); behind the front " +
            figure("%.5f", w.behind) + " rho c v against " + figure("%.5f", whole.behind) + " (" +
            percent(w.behind, whole.behind) + "); reflection " +
            figure("%.3f %%", 100.0 * w.reflection) + "; energy balance " +
            figure("%.3f %%", 100.0 * w.balance) + " of the work; energy at " + figure("%.4e", t) +
            " s " + figure("%.5e", e) + " J against " + figure("%.5e", e_whole) + " J (" +
            percent(e, e_whole) + ")";
  return f;
}

struct WaveRun {
  WaveFigures figures;
  std::vector<Row> energy;
};

TEST_F(TieWeldVerify, BarOfTwoMeshesTiedByMergePassesTheWaveAsTheOnePieceBar) {
  run_deck("whole", "tie_bar_one_piece.k", deck("tie_bar_one_piece.k"));
  const std::vector<Row> whole_energy = history("whole", "energy.out");
  const WaveFigures whole = wave_figures(history("whole", "element.out"), whole_energy, 1406);
  std::printf(
      "one-piece bar: arrival %.5e s, behind the front %.5f rho c v, reflection %.3f %%, balance "
      "%.3f %%\n",
      whole.arrival, whole.behind, 100.0 * whole.reflection, 100.0 * whole.balance);
  ASSERT_GT(whole.arrival, 0.0);
  EXPECT_NEAR(whole.behind, 1.0, 0.05);

  const std::string text = deck("tie_bar.k");
  const std::string constraint = "    6,    2,    6,    1,  0.0,    0,    0,    0";
  const auto tied = [&](const std::string& where, const std::string& deck_text,
                        std::string& figures) {
    run_deck(where, "tie_bar.k", deck_text);
    const std::vector<Row> energy = history(where, "energy.out");
    return wave_failures(wave_figures(history(where, "element.out"), energy, 5321), whole, energy,
                         whole_energy, figures);
  };
  std::string figures;
  const Failures by_constraint = tied("constraint", text, figures);
  std::printf("tied bar, constraint: %s\n", figures.c_str());
  EXPECT_TRUE(by_constraint.empty()) << testing::PrintToString(by_constraint) << "\n" << figures;

  // Penalty ties are springs of the automatic stiffness 0.2 K / dt^2 on
  // tie masses K added to both sides: the interface is softer and heavier
  // than the bar, so the front is late and part of it is reflected. The
  // stress behind the front and the energy balance hold; the other figures
  // are printed.
  const Failures by_penalty =
      tied("penalty", replaced(text, constraint, "    6,    2,    6,    1,  0.0,    0,    0,    1"),
           figures);
  std::printf("tied bar, penalty: %s\n", figures.c_str());
  EXPECT_FALSE(failed(by_penalty, "stress behind the front within 5 % of the one-piece bar's"))
      << figures;
  EXPECT_FALSE(failed(by_penalty, "energy balance within 1 % of the work done")) << figures;

  // Without the tie the far half stays behind: no front arrives there and
  // the middle reflects the whole wave.
  const Failures untied = tied("untied", without(text, "*MERGE"), figures);
  EXPECT_TRUE(failed(untied, "arrival past the middle within 2 % of the one-piece bar's"))
      << figures;
  EXPECT_TRUE(failed(untied, "reflection at the middle below 5 % of the incident stress"))
      << figures;
}

// ---------------------------------------------------------------------------
// Point mass on a connector spring (spring_mass.k): m 10 g added, spring
// mass 2 g, k 1000 N/m, v0 0.1 m/s.
constexpr double spring_k = 1000.0, spring_mass_node = 0.010, spring_mass_own = 0.002,
                 spring_v0 = 0.1;

// Columns of "node.out": time, node, x, y, z, dx, ...; of "spring.out":
// time, spring, elongation, total force, damping force.
constexpr int node_dx = 5, spring_force = 3;

Failures oscillator_failures(const std::vector<Row>& node, std::string& figures) {
  const double omega = std::sqrt(spring_k / (spring_mass_node + 0.5 * spring_mass_own));
  const double period = 2.0 * M_PI / omega, amplitude = spring_v0 / omega;
  std::vector<double> ups;
  double largest = 0.0, smallest = 0.0;
  for (size_t i = 1; i < node.size(); ++i) {
    const double a = node[i - 1][node_dx], b = node[i][node_dx];
    largest = std::max(largest, b);
    smallest = std::min(smallest, b);
    if (a < 0.0 && b >= 0.0)
      ups.push_back(node[i - 1][0] + a / (a - b) * (node[i][0] - node[i - 1][0]));
  }
  const double measured =
      ups.size() >= 2 ? (ups.back() - ups.front()) / static_cast<double>(ups.size() - 1) : 0.0;
  Failures f;
  check(f, ups.size() >= 4, "four periods or more");
  check(f, std::fabs(measured - period) < 0.005 * period,
        "period 2 pi sqrt((m + m_s/2) / k) within 0.5 %");
  check(f,
        std::fabs(largest - amplitude) < 0.005 * amplitude &&
            std::fabs(-smallest - amplitude) < 0.005 * amplitude,
        "amplitude v0 / omega within 0.5 %");
  figures = "period " + figure("%.6e", measured) + " s against " + figure("%.6e", period) + " s (" +
            percent(measured, period) + ") over " +
            std::to_string(ups.size() > 0 ? ups.size() - 1 : 0) + " periods; amplitude +" +
            figure("%.5e", largest) + " / -" + figure("%.5e", -smallest) + " m against " +
            figure("%.5e", amplitude) + " m (" + percent(largest, amplitude) + ", " +
            percent(-smallest, amplitude) + ")";
  return f;
}

size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(TieWeldVerify, PointMassOnAConnectorSpringSwingsAndTheSpringBreaksAtItsFailureForce) {
  const std::string text = deck("spring_mass.k");
  run_deck("free", "spring_mass.k", text);
  std::string figures;
  const Failures swinging = oscillator_failures(history("free", "node.out"), figures);
  std::printf("spring: %s\n", figures.c_str());
  EXPECT_TRUE(swinging.empty()) << testing::PrintToString(swinging) << "\n" << figures;
  // Nothing does work on the oscillator: the balance of energy.out stays at
  // the initial kinetic energy 1/2 (m + m_s/2) v0^2, to the digits of the
  // file, with the spring's elastic and kinetic energy taken at the row's
  // time as the nodes' are.
  const std::vector<Row> energy = history("free", "energy.out");
  ASSERT_GT(energy.size(), 100u);
  const double initial = 0.5 * (spring_mass_node + 0.5 * spring_mass_own) * spring_v0 * spring_v0;
  double drift = 0.0;
  for (const Row& row : energy)
    drift = std::max(drift, std::fabs(row[energy_col::balance] - initial) / initial);
  std::printf("spring: largest change of the energy balance %.3e of 1/2 (m + m_s/2) v0^2\n", drift);
  EXPECT_LT(drift, 1e-4);

  // With a failure force of 0.2 N (below k times the amplitude, 0.33 N) the
  // spring breaks on its first stretch: the row of that step shows the force
  // that broke it, every later row zero, and the report says so once.
  const std::string card = "    1,    1,    2, 0.002, 1000.0, 0.0, 0.0, 0";
  run_deck("breaking", "spring_mass.k",
           replaced(text, card, "    1,    1,    2, 0.002, 1000.0, 0.0, 0.2, 0"));
  const std::vector<Row> rows = history("breaking", "spring.out");
  size_t broke = rows.size();
  for (size_t i = 0; i < rows.size() && broke == rows.size(); ++i)
    if (rows[i][spring_force] > 0.2) broke = i;
  ASSERT_LT(broke, rows.size()) << "the spring never passed its failure force";
  ASSERT_GT(broke, 0u);
  const double dt = rows[broke][0] - rows[broke - 1][0];
  const double breaking = rows[broke][spring_force];
  std::printf(
      "spring: breaks at %.6e s with %.5f N (failure force 0.2 N, at most one step of k v0 dt = "
      "%.5f N more)\n",
      rows[broke][0], breaking, spring_k * spring_v0 * dt);
  EXPECT_LE(breaking, 0.2 + spring_k * spring_v0 * dt);
  for (size_t i = broke + 1; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][2], 0.0) << rows[i][0];
    EXPECT_EQ(rows[i][spring_force], 0.0) << rows[i][0];
  }
  EXPECT_EQ(occurrences(text_of("breaking", "kestova.info"), "Spring failure at time"), 1u);

  // Without the spring the node flies off at v0.
  run_deck("no_spring", "spring_mass.k", without(text, "*CONNECTOR_SPRING"));
  const Failures flying = oscillator_failures(history("no_spring", "node.out"), figures);
  EXPECT_TRUE(failed(flying, "period 2 pi sqrt((m + m_s/2) / k) within 0.5 %")) << figures;
}

// ---------------------------------------------------------------------------
// Spot weld pulled along its axis and in shear (weld_pull.k): Fn 20 N,
// Ft 15 N, Wn = Wt = 0.1 mJ.
// Columns of "spot_weld.out": time, list, elastic energy, dissipated energy,
// largest tensile force, largest shear force, largest damage, failed welds.
namespace weld_col {
constexpr int dissipated = 3, tensile = 4, shear = 5, failed = 7;
}

Failures weld_failures(const std::vector<Row>& weld, const std::vector<Row>& energy,
                       int force_column, double peak, double work, std::string& figures) {
  double largest = 0.0, balance = 0.0;
  for (const Row& row : weld) largest = std::max(largest, row[force_column]);
  const double w = energy.empty() ? 0.0 : energy.back()[energy_col::work];
  for (const Row& row : energy) balance = std::max(balance, std::fabs(row[energy_col::balance]));
  const double dissipated = weld.empty() ? 0.0 : weld.back()[weld_col::dissipated];
  Failures f;
  check(f, std::fabs(largest - peak) < 0.02 * peak, "peak force within 2 %");
  check(f,
        !weld.empty() && weld.back()[force_column] == 0.0 && weld.back()[weld_col::failed] == 1.0,
        "the weld fails and its force falls to 0");
  check(f, std::fabs(dissipated - work) < 0.02 * work,
        "dissipated energy within 2 % of the failure energy");
  check(f, w > 0.0 && balance < 0.01 * w, "energy balance within 1 % of the work done");
  figures = "peak " + figure("%.5f", largest) + " N against " + figure("%.1f", peak) + " N (" +
            percent(largest, peak) + "); dissipated " + figure("%.5e", dissipated) + " J against " +
            figure("%.1e", work) + " J (" + percent(dissipated, work) + "); largest |balance| " +
            figure("%.3e", balance) + " J of the work " + figure("%.5e", w) + " J (" +
            figure("%.4f %%", w > 0.0 ? 100.0 * balance / w : 0.0) + ")";
  return f;
}

TEST_F(TieWeldVerify, SpotWeldPulledAlongItsAxisAndInShearPeaksAtItsFailureForces) {
  const std::string text = deck("weld_pull.k");
  std::string figures;
  run_deck("normal", "weld_pull.k", text);
  const Failures normal =
      weld_failures(history("normal", "spot_weld.out"), history("normal", "energy.out"),
                    weld_col::tensile, 20.0, 1e-4, figures);
  std::printf("spot weld, along its axis: %s\n", figures.c_str());
  EXPECT_TRUE(normal.empty()) << testing::PrintToString(normal) << "\n" << figures;

  // In shear: the upper face pulled along x, held in y and z.
  const std::string shear_text =
      replaced(replaced(text, "    1,    2,    4,    0,    0,    0,   0.0,   0.0",
                        "    1,    2,    5,    0,    0,    0,   0.0,   0.0"),
               "    1,    3,    5,  1.0,    0", "    1,    1,    5,  1.0,    0");
  run_deck("shear", "weld_pull.k", shear_text);
  const Failures shear =
      weld_failures(history("shear", "spot_weld.out"), history("shear", "energy.out"),
                    weld_col::shear, 15.0, 1e-4, figures);
  std::printf("spot weld, in shear: %s\n", figures.c_str());
  EXPECT_TRUE(shear.empty()) << testing::PrintToString(shear) << "\n" << figures;

  // Without the weld nothing holds the plates.
  run_deck("no_weld", "weld_pull.k", without(text, "*CONNECTOR_SPOT_WELD"));
  const Failures loose =
      weld_failures({}, history("no_weld", "energy.out"), weld_col::tensile, 20.0, 1e-4, figures);
  EXPECT_TRUE(failed(loose, "peak force within 2 %")) << figures;
}

// ---------------------------------------------------------------------------
// Bar pulled out of a block (rebar_pullout.k): d 4 mm, tauf 1 MPa, L 40 mm
// in the block in trusses of h = 10 mm, l = 10 mm protruding.
constexpr double rebar_d = 0.004, rebar_tauf = 1.0e6, rebar_l_in = 0.040, rebar_h = 0.010,
                 rebar_l_out = 0.010;

// Columns of "sensor_rebar.out": time, sensor, x, y, z, vx, vy, vz, sig,
// tau, Fn, Ft, eps, rate, dmg, slip; of "rebar.out": time, part, mass, Wk,
// We, Wp, Ws.
namespace rebar_col {
constexpr int tau = 9, axial_force = 10, slip = 15, bond_energy = 6;
}

std::vector<Row> sensor_rows(const std::vector<Row>& rows, int sensor) {
  std::vector<Row> out;
  for (const Row& row : rows)
    if (static_cast<int>(row[1]) == sensor) out.push_back(row);
  return out;
}

Failures pullout_failures(const std::vector<Row>& sensors, const std::vector<Row>& rebar,
                          std::string& figures) {
  const std::vector<Row> truss = sensor_rows(sensors, 1), far_end = sensor_rows(sensors, 2);
  if (truss.size() < 100 || far_end.size() < 100 || rebar.size() < 100)
    return {"too few history rows"};
  // The level over the second half of the run, when every node slides.
  double sum = 0.0, low = 1e30, high = 0.0;
  int n = 0;
  for (const Row& row : truss)
    if (row[0] >= 1.5e-3) {
      sum += row[rebar_col::axial_force], ++n;
      low = std::min(low, row[rebar_col::axial_force]);
      high = std::max(high, row[rebar_col::axial_force]);
    }
  const double level = sum / n;
  // The exit node (on the face x = L, half an inner truss and half the
  // protruding truss) slides out of the block with its first slip and is
  // no longer coupled: the nodes that stay in the block hold the bar.
  const double all_nodes = rebar_tauf * M_PI * rebar_d * (rebar_l_in + 0.5 * rebar_l_out);
  const double staying = rebar_tauf * M_PI * rebar_d * (rebar_l_in - 0.5 * rebar_h);
  bool growing = true;
  for (size_t i = 1; i < rebar.size(); ++i)
    growing = growing && rebar[i][rebar_col::bond_energy] >= rebar[i - 1][rebar_col::bond_energy];
  const Row& last = far_end.back();
  Failures f;
  check(f, std::fabs(level - staying) < 0.05 * staying,
        "the force levels at the bond of the coupled nodes within 5 %");
  check(f, std::fabs(low - staying) < 0.05 * staying && std::fabs(high - staying) < 0.05 * staying,
        "every row of the level within 5 %");
  check(f, last[rebar_col::slip] > 0.0 && last[rebar_col::tau] == rebar_tauf,
        "the far end slips at tauf");
  check(f, growing && rebar.back()[rebar_col::bond_energy] > 0.0, "the bond energy grows");
  figures = "level " + figure("%.3f", level) + " N (" + figure("%.3f", low) + " .. " +
            figure("%.3f", high) + ") against tauf pi d (L - h/2) = " + figure("%.3f", staying) +
            " N (" + percent(level, staying) +
            ") and tauf pi d (L + l/2) = " + figure("%.3f", all_nodes) + " N (" +
            percent(level, all_nodes) + "); far end: slip " +
            figure("%.4e", last[rebar_col::slip]) + " m, bond stress " +
            figure("%.4e", last[rebar_col::tau]) + " Pa; bond energy " +
            figure("%.4e", rebar.back()[rebar_col::bond_energy]) + " J";
  return f;
}

TEST_F(TieWeldVerify, BarPulledOutOfABlockLevelsAtItsBondStrength) {
  const std::string text = deck("rebar_pullout.k");
  run_deck("slipping", "rebar_pullout.k", text);
  std::string figures;
  const Failures slipping = pullout_failures(history("slipping", "sensor_rebar.out"),
                                             history("slipping", "rebar.out"), figures);
  std::printf("rebar pull-out: %s\n", figures.c_str());
  EXPECT_TRUE(slipping.empty()) << testing::PrintToString(slipping) << "\n" << figures;

  // With tauf 0 (no bond failure) the bar stays bonded and the force keeps
  // rising with the pull.
  run_deck("bonded", "rebar_pullout.k",
           replaced(text, "    6, 0.0, 0.0, 0.0, 1.0e6, 0", "    6, 0.0, 0.0, 0.0, 0.0, 0"));
  const std::vector<Row> sensors = history("bonded", "sensor_rebar.out");
  const Failures bonded = pullout_failures(sensors, history("bonded", "rebar.out"), figures);
  EXPECT_TRUE(failed(bonded, "the force levels at the bond of the coupled nodes within 5 %"))
      << figures;
  EXPECT_TRUE(failed(bonded, "the far end slips at tauf")) << figures;
  for (const Row& row : sensors) EXPECT_EQ(row[rebar_col::slip], 0.0) << row[0];
}

// ---------------------------------------------------------------------------
// *REFINE on blocks of 2 x 2 x 2 mm (refine_*_level*.k): the counts, the
// mass and the volume against the same deck without *REFINE.

// Column of part.out: time, part, volume, mass.
constexpr int part_volume = 2, part_mass = 3;

// The count after a label of the run report ("  Linear hexahedra   64").
long report_count(const std::string& report, const std::string& label) {
  const size_t at = report.find("  " + label);
  if (at == std::string::npos) return -1;
  return std::strtol(report.c_str() + at + 2 + label.size(), nullptr, 10);
}

long report_nodes(const std::string& report) {
  const size_t at = report.find("[ NUMBER OF NODES ]");
  return at == std::string::npos ? -1 : std::strtol(report.c_str() + at + 19, nullptr, 10);
}

TEST_F(TieWeldVerify, RefinedBlocksKeepTheirMassAndVolume) {
  const struct {
    const char* deck;
    long elements, hexahedra_before, nodes;
  } cases[] = {
      // level L splits a hexahedron into L^3; the 2 x 2 x 2 block gets a
      // grid of (2L + 1)^3 nodes
      {"refine_hex_level2.k", 64, 8, 125},
      {"refine_hex_level3.k", 216, 8, 343},
      // a tetrahedron into 4 hexahedra, a prism into 6
      {"refine_tet_level2.k", 48 * 4, 0, -1},
      {"refine_prism_level2.k", 16 * 6, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deck);
    const std::string text = deck(c.deck);
    run_deck("refined", c.deck, text);
    const std::string report = text_of("refined", "kestova.info");
    const std::vector<Row> refined = history("refined", "part.out");
    run_deck("plain", c.deck, without(text, "*REFINE"));
    const std::vector<Row> plain = history("plain", "part.out");
    const std::string plain_report = text_of("plain", "kestova.info");
    ASSERT_FALSE(refined.empty());
    ASSERT_FALSE(plain.empty());
    std::printf(
        "%s: %ld linear hexahedra, %ld nodes (unrefined %ld elements, %ld nodes); volume %.5e "
        "against %.5e "
        "m3, mass %.5e against %.5e kg\n",
        c.deck, report_count(report, "Linear hexahedra"), report_nodes(report),
        report_count(plain_report, "Number of elements"), report_nodes(plain_report),
        refined.front()[part_volume], plain.front()[part_volume], refined.front()[part_mass],
        plain.front()[part_mass]);
    EXPECT_EQ(report_count(report, "Linear hexahedra"), c.elements);
    EXPECT_EQ(report_count(report, "Number of elements"), c.elements);
    if (c.nodes > 0) {
      EXPECT_EQ(report_nodes(report), c.nodes);
    }
    EXPECT_EQ(report_count(plain_report, "Linear hexahedra"), c.hexahedra_before);
    // part.out carries five digits, the report its mass as written: both as
    // the unrefined block's, and the volume that of the block, 8 mm3.
    EXPECT_EQ(refined.front()[part_volume], plain.front()[part_volume]);
    EXPECT_EQ(refined.front()[part_mass], plain.front()[part_mass]);
    EXPECT_NEAR(refined.front()[part_volume], 8e-9, 1e-14);
    const size_t mass_at = report.find("  Mass   "), plain_mass_at = plain_report.find("  Mass   ");
    ASSERT_NE(mass_at, std::string::npos);
    EXPECT_EQ(
        report.substr(mass_at, report.find('\n', mass_at) - mass_at),
        plain_report.substr(plain_mass_at, plain_report.find('\n', plain_mass_at) - plain_mass_at));
  }
}

// Exact volume of the model's linear hexahedra from their nodes: the
// trilinear Jacobian integrated with the 2 x 2 x 2 Gauss rule at 1/sqrt(3),
// which is exact for it.
double exact_hexahedra_volume() {
  const double g = 1.0 / std::sqrt(3.0);
  const double corner[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                               {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  double volume = 0.0;
  for (int32_t e = 1; e <= element_count[family_hexl]; ++e) {
    int32_t family = 2, nodes[64] = {};
    ELEMENT_NODES(&e, &family, nodes);
    for (int p = 0; p < 8; ++p) {
      const double at[3] = {corner[p][0] * g, corner[p][1] * g, corner[p][2] * g};
      double j[3][3] = {};
      for (int k = 0; k < 8; ++k) {
        const double* c = corner[k];
        const double d[3] = {0.125 * c[0] * (1 + c[1] * at[1]) * (1 + c[2] * at[2]),
                             0.125 * c[1] * (1 + c[0] * at[0]) * (1 + c[2] * at[2]),
                             0.125 * c[2] * (1 + c[0] * at[0]) * (1 + c[1] * at[1])};
        for (int r = 0; r < 3; ++r)
          for (int col = 0; col < 3; ++col)
            j[r][col] += d[r] * ra[ip_node_coord + 3 * int64_t{nodes[k] - 1} + col];
      }
      volume += j[0][0] * (j[1][1] * j[2][2] - j[1][2] * j[2][1]) -
                j[0][1] * (j[1][0] * j[2][2] - j[1][2] * j[2][0]) +
                j[0][2] * (j[1][0] * j[2][1] - j[1][1] * j[2][0]);
    }
  }
  return volume;
}

// The same blocks set up by the program (a set-up run), their totals summed
// over the model in full precision: the volume of every element (the sum of
// its point volumes), the mass of every node and the exact volume of the
// hexahedra.
class RefinedTotals : public thermal_test::ThermalSetupTest {};

TEST_F(RefinedTotals, MassAndVolumeOfTheRefinedBlocksAreTheUnrefinedBlocksToRounding) {
  const auto totals = [] {
    double volume = 0.0, mass = 0.0;
    for (int32_t f = 1; f <= 9; ++f)
      for (int32_t e = 1; e <= element_count[f]; ++e) volume += ELEMENT_VOLUME(&e, &f);
    for (int32_t n = 0; n < n_nodes; ++n) mass += ra[ip_node_mass + n];
    thermal_test::keep("volume", volume);
    thermal_test::keep("mass", mass);
    thermal_test::keep("exact", exact_hexahedra_volume());
  };
  const double block = 8e-9;
  for (const char* name : {"refine_hex_level2.k", "refine_hex_level3.k", "refine_prism_level2.k",
                           "refine_tet_level2.k"}) {
    SCOPED_TRACE(name);
    const std::string text = read(fs::path(KESTOVA_DECKS) / "connector_verify" / name);
    auto refined = after_setup(text, totals);
    auto plain = after_setup(without(text, "*REFINE"), totals);
    ASSERT_EQ(refined["exit"], 0.0) << screen();
    ASSERT_EQ(plain["exit"], 0.0) << screen();
    std::printf(
        "%s: element volumes %.17g against %.17g m3 (%+.2e), exact volume of the hexahedra %.17g "
        "(%+.2e), "
        "mass %.17g against %.17g kg (%+.2e)\n",
        name, refined["volume"], plain["volume"], refined["volume"] / plain["volume"] - 1.0,
        refined["exact"], refined["exact"] / block - 1.0, refined["mass"], plain["mass"],
        refined["mass"] / plain["mass"] - 1.0);
    std::fflush(stdout);
    // The children fill the block exactly.
    EXPECT_NEAR(refined["exact"], block, 1e-12 * block);
    EXPECT_NEAR(plain["volume"], block, 1e-12 * block);
    EXPECT_NEAR(plain["mass"], 7850.0 * block, 1e-12 * 7850.0 * block);
    // The hexahedra integrate their volume at the points +-0.57735, exact
    // while the Jacobian has no square terms, as in the children of the
    // hexahedra and of these upright prisms. A tetrahedron's children have
    // them: their volume (and mass) fall short of the block's by the error
    // of the five-digit rule, about 4e-8 (printed above).
    if (std::string(name) != "refine_tet_level2.k") {
      EXPECT_NEAR(refined["volume"], plain["volume"], 1e-12 * plain["volume"]);
      EXPECT_NEAR(refined["mass"], plain["mass"], 1e-12 * plain["mass"]);
    }
  }
}

// Largest strain component of the listed elements in "element.out"
// (columns 9 to 14).
double largest_strain(const std::vector<Row>& element) {
  double largest = 0.0;
  for (const Row& row : element)
    for (int c = 9; c <= 14 && c < static_cast<int>(row.size()); ++c)
      largest = std::max(largest, std::fabs(row[c]));
  return largest;
}

TEST_F(TieWeldVerify, RefinedHalfTiedToAnUnrefinedHalfMovesRigidlyAndPassesTheWave) {
  run_deck("whole", "tie_bar_one_piece.k", deck("tie_bar_one_piece.k"));
  const std::vector<Row> whole_energy = history("whole", "energy.out");
  const WaveFigures whole = wave_figures(history("whole", "element.out"), whole_energy, 1406);

  const std::string text = deck("refine_tie_bar.k");
  run_deck("refined", "refine_tie_bar.k", text);
  const std::vector<Row> energy = history("refined", "energy.out");
  std::string figures;
  const Failures wave = wave_failures(wave_figures(history("refined", "element.out"), energy, 1406),
                                      whole, energy, whole_energy, figures);
  std::printf("refined half: %s\n", figures.c_str());
  EXPECT_TRUE(wave.empty()) << testing::PrintToString(wave) << "\n" << figures;
  const std::string report = text_of("refined", "kestova.info");
  EXPECT_EQ(report_count(report, "Linear hexahedra"), 30 * 9 + 30 * 9 * 8);

  // Thrown as a whole at (1, 0.5, -0.25) m/s with nothing holding it, for
  // 3 us: no strain anywhere, and the kinetic energy stays.
  const std::string thrown = replaced(without(text, "*BC_MOTION"), "*TIME\n   1.4e-5\n",
                                      "*INITIAL_VELOCITY\n  100,    0,   1.0, 0.5, -0.25,  0.0, "
                                      "0.0, 0.0\n  0.0, 0.0, 0.0,  0.0, 0.0, 0.0\n"
                                      "*TIME\n   3.0e-6\n");
  run_deck("thrown", "refine_tie_bar.k", thrown);
  const std::vector<Row> thrown_energy = history("thrown", "energy.out");
  ASSERT_GT(thrown_energy.size(), 20u);  // a row every step
  const double kinetic = thrown_energy.front()[energy_col::kinetic];
  double drift = 0.0;
  for (const Row& row : thrown_energy)
    drift = std::max(drift, std::fabs(row[energy_col::kinetic] - kinetic) / kinetic);
  const double strain = largest_strain(history("thrown", "element.out"));
  std::printf("refined half thrown: largest strain %.3e, kinetic energy %.5e J, drift %.2e\n",
              strain, kinetic, drift);
  EXPECT_NEAR(kinetic, 0.5 * bar_rho * 0.060 * 9e-6 * (1.0 + 0.25 + 0.0625), 1e-4 * kinetic);
  EXPECT_LT(strain, 1e-12);
  EXPECT_LT(drift, 1e-5);

  // Unrefined (one step), the far half keeps its 1 mm elements: the counts
  // differ.
  run_deck("unrefined", "refine_tie_bar.k",
           replaced(without(text, "*REFINE"), "*TIME\n   1.4e-5\n", "*TIME\n   1.0e-7\n"));
  EXPECT_NE(report_count(text_of("unrefined", "kestova.info"), "Linear hexahedra"),
            30 * 9 + 30 * 9 * 8);
}

// ---------------------------------------------------------------------------
// Restart at half time and thread counts: the tied bar, the spring and the
// pull-out.
struct RestartDeck {
  const char* name;
  const char* output_card;   // the deck's *OUTPUT card
  const char* dump_at_half;  // the same with a dump interval of half the end time
  std::vector<std::string> files;
};

TEST_F(TieWeldVerify, RestartAtHalfTimeAndFourThreadsGiveTheRowsOfTheWholeRun) {
  const RestartDeck decks[] = {
      {"tie_bar.k",
       "   1.4e-5, 2.0e-8, 1.0",
       "   1.4e-5, 2.0e-8, 7.0e-6",
       {"element.out", "energy.out", "merge.out"}},
      {"spring_mass.k",
       "  0.105, 1.0e-4, 1.0",
       "  0.105, 1.0e-4, 0.0525",
       {"node.out", "spring.out", "energy.out"}},
      {"rebar_pullout.k",
       "   3.0e-3, 5.0e-6, 1.0",
       "   3.0e-3, 5.0e-6, 1.5e-3",
       {"sensor_rebar.out", "rebar.out", "energy.out"}},
  };
  for (const RestartDeck& d : decks) {
    SCOPED_TRACE(d.name);
    const std::string text = replaced(deck(d.name), d.output_card, d.dump_at_half);
    run_deck("whole", d.name, text);
    fs::create_directories(folder_ / "restarted");
    bring_result_states("whole", "restarted");
    const RunResult r = run_in("restarted", {"d=../whole/kestova_database1.bin"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    for (const std::string& file : d.files) {
      const std::string whole = restart_history::history_bytes(folder_ / "whole" / file);
      EXPECT_GT(kestova_run::number_rows(whole).size(), 100u) << file;
      EXPECT_TRUE(restart_history::history_bytes(folder_ / "restarted" / file) == whole)
          << file << " differs from the uninterrupted run's";
    }
    // One thread against four, every loop shared out however small.
    write(d.name, text);
    expect_same_histories_on_thread_counts(d.name, d.files, 100, 4);
    ::setenv("OMP_NUM_THREADS", "1", 1);
    fs::remove_all(folder_ / "whole");
    fs::remove_all(folder_ / "restarted");
  }
}

}  // namespace tie_weld_verify
