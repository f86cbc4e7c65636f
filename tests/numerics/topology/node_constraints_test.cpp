// Node interpolation lists, transition constraints of mixed-order meshes,
// level ordering with the release of tie cycles, and the geometry-free flags
// of cubic hexahedra.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <numeric>

#include "numerics/topology/corner_lists.h"
#include "state/split_counts.h"
#include "mesh_fixture.h"
#include "numerics/topology/node_constraints.h"

using std::vector;

namespace {

using corner_lists::with_zeros;

struct FreeBlock {
  void operator()(int32_t* p) const { std::free(p); }
};

struct Interp {
  int32_t node;
  double weight;
};

struct Master {
  int32_t node;
  double w1, w2, w3;
};

vector<Interp> interpolation(int32_t k) {
  vector<Interp> list;
  for (int32_t p = ia[ip_icon1 + k - 1]; p < ia[ip_icon1 + k]; ++p)
    list.push_back({ia[ip_icon2 + p - 1], ra[ip_rcon2 + p - 1]});
  return list;
}

vector<Master> masters(int32_t k) {
  vector<Master> list;
  for (int32_t p = ia[ip_jcon1 + 2 * k - 2]; p < ia[ip_jcon1 + 2 * k]; ++p) {
    const double* w = &ra[ip_scon2 + 3 * (p - 1)];
    list.push_back({ia[ip_jcon2 + p - 1], w[0], w[1], w[2]});
  }
  return list;
}

int32_t level_of(int32_t k) { return ia[ip_jcon1 + 2 * k - 1]; }

vector<int32_t> level_nodes(int64_t ptr, int64_t list, int32_t level) {
  return vector<int32_t>(ia + (list + ia[ptr + level - 1] - 1), ia + (list + ia[ptr + level] - 1));
}

}  // namespace

class NodeConstraints : public TopologyTest {
 protected:
  void SetUp() override {
    TopologyTest::SetUp();
    n_split_groups = 0;
    constraint_level_count = 0;
  }

  // Loads and completes the mesh, gives every node its type code from the
  // elements (corner 1, edge 2, face 3, interior 4) and sizes the list heads.
  void prepare(int32_t nodes, const vector<MeshElement>& mesh) {
    load_mesh(nodes, mesh);
    build_tables();
    vector<int32_t> types(n_nodes, 1);
    for (int32_t family = 1; family <= 9; ++family)
      for (int32_t e = 1; e <= element_count[family]; ++e) {
        int32_t places[8];
        for (int32_t k = 1; k <= family_edge_count(family); ++k)
          for (int32_t i = 0, m = edge_inner_places(family, k, places); i < m; ++i)
            types[element_node(e, family, places[i]) - 1] = 2;
        for (int32_t j = 1; j <= family_face_count(family); ++j)
          for (int32_t i = 0, m = face_interior_places(family, j, places); i < m; ++i)
            types[element_node(e, family, places[i]) - 1] = 3;
        for (int32_t i = 0, m = body_node_places(family, places); i < m; ++i)
          types[element_node(e, family, places[i]) - 1] = 4;
      }
    put_i("ip_node_type", types);
    room("ip_icon1", "i", n_nodes + 1);
    room("ip_jcon1", "i", 2 * int64_t{n_nodes} + 2);
    records.assign(merge_record_size * static_cast<size_t>(n_nodes), 0);
  }

  // Sizes the lists and allocates them from the totals, as model set-up does.
  void size_lists() {
    transition.assign(n_nodes, 0);
    size_node_constraint_lists(transition.data(), interpolation_total, constraint_total);
    room("ip_icon2", "i", interpolation_total);
    room("ip_rcon2", "r", interpolation_total);
    room("ip_jcon2", "i", constraint_total);
    room("ip_scon2", "r", 3 * int64_t{constraint_total});
  }

  void resolve() { resolve_merge_constraints(records.data(), released); }

  void build(int32_t nodes, const vector<MeshElement>& mesh) {
    prepare(nodes, mesh);
    size_lists();
    resolve();
  }

  // The nodes of local face j of element e in face node order.
  static int32_t table_face(int32_t e, int32_t family, int32_t j) { return element_face_index(e, family, j); }

  vector<int32_t> transition, records;
  int32_t interpolation_total = 0, constraint_total = 0, released = 0;
};

TEST_F(NodeConstraints, LinearMeshHasNoConstraints) {
  build(12, {{2, {1, 2, 3, 4, 5, 6, 7, 8}}, {2, {2, 9, 10, 3, 6, 11, 12, 7}}});
  EXPECT_EQ(interpolation_total, 12);
  EXPECT_EQ(constraint_total, 0);
  EXPECT_EQ(constraint_level_count, 1);
  for (int32_t k = 1; k <= 12; ++k) {
    ASSERT_EQ(interpolation(k).size(), 1u);
    EXPECT_EQ(interpolation(k)[0].node, k);
    EXPECT_EQ(interpolation(k)[0].weight, 1.0);
    EXPECT_EQ(ia[ip_node_merge + k - 1], 0);
  }
  vector<int32_t> all(12);
  std::iota(all.begin(), all.end(), 1);
  EXPECT_EQ(level_nodes(ip_jcon_ptr_free, ip_jcon_free, 1), all);
  EXPECT_TRUE(level_nodes(ip_jcon_ptr_node, ip_jcon_node, 1).empty());
}

TEST_F(NodeConstraints, QuadraticHexahedronBesideLinearOne) {
  // B's local face 1 (2 6 7 3) is A's face 2; B's higher-order nodes are
  // numbered anew: edges 13-24, face centres 25-30, body centre 31.
  build(12, {{2, {1, 2, 3, 4, 5, 6, 7, 8}}, {4, with_zeros({2, 9, 10, 3, 6, 11, 12, 7}, 27)}});
  ASSERT_EQ(n_nodes, 31);
  auto node = [](int32_t k) { return element_node(1, 4, k); };
  // B's face 1 runs along its edges 9 (1-5), 8 (5-8), 12 (8-4), 4 (4-1).
  const int32_t shared_edges[4] = {node(17), node(16), node(20), node(12)};
  const int32_t centre = node(21);
  EXPECT_EQ(constraint_total, 4 * 2 + 4);
  for (int32_t k : shared_edges) {
    const vector<Master> m = masters(k);
    ASSERT_EQ(m.size(), 2u) << k;
    for (const Master& entry : m) {
      EXPECT_DOUBLE_EQ(entry.w1, 0.5);
      EXPECT_DOUBLE_EQ(entry.w2, 0.5);
      EXPECT_DOUBLE_EQ(entry.w3, 0.5);
    }
    EXPECT_EQ(level_of(k), 2) << "a mid-edge node above its corners";
    EXPECT_EQ(transition[k - 1], 1);
  }
  // Node 12 of B lies on its edge 4-1, that is 3-2.
  EXPECT_EQ(masters(node(12))[0].node + masters(node(12))[1].node, 2 + 3);
  const vector<Master> m = masters(centre);
  ASSERT_EQ(m.size(), 4u);
  for (const Master& entry : m) EXPECT_DOUBLE_EQ(entry.w3, 0.25);
  EXPECT_EQ(level_of(centre), 3);
  // Free nodes of B take levels by their type.
  EXPECT_EQ(level_of(node(9)), 2) << "free mid-edge node";
  EXPECT_EQ(level_of(node(22)), 3) << "free face centre";
  EXPECT_EQ(level_of(node(27)), 4) << "body centre";
  EXPECT_EQ(constraint_level_count, 4);
  for (int32_t k = 1; k <= n_nodes; ++k) {
    const bool constrained = k == centre || std::count(shared_edges, shared_edges + 4, k) == 1;
    EXPECT_EQ(ia[ip_node_merge + k - 1], constrained ? 1 : 0) << k;
  }
  EXPECT_EQ(level_nodes(ip_jcon_ptr_node, ip_jcon_node, 3), vector<int32_t>{centre});
  // The mid-edge and centre lists: exact weights summing to one.
  const vector<Interp> mid = interpolation(node(9));
  ASSERT_EQ(mid.size(), 3u);
  EXPECT_EQ(mid[0].node, node(9));
  EXPECT_DOUBLE_EQ(mid[0].weight, 0.25);
  EXPECT_DOUBLE_EQ(mid[1].weight, 0.375);
  const vector<Interp> body = interpolation(node(27));
  ASSERT_EQ(body.size(), 27u);
  double sum = 0.0;
  for (const Interp& entry : body) sum += entry.weight;
  EXPECT_DOUBLE_EQ(sum, 1.0);
  EXPECT_DOUBLE_EQ(body[0].weight, 1.0 / 64);
  EXPECT_EQ(body[26].node, node(26));
}

TEST_F(NodeConstraints, BicubicFaceInteriorWeights) {
  build(8, {{6, with_zeros({1, 2, 3, 4, 5, 6, 7, 8}, 64)}});
  // Face 1 (corners 1 5 8 4): interior node 13 of the face at (-1/3, -1/3).
  const int32_t face = table_face(1, 6, 1);
  const int32_t first = ia[ip_face_4 + face - 1];
  const int32_t interior = ia[ip_face_5 + first + 8 - 1];
  const vector<Interp> list = interpolation(interior);
  ASSERT_EQ(list.size(), 16u);
  struct Row {
    int32_t place;
    double weight;
  } rows[] = {
      {0, 0.19752888889629636},   // corner 1, slightly below 16/81
      {1, 0.04938296296203704},   // corner 2
      {3, 0.04938296296203704},   // corner 4
      {2, 0.012345925927777784},  // corner 3
      {4, 0.13168658436049385},   // edge node 5
      {11, 0.13168658436049385},  // edge node 12
      {12, 0.08779149519561041},  // itself
  };
  for (const Row& row : rows) EXPECT_NEAR(list[row.place].weight, row.weight, 1e-15) << row.place;
  EXPECT_EQ(list[12].node, interior);
  // The body nodes weigh all 64 nodes.
  const vector<Interp> body = interpolation(element_node(1, 6, 57));
  ASSERT_EQ(body.size(), 64u);
  double sum = 0.0;
  for (const Interp& entry : body) sum += entry.weight;
  EXPECT_NEAR(sum, 1.0, 1e-12);
}

TEST_F(NodeConstraints, TwoWayTieIsReleased) {
  prepare(8, {{2, {1, 2, 3, 4, 5, 6, 7, 8}}});
  // The tie set-up: node 1 tied to node 2 and node 2 to node 1.
  for (int32_t k : {1, 2}) {
    ia[ip_jcon1 + 2 * k - 2] = 1;
    ia[ip_jcon1 + 2 * k - 1] = 2;
  }
  size_lists();
  EXPECT_EQ(constraint_total, 2);
  ia[ip_jcon2] = 2;
  ia[ip_jcon2 + 1] = 1;
  ra[ip_scon2] = ra[ip_scon2 + 3] = 1.0;
  room("ip_scratch_1", "i", 2 * 8);
  resolve();
  EXPECT_EQ(released, 1);
  EXPECT_EQ(records[5], 2) << "node 1 released first";
  EXPECT_EQ(ia[ip_merge_type], 2);
  EXPECT_EQ(ia[ip_scratch_1 + 8], 1);
  EXPECT_EQ(ia[ip_node_merge], 0);
  EXPECT_EQ(ia[ip_node_merge + 1], 1) << "node 2 stays tied to the now free node 1";
  EXPECT_EQ(level_of(2), 2);
  EXPECT_EQ(constraint_level_count, 2);
  EXPECT_EQ(level_nodes(ip_jcon_ptr_node, ip_jcon_node, 2), vector<int32_t>{2});
}

TEST_F(NodeConstraints, MergeTypesComeFromWrittenRecordsInALargeZeroBlock) {
  // A strip of 400 hexahedra (1604 nodes): its records span about fifty
  // pages of a block that starts zero from calloc, as model set-up's do, and
  // only the records of a few nodes are written. Every node's merge type is
  // its record's, whether its page was written or not.
  constexpr int32_t strip = 400, nodes = 4 * (strip + 1);
  vector<MeshElement> mesh;
  for (int32_t i = 0; i < strip; ++i) {
    const int32_t b = 4 * i;
    mesh.push_back({2, {b + 1, b + 2, b + 3, b + 4, b + 5, b + 6, b + 7, b + 8}});
  }
  prepare(nodes, mesh);
  size_lists();
  std::unique_ptr<int32_t[], FreeBlock> block(static_cast<int32_t*>(
      std::calloc(static_cast<size_t>(merge_record_size) * nodes, sizeof(int32_t))));
  ASSERT_NE(block, nullptr);
  const struct {
    int32_t node, type;
  } written[] = {{1, 3}, {2, 1}, {800, 2}, {1500, 7}, {nodes, 4}};
  for (const auto& w : written) block[merge_record_size * int64_t{w.node - 1} + 5] = w.type;
  resolve_merge_constraints(block.get(), released);
  EXPECT_EQ(released, 0);
  vector<int32_t> expected(nodes, 0);
  for (const auto& w : written) expected[w.node - 1] = w.type;
  for (int32_t k = 1; k <= nodes; ++k) ASSERT_EQ(ia[ip_merge_type + k - 1], expected[k - 1]) << "node " << k;
}

TEST_F(NodeConstraints, GeometryFreeFacesAreJudgedAfresh) {
  // Two cubic hexahedra sharing A's face 2 (B's face 1), and B's face 2
  // shared with a linear hexahedron C.
  build(16, {{6, with_zeros({1, 2, 3, 4, 5, 6, 7, 8}, 64)},
             {6, with_zeros({2, 9, 10, 3, 6, 11, 12, 7}, 64)},
             {2, {9, 13, 14, 10, 11, 15, 16, 12}}});
  room("ip_node_free", "i", n_nodes);
  set_geofree_flags();
  const int32_t shared = table_face(1, 6, 2), with_linear = table_face(2, 6, 2);
  auto interior = [](int32_t face, int32_t i) { return ia[ip_face_5 + ia[ip_face_4 + face - 1] + 8 + i - 1]; };
  EXPECT_EQ(ia[ip_face_geofree + shared - 1], 1);
  EXPECT_EQ(ia[ip_face_geofree + with_linear - 1], 0) << "an owner of family 2";
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(ia[ip_node_geofree + interior(shared, i) - 1], 1);
    EXPECT_EQ(ia[ip_node_geofree + interior(with_linear, i) - 1], 0);
  }
  EXPECT_EQ(ia[ip_node_geofree + element_node(1, 6, 57) - 1], 2);
  EXPECT_EQ(ia[ip_node_geofree], 0) << "a corner";
  // A node of the shared face becomes a free node: the face loses its flag.
  ia[ip_node_free + interior(shared, 2) - 1] = 1;
  set_geofree_flags();
  EXPECT_EQ(ia[ip_face_geofree + shared - 1], 0);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(ia[ip_node_geofree + interior(shared, i) - 1], 0);
}

// Without cubic hexahedra and bicubic faces the flag pass writes nothing but
// zeros, so the set-up may skip it over tables just made (cleared); with
// them it may not.
TEST_F(NodeConstraints, GeometryFreeFlagsArePossibleOnlyWithCubicHexahedra) {
  vector<int32_t> cubic_tet(20);
  for (int32_t k = 0; k < 20; ++k) cubic_tet[k] = k + 1;
  const struct {
    const char* mesh;
    int32_t nodes;
    vector<MeshElement> elements;
    bool possible;
  } cases[] = {
      {"two linear hexahedra", 12,
       {{2, {1, 2, 3, 4, 5, 6, 7, 8}}, {2, {2, 9, 10, 3, 6, 11, 12, 7}}}, false},
      {"a cubic tetrahedron (faces of ten nodes)", 20, {{5, cubic_tet}}, false},
      {"cubic hexahedra beside a linear one", 16,
       {{6, with_zeros({1, 2, 3, 4, 5, 6, 7, 8}, 64)},
        {6, with_zeros({2, 9, 10, 3, 6, 11, 12, 7}, 64)},
        {2, {9, 13, 14, 10, 11, 15, 16, 12}}}, true},
  };
  for (const auto& c : cases) {
    if (&c != &cases[0]) {  // a fresh database for each mesh
      TearDown();
      SetUp();
    }
    build(c.nodes, c.elements);
    room("ip_node_free", "i", n_nodes);
    EXPECT_EQ(geofree_flags_possible(), c.possible) << c.mesh;
    if (c.possible) continue;
    room("ip_node_geofree", "i", n_nodes);
    room("ip_face_geofree", "i", n_faces);
    for (int32_t k = 0; k < n_nodes; ++k) ia[ip_node_geofree + k] = 7;
    for (int32_t f = 0; f < n_faces; ++f) ia[ip_face_geofree + f] = 7;
    set_geofree_flags();
    for (int32_t k = 0; k < n_nodes; ++k) EXPECT_EQ(ia[ip_node_geofree + k], 0) << c.mesh << ", node " << k + 1;
    for (int32_t f = 0; f < n_faces; ++f) EXPECT_EQ(ia[ip_face_geofree + f], 0) << c.mesh << ", face " << f + 1;
  }
}
