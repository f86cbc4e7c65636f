// Cohesive tractions between opened split faces: two concrete hexahedra
// side by side, their face pair opened by hand (exterior flags, centres and
// normal set directly), the traction law, the forces on the two faces and
// the energy it books.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "database/face_queries.h"
#include "database/work_arrays.h"
#include "loads/split_cohesion.h"
#include "splitting/split_fixture.h"
#include "state/energy_terms.h"
#include "state/mesh_counts.h"
#include "state/split_counts.h"

namespace split_cohesion_test {

constexpr const char* two_hexahedra =
    "*NODE\n1,0,0,0\n2,1,0,0\n3,1,1,0\n4,0,1,0\n5,0,0,1\n6,1,0,1\n7,1,1,1\n8,0,1,1\n9,2,0,0\n10,2,1,0\n"
    "11,2,0,1\n12,2,1,1\n*ELEMENT_SOLID\n1,1,1,2,3,4,5,6,7,8\n2,1,2,9,10,3,6,11,12,7\n"
    "*PART\n1,1\n*MAT_ELASTIC\n1,2400,3e10,0.2\n";

// Peak traction, critical opening and face area of the pair.
constexpr double sigma = 3.0e6, delta_c = 1.0e-4, area = 0.8;

class SplitCohesion : public SplitModelTest {
 protected:
  void SetUp() override {
    SplitModelTest::SetUp();
    build_split_model(two_hexahedra, 34);  // *MAT_CONCRETE: cohesive data on its paired faces
    for (int32_t f = 1; f <= n_faces && l_ == 0; ++f) {
      const int32_t other = ia[ip_split_face_neigh + f - 1];
      if (other > f) l_ = f, m_ = other;
    }
    ASSERT_NE(l_, 0);
    ASSERT_EQ(cohesive_active, 1);
    energy_terms = ModelEnergyTerms{};
    double* data = ra + ip_split_csoft + 5 * (l_ - 1);
    data[0] = sigma * delta_c;  // c1 = sigma delta_c
    data[1] = sigma;
    data[2] = 0.0;
    ra[ip_face_area + l_ - 1] = area;
    // Opened: both faces exterior, l's normal along a slanted unit vector.
    ia[ip_face_ext + l_ - 1] = ia[ip_face_ext + m_ - 1] = 1;
    const double n[3] = {0.6, 0.0, 0.8};
    for (int d = 0; d < 3; ++d) {
      ra[ip_face_norm + 3 * (l_ - 1) + d] = n[d];
      ra[ip_face_center + 3 * (l_ - 1) + d] = 1.0 + d;
    }
  }
  void TearDown() override {
    energy_terms = ModelEnergyTerms{};
    SplitModelTest::TearDown();
  }
  // Places m's centre at opening F along l's normal (plus a sideways
  // shift, which must not count), clears the forces and applies the law.
  void open_to(double opening) {
    const double* n = ra + ip_face_norm + 3 * (l_ - 1);
    const double sideways[3] = {0.8, 0.0, -0.6};
    for (int d = 0; d < 3; ++d)
      ra[ip_face_center + 3 * (m_ - 1) + d] = ra[ip_face_center + 3 * (l_ - 1) + d] + opening * n[d] + 0.3 * sideways[d];
    for (int32_t i = 0; i < 3 * n_nodes; ++i) ra[ip_node_force + i] = 0.0;
    apply_split_cohesive_forces();
  }
  // Total force on a face's nodes along l's normal.
  double face_force(int32_t face) const {
    int32_t nodes[max_face_nodes];
    face_nodes(face, nodes);
    const double* n = ra + ip_face_norm + 3 * (l_ - 1);
    double sum = 0.0;
    for (int32_t i = 0; i < 4; ++i)
      for (int d = 0; d < 3; ++d) sum += ra[ip_node_force + 3 * (nodes[i] - 1) + d] * n[d];
    return sum;
  }
  double traction() const { return face_force(l_) / area; }
  double largest_opening() const { return ra[ip_split_csoft + 5 * (l_ - 1) + 2]; }
  int32_t l_ = 0, m_ = 0;
};

TEST_F(SplitCohesion, TractionFollowsTheSofteningLaw) {
  struct Step {
    double opening;  // in delta_c
    double traction;  // in sigma
    double largest;  // t after the step, in delta_c
    const char* why;
  };
  const Step path[] = {
      {0.05, 0.45, 0.1, "below the floor 0.1 delta_c: the secant to 0.9 sigma at the floor"},
      {0.5, 0.5, 0.5, "new opening on the softening line"},
      {0.25, 0.25, 0.5, "back along the secant; the largest opening stays"},
      {-0.1, 0.0, 0.5, "overlapping faces carry nothing"},
      {1.0, 0.0, 1.0, "exactly the critical opening: softened to zero"},
      {0.5, 0.0, 1.0, "a fully softened pair carries nothing for good"},
  };
  for (const Step& s : path) {
    SCOPED_TRACE(s.why);
    open_to(s.opening * delta_c);
    EXPECT_NEAR(traction(), s.traction * sigma, 1e-9 * sigma);
    EXPECT_NEAR(face_force(m_), -face_force(l_), 1e-9 * sigma) << "equal and opposite";
    EXPECT_NEAR(largest_opening(), s.largest * delta_c, 1e-15);
  }
}

TEST_F(SplitCohesion, SeparatedOrClosedPairsCarryNothing) {
  open_to(1.1 * delta_c);
  EXPECT_EQ(traction(), 0.0);
  EXPECT_EQ(largest_opening(), 0.0) << "beyond the critical opening t is left alone";
  ia[ip_face_ext + m_ - 1] = 0;
  open_to(0.5 * delta_c);
  EXPECT_EQ(traction(), 0.0) << "a closed pair";
  ia[ip_face_ext + m_ - 1] = -1;
  open_to(0.5 * delta_c);
  EXPECT_NEAR(traction(), 0.5 * sigma, 1e-9 * sigma) << "an exterior face flagged for reversal is open";
}

TEST_F(SplitCohesion, EachNodeTakesItsShareAlongTheNormal) {
  open_to(0.5 * delta_c);
  int32_t nodes[max_face_nodes];
  face_nodes(l_, nodes);
  const double* n = ra + ip_face_norm + 3 * (l_ - 1);
  for (int32_t i = 0; i < 4; ++i)
    for (int d = 0; d < 3; ++d)
      EXPECT_NEAR(ra[ip_node_force + 3 * (nodes[i] - 1) + d], 0.25 * 0.5 * sigma * area * n[d], 1e-9 * sigma * area);
  double weights[16];
  const struct {
    int32_t type;
    int32_t count;
  } types[] = {{1, 3}, {2, 4}, {3, 6}, {4, 9}, {5, 10}, {6, 16}};
  for (const auto& t : types) {
    SCOPED_TRACE(t.type);
    ASSERT_EQ(cohesive_face_weights(t.type, weights), t.count);
    double sum = 0.0;
    for (int32_t i = 0; i < t.count; ++i) sum += weights[i];
    EXPECT_NEAR(sum, 1.0, 1e-4) << "the weights share out the whole force";
  }
}

TEST_F(SplitCohesion, MonotonicOpeningDissipatesTheSofteningEnergy) {
  open_to(0.1 * delta_c);
  EXPECT_EQ(energy_terms.fracture_energy, 0.0);
  for (int i = 1; i <= 90; ++i) open_to((0.1 + 0.01 * i) * delta_c);
  EXPECT_NEAR(energy_terms.fracture_energy, sigma * 0.5 * delta_c * area * 0.81, 1e-9 * sigma * delta_c * area);
}

TEST_F(SplitCohesion, WorkOfTheTractionIsBookedAlongAnyPath) {
  // Work of the pair's traction (trapezoids on small steps) against the
  // booked energy: dissipation plus the work the pair holds.
  const double path[] = {0.0, 0.3, 0.15, 0.6, 0.0, 0.8, 1.0, 1.2};
  double work = 0.0, opening = 0.0;
  open_to(0.0);
  double last = traction() * area;
  for (size_t k = 1; k < std::size(path); ++k) {
    const int steps = 2000;
    const double from = path[k - 1] * delta_c, to = path[k] * delta_c;
    for (int i = 1; i <= steps; ++i) {
      const double next = from + (to - from) * i / steps;
      open_to(next);
      const double force = traction() * area;
      work += 0.5 * (last + force) * (next - opening);
      opening = next;
      last = force;
      const double booked = energy_terms.fracture_energy + energy_terms.cohesive_elastic_energy;
      ASSERT_NEAR(booked, work, 2e-3 * sigma * delta_c * area) << "opening " << next / delta_c;
    }
  }
  // Fully separated: everything the pair took is booked, 0.45 sigma
  // delta_c A, of which the softening line dissipated 0.405.
  EXPECT_NEAR(work, 0.45 * sigma * delta_c * area, 2e-3 * sigma * delta_c * area);
  EXPECT_NEAR(energy_terms.fracture_energy, 0.405 * sigma * delta_c * area, 1e-9 * sigma * delta_c * area);
}

}  // namespace split_cohesion_test
