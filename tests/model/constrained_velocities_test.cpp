// Fitting nodal values to prescribed velocities on meshes whose
// higher-order nodes are interpolated from their edge, face or element.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "state/split_counts.h"
#include "model/initial/initial_velocities.h"
#include "numerics/topology/mesh_fixture.h"
#include "numerics/topology/node_constraints.h"

using std::vector;

// Each test builds a mesh with zero places for its higher-order nodes, computes nodal velocities
// from the node places, fits them and compares the fitted values with the input. The tables are
// global arrays and counters, so build must run first, and a second mesh in the same test needs
// them reset. Node, edge and face numbers start at 1, hence the many "- 1" in the indices.
class ConstrainedVelocities : public TopologyTest {
 protected:
  void SetUp() override {
    TopologyTest::SetUp();
    // Both counters are global, so values from an earlier test would otherwise carry over into
    // set-up.
    n_split_groups = 0;
    constraint_level_count = 0;
  }

  // The mesh with its generated higher-order nodes, their node types
  // (corner 1, edge 2, face 3, interior 4), their places on straight edges
  // and flat faces, and the interpolation lists as set-up builds them.
  void build(int32_t corners, const vector<MeshElement>& mesh, const vector<double>& coords) {
    load_mesh(corners, mesh, coords);
    build_tables();
    vector<int32_t> types(n_nodes, 1);
    x.assign(n_nodes, {0.0, 0.0, 0.0});
    for (int32_t k = 0; k < corners; ++k)
      for (int c = 0; c < 3; ++c) x[k][c] = coords[3 * k + c];
    // Corner places are already set here, and edge midpoints, face centres and body centres derive
    // from them alone. An edge without a node of its own keeps zero or less in its third entry.
    for (int32_t e = 1; e <= n_edges; ++e) {
      const int32_t inner = edge(e, 3);
      if (inner <= 0) continue;
      types[inner - 1] = 2;
      for (int c = 0; c < 3; ++c) x[inner - 1][c] = 0.5 * (x[edge(e, 1) - 1][c] + x[edge(e, 2) - 1][c]);
    }
    for (int32_t family = 1; family <= 9; ++family)
      for (int32_t e = 1; e <= element_count[family]; ++e) {
        int32_t places[8];
        // All inner nodes of one face go to the same centre, which suits elements with one node
        // per face, such as the 27-node hexahedra here. Visiting a shared face from both elements
        // writes the same values twice.
        for (int32_t j = 1; j <= family_face_count(family); ++j)
          for (int32_t i = 0, m = face_interior_places(family, j, places); i < m; ++i) {
            const int32_t node = element_node(e, family, places[i]);
            types[node - 1] = 3;
            place_at_centre(node, face_corners(element_face_index(e, family, j)));
          }
        for (int32_t i = 0, m = body_node_places(family, places); i < m; ++i) {
          const int32_t node = element_node(e, family, places[i]);
          types[node - 1] = 4;
          vector<int32_t> cs;
          for (int32_t k = 1; k <= element_corner_count(family); ++k) cs.push_back(element_node(e, family, k));
          place_at_centre(node, cs);
        }
      }
    // The order matters from here on: the node types are stored first, the sizing call then
    // returns the two counts, and these set the room for the lists before the constraints are
    // resolved.
    put_i("ip_node_type", types);
    room("ip_icon1", "i", n_nodes + 1);
    room("ip_jcon1", "i", 2 * int64_t{n_nodes} + 2);
    vector<int32_t> transition(n_nodes, 0), records(merge_record_size * static_cast<size_t>(n_nodes), 0);
    int32_t interpolation = 0, constraints = 0, released = 0;
    size_node_constraint_lists(transition.data(), interpolation, constraints);
    room("ip_icon2", "i", interpolation);
    room("ip_rcon2", "r", interpolation);
    room("ip_jcon2", "i", constraints);
    room("ip_scon2", "r", 3 * int64_t{constraints});
    resolve_merge_constraints(records.data(), released);
  }

  // Slots of zero or less are skipped, so a triangular face gives three corners and its centre is
  // a mean over three.
  vector<int32_t> face_corners(int32_t f) {
    vector<int32_t> cs;
    for (int32_t k = 1; k <= 4; ++k)
      if (face(f, k) > 0) cs.push_back(face(f, k));
    return cs;
  }

  void place_at_centre(int32_t node, const vector<int32_t>& corners) {
    for (int c = 0; c < 3; ++c) {
      double sum = 0.0;
      for (int32_t k : corners) sum += x[k - 1][c];
      x[node - 1][c] = sum / static_cast<double>(corners.size());
    }
  }

  // v = a + B x at every node.
  vector<double> linear_field() const {
    // Three entries per node in node order. At (1, 1, 1) they are 2.75, -1 and 3.75.
    vector<double> v;
    for (const auto& p : x) {
      v.push_back(1.0 + 2.0 * p[0] - 0.5 * p[1] + 0.25 * p[2]);
      v.push_back(-3.0 + 0.5 * p[0] + 1.5 * p[2]);
      v.push_back(0.75 - p[1] + 4.0 * p[2]);
    }
    return v;
  }

  // Largest |v_j - sum of w p over j's list| over the nodes not of type 1.
  static double largest_residual(const vector<double>& p, const vector<double>& v) {
    double largest = 0.0;
    for (int32_t j = 1; j <= n_nodes; ++j) {
      if (ia[ip_node_type + j - 1] == 1) continue;
      for (int c = 0; c < 3; ++c) {
        double sum = 0.0;
        // List j runs from its own start up to the start of list j + 1, which is why ip_icon1 has
        // n_nodes + 1 entries. An empty list leaves the sum at zero, so the whole velocity counts
        // as residual.
        for (int32_t at = ia[ip_icon1 + j - 1]; at < ia[ip_icon1 + j]; ++at)
          sum += ra[ip_rcon2 + at - 1] * p[3 * (ia[ip_icon2 + at - 1] - 1) + c];
        largest = std::max(largest, std::fabs(v[3 * (j - 1) + c] - sum));
      }
    }
    return largest;
  }

  vector<std::array<double, 3>> x;
};

namespace {

// The cubes share the face x = 1, nodes 2, 3, 6 and 7.
const vector<double> two_cubes = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1,
                                  1, 1, 1, 0, 1, 1, 2, 0, 0, 2, 1, 0, 2, 0, 1, 2, 1, 1};
// The two elements share the face of nodes 2, 3 and 4.
const vector<double> tetrahedra = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};

vector<int32_t> with_zeros(vector<int32_t> corners, size_t total) {
  corners.resize(total, 0);
  return corners;
}

}  // namespace

TEST_F(ConstrainedVelocities, LinearFieldIsReturnedUnchanged) {
  struct Case {
    const char* mesh;
    int32_t corners;
    vector<MeshElement> elements;
    const vector<double>* coords;
  } cases[] = {
      {"two quadratic tetrahedra", 5,
       {{3, with_zeros({1, 2, 3, 4}, 10)}, {3, with_zeros({2, 3, 4, 5}, 10)}}, &tetrahedra},
      {"two quadratic hexahedra", 12,
       {{4, with_zeros(hex_a, 27)}, {4, with_zeros(hex_b, 27)}}, &two_cubes},
  };
  for (const Case& c : cases) {
    db_reset();
    reset_model_counters();
    build(c.corners, c.elements, *c.coords);
    // Without generated nodes the residual check would skip every node and pass with nothing
    // tested.
    ASSERT_GT(n_nodes, c.corners) << c.mesh << ": higher-order nodes were generated";
    const vector<double> field = linear_field();
    ASSERT_LT(largest_residual(field, field), 1e-13) << c.mesh << ": the lists reproduce the field";
    vector<double> v = field;
    fit_constrained_velocities(v);
    for (size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(v[i], field[i], 1e-13) << c.mesh << " entry " << i;
  }
}

TEST_F(ConstrainedVelocities, PrescribedValuesAreReproducedByTheFittedValues) {
  build(12, {{4, with_zeros(hex_a, 27)}, {2, hex_b}}, two_cubes);
  vector<double> prescribed = linear_field();
  // A mid-edge node of the quadratic cube moved off the linear field.
  int32_t mid = 0;
  for (int32_t k = 1; k <= n_nodes && mid == 0; ++k)
    if (ia[ip_node_type + k - 1] == 2) mid = k;
  ASSERT_GT(mid, 0);
  // Only the first velocity component of that node changes.
  prescribed[3 * (mid - 1)] += 1.0;
  vector<double> fitted = prescribed;
  fit_constrained_velocities(fitted);
  EXPECT_GT(std::fabs(fitted[3 * (mid - 1)] - prescribed[3 * (mid - 1)]), 0.1)
      << "the nodal value differs from the prescribed velocity";
  // The largest prescribed speed is below 20: a residual of 1e-6 of it.
  EXPECT_LT(largest_residual(fitted, prescribed), 2e-5);
  // The residual skips type 1 nodes, so the corners are checked here, and exactly, because the fit
  // must leave them untouched.
  for (int32_t k = 1; k <= 12; ++k)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(fitted[3 * (k - 1) + c], prescribed[3 * (k - 1) + c]) << "corner " << k;
}
