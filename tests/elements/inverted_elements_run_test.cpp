// Elements inverted in the input mesh, through the kestova executable: a
// quadratic tetrahedron stops the set-up with message 145 at its card, a
// linear tetrahedron fails and writes numbers, not NaN, to element.out.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "run/kestova_run.h"

namespace inverted_elements {

using kestova_run::number_rows;
using kestova_run::RunResult;
using InvertedElementRun = kestova_run::KestovaRun;

// Corner nodes 1 to 4 of the unit tetrahedron with nodes 2 and 3 swapped:
// inverted.
const char* const inverted_corners = "*NODE\n1, 0, 0, 0\n2, 0, 1, 0\n3, 1, 0, 0\n4, 0, 0, 1\n";
const char* const steel = "*MAT_ELASTIC\n\"Steel\"\n1, 7850.0, 2.1e11, 0.3\n";

TEST_F(InvertedElementRun, InvertedQuadraticTetrahedronStopsWithMessage145) {
  write("tetq.k", std::string(inverted_corners) +
                      "5, 0, 0.5, 0\n6, 0.5, 0.5, 0\n7, 0.5, 0, 0\n8, 0, 0.5, 0.5\n9, 0.5, 0, 0.5\n"
                      "10, 0, 0, 0.5\n*ELEMENT_QTET\n1, 1\n1, 2, 3, 4, 5, 6, 7, 8, 9, "
                      "10\n*PART\n\"Tet\"\n1, 1\n" +
                      steel + "*TIME\n1.0e-3\n*END\n");
  const RunResult r = run({"i=tetq.k"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_EQ(read(folder_ / "kestova.err"),
            "#E#ELEMENT_QTET#tetq.k#      13#Zero or negative Jacobian#\n");
  EXPECT_EQ(r.output.find("infinite internal energy"), std::string::npos);
}

TEST_F(InvertedElementRun, InvertedLinearTetrahedronFailsWithoutNaNStrains) {
  write("tetl.k",
        std::string(inverted_corners) +
            "5, 3, 0, 0\n6, 4, 0, 0\n7, 3, 1, 0\n8, 3, 0, 1\n*ELEMENT_LTET\n1, 1, 1, 2, 3, 4\n"
            "2, 1, 5, 6, 7, 8\n*PART\n\"Tets\"\n1, 1\n" +
            steel +
            "*INITIAL_VELOCITY\n6, 1, 1.0, 0.0, 0.0, 0, 0, 0\n0, 0, 0, 0, 0, 0\n*TIME\n1.0e-3\n"
            "*OUTPUT\n1.0, 1.0e-4, 1.0\n*OUTPUT_ELEMENT\n4, 1\n*END\n");
  const RunResult r = run({"i=tetl.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(read(folder_ / "eroded_elements.info").find("negative volume"), std::string::npos);
  const std::string text = read(folder_ / "element.out");
  EXPECT_EQ(text.find("NaN"), std::string::npos) << text;
  const auto rows = number_rows(text);
  ASSERT_GT(rows.size(), 5u);
  for (const auto& row : rows)
    for (size_t k = 9; k < 15; ++k)
      EXPECT_EQ(row[k], 0.0) << "strain " << k - 8 << " at " << row[0];
}

}  // namespace inverted_elements
