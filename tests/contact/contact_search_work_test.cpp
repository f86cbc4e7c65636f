// The work of the *CONTACT candidate search grows linearly with the number
// of contact faces: two sheets of unit squares pressed together (one part
// each), of about a thousand and a hundred thousand contact faces. The work
// counts of the search (contact_search_work) per contact point and per face
// stay bounded as the faces grow 100 times, and every point of the upper
// sheet finds the face below it.
#include <gtest/gtest.h>

#include <cstdio>

#include "contact/contact_candidates.h"
#include "contact/contact_point_search.h"
#include "contact/contact_update.h"
#include "contact_step_fixture.h"

namespace {

struct SearchWork {
  double faces = 0.0;
  double tests_per_point = 0.0;       // faces of its cell tested by a point
  double cells_per_face = 0.0;        // grid cells visited per face entered, all passes
  double evaluations_per_point = 0.0; // pairs evaluated by the point search
  int32_t points_without_candidate = 0;
};

class ContactSearchWorkTest : public ContactStepTest {
 protected:
  void TearDown() override {
    contact_search_work.reset();
    ContactStepTest::TearDown();
  }

  // Two sheets of n x n unit squares: the lower one (part 1) facing up at
  // z = 0, the upper one (part 2) facing down, pressed 0.01 into it.
  SearchWork search_sheets(int32_t n) {
    std::vector<Square> squares;
    std::vector<int32_t> parts;
    for (int32_t sheet = 0; sheet < 2; ++sheet)
      for (int32_t j = 0; j < n; ++j)
        for (int32_t i = 0; i < n; ++i) {
          squares.push_back(square_at(sheet == 0 ? 0.0 : -0.01, sheet == 0, i, j));
          parts.push_back(sheet + 1);
        }
    build(squares, 1e6, 1, parts);
    pair(1, 2, 1);
    step_clock.step = 1e-4;
    contact_search_work.reset();
    contact_step_cpu();
    contact_point_search_cpu();
    SearchWork w;
    const ContactSearchWork& c = contact_search_work;
    w.faces = n_contact_faces;
    w.tests_per_point = static_cast<double>(c.candidate_tests) / static_cast<double>(c.points_searched);
    w.cells_per_face = static_cast<double>(c.cell_visits) / static_cast<double>(c.faces_entered);
    w.evaluations_per_point = static_cast<double>(c.pair_evaluations) / n_contact_points;
    EXPECT_EQ(c.rebuilds, 1);
    EXPECT_EQ(c.faces_entered, n_contact_faces);
    EXPECT_EQ(c.points_searched, n_contact_points);
    // Candidate 1 of every point of the upper sheet (its second half).
    for (int32_t p = n_contact_points / 2 + 1; p <= n_contact_points; ++p)
      if (ia[ip_csup_gpu_coll + p - 1] == 0) ++w.points_without_candidate;
    std::printf("%.0f contact faces: %.2f candidate tests per point, %.2f cells visited per face, %.2f pairs "
                "evaluated per point\n",
                w.faces, w.tests_per_point, w.cells_per_face, w.evaluations_per_point);
    return w;
  }
};

TEST_F(ContactSearchWorkTest, WorkPerPointAndPerFaceStaysBoundedAsTheFacesGrowAHundredTimes) {
  const SearchWork small = search_sheets(16);
  ContactStepTest::TearDown();
  ContactStepTest::SetUp();
  const SearchWork large = search_sheets(160);
  ASSERT_EQ(small.faces, 1024);
  ASSERT_EQ(large.faces, 102400);
  EXPECT_EQ(small.points_without_candidate, 0);
  EXPECT_EQ(large.points_without_candidate, 0);
  // A point tests the faces of its one cell, which the grid keeps near 10
  // to 100 faces, whatever the size. The cells a face visits (counting and
  // entering it into the grid kept; the first build of a run starts from 20
  // cells per face and coarsens the grid until the lists fit) do not grow
  // with the size either.
  EXPECT_GT(small.tests_per_point, 0.0);
  EXPECT_LT(large.tests_per_point, 2.0 * small.tests_per_point);
  EXPECT_LT(large.tests_per_point, 100.0);
  EXPECT_GT(small.cells_per_face, 0.0);
  EXPECT_LT(large.cells_per_face, 2.0 * small.cells_per_face);
  EXPECT_GT(small.evaluations_per_point, 0.0);
  EXPECT_LT(large.evaluations_per_point, 2.0 * small.evaluations_per_point);
}

// The cell visits are the cells a build visits: each cell of each face's box
// once when counting the lists and once when entering the faces, not the
// cells of the grids that sizing tried and coarsened (the first build of a
// run starts too fine, and those grids are sized from the boxes' ranges
// without visiting a cell).
TEST_F(ContactSearchWorkTest, CellVisitsAreTwiceTheEntriesOfTheGridKept) {
  std::vector<Square> squares;
  std::vector<int32_t> parts;
  for (int32_t sheet = 0; sheet < 2; ++sheet)
    for (int32_t j = 0; j < 16; ++j)
      for (int32_t i = 0; i < 16; ++i) {
        squares.push_back(square_at(sheet == 0 ? 0.0 : -0.01, sheet == 0, i, j));
        parts.push_back(sheet + 1);
      }
  build(squares, 1e6, 1, parts);
  pair(1, 2, 1);
  double extents[3];
  contact_face_bounds(0.02, extents);
  ContactFaceGrid grid;
  ASSERT_TRUE(contact_node_box(grid));
  contact_cell_ratio() = 20;
  contact_search_work.reset();
  build_contact_face_grid(grid, extents);
  const int64_t cells = int64_t{grid.dims[0]} * grid.dims[1] * grid.dims[2];
  const int64_t entries = ia[ip_csup_ptr + cells] - ia[ip_csup_ptr];
  EXPECT_GT(entries, n_contact_faces);
  EXPECT_EQ(contact_search_work.cell_visits, 2 * entries);
}

}  // namespace
