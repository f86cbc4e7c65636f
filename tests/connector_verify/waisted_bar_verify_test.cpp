// The waisted bar through the whole program (tests/decks/verify/
// waisted_bar.k, written by tools/waisted-bar-deck): a bar of elastic-
// perfectly plastic metal (yield 1.1 GPa) with a Cockcroft-Latham damage
// property (Wc = 0.05 yield) that splits nodes (failure type 2), its width
// narrowing along arcs of 20 widths' radius to a 2 x 2 mm waist, pulled
// apart at both ends by a ramped speed far below the wave speed. Checked on
// the files the run writes against what a quasi-static uniaxial pull gives:
// - the end reactions of "prescribed.out" rise to yield x the waist's area
//   (within 5 %) and hold there until the waist cracks;
// - they fall below 5 % of it when the points on the crack plane have the
//   plastic strain Wc / yield (within 10 %): there sigma_1 = yield, so the
//   Cockcroft-Latham integral reaches Wc at that strain (the small strain
//   keeps necking out);
// - every node that came apart lies in the waist; the last result state
//   holds 2 fragments, each one side of the crack, whose masses add up to
//   the bar's (within 1e-4, single-precision sums) and whose spins are
//   finite;
// - the balance of "energy.out" stays within 1 % of the peak internal
//   energy in every row, through the splitting steps and after them.
// The same deck with the damage eroding elements instead (failure type 1)
// parts the bar too, but splits no node: it must fail the fragment and
// crack checks, so that they cannot pass vacuously. The figures measured
// are printed with the test output. make bench runs the same checks on a
// finer bar (tools/waisted-bar-deck FILE 2, named by KESTOVA_WAISTED_BAR).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace waisted_bar_verify {

namespace fs = std::filesystem;
using kestova_run::RunResult;
using Row = std::vector<double>;

// The deck's data (tools/waisted-bar-deck).
constexpr double yield_stress = 1.1e9, density = 4430.0;
constexpr double waist_area = 2e-3 * 2e-3;
constexpr double critical_strain = 0.05;  // Wc / yield
constexpr double waist_half_length = 6.3e-3;  // the arcs end at |x| = 6.3 mm

// ---- The deck's mesh, for the bar's mass -------------------------------

struct Mesh {
  std::map<int32_t, std::array<double, 3>> nodes;
  std::vector<std::array<int32_t, 8>> hexahedra;
};

Mesh read_mesh(const std::string& deck) {
  Mesh mesh;
  std::istringstream lines(deck);
  std::string keyword;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '*') {
      keyword = line;
      continue;
    }
    std::replace(line.begin(), line.end(), ',', ' ');
    std::istringstream fields(line);
    if (keyword == "*NODE") {
      int32_t id = 0;
      std::array<double, 3> x{};
      fields >> id >> x[0] >> x[1] >> x[2];
      mesh.nodes[id] = x;
    } else if (keyword == "*ELEMENT_SOLID") {
      int32_t id = 0, part = 0;
      std::array<int32_t, 8> n{};
      fields >> id >> part;
      for (int32_t& k : n) fields >> k;
      mesh.hexahedra.push_back(n);
    }
  }
  return mesh;
}

// Volume of a hexahedron with plane faces: six tetrahedra about the
// diagonal from corner 1 to corner 7, each face split along a diagonal.
double hexahedron_volume(const Mesh& mesh, const std::array<int32_t, 8>& n) {
  auto at = [&](int k) { return mesh.nodes.at(n[static_cast<size_t>(k)]); };
  auto tetrahedron = [&](int a, int b, int c, int d) {
    const auto pa = at(a), pb = at(b), pc = at(c), pd = at(d);
    double u[3], v[3], w[3];
    for (int i = 0; i < 3; ++i) {
      u[i] = pb[i] - pa[i];
      v[i] = pc[i] - pa[i];
      w[i] = pd[i] - pa[i];
    }
    return (u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
            u[2] * (v[0] * w[1] - v[1] * w[0])) / 6.0;
  };
  return std::fabs(tetrahedron(0, 1, 2, 6) + tetrahedron(0, 2, 3, 6) + tetrahedron(0, 3, 7, 6) +
                   tetrahedron(0, 7, 4, 6) + tetrahedron(0, 4, 5, 6) + tetrahedron(0, 5, 1, 6));
}

// ---- The result database (uncompressed): state blocks by kind ----------

std::vector<std::string> state_blocks(const std::string& bytes) {
  std::vector<std::string> blocks;
  size_t at = 0;
  while (at + 4 <= bytes.size()) {
    int32_t length = 0;
    std::memcpy(&length, bytes.data() + at, 4);
    if (length < 12 || at + static_cast<size_t>(length) > bytes.size()) break;
    blocks.push_back(bytes.substr(at + 4, static_cast<size_t>(length) - 4));
    at += static_cast<size_t>(length);
  }
  return blocks;
}

template <typename T>
T word(const std::string& body, size_t offset) {
  T v{};
  if (offset + sizeof(T) <= body.size()) std::memcpy(&v, body.data() + offset, sizeof(T));
  return v;
}

// Node coordinates of a state (block 1007, quantity 2000: x, y, z doubles
// after the 40-byte name), in the database's node order.
std::vector<std::array<double, 3>> state_coordinates(const std::vector<std::string>& blocks) {
  std::vector<std::array<double, 3>> x;
  for (const std::string& b : blocks) {
    if (word<int32_t>(b, 0) != 1007 || word<int32_t>(b, 8) != 2000) continue;
    for (size_t at = 52; at + 24 <= b.size(); at += 24)
      x.push_back({word<double>(b, at), word<double>(b, at + 8), word<double>(b, at + 16)});
  }
  return x;
}

struct Fragment {
  float mass = 0.0f;
  std::array<float, 3> spin{};
  std::vector<int32_t> elements;
};

// Fragment blocks (1053): number, mass, a zero, velocity, centre, spin,
// then the user IDs of the fragment's elements.
std::vector<Fragment> state_fragments(const std::vector<std::string>& blocks) {
  std::vector<Fragment> fragments;
  for (const std::string& b : blocks) {
    if (word<int32_t>(b, 0) != 1053) continue;
    Fragment f;
    f.mass = word<float>(b, 16);
    for (size_t k = 0; k < 3; ++k) f.spin[k] = word<float>(b, 48 + 4 * k);
    for (size_t at = 60; at + 4 <= b.size(); at += 4) f.elements.push_back(word<int32_t>(b, at));
    fragments.push_back(f);
  }
  return fragments;
}

// ---- The checks ----------------------------------------------------------

struct Figures {
  double peak_left = 0.0, peak_right = 0.0;  // largest reaction before the fall, / (yield x area)
  double fall_time = -1.0;                   // first row of the right end below 5 % after the rise
  double crack_strain = 0.0;                 // mean plastic strain of the crack-plane points at the fall
  double crack_strain_min = 0.0, crack_strain_max = 0.0;
  double peak_internal = 0.0, worst_balance = 0.0;
  size_t fragments = 0;
  double fragment_mass = 0.0, bar_mass = 0.0;
  bool spins_finite = true;
  std::set<double> opened_x;  // x of the node groups whose copies came apart
  bool sides_apart = false;   // each fragment lies on one side of x = 0
};

using Failures = std::vector<std::string>;

Failures failed_checks(const Figures& f) {
  Failures failures;
  auto check = [&](bool ok, const char* what) {
    if (!ok) failures.push_back(what);
  };
  check(std::fabs(f.peak_left - 1.0) <= 0.05 && std::fabs(f.peak_right - 1.0) <= 0.05, "peak reaction");
  check(f.fall_time > 0.0, "reaction falls");
  check(f.fall_time > 0.0 && std::fabs(f.crack_strain / critical_strain - 1.0) <= 0.10, "strain at the fall");
  check(!f.opened_x.empty(), "nodes split");
  check(!f.opened_x.empty() && std::fabs(*f.opened_x.begin()) <= waist_half_length &&
            std::fabs(*f.opened_x.rbegin()) <= waist_half_length,
        "opened faces in the waist");
  check(f.fragments == 2 && f.sides_apart, "two fragments");
  check(f.fragments > 0 && std::fabs(f.fragment_mass / f.bar_mass - 1.0) <= 1e-4, "fragment mass");
  check(f.spins_finite, "finite spins");
  check(f.peak_internal > 0.0 && f.worst_balance <= 0.01 * f.peak_internal, "energy balance");
  return failures;
}

class WaistedBar : public kestova_run::SingleThreadRun {
 protected:
  static std::string deck() { return read(fs::path(KESTOVA_DECKS) / "verify" / "waisted_bar.k"); }

  Figures run_and_measure(const std::string& where, const std::string& text) {
    Figures f;
    write(fs::path(where) / "bar.k", text);
    const RunResult r = run_in(where, {"i=bar.k"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    const fs::path out = folder_ / where;
    measure_reactions(read(out / "prescribed.out"), f);
    measure_crack_strain(read(out / "element.out"), f);
    measure_energy(read(out / "energy.out"), f);
    measure_fragments(out, read_mesh(text), f);
    return f;
  }

  // Rows: time, entry, |F|, |M|, |u|, |v|, F, M, u, v. The reaction pulling
  // end 2 (+x) back is +Fx, end 1's is -Fx.
  static void measure_reactions(const std::string& text, Figures& f) {
    const double load = yield_stress * waist_area;
    std::map<int, std::vector<std::pair<double, double>>> ends;
    for (const Row& row : kestova_run::number_rows(text))
      if (row.size() >= 7) ends[static_cast<int>(row[1])].push_back({row[0], (row[1] == 1 ? -1.0 : 1.0) * row[6]});
    for (int end : {1, 2}) {
      double peak = 0.0, fall = -1.0;
      bool risen = false;
      for (const auto& [t, reaction] : ends[end]) {
        risen = risen || reaction > 0.5 * load;
        if (risen && reaction < 0.05 * load) {
          fall = t;
          break;
        }
        peak = std::max(peak, reaction);
      }
      (end == 1 ? f.peak_left : f.peak_right) = peak / load;
      if (end == 2) f.fall_time = fall;
    }
  }

  // element.out holds the two element layers at x = 0, the layer x < 0
  // first (the lower IDs). A point sits next to the corner of its number:
  // the points on the plane x = 0 are 2, 3, 6, 7 of the layer below it and
  // 1, 4, 5, 8 of the layer above; their damage drives the split records
  // of the nodes on that plane. Columns: time, element, point, 6 stresses,
  // 6 strains, volume, plastic strain, damage.
  static void measure_crack_strain(const std::string& text, Figures& f) {
    if (f.fall_time < 0.0) return;
    std::map<double, std::vector<Row>> rows;
    std::set<int> elements;
    for (const Row& row : kestova_run::number_rows(text)) {
      if (row.size() < 18) continue;
      rows[row[0]].push_back(row);
      elements.insert(static_cast<int>(row[1]));
    }
    if (rows.empty()) return;
    const int first_above = *std::next(elements.begin(), static_cast<long>(elements.size() / 2));
    auto at_fall = rows.lower_bound(f.fall_time - 1e-12);
    if (at_fall == rows.end()) at_fall = std::prev(rows.end());
    double sum = 0.0, low = 1e9, high = -1e9;
    int count = 0;
    for (const Row& row : at_fall->second) {
      const int point = static_cast<int>(row[2]);
      const bool above = static_cast<int>(row[1]) >= first_above;
      const bool on_plane = above ? (point == 1 || point == 4 || point == 5 || point == 8)
                                  : (point == 2 || point == 3 || point == 6 || point == 7);
      if (!on_plane) continue;
      sum += row[16];
      low = std::min(low, row[16]);
      high = std::max(high, row[16]);
      ++count;
    }
    if (count == 0) return;
    f.crack_strain = sum / count;
    f.crack_strain_min = low;
    f.crack_strain_max = high;
  }

  // Internal energy: columns 2 to 6 (elastic, plastic, thermal, chemical,
  // fracture); the balance is the last column.
  static void measure_energy(const std::string& text, Figures& f) {
    for (const Row& row : kestova_run::number_rows(text)) {
      if (row.size() < 26) continue;
      f.peak_internal = std::max(f.peak_internal, row[1] + row[2] + row[3] + row[4] + row[5]);
      f.worst_balance = std::max(f.worst_balance, std::fabs(row.back()));
    }
  }

  // The last result state against the first: the copies of a node lie on
  // one another until a crack parts them.
  static void measure_fragments(const fs::path& out, const Mesh& mesh, Figures& f) {
    for (const auto& n : mesh.hexahedra) f.bar_mass += density * hexahedron_volume(mesh, n);
    int last = 0;
    char name[32];
    for (;; ++last) {
      std::snprintf(name, sizeof name, "kestova_%04d.kes", last + 1);
      if (!fs::exists(out / name)) break;
    }
    std::snprintf(name, sizeof name, "kestova_%04d.kes", last);
    const auto first_blocks = state_blocks(read(out / "kestova_0000.kes"));
    const auto last_blocks = state_blocks(read(out / name));
    const auto x0 = state_coordinates(first_blocks), x1 = state_coordinates(last_blocks);
    std::map<std::array<long long, 3>, std::vector<size_t>> places;
    for (size_t i = 0; i < x0.size(); ++i)
      places[{std::llround(x0[i][0] * 1e9), std::llround(x0[i][1] * 1e9), std::llround(x0[i][2] * 1e9)}].push_back(i);
    for (const auto& [place, copies] : places) {
      double apart = 0.0;
      for (size_t a : copies)
        for (size_t b : copies)
          if (a < x1.size() && b < x1.size())
            for (int k = 0; k < 3; ++k) apart = std::max(apart, std::fabs(x1[a][k] - x1[b][k]));
      if (apart > 1e-9) f.opened_x.insert(static_cast<double>(place[0]) * 1e-9);
    }
    const auto fragments = state_fragments(last_blocks);
    f.fragments = fragments.size();
    // Element IDs run along x; the first half of them lie at x < 0.
    const int32_t half = static_cast<int32_t>(mesh.hexahedra.size() / 2);
    f.sides_apart = !fragments.empty();
    for (const Fragment& fragment : fragments) {
      f.fragment_mass += fragment.mass;
      for (float s : fragment.spin) f.spins_finite = f.spins_finite && std::isfinite(s);
      const bool below = !fragment.elements.empty() && fragment.elements.front() <= half;
      for (int32_t e : fragment.elements) f.sides_apart = f.sides_apart && ((e <= half) == below);
      f.sides_apart = f.sides_apart && fragment.elements.size() == static_cast<size_t>(half);
    }
  }

  static void print(const char* name, const Figures& f) {
    std::printf("waisted bar (%s): peak reaction %.4f (left) %.4f (right) of yield x waist area; "
                "falls below 5 %% at %.4g s; crack-plane plastic strain then %.4f (%.4f to %.4f), "
                "%.3f of Wc / yield; balance %.4g J of peak internal %.4g J (%.3f %%); "
                "%zu fragments, mass %.7g of the bar's %.7g kg (%.2g); opened at x (mm):",
                name, f.peak_left, f.peak_right, f.fall_time, f.crack_strain, f.crack_strain_min,
                f.crack_strain_max, f.crack_strain / critical_strain, f.worst_balance, f.peak_internal,
                100.0 * f.worst_balance / std::max(f.peak_internal, 1e-30), f.fragments, f.fragment_mass,
                f.bar_mass, f.bar_mass > 0.0 ? f.fragment_mass / f.bar_mass - 1.0 : 0.0);
    for (double x : f.opened_x) std::printf(" %.3f", x * 1e3);
    std::printf("\n");
  }
};

TEST_F(WaistedBar, CracksAtItsWaistAtTheCockcroftLathamStrainIntoTwoFragments) {
  const Figures f = run_and_measure("split", deck());
  print("failure type 2", f);
  for (const std::string& what : failed_checks(f)) ADD_FAILURE() << what;
}

// make bench: the deck named by KESTOVA_WAISTED_BAR (a finer bar of
// tools/waisted-bar-deck), the same checks and figures.
TEST_F(WaistedBar, DISABLED_FinerBarOfTheBenchmark) {
  const char* path = std::getenv("KESTOVA_WAISTED_BAR");
  if (path == nullptr) GTEST_SKIP() << "KESTOVA_WAISTED_BAR names no deck";
  const Figures f = run_and_measure("finer", read(path));
  print("finer bar", f);
  const Failures failures = failed_checks(f);
  for (const std::string& what : failures) ADD_FAILURE() << what;
}

// With the damage eroding the elements it reaches 1 in (failure type 1) no
// node splits: no crack, no fragment, whatever the reactions do.
TEST_F(WaistedBar, ErodingInsteadOfSplittingLeavesNoFragmentsAndFailsTheCheck) {
  const std::string eroding =
      kestova_run::replaced_once(deck(), "1, 2, 0, 0, 0\n", "1, 1, 0, 0, 0\n");
  const Figures f = run_and_measure("eroding", eroding);
  print("failure type 1", f);
  const Failures failures = failed_checks(f);
  for (const char* what : {"nodes split", "opened faces in the waist", "two fragments", "fragment mass"})
    EXPECT_NE(std::find(failures.begin(), failures.end(), what), failures.end()) << what;
  EXPECT_EQ(f.fragments, 0u);
}

}  // namespace waisted_bar_verify
