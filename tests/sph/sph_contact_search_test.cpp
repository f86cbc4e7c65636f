// The particle-to-structure contact geometry: projection of a particle onto
// flat, quadratic and cubic faces, the contact decision (gap 0 in contact,
// a positive gap not, the 0.003 edge allowance), reversed faces, the node
// box of exterior non-free nodes and the bucket lists of the contact faces.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "database/model_fixture.h"
#include "database/work_arrays.h"
#include "sph/sph_contact_faces.h"
#include "sph/sph_contact_forces.h"
#include "sph/sph_contact_search.h"
#include "state/contact_state.h"
#include "state/energy_terms.h"
#include "state/run_control.h"
#include "state/sph_counts.h"

namespace sph_contact_search_test {
namespace {

// Faces of the fixture:
//  1: unit square z = 0 (nodes 1-4, type 2)
//  2: triangle (0,0,0), (1,0,0), (0,1,0) (nodes 1, 2, 4, type 1)
//  3: quadratic quadrilateral over [-1, 1]^2 bulging to z = 0.2 (1 - x^2)
//     (nodes 5-13, type 4)
//  4: cubic triangle, flat in z = 0, corners (0,0), (3,0), (0,3) (nodes
//     14-23, type 5)
// Every node is its own connection (weight 1); node normals are the
// surface normals.
class SphContactSearch : public ModelTest {
 protected:
  static constexpr double bulge = sph_contact_faces::bulge;
  void SetUp() override {
    ModelTest::SetUp();
    std::vector<double> x, n;
    sph_contact_faces::add_square_and_bulge(x, n);
    // Cubic triangle: corners, two nodes per edge in the direction of
    // travel, the centroid.
    const double c[10][2] = {{0, 0}, {3, 0}, {0, 3}, {1, 0}, {2, 0}, {2, 1}, {1, 2}, {0, 2}, {0, 1}, {1, 1}};
    for (const auto& p : c) {
      x.insert(x.end(), {p[0], p[1], 0.0});
      n.insert(n.end(), {0.0, 0.0, 1.0});
    }
    n_nodes = 23;
    n_faces = 4;
    put_r("ip_node_coord", x);
    put_r("ip_node_norm", n);
    put_r("ip_node_velo", std::vector<double>(3 * 23, 0.0));
    std::vector<int32_t> icon1, icon2;
    for (int k = 1; k <= 24; ++k) icon1.push_back(k);
    for (int k = 1; k <= 23; ++k) icon2.push_back(k);
    put_i("ip_icon1", icon1);
    put_i("ip_icon2", icon2);
    put_r("ip_rcon2", std::vector<double>(23, 1.0));
    put_i("ip_face_1", {1, 2, 3, 4, 2, 2, 1, 2, 4, 0, 1, 1, 5, 6, 7, 8, 4, 4, 14, 15, 16, 0, 5, 5});
    // Extra nodes: face 3 has 5, face 4 has 7.
    put_i("ip_face_4", {1, 1, 1, 6, 13});
    put_i("ip_face_5", {9, 10, 11, 12, 13, 17, 18, 19, 20, 21, 22, 23});
    put_i("ip_face_ext", {1, 1, 1, 1});
    put_i("ip_sph_cont_cflg2", {0, 0});
    put_s("ip_sph_cont_eta", {0.0f, 0.0f});
  }

  // Tests particle 1 at x against the face.
  static SphFaceTest test_at(int32_t face, std::vector<double> x, double search = 0.05,
                             bool reversed = false) {
    SphFaceTest t;
    t.face = face;
    t.reversed = reversed;
    t.particle = 1;
    for (int c = 0; c < 3; ++c) t.x[c] = x[static_cast<size_t>(c)];
    t.search = search;
    double nearest = 1e10;
    sph_contact_face_test(t, nearest);
    return t;
  }
};

TEST_F(SphContactSearch, GapAndContactOnEveryFaceKind) {
  struct Case {
    const char* why;
    int32_t face;
    std::vector<double> x;
    double gap;
    bool contact;
    double local0, local1;
  };
  const double bulge_at_half = bulge * 0.75;
  const std::vector<Case> cases = {
      {"flat quadrilateral, on the face: gap 0 is contact", 1, {0.3, 0.4, 0.0}, 0.0, true, -0.4, -0.2},
      {"flat quadrilateral, behind the face", 1, {0.3, 0.4, -0.004}, -0.004, true, -0.4, -0.2},
      {"flat quadrilateral, just in front: no contact", 1, {0.3, 0.4, 1e-6}, 1e-6, false, -0.4, -0.2},
      {"flat triangle, on the face", 2, {0.2, 0.3, 0.0}, 0.0, true, 0.5, 0.2},
      {"flat triangle, in front", 2, {0.2, 0.3, 1e-6}, 1e-6, false, 0.5, 0.2},
      {"quadratic quadrilateral, on the apex", 3, {0.0, 0.3, bulge}, 0.0, true, 0.0, 0.3},
      {"quadratic quadrilateral, on its curved side", 3, {0.5, -0.2, bulge_at_half}, 0.0, true, 0.5, -0.2},
      {"cubic triangle, behind", 4, {1.2, 0.6, -0.01}, -0.01, true, 0.4, 0.4},
      {"cubic triangle, in front", 4, {1.2, 0.6, 0.01}, 0.01, false, 0.4, 0.4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const SphFaceTest t = test_at(c.face, c.x);
    EXPECT_TRUE(t.found);
    EXPECT_NEAR(t.gap, c.gap, 2e-6);
    EXPECT_EQ(t.contact, c.contact);
    EXPECT_NEAR(t.projection.local[0], c.local0, 1e-5);
    EXPECT_NEAR(t.projection.local[1], c.local1, 1e-5);
  }
}

TEST_F(SphContactSearch, CurvedFaceGivesTheNormalAtThePoint) {
  // On the parabola z = 0.2 (1 - x^2) at x = 0.5 the normal is
  // (0.2, 0, 1) / |(0.2, 0, 1)|; a particle 0.01 behind along it has gap -0.01.
  const double len = std::sqrt(1.04);
  const double nx = 0.2 / len, nz = 1.0 / len;
  const SphFaceTest t = test_at(3, {0.5 - 0.01 * nx, 0.0, bulge * 0.75 - 0.01 * nz});
  EXPECT_TRUE(t.contact);
  // The distance runs along the interpolated nodal normals, which differ
  // slightly from the parabola's between the nodes.
  EXPECT_NEAR(t.gap, -0.01, 5e-5);
  EXPECT_NEAR(t.projection.normal[0], nx, 1e-5);
  EXPECT_NEAR(t.projection.normal[2], nz, 1e-5);
  EXPECT_EQ(t.count, 9);
  EXPECT_EQ(ia[ip_sph_cont_cflg2], 3);
  EXPECT_NEAR(sa[ip_sph_cont_eta], -t.gap, 1e-7);
}

TEST_F(SphContactSearch, EdgeOvershootBelowThreeThousandthsStillTouches) {
  // Flat triangle: L1 = 1 - x - y; x + y = 1.002 overshoots edge 2-3 by
  // 0.002 in area coordinates, 1.004 by 0.004.
  struct Case {
    const char* why;
    int32_t face;
    std::vector<double> x;
    bool contact;
  };
  const std::vector<Case> cases = {
      {"triangle, 0.002 beyond the edge", 2, {0.501, 0.501, -0.001}, true},
      {"triangle, 0.004 beyond the edge", 2, {0.502, 0.502, -0.001}, false},
      {"quadrilateral, xi 1.002", 1, {1.001, 0.5, -0.001}, true},
      {"quadrilateral, xi 1.008", 1, {1.004, 0.5, -0.001}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(test_at(c.face, c.x).contact, c.contact);
  }
}

TEST_F(SphContactSearch, ReversedFaceActsFromTheOtherSide) {
  // The exterior surface here lies below the face: nodal normals point
  // down, and the face is used with its node order reversed.
  for (int k = 0; k < 4; ++k) ra[ip_node_norm + 3 * k + 2] = -1.0;
  const SphFaceTest reversed = test_at(1, {0.3, 0.4, 0.004}, 0.05, true);
  EXPECT_TRUE(reversed.contact);
  EXPECT_NEAR(reversed.gap, -0.004, 1e-7);
  EXPECT_NEAR(reversed.projection.normal[2], -1.0, 1e-12);
  const SphFaceTest below = test_at(1, {0.3, 0.4, -0.004}, 0.05, true);
  EXPECT_FALSE(below.contact);
}

TEST_F(SphContactSearch, RelativeVelocityAndTheSecondContactOfAStep) {
  // The face moves up at 2, the particle down at 1: v_n = -3.
  for (int k = 0; k < 4; ++k) ra[ip_node_velo + 3 * k + 2] = 2.0;
  SphFaceTest t;
  t.face = 1;
  t.particle = 2;
  t.x[0] = 0.5;
  t.x[1] = 0.5;
  t.x[2] = -0.001;
  t.v[2] = -1.0;
  t.search = 0.05;
  double nearest = 1e10;
  sph_contact_face_test(t, nearest);
  EXPECT_TRUE(t.contact);
  EXPECT_NEAR(t.v_n, -3.0, 1e-12);
  EXPECT_NEAR(nearest, 0.001, 1e-6);
  EXPECT_EQ(ia[ip_sph_cont_cflg2 + 1], 1);
  // A particle that already has its contact of the step takes no second.
  t.had_contact = true;
  sph_contact_face_test(t, nearest);
  EXPECT_TRUE(t.found);
  EXPECT_FALSE(t.contact);
}

TEST_F(SphContactSearch, FarPointsAreNotFoundButLowerTheNearestDistance) {
  // 0.3 in front of the unit square with search distance 0.05: not found;
  // the nearest distance is the gap (below the face size 1).
  SphFaceTest t = test_at(1, {0.5, 0.5, 0.3});
  EXPECT_FALSE(t.found);
  double nearest = 1e10;
  t.had_contact = false;
  sph_contact_face_test(t, nearest);
  EXPECT_NEAR(nearest, 0.3, 1e-6);
  // A point beside the triangle: the flat step gives up, nothing is found.
  EXPECT_FALSE(test_at(2, {3.0, 3.0, 0.0}, 10.0).found);
}

TEST_F(SphContactSearch, NodeBoxTakesExteriorNodesThatAreNotFree) {
  const double coord[9] = {0, 0, 0, 5, 5, 5, -1, 2, 3};
  const int32_t nodes[3] = {1, 2, 3};
  const int32_t ext[3] = {1, 1, 0}, all[3] = {-10, 0, 0}, free_flags[3] = {0, 1, 0};
  double box[6];
  sph_contact_node_box(coord, nodes, ext, free_flags, 3, box);
  EXPECT_EQ(std::vector<double>(box, box + 6), (std::vector<double>{0, 0, 0, 0, 0, 0}));
  sph_contact_node_box(coord, nodes, all, free_flags, 3, box);
  EXPECT_EQ(std::vector<double>(box, box + 6), (std::vector<double>{-1, 0, 0, 0, 2, 3}));
  sph_contact_node_box(coord, nodes, ext, free_flags, 0, box);
  EXPECT_EQ(box[0], 1e20);
  EXPECT_EQ(box[3], -1e20);
}

TEST_F(SphContactSearch, BucketListsHoldEachFaceInTheCellsOfItsPaddedBox) {
  // Faces 1 (unit square) and 2 (triangle) on a 2 x 1 x 1 grid over
  // [0, 2] x [0, 2] x [-1, 1]: the padded boxes reach x = 1.2 and so both
  // cells.
  SphBucketGrid grid;
  const double box[6] = {0, 0, -1, 2, 2, 1};
  std::copy_n(box, 6, grid.box);
  grid.counts[0] = grid.counts[1] = 2;
  grid.counts[2] = 1;
  grid.cells[0] = grid.cells[1] = 1.0;
  grid.cells[2] = 2.0;
  const int32_t faces[2] = {1, 2};
  int32_t starts[3], members[160], ranges[12], retry = -1;
  float factor = 1.0f;
  // A grid of at most one cell per face (the starts hold faces + 1).
  grid.counts[1] = 1;
  grid.cells[1] = 2.0;
  sph_contact_face_buckets(faces, 2, grid, 0.0, starts, members, ranges, retry, factor);
  EXPECT_EQ(retry, 0);
  EXPECT_EQ(std::vector<int32_t>(ranges, ranges + 6), (std::vector<int32_t>{1, 1, 1, 2, 1, 1}));
  // Both cells list both faces, in descending contact-face number.
  EXPECT_EQ(std::vector<int32_t>(starts, starts + 3), (std::vector<int32_t>{1, 3, 5}));
  EXPECT_EQ(std::vector<int32_t>(members, members + 4), (std::vector<int32_t>{2, 1, 2, 1}));
  // A face no longer on the exterior surface is left out.
  ia[ip_face_ext + 1] = 0;
  sph_contact_face_buckets(faces, 2, grid, 0.0, starts, members, ranges, retry, factor);
  EXPECT_EQ(std::vector<int32_t>(starts, starts + 3), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(std::vector<int32_t>(members, members + 2), (std::vector<int32_t>{1, 1}));
}

TEST_F(SphContactSearch, BucketOverflowAsksForACoarserGrid) {
  // The unit square listed as 100 contact faces over a grid of 100 cells
  // along x: 100 x 100 entries exceed 80 per face, so the grid is to be
  // rebuilt with 0.9 x 8000 / 10000 of its budget.
  SphBucketGrid grid;
  const double box[6] = {0, 0, -1, 1, 1, 1};
  std::copy_n(box, 6, grid.box);
  grid.counts[0] = 100;
  grid.counts[1] = grid.counts[2] = 1;
  grid.cells[0] = 0.01;
  grid.cells[1] = 1.0;
  grid.cells[2] = 2.0;
  const std::vector<int32_t> faces(100, 1);
  std::vector<int32_t> starts(101), members(8000), ranges(600);
  int32_t retry = 0;
  float factor = 1.0f;
  sph_contact_face_buckets(faces.data(), 100, grid, 0.0, starts.data(), members.data(), ranges.data(), retry,
                           factor);
  EXPECT_EQ(retry, 1);
  EXPECT_FLOAT_EQ(factor, 0.9f * 8000.0f / 10000.0f);
}


// A strip of eight unit squares along x (face k over [k - 1, k] x [0, 1]
// at z = 0, facing +z), all of them contact faces, and one particle of
// smoothing length 50 (search margin 0.5). The grid over the widened box
// [-0.5, 8.5] x [-0.5, 1.5] x [-0.5, 0.5] has six cells along x.
class SphContactStripSearch : public sph_contact_faces::FaceModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    std::vector<double> x, n, face_norm;
    std::vector<int32_t> corners;
    for (int i = 0; i <= 8; ++i) {
      x.insert(x.end(), {double(i), 0.0, 0.0, double(i), 1.0, 0.0});
      n.insert(n.end(), {0, 0, 1, 0, 0, 1});
    }
    for (int k = 1; k <= 8; ++k) {
      corners.insert(corners.end(), {2 * k - 1, 2 * k + 1, 2 * k + 2, 2 * k});
      face_norm.insert(face_norm.end(), {0, 0, 1});
    }
    make_contact_faces(x, n, corners, face_norm);
    put_s("ip_sph_coord", {2.5f, 0.5f, 0.3f, 50.0f});
    put_s("ip_sph_velo", {0.0f, 0.0f, 0.0f, 1.0f});
    put_i("ip_sph_fail", {0});
    put_i("ip_sph_cont_cflg2", {0});
    put_s("ip_sph_cont_eta", {0.25f});
    put_s("ip_sph_cont_tsearch", {0.0f});
    put_s("ip_sph_cont_xi", {0.2f, -0.4f});
    put_r("ip_sph_cont_force", {1.0, 2.0, 3.0});
    n_sph_particles = 1;
    step_clock.step = 0.01;
  }
  void TearDown() override {
    n_sph_particles = 0;
    step_clock.step = 1e-20;
    ModelTest::TearDown();
  }
  static void place(float x, float y, float z) {
    sa[ip_sph_coord] = x;
    sa[ip_sph_coord + 1] = y;
    sa[ip_sph_coord + 2] = z;
  }
  // What the force stage needs besides the search (two particles' forces).
  static void prepare_forces() {
    put_r("ip_node_force", std::vector<double>(54, 0.0));
    put_r("ip_node_mass", std::vector<double>(18, 1.0));
    put_i("ip_node_type2", std::vector<int32_t>(18, 1));
    put_s("ip_sph_force", std::vector<float>(8, 0.0f));
    put_s("ip_sph_rdata", std::vector<float>(50, 0.0f));
    put_s("ip_sph_cont_data", std::vector<float>(50, 0.0f));
    put_s("ip_sph_scyc_force", std::vector<float>(54, 0.0f));
  }
  // One step's search of the particle; the faces tested go to tested.
  static bool search(SphFaceTest& t, int32_t& tested) {
    SphSearchStep step;
    sph_contact_prepare_step(step);
    tested = 0;
    return sph_contact_search_particle(step, 1, t, tested);
  }
};

TEST_F(SphContactStripSearch, AFaceListedInSeveralCellsIsTestedOnce) {
  SphSearchStep step;
  sph_contact_prepare_step(step);
  EXPECT_EQ(step.grid.counts[0], 6);
  EXPECT_EQ(step.grid.counts[1] * step.grid.counts[2], 1);
  // The particle's range covers cells 2 (faces 3, 2, 1) and 3 (faces 5, 4,
  // 3): six entries, five faces, face 3 tested once.
  SphFaceTest t;
  int32_t tested = 0;
  EXPECT_FALSE(sph_contact_search_particle(step, 1, t, tested));
  EXPECT_EQ(tested, 5);
  // No contact: free travel = the nearest distance 0.3 (the block of cells
  // reaches farther), the stored depth and damping force are cleared.
  EXPECT_NEAR(sa[ip_sph_cont_tsearch], 0.3, 1e-6);
  EXPECT_EQ(sa[ip_sph_cont_eta], 0.0f);
  EXPECT_EQ(ra[ip_sph_cont_force + 2], 0.0);
}

TEST_F(SphContactStripSearch, ContactThenTheStoredFaceIsTestedFirst) {
  place(2.5f, 0.5f, -0.01f);
  SphFaceTest t;
  int32_t tested = 0;
  ASSERT_TRUE(search(t, tested));
  EXPECT_EQ(t.face, 3);
  EXPECT_NEAR(t.gap, -0.01, 1e-7);
  EXPECT_EQ(ia[ip_sph_cont_cflg2], 3);
  // Next step the stored face answers at once.
  ASSERT_TRUE(search(t, tested));
  EXPECT_EQ(tested, 1);
  // Once the particle is in front again the stored face is lost and the
  // search finds nothing.
  place(2.5f, 0.5f, 0.01f);
  EXPECT_FALSE(search(t, tested));
  EXPECT_EQ(ia[ip_sph_cont_cflg2], 0);
}

TEST_F(SphContactStripSearch, FreeTravelCountsDownWithoutASearch) {
  // vp = 1 and dt = 0.01: (vp + vn) dt = 0.01 < 1, so the particle skips the
  // search and loses 1.5 dt |v| of its free travel.
  sa[ip_sph_velo + 2] = -1.0f;
  sa[ip_sph_cont_tsearch] = 1.0f;
  place(2.5f, 0.5f, -0.01f);
  SphFaceTest t;
  int32_t tested = 0;
  EXPECT_FALSE(search(t, tested));
  EXPECT_EQ(tested, 0);
  EXPECT_NEAR(sa[ip_sph_cont_tsearch], 0.985, 1e-6);
  EXPECT_EQ(sa[ip_sph_cont_eta], 0.0f);
  EXPECT_EQ(ra[ip_sph_cont_force], 0.0);
}

TEST_F(SphContactStripSearch, OutsideTheBoxNothingIsTested) {
  place(20.0f, 0.5f, -0.01f);
  SphFaceTest t;
  int32_t tested = 0;
  EXPECT_FALSE(search(t, tested));
  EXPECT_EQ(tested, 0);
  // The box ends at x = 8.5: free travel 11.5.
  EXPECT_NEAR(sa[ip_sph_cont_tsearch], 11.5, 1e-5);
}

TEST_F(SphContactStripSearch, TiedParticleStaysOnItsFace) {
  ia[ip_sph_idata + 3] = 1;
  ia[ip_sph_cont_cflg2] = 3;
  place(2.5f, 0.5f, 0.3f);
  SphFaceTest t;
  int32_t tested = 0;
  ASSERT_TRUE(search(t, tested));
  EXPECT_EQ(t.face, 3);
  EXPECT_FLOAT_EQ(static_cast<float>(t.projection.local[0]), 0.2f);
  EXPECT_FLOAT_EQ(static_cast<float>(t.projection.local[1]), -0.4f);
  EXPECT_EQ(t.count, 4);
  // The re-test found no contact (0.3 in front), so the normal, the shape
  // values, the gap and the relative velocity are those of the attachment
  // point: the face moves up at 2 under a particle at rest.
  for (int j = 0; j < 18; ++j) ra[ip_node_velo + 3 * j + 2] = 2.0;
  ASSERT_TRUE(search(t, tested));
  EXPECT_NEAR(t.projection.normal[2], 1.0, 1e-12);
  EXPECT_NEAR(t.projection.shape[0], 0.25 * 0.8 * 1.4, 1e-7);
  EXPECT_NEAR(t.gap, 0.3, 1e-7);
  EXPECT_NEAR(t.v_n, -2.0, 1e-12);
}

TEST_F(SphContactStripSearch, NoContactFacesNoWork) {
  ia[ip_sph_idata + 2] = 0;
  SphSearchStep step;
  sph_contact_prepare_step(step);
  EXPECT_EQ(step.faces, 0);
}

// The whole step of the contact on the strip: one particle 0.01 behind face
// 3 and one far above; the row goes to the file only when the history
// output is due.
TEST_F(SphContactStripSearch, StepOfTheContactWritesItsRowWhenDue) {
  prepare_forces();
  // Second particle: same smoothing length, far above the strip.
  add_resting_particle(4.5f, 0.5f, 0.3f, 50.0f);
  n_sph_particles = 2;
  place(2.5f, 0.5f, -0.01f);
  energy_terms.sph_contact_elastic_energy = energy_terms.sph_contact_damping_work = 0.0;
  const double saved_interval = history_interval, saved_elapsed = history_elapsed, saved_end = end_time;
  end_time = 10.0;
  history_interval = 1.0;
  history_elapsed = 0.0;
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  sph_structure_contact(file);
  EXPECT_EQ(std::ftell(file), 0L);
  history_elapsed = 1.0;
  step_clock.time = 0.5;
  const SphContactStep step = sph_structure_contact(file);
  history_interval = saved_interval;
  history_elapsed = saved_elapsed;
  end_time = saved_end;
  step_clock.time = 0.0;
  // m = 1/2, T = dt = 0.01: k = 0.05 / 1e-4 = 500; F_z = k g = -5 on the
  // structure, +5 on the particle in each of the two steps; the four nodes
  // of face 3 carry it.
  const double k = static_cast<double>(0.1f) * 0.5 / 1e-4;
  EXPECT_NEAR(step.force[2], -0.01 * k, 1e-5);
  EXPECT_NEAR(sa[ip_sph_force + 2], 2 * 0.01 * k, 1e-5);
  EXPECT_EQ(sa[ip_sph_force + 6], 0.0f);
  double nodes_z = 0.0;
  for (int j = 0; j < 18; ++j) nodes_z += ra[ip_node_force + 3 * j + 2];
  EXPECT_NEAR(nodes_z, 2 * -0.01 * k, 1e-5);  // two steps
  EXPECT_EQ(step.deepest_particle, 1);
  // The ledger holds the elastic energy of the last step, never a sum over
  // steps (it is a state, not a flow).
  EXPECT_NEAR(energy_terms.sph_contact_elastic_energy, 0.5 * k * 1e-4, 1e-7);
  EXPECT_EQ(energy_terms.sph_contact_elastic_energy, static_cast<double>(step.elastic));
  EXPECT_FLOAT_EQ(sa[ip_sph_cont_data + 2], step.force[2]);
  std::rewind(file);
  char line[256] = {};
  ASSERT_NE(std::fgets(line, sizeof line, file), nullptr);
  std::fclose(file);
  EXPECT_EQ(std::string(line), sph_contact_row(0.5, step) + "\n");
  EXPECT_EQ(std::string(line).substr(0, 23), "   0.5000E+00         1");
  // Without contact faces: no work, no row, sums zero.
  ia[ip_sph_idata + 2] = 0;
  std::FILE* none = std::tmpfile();
  history_elapsed = 1.0;
  history_interval = 1.0;
  end_time = 10.0;
  const SphContactStep empty = sph_structure_contact(none);
  history_interval = saved_interval;
  history_elapsed = saved_elapsed;
  end_time = saved_end;
  EXPECT_EQ(std::ftell(none), 0L);
  std::fclose(none);
  EXPECT_EQ(empty.force[2], 0.0f);
  EXPECT_EQ(sa[ip_sph_cont_data + 2], 0.0f);
}

TEST_F(SphContactStripSearch, SubcycledStepsBetweenCarryTheLastFluidStepsForce) {
  prepare_forces();
  // Time scale 1 s, 20 subcycles of dt = 0.01: T = 0.2 s, k = 0.05 / 0.04.
  sa[ip_sph_rdata + 44] = 1.0f;
  place(2.5f, 0.5f, -0.01f);
  const int32_t saved_step = step_count;
  auto structure_z = [] {
    double z = 0.0;
    for (int j = 0; j < 18; ++j) z += ra[ip_node_force + 3 * j + 2];
    return z;
  };
  auto clear_nodes = [] { std::fill_n(ra + ip_node_force, 54, 0.0); };
  const double k = static_cast<double>(0.1f) * 0.5 / (0.2 * 0.2);
  step_count = 0;
  sph_structure_contact_subcycled(nullptr, 20);
  const double fluid_step_force = structure_z();
  EXPECT_NEAR(fluid_step_force, -0.01 * k, 1e-6);
  const double node5 = ra[ip_node_force + 3 * 4 + 2];
  // The particle leaves the face: in steps 1 .. 19 the nodes still get
  // the fluid step's force, each step once, and the particle none.
  place(2.5f, 0.5f, 0.3f);
  for (step_count = 1; step_count < 20; ++step_count) {
    clear_nodes();
    sph_structure_contact_subcycled(nullptr, 20);
    EXPECT_NEAR(structure_z(), fluid_step_force, 1e-6);
    EXPECT_NEAR(ra[ip_node_force + 3 * 4 + 2], node5, 1e-7);
    EXPECT_EQ(sa[ip_sph_force + 2], 0.0f);
  }
  // The next fluid step finds no contact: nothing on the nodes from now on.
  step_count = 20;
  clear_nodes();
  sph_structure_contact_subcycled(nullptr, 20);
  EXPECT_EQ(structure_z(), 0.0);
  step_count = 21;
  sph_structure_contact_subcycled(nullptr, 20);
  EXPECT_EQ(structure_z(), 0.0);
  step_count = saved_step;
}

}  // namespace
}  // namespace sph_contact_search_test
