// The contact kernels one by one on small fixtures: shape functions, point
// positions, normals and boxes, width bins and groups, start and end
// tables, hashing, candidate collection and the fine search.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "gpu/kernels/contact_geometry.h"
#include "gpu/kernels/contact_point.h"
#include "gpu/kernels/contact_search.h"
#include "gpu/kernels/contact_setup.h"
#include "gpu/kernels/kernel_launch.h"
#include "contact_test_model.h"
#include "gpu_test_support.h"
#include "kernel_test_support.h"

namespace {

using contact::Int2;
using contact::Int4;
using contact::Vec2;
using contact::Vec4;
using kernel_test::DeviceArray;

class ContactKernels : public gpu_test::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    kernel_test::use_kernel_device();
  }
};

TEST_F(ContactKernels, EveryFaceTypeInterpolatesItsNodesAndItsWeightsSumToOne) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int32_t type = 0; type < 6; ++type) {
    SCOPED_TRACE(type);
    const auto nodes = contact_test::node_positions(type);
    ASSERT_EQ(static_cast<int32_t>(nodes.size()), contact::face_type_nodes(type));
    float w[16];
    for (size_t k = 0; k < nodes.size(); ++k) {
      contact::shape_weights(type, nodes[k].first, nodes[k].second, w);
      for (size_t j = 0; j < nodes.size(); ++j) EXPECT_NEAR(w[j], j == k ? 1.0f : 0.0f, 2e-6f) << k << " " << j;
    }
    const bool quad = type % 2 == 1;
    for (int32_t trial = 0; trial < 20; ++trial) {
      float a = u(random), b = u(random);
      if (quad) {
        a = 2 * a - 1;
        b = 2 * b - 1;
      } else if (a + b > 1) {
        a = 1 - a;
        b = 1 - b;
      }
      contact::shape_weights(type, a, b, w);
      float sum = 0.0f;
      for (size_t j = 0; j < nodes.size(); ++j) sum += w[j];
      EXPECT_NEAR(sum, 1.0f, 2e-6f);
      // The derivatives against central differences.
      contact::Dual d[16];
      contact::shape_derivatives(type, a, b, d);
      float plus[16], minus[16];
      const float h = 1e-2f;
      contact::shape_weights(type, a + h, b, plus);
      contact::shape_weights(type, a - h, b, minus);
      for (size_t j = 0; j < nodes.size(); ++j) EXPECT_NEAR(d[j].da, (plus[j] - minus[j]) / (2 * h), 2e-3f);
      contact::shape_weights(type, a, b + h, plus);
      contact::shape_weights(type, a, b - h, minus);
      for (size_t j = 0; j < nodes.size(); ++j) EXPECT_NEAR(d[j].db, (plus[j] - minus[j]) / (2 * h), 2e-3f);
    }
  }
}

TEST_F(ContactKernels, FloatToIntSaturatesAndSendsNanToZero) {
  struct Case {
    float x;
    int32_t expected;
  };
  const Case cases[] = {{3.7f, 3},
                        {-3.7f, -3},
                        {std::numeric_limits<float>::quiet_NaN(), 0},
                        {1e30f, 2147483647},
                        {-1e30f, -2147483647 - 1},
                        {std::numeric_limits<float>::infinity(), 2147483647}};
  for (const Case& c : cases) EXPECT_EQ(contact::saturating_int(c.x), c.expected) << c.x;
}

TEST_F(ContactKernels, PointsOnANodeOfTheirFaceLieOnThatNode) {
  // A bilinear quadrilateral face (nodes 0..3) and a linear triangle (nodes
  // 4..6); point 0 at (-1, -1) of the quadrilateral, point 1 at (1, 0) of
  // the triangle, point 2 in the quadrilateral's centre.
  const std::vector<double> coords{0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0, 5, 0, 1, 6, 0, 1, 5, 1, 1};
  const std::vector<int32_t> face_nodes{0, 1, 2, 3, 4, 5, 6};
  DeviceArray<double> x(coords);
  DeviceArray<int32_t> nodes(face_nodes);
  DeviceArray<Vec2> xi(std::vector<Vec2>{{-1, -1}, {1, 0}, {0, 0}});
  DeviceArray<int32_t> quad_points(std::vector<int32_t>{0, 2}), quad_first(std::vector<int32_t>{0, 0});
  DeviceArray<int32_t> tri_points(std::vector<int32_t>{1}), tri_first(std::vector<int32_t>{4});
  DeviceArray<Vec4> position_f(3);
  DeviceArray<double> position(9);
  launch_contact_point(quad_points.get(), xi.get(), quad_first.get(), nodes.get(), x.get(), position_f.get(),
                       position.get(), 2, 2, nullptr);
  launch_contact_point(tri_points.get(), xi.get(), tri_first.get(), nodes.get(), x.get(), position_f.get(),
                       position.get(), 1, 1, nullptr);
  EXPECT_EQ(position.read(), (std::vector<double>{0, 0, 0, 5, 0, 1, 1, 1, 0}));
  EXPECT_EQ(position_f.read()[1].x, 5.0f);
  EXPECT_STREQ(last_kernel_shape.label, "kernel_point");
  // A face type without an instance launches nothing.
  last_kernel_shape = {};
  launch_contact_point(tri_points.get(), xi.get(), tri_first.get(), nodes.get(), x.get(), position_f.get(),
                       position.get(), 1, 7, nullptr);
  EXPECT_STREQ(last_kernel_shape.label, "");
}

TEST_F(ContactKernels, NormalsAreasAndHeightsAndZerosForADegenerateTriangle) {
  const std::vector<double> coords{0, 0, 0, 2, 0, 0, 0, 1, 0, 4, 4, 4};
  DeviceArray<double> x(coords);
  DeviceArray<Int4> corners(std::vector<Int4>{{1, 2, 0, 0}, {0, 1, 1, 0}, {0, 1, 3, 0}});
  DeviceArray<Vec4> normal_area(3);
  DeviceArray<float> height(3, -1.0f);
  launch_contact_normal_area(corners.get(), x.get(), normal_area.get(), height.get(), 3, nullptr);
  const std::vector<Vec4> n = normal_area.read();
  EXPECT_FLOAT_EQ(n[0].z, 1.0f);
  EXPECT_FLOAT_EQ(n[0].w, 1.0f) << "half of 2 x 1";
  EXPECT_FLOAT_EQ(height.read()[0], 2.0f) << "twice the area over the shortest edge (1)";
  // Two equal corners: no NaN reaches the host.
  EXPECT_EQ(n[1].x, 0.0f);
  EXPECT_EQ(n[1].y, 0.0f);
  EXPECT_EQ(n[1].z, 0.0f);
  EXPECT_EQ(n[1].w, 0.0f);
  EXPECT_EQ(height.read()[1], 0.0f);
}

TEST_F(ContactKernels, BoxesCoverTheBandAndDegenerateOrInactivePolygonsGetNoBox) {
  DeviceArray<Vec4> nodes(std::vector<Vec4>{{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}});
  DeviceArray<Int4> corners(std::vector<Int4>{{0, 1, 2, 0}, {0, 1, 1, 0}, {0, 1, 2, 0}});
  DeviceArray<int32_t> active(std::vector<int32_t>{1, 1, 0});
  DeviceArray<float> thickness(std::vector<float>{0.1f, 0.0f, 0.0f});
  DeviceArray<Vec2> curvature(std::vector<Vec2>{{0.2f, 0.3f}, {0, 0}, {0, 0}});
  DeviceArray<Vec4> box(std::vector<Vec4>(3, {9, 9, 9, 9}));
  DeviceArray<float> width(3, -1.0f), width_all(3, -1.0f);
  launch_contact_polygon_bounding_box(active.get(), thickness.get(), corners.get(), nodes.get(), box.get(),
                                      width.get(), width_all.get(), curvature.get(), 7.0f, 0.05f, 3, nullptr);
  const std::vector<Vec4> b = box.read();
  // z from -(0.3 + 0.05 + 0.1) to 0.2 + 0.05 + 0.1; x and y widened to 1.1.
  EXPECT_NEAR(b[0].z, (0.35f - 0.45f) / 2, 1e-6f);
  EXPECT_NEAR(b[0].w, 0.5f * std::sqrt(1.1f * 1.1f * 2 + 0.8f * 0.8f), 1e-6f);
  EXPECT_NEAR(width.read()[0], 1.1f, 1e-6f);
  EXPECT_EQ(width.read()[1], 0.0f);
  EXPECT_EQ(width_all.read()[1], 7.0f);
  EXPECT_EQ(b[1].w, -1.0f) << "a degenerate triangle is marked boxless";
  EXPECT_EQ(width.read()[2], 0.0f);
  EXPECT_EQ(width_all.read()[2], 7.0f);
  EXPECT_EQ(b[2].w, 9.0f) << "an inactive polygon keeps its box";
}

TEST_F(ContactKernels, WidthBinsAndGroupsAtTheirEdges) {
  // step 0.5, 4 bins: bin k holds (k * 0.5, (k + 1) * 0.5].
  const std::vector<float> widths{0.0f, 0.5f, 0.51f, 1.0f, 2.0f, 9.0f};
  const std::vector<uint32_t> bins{0, 0, 1, 1, 3, 3};
  DeviceArray<float> w(widths);
  DeviceArray<uint32_t> index(6), key(6);
  launch_contact_set_box_size_order_even(w.get(), index.get(), key.get(), 0.5f, 4, 6);
  EXPECT_EQ(key.read(), bins);
  EXPECT_EQ(index.read(), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
  // Limits 0.5 and 1.0: equal to a limit belongs to it, above all to the last.
  const float limits[2] = {0.5f, 1.0f};
  launch_contact_set_box_size_order(w.get(), index.get(), key.get(), limits, 2, 6);
  EXPECT_EQ(key.read(), (std::vector<uint32_t>{0, 0, 1, 1, 1, 1}));
}

TEST_F(ContactKernels, StartAndEndTablesOfSortedKeys) {
  struct Case {
    std::vector<uint32_t> keys;
    std::vector<uint32_t> start, end;
    const char* why;
  };
  std::vector<uint32_t> many(600, 2);
  const Case cases[] = {
      {{1, 1, 3, 3, 3}, {0, 0, 0, 2, 0}, {0, 2, 0, 5, 0}, "absent keys 0, 2 and 4 read 0"},
      {many, {0, 0, 0, 0, 0}, {0, 0, 600, 0, 0}, "all keys equal across three blocks"},
      {{0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, {1, 2, 3, 4, 5}, "one key each"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    DeviceArray<uint32_t> keys(c.keys), start(5, 99u), end(5, 99u);
    launch_contact_find_start_end(start.get(), end.get(), keys.get(), static_cast<uint32_t>(c.keys.size()), 5);
    EXPECT_EQ(start.read(), c.start);
    EXPECT_EQ(end.read(), c.end);
    DeviceArray<uint32_t> cell_start(7, 99u), cell_end(7, 99u);
    launch_contact_find_cell_start(cell_start.get(), cell_end.get(), keys.get(), static_cast<uint32_t>(c.keys.size()),
                                   5, nullptr);
    std::vector<uint32_t> s = cell_start.read(), e = cell_end.read();
    EXPECT_EQ(std::vector<uint32_t>(s.begin(), s.begin() + 5), c.start);
    EXPECT_EQ(std::vector<uint32_t>(e.begin(), e.begin() + 5), c.end);
  }
}

contact::ContactGridParams unit_grid(uint32_t cells) {
  contact::ContactGridParams g{};
  g.cells_x = g.cells_y = g.cells_z = cells;
  g.cell_x = g.cell_y = g.cell_z = 1.0f;
  g.size_x = g.size_y = g.size_z = static_cast<float>(cells);
  g.hi_x = g.hi_y = g.hi_z = static_cast<float>(cells);
  g.multi_x = g.multi_y = g.multi_z = cells > 1 ? 1 : 0;
  return g;
}

TEST_F(ContactKernels, InactiveAndBoxlessPolygonsHashPastEveryCellIntoTheTwoExtraEntries) {
  const contact::ContactGridParams grid = unit_grid(2);  // 8 cells, inactive key 9
  DeviceArray<Vec4> boxes(std::vector<Vec4>{{1.5f, 0.5f, 0.5f, 1}, {0.5f, 1.5f, 1.5f, 1}, {0.5f, 0.5f, 0.5f, -1},
                                            {0.5f, 0.5f, 0.5f, 1}});
  DeviceArray<int32_t> active(std::vector<int32_t>{1, 1, 1, 0});
  DeviceArray<uint32_t> hash(4), index(4);
  launch_contact_calculate_hash(hash.get(), index.get(), boxes.get(), active.get(), &grid, 4, nullptr);
  EXPECT_EQ(hash.read(), (std::vector<uint32_t>{1, 6, 9, 9}));
  // The sorted keys' tables need the total cells and two more entries: the
  // inactive key writes entry 9.
  DeviceArray<uint32_t> keys(std::vector<uint32_t>{1, 6, 9, 9}), start(10, 99u), end(10, 99u);
  launch_contact_find_cell_start(start.get(), end.get(), keys.get(), 4, 8, nullptr);
  EXPECT_EQ(start.read()[9], 2u);
  EXPECT_EQ(end.read()[9], 4u);
}

// One point above a facing target triangle and a set of other polygons,
// all in one cell: the candidate rules one at a time.
struct CollisionFixture {
  // Nodes 0..2 the point's own triangle (normal +z, at z = 0), 3..5 a target
  // facing it (normal -z, at z = 0.01), 6..8 a tilted target.
  std::vector<Vec4> nodes;
  std::vector<Int4> corners{{0, 1, 2, 0}, {3, 5, 4, 0}, {6, 8, 7, 0}};
  std::vector<int32_t> active{1, 1, 1}, surface{1, 2, 2};
  std::vector<Int2> element{{1, 1}, {2, 1}, {3, 1}};
  std::vector<float> thickness{0, 0, 0};
  std::vector<Vec2> curvature{{0, 0}, {0, 0}, {0, 0}};
  std::vector<Vec4> normal_area;
  std::vector<Vec4> point{{0.25f, 0.25f, 0.0f, 0.0f}};

  explicit CollisionFixture(float target_normal_z) {
    nodes = {{0, 0, 0, 0},     {1, 0, 0, 0},     {0, 1, 0, 0},     {0, 0, 0.01f, 0}, {1, 0, 0.01f, 0},
             {0, 1, 0.01f, 0}, {0, 0, 0.02f, 0}, {1, 0, 0.02f, 0}, {0, 1, 0.02f, 0}};
    const float s = std::sqrt(1.0f - target_normal_z * target_normal_z);
    normal_area = {{0, 0, 1, 0.5f}, {0, 0, -1, 0.5f}, {s, 0, target_normal_z, 0.5f}};
  }

  std::vector<int32_t> collect(float half_tolerance) const {
    const contact::ContactGridParams grid = unit_grid(1);
    DeviceArray<Vec4> n(nodes), na(normal_area), p(point);
    DeviceArray<Int4> c(corners);
    DeviceArray<int32_t> a(active), s(surface);
    DeviceArray<Int2> e(element);
    DeviceArray<float> t(thickness);
    DeviceArray<Vec2> k(curvature);
    DeviceArray<Vec4> box(std::vector<Vec4>(3, {0.3f, 0.3f, 0.01f, 2.0f}));
    DeviceArray<uint32_t> ids(std::vector<uint32_t>{0, 1, 2}), start(std::vector<uint32_t>{0, 0, 0}),
        end(std::vector<uint32_t>{3, 0, 0});
    DeviceArray<uint32_t> hash(3), index(3);
    DeviceArray<int32_t> own(std::vector<int32_t>{0}), counts(1), candidates(10);
    launch_contact_calculate_hash(hash.get(), index.get(), box.get(), a.get(), &grid, 3, nullptr);
    launch_contact_collision(candidates.get(), counts.get(), own.get(), start.get(), end.get(), a.get(), s.get(),
                             e.get(), c.get(), t.get(), k.get(), na.get(), box.get(), n.get(), p.get(), ids.get(), 1,
                             10, half_tolerance, nullptr);
    const std::vector<int32_t> list = candidates.read();
    return std::vector<int32_t>(list.begin(), list.begin() + counts.read()[0]);
  }
};

TEST_F(ContactKernels, CandidatesFaceThePointsPolygonAndBelongToNoneOfItsOwn) {
  struct Case {
    float tilt_normal_z;
    std::vector<int32_t> surface;
    std::vector<Int2> element;
    float half_tolerance;
    std::vector<int32_t> expected;
    const char* why;
  };
  const Case cases[] = {
      {-0.05f, {1, 2, 2}, {{1, 1}, {2, 1}, {3, 1}}, 5.0f, {1, 2}, "n.n = -0.05 is still facing"},
      {-0.04f, {1, 2, 2}, {{1, 1}, {2, 1}, {3, 1}}, 5.0f, {1}, "n.n = -0.04 is not"},
      {-1.0f, {1, 1, 2}, {{1, 1}, {2, 1}, {3, 1}}, 5.0f, {2}, "the own surface is excluded"},
      {-1.0f, {0, 0, 0}, {{1, 1}, {2, 1}, {3, 1}}, 5.0f, {1, 2}, "surface id 0 excludes nothing"},
      {-1.0f, {1, 2, 2}, {{1, 1}, {1, 1}, {3, 1}}, 5.0f, {2}, "the own element is excluded"},
      {-1.0f, {1, 2, 2}, {{1, 1}, {2, 1}, {3, 1}}, 0.004f, {}, "beyond the tolerance (gaps 0.01 and 0.02)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    CollisionFixture f(c.tilt_normal_z);
    f.surface = c.surface;
    f.element = c.element;
    EXPECT_EQ(f.collect(c.half_tolerance), c.expected);
  }
}

// Fine search fixtures: linear triangles in planes z = const with normal
// +z and a point at z = 0, which lies behind (penetrates) a face above it:
// its gap is the face's z.
struct FineFixture {
  std::vector<Vec4> nodes;
  std::vector<Int4> corners;
  std::vector<Vec4> normal_area;
  std::vector<int32_t> face_nodes, face_first;
  std::vector<uint32_t> face_type;
  std::vector<Vec2> face_coords;
  std::vector<float> height, thickness;
  std::vector<int32_t> candidates;  // slot-major for one point
  Vec4 point{0.25f, 0.25f, 0.0f, 0.0f};
  float sim_time = 1.0f;

  // A triangle (0,0,z) (1,0,z) (0,1,z) with normal +z (the point below it at
  // z = 0 is behind it when z > 0) and edge bits.
  void add_triangle(float z, int32_t edge_bits = 0, float dx = 0.0f) {
    const int32_t first = static_cast<int32_t>(nodes.size());
    nodes.push_back({1 + dx, 0, z, 0});
    nodes.push_back({dx, 1, z, 0});
    nodes.push_back({dx, 0, z, 0});
    corners.push_back({first, first + 1, first + 2, edge_bits});
    normal_area.push_back({0, 0, 1, 0.5f});
    face_first.push_back(static_cast<int32_t>(face_nodes.size()));
    face_nodes.insert(face_nodes.end(), {first, first + 1, first + 2});
    face_type.push_back(0);
    face_coords.insert(face_coords.end(), {{1, 0}, {0, 1}, {0, 0}});
    height.push_back(1.0f);
    thickness.push_back(0.0f);
    candidates.push_back(static_cast<int32_t>(corners.size()) - 1);
  }

  struct Result {
    std::vector<int32_t> polygons;
    std::vector<Vec4> slots;
  };

  Result run(float tolerance, int32_t broad_max = -1) {
    // The point's own polygon: a far triangle facing away, never a candidate.
    std::vector<int32_t> list = candidates;
    const int32_t count = static_cast<int32_t>(list.size());
    add_triangle(-50.0f);
    candidates.pop_back();
    contact::ContactGridParams grid = unit_grid(1);
    grid.sim_time = sim_time;
    DeviceArray<uint32_t> h(1), ix(1);
    DeviceArray<Vec4> b(1);
    DeviceArray<int32_t> a(std::vector<int32_t>{0});
    launch_contact_calculate_hash(h.get(), ix.get(), b.get(), a.get(), &grid, 0, nullptr);
    DeviceArray<int32_t> cand(list), poly_out(4), slot_count(1), broad(std::vector<int32_t>{count}),
        own(std::vector<int32_t>{static_cast<int32_t>(corners.size()) - 1}), fn(face_nodes), ff(face_first);
    DeviceArray<Vec4> result(4), na(normal_area), n(nodes), p(std::vector<Vec4>{point});
    DeviceArray<Int4> c(corners);
    DeviceArray<uint32_t> type(face_type);
    DeviceArray<float> hh(height), t(thickness);
    DeviceArray<Vec2> fc(face_coords);
    const FineSearchArrays arrays{cand.get(), poly_out.get(), result.get(), broad.get(), slot_count.get(),
                                  own.get(),  fn.get(),       ff.get(),     c.get(),     type.get(),
                                  hh.get(),   t.get(),        fc.get(),     na.get(),    n.get(),
                                  n.get(),    p.get(),        p.get()};
    EXPECT_TRUE(launch_contact_fine_search(arrays, tolerance, 1, broad_max < 0 ? count : broad_max, 4, nullptr));
    Result r;
    const int32_t written = slot_count.read()[0];
    const std::vector<int32_t> polygons = poly_out.read();
    const std::vector<Vec4> slots = result.read();
    r.polygons.assign(polygons.begin(), polygons.begin() + written);
    r.slots.assign(slots.begin(), slots.begin() + written);
    return r;
  }
};

TEST_F(ContactKernels, TheThreeSmallestPenetrationsAndTheClosestFaceInFrontAreKept) {
  FineFixture f;
  for (float z : {0.3f, 0.1f, 0.2f, 0.4f, -0.05f, -0.02f}) f.add_triangle(z);
  // Heights large enough that every gap counts as penetrating.
  for (float& h : f.height) h = 1.0f;
  const FineFixture::Result r = f.run(0.05f);
  EXPECT_EQ(r.polygons, (std::vector<int32_t>{2, 3, 1, 6})) << "gaps 0.1, 0.2, 0.3, then -0.02";
  ASSERT_EQ(r.slots.size(), 4u);
  EXPECT_NEAR(r.slots[0].z, 0.1f, 1e-6f);
  EXPECT_NEAR(r.slots[1].z, 0.2f, 1e-6f);
  EXPECT_NEAR(r.slots[2].z, 0.3f, 1e-6f);
  EXPECT_NEAR(r.slots[3].z, -0.02f, 1e-6f);
  EXPECT_NEAR(r.slots[0].x, 0.25f, 1e-6f) << "face coordinates of the contact point";
  EXPECT_NEAR(r.slots[0].y, 0.25f, 1e-6f);
}

TEST_F(ContactKernels, PointsWithoutCandidatesOrOnlyInFrontGetNoneOrOneSlot) {
  FineFixture none;
  none.add_triangle(2.0f);  // far behind: no allowance covers it
  EXPECT_TRUE(none.run(0.01f).polygons.empty());
  FineFixture front;
  for (float z : {-0.03f, -0.01f, 0.0f}) front.add_triangle(z);
  const FineFixture::Result r = front.run(0.05f);
  EXPECT_EQ(r.polygons, (std::vector<int32_t>{3})) << "a point on a face (gap 0) is the closest, not penetrating";
}

// Gaps equal to within the rounding of the point's coordinates (a point
// over the shared edge of two coplanar faces) put the higher polygon
// first, behind and in front, and in front each face as close as the
// closest gets a slot while slots are left; a real difference keeps the
// smaller gap first whatever the numbers, and one face in front.
TEST_F(ContactKernels, OfEqualGapsTheHigherPolygonComesFirst) {
  struct Case {
    std::vector<float> z;
    std::vector<int32_t> polygons;
  };
  const Case cases[] = {
      {{0.1f, 0.1f}, {2, 1}},
      {{0.1f, 0.1f + 5e-7f}, {2, 1}},
      {{0.1f, 0.1001f}, {1, 2}},
      {{0.1f, 0.1f, 0.2f, -0.02f, -0.02f}, {2, 1, 3, 5}},
      {{-0.02f, -0.02f + 5e-7f}, {2, 1}},
      {{-0.02f, -0.02f, -0.02f}, {3, 2, 1}},
      {{-0.02f, -0.0201f}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.z));
    FineFixture f;
    for (float z : c.z) f.add_triangle(z);
    EXPECT_EQ(f.run(0.05f).polygons, c.polygons);
  }
}

// A candidate in front keeps its slot however far it has moved since the
// broad search took it (the host's lists keep a face until their margin is
// spent): bars parting at 10 m/s lost the face a step or two before the
// host's lists did, and their critical contact step rose early. Behind a
// face, past the penetration allowance, the remaining tolerance decides.
TEST_F(ContactKernels, AFaceInFrontKeepsItsSlotBeyondTheRemainingTolerance) {
  struct Case {
    std::vector<float> z;
    float tolerance;
    std::vector<int32_t> polygons;
    const char* why;
  };
  const Case cases[] = {
      {{-0.2f}, 0.05f, {1}, "in front, four tolerances away"},
      {{-0.5f, -0.2f}, 0.0f, {2}, "the closer of two far faces, with the tolerance spent"},
      {{0.1f, -0.3f}, 0.05f, {1, 2}, "a penetration, then the far face in front"},
      {{2.0f}, 0.05f, {}, "behind, past the allowance and the tolerance"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    FineFixture f;
    for (float z : c.z) f.add_triangle(z);
    EXPECT_EQ(f.run(c.tolerance).polygons, c.polygons);
  }
}

TEST_F(ContactKernels, InFrontAProjectionMayPassAnEdgeByATenthOfItsHeight) {
  // Edge BC of the triangle is x = dx; its height h1 is 1. A point 0.1 (or
  // 0.11) past it in front of the face.
  struct Case {
    float past;
    size_t slots;
  };
  for (const Case c : {Case{0.1f, 1u}, Case{0.11f, 0u}}) {
    SCOPED_TRACE(c.past);
    FineFixture f;
    f.add_triangle(-0.01f, 0, c.past);
    f.point = {0.0f, 0.25f, 0.0f, 0.0f};
    EXPECT_EQ(f.run(0.05f).polygons.size(), c.slots);
  }
}

TEST_F(ContactKernels, BehindAFaceAFlaggedEdgeAllowsNoOvershoot) {
  struct Case {
    int32_t edge_bits;
    size_t slots;
  };
  for (const Case c : {Case{0, 1u}, Case{1, 0u}}) {
    SCOPED_TRACE(c.edge_bits);
    FineFixture f;
    f.add_triangle(0.05f, c.edge_bits, 0.002f);  // the point 0.002 past edge BC, 0.05 behind
    f.point = {0.0f, 0.25f, 0.0f, 0.0f};
    EXPECT_EQ(f.run(0.01f).polygons.size(), c.slots);
  }
}

TEST_F(ContactKernels, FiftyCandidatesStillRunAFineSearch) {
  FineFixture f;
  for (int32_t k = 0; k < 48; ++k) f.add_triangle(0.01f * static_cast<float>(k + 1));
  const FineFixture::Result r = f.run(0.05f, 48);
  EXPECT_EQ(r.polygons.size(), 3u) << "the instance for 46 to 50 candidates exists";
  EXPECT_STREQ(last_kernel_shape.label, "kernel_fine_search");
  EXPECT_FALSE(launch_contact_fine_search({}, 0.1f, 1, 51, 4, nullptr)) << "nothing holds 51 candidates";
}

}  // namespace
