// Element and integration-point queries, called from a plug-in loaded at run
// time as a user material would, and directly for the unexported companions.
#include "database/element_queries.h"

#include <dlfcn.h>

#include <array>
#include <cmath>

#include "model_fixture.h"

namespace {

// The plug-in fills this struct through a pointer, so field order, types and lengths must match
// its own declaration. Neighbours lie as pairs of element index and family code, with room for
// 1000 pairs.
struct ElementAnswers {  // as the plug-in declares it
  int32_t nodes[64];
  int32_t user_id;
  int32_t neighbour_count;
  int32_t neighbours[2000];
  double ip_xyz[64][3];
  double volume, initial_volume;
  double ip_volume, ip_initial_volume;
};

// The shape table and hex_point both use this rounded value. If only one of them changed, the
// positions would no longer agree to 1e-12.
constexpr double g = 0.57735;
// Local coordinates of the hexahedron's corners and, scaled by g, its points.
constexpr int corner_sign[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                   {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};

// A 2 x 1 x 1 box of two unit hexahedra (user IDs 101, 102) sharing a face,
// a tetrahedron (201) touching the second at one corner, and a shell (301)
// on the first's y = 0 face. Current coordinates are the initial ones moved
// by (10, 0, 0); current point volumes are 1.1 times the initial ones.
class ElementQueries : public ModelTest {
 protected:
  // Numbers start at 1 and run fastest along x, with i from 0 to 2 and j and k 0 or 1. The node at
  // (1, 1, 1) is 1 + 1 + 3 + 6 = 11.
  static int32_t box_node(int i, int j, int k) { return 1 + i + 3 * j + 6 * k; }

  void SetUp() override {
    ModelTest::SetUp();
    n_nodes = 15;
    std::vector<double> initial, current;
    // Both lists grow together, so a node has the same place in each. The shift in x tells answers
    // from current and initial coordinates apart.
    auto add_node = [&](double x, double y, double z) {
      initial.insert(initial.end(), {x, y, z});
      current.insert(current.end(), {x + 10.0, y, z});
    };
    // The innermost loop runs over i so that the order of appending gives the numbers box_node
    // computes, 1 to 12.
    for (int k = 0; k < 2; ++k)
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) add_node(i, j, k);
    add_node(3, 0, 0);
    add_node(3, 1, 0);
    add_node(3, 0, 1);
    put_r("ip_node_ini_coord", initial);
    put_r("ip_node_coord", current);

    element_count[family_hexl] = 2;
    element_count[family_tetl] = 1;
    n_shells = 1;
    std::vector<int32_t> hex_nodes;
    // Signs -1 and 1 become grid steps 0 and 1, and h moves the second hexahedron one step along
    // x. The first gets nodes 1 2 5 4 7 8 11 10 and shares 2, 5, 8 and 11 with the second.
    for (int h = 0; h < 2; ++h)
      for (const auto& s : corner_sign)
        hex_nodes.push_back(box_node(h + (s[0] + 1) / 2, (s[1] + 1) / 2, (s[2] + 1) / 2));
    put_i("ip_hexl_node", hex_nodes);
    put_i("ip_tetl_node", {3, 13, 14, 15});
    put_i("ip_shell_node", {1, 2, 8, 7});
    put_i("ip_hexl_i2u", {101, 102});
    put_i("ip_tetl_i2u", {201});
    put_i("ip_shell_i2u", {301});

    // Node-to-element lists: solids at their corners, the shell at its nodes.
    std::vector<std::vector<std::array<int32_t, 2>>> around(n_nodes + 1);
    // Each entry is an element index and a family code. The order of these loops sets the order
    // within a node's list, on which the expected neighbour lists depend.
    for (int h = 0; h < 2; ++h)
      for (int k = 0; k < 8; ++k) around[hex_nodes[8 * h + k]].push_back({h + 1, 2});
    for (int32_t n : {3, 13, 14, 15}) around[n].push_back({1, 1});
    for (int32_t n : {1, 2, 8, 7}) around[n].push_back({1, 100});
    // ccon1 holds the 1-based number of each node's first pair in ccon2, plus one closing entry.
    // Node 1 has two pairs and node 2 three, so it begins 1, 3, 6.
    std::vector<int32_t> ccon1{1}, ccon2;
    for (int n = 1; n <= n_nodes; ++n) {
      for (const auto& pair : around[n]) ccon2.insert(ccon2.end(), pair.begin(), pair.end());
      ccon1.push_back(ccon1.back() + static_cast<int32_t>(around[n].size()));
    }
    put_i("ip_node_ccon1", ccon1);
    put_i("ip_node_ccon2", ccon2);

    std::vector<double> hex_inivol, hex_volume;
    for (int h = 0; h < 2; ++h)
      for (int ip = 1; ip <= 8; ++ip) {
        hex_inivol.push_back(element_ip_weight(ip, 2));
        hex_volume.push_back(1.1 * element_ip_weight(ip, 2));
      }
    put_r("ip_hexl_inivol", hex_inivol);
    put_r("ip_hexl_volume", hex_volume);
    put_r("ip_tetl_inivol", {1.0 / 6.0});
    put_r("ip_tetl_volume", {1.1 / 6.0});
    put_r("ip_shell_volume", {0.3});

    // Integration-rule tables: trilinear shape values at the 2 x 2 x 2
    // points; the tetrahedron's single point is its centroid.
    for (int i = 0; i < 8; ++i)
      for (int k = 0; k < 8; ++k) {
        // A direction gives the factor 1.57735 when corner and point lie on the same side and
        // 0.42265 otherwise. The eight values of one point lie together, with the corner running
        // fastest.
        double value = 0.125;
        for (int d = 0; d < 3; ++d) value *= 1.0 + g * corner_sign[i][d] * corner_sign[k][d];
        ip_shape_value_tables.hexl[k * 8 + i] = value;
      }
    for (double& v : ip_shape_value_tables.tetl) v = 0.25;
  }

  // Expected position of hexahedron h's point ip (the box map is affine).
  static std::array<double, 3> hex_point(int h, int ip, double shift) {
    // Points count from 1 and lie toward the corner with the same number. Hexahedron h = 1, point
    // 7, shift 0 gives x = 1 + 1.57735 / 2 = 1.788675.
    const int* s = corner_sign[ip - 1];
    return {shift + h + (1.0 + g * s[0]) / 2.0, (1.0 + g * s[1]) / 2.0, (1.0 + g * s[2]) / 2.0};
  }
};

class ElementQueriesPlugin : public ElementQueries {
 protected:
  void SetUp() override {
    ElementQueries::SetUp();
    // RTLD_NOW resolves the plug-in's functions at load, so an unresolved one fails the assertion
    // here and not in the middle of a test.
    handle_ = dlopen(ELEMENT_QUERY_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    query_ = reinterpret_cast<Query>(dlsym(handle_, "query_element"));
    ASSERT_NE(query_, nullptr) << dlerror();
  }
  // GoogleTest calls TearDown even after a failed assertion in SetUp, so the handle can still be
  // null here.
  void TearDown() override {
    if (handle_ != nullptr) dlclose(handle_);
    ElementQueries::TearDown();
  }
  ElementAnswers ask(int32_t e, int32_t f, int32_t points) {
    ElementAnswers a{};
    query_(e, f, points, &a);
    return a;
  }

  using Query = void (*)(int32_t, int32_t, int32_t, ElementAnswers*);
  void* handle_ = nullptr;
  Query query_ = nullptr;
};

std::vector<std::array<int32_t, 2>> pairs(const ElementAnswers& a) {
  std::vector<std::array<int32_t, 2>> list;
  for (int m = 0; m < a.neighbour_count; ++m) list.push_back({a.neighbours[2 * m], a.neighbours[2 * m + 1]});
  return list;
}

using Pairs = std::vector<std::array<int32_t, 2>>;

}  // namespace

TEST_F(ElementQueriesPlugin, HexahedraAnsweredThroughThePlugin) {
  double mesh_volume = 0.0, mesh_initial = 0.0;
  for (int h = 0; h < 2; ++h) {
    SCOPED_TRACE(h + 1);
    const ElementAnswers a = ask(h + 1, 2, 8);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(a.nodes[k], ia[ip_hexl_node + 8 * h + k]);
    EXPECT_EQ(a.user_id, 101 + h);
    for (int ip = 1; ip <= 8; ++ip) {
      const auto expected = hex_point(h, ip, 10.0);
      for (int d = 0; d < 3; ++d) EXPECT_NEAR(a.ip_xyz[ip - 1][d], expected[d], 1e-12) << ip;
    }
    // These two lines only compare answers with each other; the sums over the mesh below fix their
    // actual size.
    EXPECT_NEAR(a.volume, a.ip_volume, 1e-15);
    EXPECT_NEAR(a.initial_volume, a.ip_initial_volume, 1e-15);
    mesh_volume += a.volume;
    mesh_initial += a.initial_volume;
  }
  const ElementAnswers tet = ask(1, 1, 1);
  EXPECT_EQ(tet.user_id, 201);
  EXPECT_NEAR(tet.ip_xyz[0][0], 10.0 + 2.75, 1e-12) << "centroid";
  EXPECT_NEAR(tet.ip_xyz[0][1], 0.25, 1e-12);
  EXPECT_NEAR(tet.ip_xyz[0][2], 0.25, 1e-12);
  mesh_initial += tet.initial_volume;
  mesh_volume += tet.volume;
  EXPECT_NEAR(mesh_initial, 2.0 + 1.0 / 6.0, 1e-12) << "volumes sum to the mesh volume";
  EXPECT_NEAR(mesh_volume, 1.1 * (2.0 + 1.0 / 6.0), 1e-12);
}

TEST_F(ElementQueriesPlugin, NeighbourListsInOrderOfFirstMeeting) {
  struct Case { int32_t e, f; Pairs expected; const char* why; };
  // Hexahedron 1 meets itself and the shell at node 1, then hexahedron 2 at node 2, so the shell
  // comes first. An element is left out of its own list, and one met again at a later node is not
  // repeated.
  const Case cases[] = {
      {1, 2, {{1, 100}, {2, 2}}, "shared face listed once; the shell is a neighbour too"},
      {2, 2, {{1, 2}, {1, 100}, {1, 1}}, "the tetrahedron meets it at one corner"},
      {1, 1, {{2, 2}}, "tetrahedron"},
      {1, 100, {{1, 2}, {2, 2}}, "shell, through all four of its nodes"},
      {3, 2, {}, "no such element"},
      {1, 200, {}, "rebar truss"},
  };
  for (const Case& c : cases) EXPECT_EQ(pairs(ask(c.e, c.f, 0)), c.expected) << c.why;
}

TEST_F(ElementQueriesPlugin, ShellAndOutOfRangeArguments) {
  const ElementAnswers shell = ask(1, 100, 1);
  EXPECT_EQ(shell.user_id, 301);
  EXPECT_EQ(shell.nodes[3], 7);
  EXPECT_EQ(shell.volume, 0.3);
  EXPECT_EQ(shell.initial_volume, 0.3) << "a shell's only volume";
  EXPECT_EQ(shell.ip_volume, 0.0);
  for (double v : shell.ip_xyz[0]) EXPECT_EQ(v, 0.0);

  struct Case { int32_t e, f, points; int32_t user_id; const char* why; };
  const Case cases[] = {
      {0, 2, 8, 0, "index 0"},           {3, 2, 8, 0, "index beyond the family"},
      {-4, 1, 1, 0, "negative index"},   {2, 100, 1, 0, "shell beyond the count"},
      {1, 0, 1, 0, "family code 0"},     {7, 200, 1, 7, "rebar truss: the index itself"},
  };
  for (const Case& c : cases) {
    const ElementAnswers a = ask(c.e, c.f, c.points);
    EXPECT_EQ(a.user_id, c.user_id) << c.why;
    EXPECT_EQ(a.nodes[0], 0) << c.why;
    EXPECT_EQ(a.neighbour_count, 0) << c.why;
    EXPECT_EQ(a.volume + a.initial_volume + a.ip_volume + a.ip_initial_volume, 0.0) << c.why;
    for (double v : a.ip_xyz[0]) EXPECT_EQ(v, 0.0) << c.why;
  }
  const int32_t e = 1, f = 2, beyond = 9, zero = 0, any = 5, tet = 1;
  // The ones show that IP_COORD writes zeros for a bad point and does not just leave the array
  // alone.
  double xyz[3] = {1, 1, 1};
  IP_COORD(&e, &f, &beyond, xyz);
  for (double v : xyz) EXPECT_EQ(v, 0.0) << "point beyond the element";
  EXPECT_EQ(IP_VOLUME(&e, &f, &zero), 0.0);
  EXPECT_EQ(IP_INITIAL_VOLUME(&e, &f, &beyond), 0.0);
  EXPECT_NEAR(IP_INITIAL_VOLUME(&e, &tet, &any), 1.0 / 6.0, 1e-15) << "tetl ignores the point";
}

TEST_F(ElementQueries, NeighbourListIsBoundedByItsDocumentedCapacity) {
  // Node 13 (a corner of the tetrahedron) meets 1200 other elements; the
  // lists are rewritten in the room the fixture's appends left.
  ASSERT_GE(db_position(ip_node_bc) - db_position(ip_node_ccon2), 2400);
  // Nodes 1 to 13 start at pair 1 and the later entries at 1201, so node 13 owns all 1200 pairs
  // and the other lists are empty.
  for (int j = 1; j <= n_nodes + 1; ++j) ia[ip_node_ccon1 + j - 1] = j <= 13 ? 1 : 1201;
  for (int32_t k = 1; k <= 1200; ++k) {
    ia[ip_node_ccon2 + 2 * k - 2] = k;
    ia[ip_node_ccon2 + 2 * k - 1] = 9;
  }

  // One pair more than the capacity, filled with -7, shows a write past the end.
  std::vector<int32_t> list(2 * element_neighbor_list_capacity + 2, -7);
  const int32_t e = 1, f = 1;
  int32_t count = 0;
  ELEMENT_NEIGHBOR_LIST(&e, &f, list.data(), &count);
  EXPECT_EQ(count, element_neighbor_list_capacity);
  // The pairs were numbered in order, so the last one kept must carry the capacity as its index:
  // the first ones stay and the rest are dropped.
  EXPECT_EQ(list[2 * element_neighbor_list_capacity - 2], element_neighbor_list_capacity);
  EXPECT_EQ(list[2 * element_neighbor_list_capacity], -7) << "nothing beyond the capacity";
}

TEST_F(ElementQueries, InitialCoordinatesVolumeSettersAndClusters) {
  double xyz[3];
  ip_coord_initial(2, 2, 7, xyz);
  const auto expected = hex_point(1, 7, 0.0);
  for (int d = 0; d < 3; ++d) EXPECT_NEAR(xyz[d], expected[d], 1e-12);
  // Element 2, point 3 lands at offset 8 + 2. The tetrahedron has a single entry, so its point 4
  // writes to that one.
  element_ip_volume_set(2, 2, 3, 0.5);
  element_ip_initial_volume_set(1, 1, 4, 0.25);
  EXPECT_EQ(ra[ip_hexl_volume + 8 + 2], 0.5);
  EXPECT_EQ(ra[ip_tetl_inivol], 0.25);
  element_ip_volume_set(1, 100, 1, 9.0);
  EXPECT_EQ(ra[ip_shell_volume], 0.3);
  put_i("ip_hexl_cluster_id", {4, 5});
  EXPECT_EQ(element_cluster_id(2, 2), 5);
  EXPECT_EQ(element_cluster_id(1, 100), 0);
}

TEST(ElementIpWeight, WeightsOfEachFamilySumToOne) {
  struct Case { int32_t f; double first; };
  // Some expected values are floats widened to double, because the plain double constant would
  // differ by more than 1e-15.
  const Case cases[] = {{1, 1.0},       {2, 0.125},      {3, 0.250002},
                        {4, 0.0214375}, {5, 0.197502},   {6, 0.125 * double(0.0421f)},
                        {7, 1.0 / 6.0}, {8, 5.0 / 54.0}, {9, double(0.021904277f)}};
  for (const Case& c : cases) {
    EXPECT_NEAR(element_ip_weight(1, c.f), c.first, 1e-15) << c.f;
    double sum = 0.0;
    for (int ip = 1; ip <= points_per_element[c.f]; ++ip) sum += element_ip_weight(ip, c.f);
    EXPECT_NEAR(sum, 1.0, 1e-3) << c.f;
  }
  EXPECT_EQ(element_ip_weight(7, 9), double(0.023026973f));
  EXPECT_EQ(element_ip_weight(8, 9), double(0.041065313f));
  EXPECT_EQ(element_ip_weight(27, 4), 0.125 * 0.7023);
  EXPECT_EQ(element_ip_weight(1, 100), 0.0);
}
