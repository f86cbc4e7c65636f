// Element masses, nodal masses and radii, the quality list of the attention
// file, and the per-element nodal masses of every family, over meshes built
// by hand: one material of density 1000 in part 1, elements whose nodes are
// all distinct, point volumes and face areas set by each case.
#include "model/mesh/element_masses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "database/element_families.h"
#include "database/integration_point_state.h"
#include "elements/ip_tables.h"
#include "model/mesh/element_layout.h"
#include "model/mesh/lumping_weights.h"
#include "model/mesh/nodal_masses.h"
#include "model/model_fixture.h"
#include "report/attention.h"

namespace {

class ElementMasses : public ModelDeckTest {
 protected:
  // count elements of family f, each with nodes of its own, every point of
  // volume point_volume and every face of area face_area (one face per
  // local face of each element).
  void build(int32_t f, int32_t count, double point_volume, double face_area) {
    read("*MAT_ELASTIC\n1,1000,2e11,0.3\n*PART\n1,1\n");
    build_part_tables();
    element_count[f] = count;
    max_element_uid = count;
    n_nodes = count * nodes_per_element[f];
    create("ip_node_coord", 3 * int64_t{n_nodes}, "r");
    create("ip_node_mass", n_nodes, "r");
    create("ip_node_rad", 3 * int64_t{n_nodes}, "r");
    create("ip_element_u2i", 3 * int64_t{count}, "i");
    create("ip_element_u2k", 2 * int64_t{count}, "i");
    for (const char* q : {"i2u", "pid", "fail", "lochis"}) create_family_segments(q, "i", [](int32_t) { return 1; });
    create_family_segments("node", "i", [](int32_t g) { return nodes_per_element[g]; });
    create_family_segments("face", "i", [](int32_t g) { return family_faces[g]; });
    create_family_segments("volume", "r", [](int32_t g) { return per_point(g, 1); });
    create_family_segments("mass", "r", [](int32_t) { return 1; });
    create_family_segments("mscale", "r", [](int32_t) { return 2; });
    const int32_t faces = count * family_faces[f];
    create("ip_face_area", faces, "r");
    const FamilySegments& seg = family_segments[f];
    for (int32_t k = 1; k <= count; ++k) {
      ia[*seg.i2u + k - 1] = k;
      ia[*seg.pid + k - 1] = 1;
      ia[ip_element_u2k + 2 * (k - 1)] = k;
      ia[ip_element_u2k + 2 * (k - 1) + 1] = f;
      for (int32_t i = 1; i <= nodes_per_element[f]; ++i) {
        ia[element_node_slot(k, f, i)] = (k - 1) * nodes_per_element[f] + i;
      }
      for (int32_t j = 1; j <= family_faces[f]; ++j) {
        ia[*seg.face + int64_t{family_faces[f]} * (k - 1) + j - 1] = (k - 1) * family_faces[f] + j;
      }
      for (int32_t p = 1; p <= points_per_element[f]; ++p) set_point_volume(f, k, p, point_volume);
    }
    for (int32_t a = 1; a <= faces; ++a) ra[ip_face_area + a - 1] = face_area;
  }
  static void set_point_volume(int32_t f, int32_t k, int32_t p, double v) {
    ra[*family_segments[f].volume + int64_t{points_per_element[f]} * (k - 1) + p - 1] = v;
  }
  static double total_nodal_mass() {
    double sum = 0.0;
    for (int32_t n = 1; n <= n_nodes; ++n) sum += ra[ip_node_mass + n - 1];
    return sum;
  }
  static std::string attention() {
    std::fflush(report_files.attention_file);
    return read_file("kestova.att");
  }
};

double weight_sum(const FamilyWeights& w, int32_t f) {
  return std::accumulate(w.begin(), w.begin() + nodes_per_element[f], 0.0);
}

TEST_F(ElementMasses, AUnitHexahedronOfDensity1000Gives125PerNode) {
  build(2, 1, 0.125, 1.0);
  element_masses_and_quality_check();
  EXPECT_DOUBLE_EQ(ra[ip_hexl_mass], 1000.0);
  for (int32_t n = 1; n <= 8; ++n) {
    EXPECT_DOUBLE_EQ(ra[ip_node_mass + n - 1], 125.0);
    EXPECT_DOUBLE_EQ(ra[ip_node_rad + 3 * (n - 1)], 0.7 * std::cbrt(0.125 * 3.0 / (4.0 * M_PI)))
        << "0.7 times the radius of a sphere of the node's volume";
  }
  EXPECT_EQ(attention().find("bad aspect"), std::string::npos);
}

// An element's mass is density times its point volumes, each scaled to its
// share of the element's exact volume (the stored point weights and
// coordinates are four- and five-digit values; ip_tables_test shows that
// the scaled volumes of an element are its volume to round-off), and the
// lumped masses add up to the element masses to round-off in every family,
// distorted elements (unequal point volumes) included.
TEST_F(ElementMasses, NodalMassesOfEachFamilySumToDensityTimesVolume) {
  for (int32_t f = 1; f <= 9; ++f) {
    SCOPED_TRACE(family_stems[f]);
    TearDown();
    SetUp();
    build(f, 2, 0.0, 1.0);
    double first = 0.0, second = 0.0;
    for (int32_t p = 1; p <= points_per_element[f]; ++p) {
      set_point_volume(f, 1, p, 0.01 / points_per_element[f]);
      set_point_volume(f, 2, p, 0.001 * p);  // the second element distorted
      first += 0.01 / points_per_element[f] * ip_exact_volume_scale(f, p);
      second += 0.001 * p * ip_exact_volume_scale(f, p);
      EXPECT_NEAR(ip_exact_volume_scale(f, p), 1.0, 3e-4) << "a four-digit rule";
    }
    element_masses_and_quality_check();
    EXPECT_NEAR(ra[*family_segments[f].mass], 1000.0 * first, 1e-13);
    EXPECT_NEAR(total_nodal_mass(), 1000.0 * (first + second), 1e-13 * 1000.0 * (first + second));
    EXPECT_NEAR(weight_sum(lumping_weights(f), f), 1.0, 1e-14);
  }
}

TEST_F(ElementMasses, BadlyShapedAndInvertedElementsAreListed) {
  const struct {
    int32_t family;
    double point_volume;
    double face_area;
    bool listed;
    bool failed;
    const char* why;
  } cases[] = {
      {2, 2e-3 / 8, 1e-4, true, false, "0.001 x 2e-3 = 2e-6 > 1e-6 = A^1.5"},
      {2, 5e-4 / 8, 1e-4, false, false, "0.001 x 5e-4 = 5e-7 below 1e-6"},
      {1, 0.0, 1.0, true, true, "a linear tetrahedron of no volume is only listed and failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TearDown();
    SetUp();
    build(c.family, 1, c.point_volume, c.face_area);
    element_masses_and_quality_check();
    EXPECT_EQ(attention().find("List of elements with bad aspect ratio or negative volume:") !=
                  std::string::npos,
              c.listed);
    EXPECT_EQ(warning_flags[5] == 1, c.listed);
    EXPECT_EQ(element_fail_get(1, c.family), c.failed ? 1 : 0);
  }
}

TEST_F(ElementMasses, OneInvertedPointFailsAndListsItsElement) {
  build(2, 1, 0.125, 1.0);
  set_point_volume(2, 1, 3, -0.01);
  element_masses_and_quality_check();
  EXPECT_EQ(element_fail_get(1, 2), 1) << "its total volume stays positive";
  EXPECT_NE(attention().find("         1"), std::string::npos) << attention();
}

TEST_F(ElementMasses, AQuadraticTetrahedronOfNoVolumeStops) {
  build(3, 1, 0.0, 1.0);
  const std::string records = error_records_of([] { element_masses_and_quality_check(); });
  EXPECT_NE(records.find("Zero or negative Jacobian"), std::string::npos) << records;
  EXPECT_NE(records.find("#E#ELEMENT_QTET#"), std::string::npos) << records;
}

TEST_F(ElementMasses, TwentyOneBadElementsFillLinesOfEightEightAndFive) {
  build(1, 21, 0.0, 1.0);
  element_masses_and_quality_check();
  std::string expected = "List of elements with bad aspect ratio or negative volume:\n\n";
  for (int32_t id = 1; id <= 21; ++id) {
    expected += std::string(id < 10 ? 9 : 8, ' ') + std::to_string(id);
    if (id % 8 == 0 || id == 21) expected += "\n";
  }
  expected += "\n";
  EXPECT_NE(attention().find(expected), std::string::npos) << attention();
}

TEST_F(ElementMasses, WithoutOutputNothingIsWrittenButMassesAreSet) {
  build(1, 1, 0.0, 1.0);
  output_enabled = 0;
  element_masses_and_quality_check();
  output_enabled = 1;
  EXPECT_EQ(attention().find("List of elements"), std::string::npos);
  EXPECT_EQ(element_fail_get(1, 1), 1);
}

TEST_F(ElementMasses, PerElementNodalMassesByFamilyAndScaling) {
  build(1, 1, 0.5, 1.0);
  ra[ip_tetl_mass] = 2.0;
  double nodal[max_element_nodes], added[max_element_nodes];
  const struct {
    double factor;
    double added;
  } scalings[] = {{1.5, 0.25}, {0.8, 0.0}};
  for (const auto& s : scalings) {
    ra[ip_tetl_mscale] = s.factor;
    element_nodal_masses(1, 1, nodal, added);
    for (int32_t i = 0; i < 4; ++i) {
      EXPECT_DOUBLE_EQ(nodal[i], 0.5);
      EXPECT_DOUBLE_EQ(added[i], s.added) << "factor " << s.factor;
    }
  }
  // The same weights as the nodal mass set-up: a quadratic hexahedron gives
  // (5/12)^3 of its mass to a corner and (1/6)^3 to its centre.
  EXPECT_DOUBLE_EQ(lumping_weights(4)[0], 125.0 / 1728.0);
  EXPECT_DOUBLE_EQ(lumping_weights(4)[26], 8.0 / 1728.0);
}

// A state that does not vary through the thickness of a prism (or along one
// axis of a hexahedron) loads its node layers as the consistent line loads
// do after the interpolation of the extra nodes: 5/12, 1/6, 5/12 on a
// quadratic line, 1/3, 1/6, 1/6, 1/3 on a cubic one. The lumped masses must
// take the same shares, or such a state accelerates unevenly through the
// thickness.
TEST_F(ElementMasses, LayerSharesOfTheLumpedMassesAreThoseOfTheConsistentLoads) {
  const struct {
    int32_t family;
    std::vector<int32_t> layer;  // layer of each node position, bottom 0
    std::vector<double> shares;
    double tolerance;
    const char* why;
  } cases[] = {
      {8,
       {0, 0, 2, 2, 0, 2, 0, 1, 2, 1, 1, 0, 0, 2, 2, 1, 1, 1},
       {5.0 / 12, 1.0 / 6, 5.0 / 12},
       1e-15,
       "quadratic prism: end triangles and the middle layer"},
      {4,
       {0, 0, 0, 0, 2, 2, 2, 2, 0, 0, 0, 0, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0, 2, 1},
       {5.0 / 12, 1.0 / 6, 5.0 / 12},
       1e-15,
       "quadratic hexahedron along zeta"},
      {9,
       {0, 0, 3, 3, 0, 3, 0, 0, 1, 2, 3, 3, 2, 1, 1, 2, 0, 0, 0, 0,
        3, 3, 3, 3, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2, 1, 0, 3, 1, 2},
       {1.0 / 3, 1.0 / 6, 1.0 / 6, 1.0 / 3},
       1e-6,
       "cubic prism: its stated in-layer values, scaled"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<double> sums(c.shares.size(), 0.0);
    for (size_t i = 0; i < c.layer.size(); ++i)
      sums[static_cast<size_t>(c.layer[i])] += lumping_weights(c.family)[i];
    for (size_t l = 0; l < sums.size(); ++l)
      EXPECT_NEAR(sums[l], c.shares[l], c.tolerance) << "layer " << l;
  }
}

TEST_F(ElementMasses, ATriangularShellGivesAThirdToEachCorner) {
  read("*MAT_ELASTIC\n1,1000,2e11,0.3\n*PART\n1,1\n");
  n_shells = 1;
  create("ip_shell_mass", 1, "r");
  create("ip_shell_node", 4, "i");
  ra[ip_shell_mass] = 3.0;
  for (int32_t i = 0; i < 4; ++i) ia[ip_shell_node + i] = i < 3 ? i + 1 : 3;
  double nodal[4], added[4];
  element_nodal_masses(1, family_shell, nodal, added);
  EXPECT_EQ(std::vector<double>(nodal, nodal + 4), (std::vector<double>{1.0, 1.0, 1.0, 0.0}));
  EXPECT_EQ(std::vector<double>(added, added + 4), (std::vector<double>{0.0, 0.0, 0.0, 0.0}));
}

}  // namespace
