// A uniform stress field across a constraint tie between non-matching
// meshes, through the kestova executable: a steel bar (nu 0) of a coarse
// half (10 mm hexahedra, 2 x 2 across) tied by *MERGE to a fine half (the
// slave side), stretched uniformly (v = 10/s (x - x_tie), no load, free
// ends). Until the release waves from the ends arrive, every element holds
// sigma = E 10/s t. (Fine elements that straddle a coarse edge, 10 mm to
// 6.67 mm, bend the first fine layer instead: see docs/conventions.md.)
#include <cmath>
#include <map>
#include <sstream>

#include "run/kestova_run.h"

namespace tie_patch_run_test {

using kestova_run::number_rows;
using kestova_run::SingleThreadRun;

constexpr double young = 2.1e11, rate = 10.0;

// Hexahedra of nx x n x n cells over length lx and 20 mm across, from x0.
void block(std::ostringstream& nodes, std::ostringstream& elements, int first_node, int first_element, int part,
           int nx, int n, double x0, double lx) {
  const auto id = [&](int i, int j, int k) { return first_node + i + (nx + 1) * (j + (n + 1) * k); };
  for (int k = 0; k <= n; ++k)
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= nx; ++i)
        nodes << id(i, j, k) << ", " << x0 + i * lx / nx << ", " << j * 0.02 / n << ", " << k * 0.02 / n << "\n";
  int e = first_element;
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k)
        elements << e++ << ", " << part << ", " << id(i, j, k) << ", " << id(i + 1, j, k) << ", " << id(i + 1, j + 1, k)
                 << ", " << id(i, j + 1, k) << ", " << id(i, j, k + 1) << ", " << id(i + 1, j, k + 1) << ", "
                 << id(i + 1, j + 1, k + 1) << ", " << id(i, j + 1, k + 1) << "\n";
}

// 200 mm of each half; the elements on both sides of the tie and the next
// fine layer write their stresses.
std::string tied_bar(int fine_across) {
  std::ostringstream nodes, elements, output;
  nodes.precision(12);
  block(nodes, elements, 1, 1, 1, 20, 2, 0.0, 0.2);
  block(nodes, elements, 10001, 1001, 2, 20 * fine_across / 2, fine_across, 0.2, 0.2);
  const int layer = fine_across * fine_across;
  for (int e = 77; e <= 80; ++e) output << "*OUTPUT_ELEMENT\n4, " << e << "\n";
  for (int e = 1001; e < 1001 + 2 * layer; ++e) output << "*OUTPUT_ELEMENT\n4, " << e << "\n";
  return "*NODE\n" + nodes.str() + "*ELEMENT_SOLID\n" + elements.str() +
         "*PART\n\"Coarse\"\n1, 1\n*PART\n\"Fine\"\n2, 1\n*MAT_ELASTIC\n\"Steel, nu 0\"\n1, 7850.0, 2.1e11, 0.0\n"
         "*MERGE\n    6,    2,    6,    1,  0.0,    0,    0,    0\n"
         "*INITIAL_VELOCITY\n100, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n0.2, 0.0, 0.0, 10.0, 0.0, 0.0\n"
         "*TIME\n2.5e-5\n*OUTPUT\n2.5e-5, 1.0e-6, 1.0\n" +
         output.str() + "*END\n";
}

// Element stress sig_xx over sigma = E rate t, the mean over its points, by
// element, per row time (t > 0).
std::map<double, std::map<int, double>> stress_ratios(const std::string& text) {
  std::map<double, std::map<int, std::pair<double, int>>> sums;
  for (const auto& row : number_rows(text)) {
    if (row.size() < 4 || row[0] <= 0.0) continue;
    auto& s = sums[row[0]][static_cast<int>(row[1])];
    s.first += row[3];
    s.second += 1;
  }
  std::map<double, std::map<int, double>> ratios;
  for (const auto& [t, elements] : sums)
    for (const auto& [e, s] : elements) ratios[t][e] = s.first / s.second / (young * rate * t);
  return ratios;
}

// Fine edges on the coarse edges (10 mm to 5 mm): every element, on either
// side of the tie, holds the uniform stress to 1e-3.
TEST_F(SingleThreadRun, UniformStressPassesATieWhoseFineEdgesMeetTheCoarseOnes) {
  write("deck.k", tied_bar(4));
  const auto r = run({"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto ratios = stress_ratios(read(folder_ / "element.out"));
  ASSERT_GT(ratios.size(), 10u);
  for (const auto& [t, elements] : ratios) {
    ASSERT_EQ(elements.size(), 36u);
    for (const auto& [e, ratio] : elements) EXPECT_NEAR(ratio, 1.0, 1e-3) << "element " << e << " at " << t;
  }
}

}  // namespace tie_patch_run_test
