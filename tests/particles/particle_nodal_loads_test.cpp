// Impulse smoothing and nodal loads: face impulses shared to the nodes,
// released over time, spread to flat neighbours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "particles/particle_nodal_loads.h"

namespace {

// Four quadrilateral faces (type 2) over eight nodes, all in the plane z =
// 0 as far as the nodes go; faces 3 and 4 carry their own normals: face 3
// is tilted (normal . (0, 0, 1) = 0.8), face 4 is not exterior. Face 1 has
// faces 2, 3 and 4 as neighbours.
struct LoadFixture {
  int32_t slices = 1;
  std::vector<int32_t> face1{1, 2, 5, 4, 2, 2, 2, 3, 6, 5, 2, 2, 3, 7, 8, 6, 2, 2, 4, 5, 8, 7, 2, 2};
  std::vector<int32_t> face4{1, 1, 1, 1, 1}, face5{0};
  std::vector<int32_t> face_ext{1, 1, 1, 0};
  std::vector<int32_t> face_neigh{2, 3, 4, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<double> face_norm{0, 0, 1, 0, 0, 1, 0.6, 0, 0.8, 0, 0, 1};
  std::vector<double> face_area{1.0, 4.0, 1.0, 1.0};
  std::vector<int32_t> node_ext{1, 1, 1, 1, 1, 1, 1, 1};
  std::vector<double> node_norm;
  std::vector<double> face_imp, node_force, node_pforce, part_sums;
  std::vector<float> node_impulse;
  LoadFixture(int32_t s = 1) : slices(s) {
    for (int k = 0; k < 8; ++k) node_norm.insert(node_norm.end(), {0.0, 0.0, 1.0});
    face_imp.assign(6 * 4 * static_cast<size_t>(slices), 0.0);
    node_impulse.assign(3 * 8 * static_cast<size_t>(slices), 0.0f);
    node_force.assign(24, 0.0);
    node_pforce.assign(24, 0.0);
    part_sums.assign(20 * 2 * static_cast<size_t>(slices), 0.0);
  }
  ImpulseLoadTables tables() {
    ImpulseLoadTables t;
    t.n_faces = 4, t.n_nodes = 8, t.n_parts = 2, t.slices = slices;
    t.face1 = face1.data(), t.face4 = face4.data(), t.face5 = face5.data();
    t.face_ext = face_ext.data(), t.face_neigh = face_neigh.data();
    t.face_norm = face_norm.data(), t.face_area = face_area.data();
    t.node_ext = node_ext.data(), t.node_norm = node_norm.data();
    t.face_imp = face_imp.data(), t.node_impulse = node_impulse.data();
    t.node_force = node_force.data(), t.node_pforce = node_pforce.data(), t.part_sums = part_sums.data();
    return t;
  }
  void book(int32_t slice, int32_t face, double x, double y, double z) {
    double* r = &face_imp[6 * (4 * static_cast<size_t>(slice - 1) + static_cast<size_t>(face - 1))];
    r[0] += x, r[2] += y, r[4] += z;
  }
  double face_value(int32_t face, int axis) const { return face_imp[6 * static_cast<size_t>(face - 1) + 2 * axis]; }
};

TEST(ParticleNodalLoads, FaceTypeWeightsShareTheWholeImpulse) {
  const struct {
    int32_t type, nodes;
    double sum;
  } rows[] = {{1, 3, 0.999999}, {2, 4, 1.0}, {3, 6, 1.0}, {4, 9, 1.0}, {5, 10, 1.0}, {6, 16, 1.0}, {7, 0, 0.0}};
  for (const auto& row : rows) {
    double w[16];
    face_type_weights(row.type, w);
    EXPECT_NEAR(std::accumulate(w, w + 16, 0.0), row.sum, 2e-6) << "type " << row.type;
    for (int k = row.nodes; k < 16; ++k) EXPECT_EQ(w[k], 0.0) << "type " << row.type << " slot " << k;
  }
  double w[16];
  face_type_weights(1, w);
  EXPECT_EQ(w[0], 0.333333) << "the triangle keeps its printed weight";
  face_type_weights(3, w);
  EXPECT_EQ(w[0], 0.0) << "corners of a quadratic triangle take nothing";
}

TEST(ParticleNodalLoads, WithoutTemporalSmoothingEverythingIsReleasedAtOnce) {
  // Rows: whether the domain has air (arrival times only then).
  for (const bool air : {true, false}) {
    LoadFixture f;
    f.book(1, 1, 0.5, 0.0, -2.0);
    ImpulseLoadSettings s;
    s.time_step = 1e-6, s.mid_time_step = 2e-6, s.sim_time = 3e-3, s.has_air = air;
    release_face_impulses(f.tables(), s);
    for (const int32_t node : {1, 2, 4, 5}) {
      const double* force = &f.node_force[3 * static_cast<size_t>(node - 1)];
      EXPECT_DOUBLE_EQ(force[0], 0.25 * 0.5 / 2e-6) << node;
      EXPECT_DOUBLE_EQ(force[2], 0.25 * -2.0 / 2e-6) << node;
      // Against the node normal: the normal impulse counts positive.
      EXPECT_NEAR(f.node_pforce[3 * static_cast<size_t>(node - 1)], 0.25 * std::hypot(0.5, 2.0), 1e-7);
      EXPECT_EQ(f.node_pforce[3 * static_cast<size_t>(node - 1) + 1], air ? 3e-3 : 0.0);
    }
    for (const float v : f.node_impulse) EXPECT_EQ(v, 0.0f) << "nothing stays stored";
    EXPECT_EQ(f.node_force[3 * 2 + 2], 0.0) << "node 3 belongs to face 2 only";
  }
}

TEST(ParticleNodalLoads, ReleasedImpulsesAddUpToTheBookedOnesOnExteriorNodes) {
  // tau of five steps; impulses booked in the first three steps, in two
  // slices; node 5 (shared by faces 1 and 2) is not on the exterior and
  // drops its share. Released plus stored equals booked minus node 5's
  // shares, to single precision.
  LoadFixture f(2);
  f.node_ext[4] = 0;
  ImpulseLoadSettings s;
  s.tau = 5e-6, s.time_step = 1e-6, s.mid_time_step = 1e-6, s.has_air = true;
  double booked[3] = {}, dropped[3] = {};
  double released_first_step = 0.0;
  for (int step = 0; step < 40; ++step) {
    // The contact passes book each step's impulses afresh.
    std::fill(f.face_imp.begin(), f.face_imp.end(), 0.0);
    if (step < 3) {
      f.book(1, 1, 1.0, 2.0, -3.0);
      f.book(2, 2, -0.5, 0.25, 4.0);
      const double i1[3] = {1.0, 2.0, -3.0}, i2[3] = {-0.5, 0.25, 4.0};
      for (int a = 0; a < 3; ++a) {
        booked[a] += i1[a] + i2[a];
        dropped[a] += 0.25 * (i1[a] + i2[a]);
      }
    }
    s.sim_time = step * 1e-6;
    release_face_impulses(f.tables(), s);
    if (step == 0) released_first_step = f.node_force[0] * 1e-6;
  }
  // The first step releases 1 - exp(-0.2) of node 1's share (0.25 of face 1).
  EXPECT_NEAR(released_first_step, 0.25 * 1.0 * (1.0 - std::exp(-0.2)), 1e-7);
  for (int a = 0; a < 3; ++a) {
    double released = 0.0, stored = 0.0;
    for (int k = 0; k < 8; ++k) {
      released += f.node_force[3 * static_cast<size_t>(k) + static_cast<size_t>(a)] * 1e-6;
      stored += f.node_impulse[3 * static_cast<size_t>(k) + static_cast<size_t>(a)];
    }
    EXPECT_NEAR(released + stored, booked[a] - dropped[a], 1e-6 * std::abs(booked[a]) + 1e-6) << "axis " << a;
    EXPECT_GT(std::abs(stored), 0.0) << "the tail is still stored after 40 steps";
  }
  for (size_t k = 24; k < f.node_impulse.size(); ++k) EXPECT_EQ(f.node_impulse[k], 0.0f) << "slice 2 is cleared";
  EXPECT_EQ(f.node_force[3 * 4 + 2], 0.0) << "node 5 receives nothing";
}

TEST(ParticleNodalLoads, AWeakSmoothingValueOnlyAlignsTheShares) {
  // S = 0.3: no smoothing pass (the face keeps its impulse), but the shares
  // follow the node normals. A small velocity factor makes the shift the
  // negative of the smallest agreement.
  LoadFixture f;
  const double tilt[3] = {0.0, 0.6, 0.8};
  for (int a = 0; a < 3; ++a) f.node_norm[3 * 1 + static_cast<size_t>(a)] = tilt[a];  // node 2
  f.node_norm[3 * 3 + 2] = -0.5;  // node 4 leans away
  f.book(1, 1, 0.0, 0.0, -1.0);
  ImpulseLoadSettings s;
  s.smoothing = 0.3, s.time_step = 1e-6, s.mid_time_step = 1e-6, s.velocity_factor = 1e-6;
  release_face_impulses(f.tables(), s);
  EXPECT_EQ(f.face_value(1, 2), -1.0);
  EXPECT_EQ(f.face_value(2, 2), 0.0) << "no pass ran";
  // b = (1, 0.8, 1, -0.5) for nodes 1, 2, 5, 4; shift 0.5; weights
  // 0.25 (b + 0.5) / sum(0.25 (b + 0.5)).
  const double b[4] = {1.0, 0.8, 1.0, -0.5};
  const int32_t nodes[4] = {1, 2, 5, 4};
  double sum = 0.0;
  for (const double v : b) sum += 0.25 * (v + 0.5);
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(f.node_force[3 * static_cast<size_t>(nodes[i] - 1) + 2] * 1e-6, -0.25 * (b[i] + 0.5) / sum, 1e-7)
        << "node " << nodes[i];
  // At the model's own unit of velocity the shift is at least 1000, and
  // the alignment barely moves the shares.
  double w[16];
  face_type_weights(2, w);
  const double n[3] = {0, 0, 1};
  EXPECT_EQ(align_face_node_weights(w, nodes, 4, n, f.node_norm.data(), 1.0), 1000.0);
  EXPECT_NEAR(w[3], 0.25 * 999.5 / (0.25 * (1001 + 1000.8 + 1001 + 999.5)), 1e-15);
  EXPECT_EQ(align_face_node_weights(w, nodes, 0, n, f.node_norm.data(), 2.0), 2000.0);
}

TEST(ParticleNodalLoads, ASmoothingPassMovesATenthOfTheNormalImpulseToFlatNeighbours) {
  // Face 1 (area 1) books (0.3, 0, -2); face 2 is flat and has area 4, so
  // it takes 0.1 sqrt(4) of the normal impulse -2 along its normal; the
  // tilted face 3 and the interior face 4 take nothing. Slices 2 and up are
  // gathered first.
  for (const int32_t slice : {1, 2}) {
    LoadFixture f(2);
    f.book(slice, 1, 0.3, 0.0, -2.0);
    ImpulseLoadSettings s;
    s.smoothing = 1.0, s.time_step = 1e-6, s.mid_time_step = 1e-6;
    release_face_impulses(f.tables(), s);
    const double q = -2.0 * 0.1 * 2.0;
    EXPECT_DOUBLE_EQ(f.face_value(1, 0), 0.3) << slice;
    EXPECT_DOUBLE_EQ(f.face_value(1, 2), -2.0 - q) << slice;
    EXPECT_DOUBLE_EQ(f.face_value(2, 2), q) << slice;
    for (const int32_t g : {3, 4})
      for (int a = 0; a < 3; ++a) EXPECT_EQ(f.face_value(g, a), 0.0) << "face " << g;
    // What the faces hold is what the nodes received.
    double total = 0.0;
    for (int k = 0; k < 8; ++k) total += f.node_force[3 * static_cast<size_t>(k) + 2] * 1e-6;
    EXPECT_NEAR(total, -2.0, 1e-6);
    for (size_t k = 24; k < f.face_imp.size(); ++k) EXPECT_EQ(f.face_imp[k], 0.0) << "slice 2 is cleared";
  }
  // Two passes: the neighbour hands a tenth of its own back (sqrt(1/4)).
  LoadFixture f;
  f.book(1, 1, 0.0, 0.0, -2.0);
  ImpulseLoadSettings s;
  s.smoothing = 1.5, s.time_step = 1e-6, s.mid_time_step = 1e-6;
  release_face_impulses(f.tables(), s);
  const double first = -0.4, face1 = -2.0 - first, face2 = first;
  const double second = face1 * 0.2, back = face2 * 0.1 * 0.5;
  EXPECT_NEAR(f.face_value(1, 2), face1 - second + back, 1e-15);
  EXPECT_NEAR(f.face_value(2, 2), face2 + second - back, 1e-15);
}

TEST(ParticleNodalLoads, PartSumsOfAllSlicesGatherInTheFirst) {
  LoadFixture f(3);
  for (int32_t slice = 1; slice <= 3; ++slice)
    for (int v = 1; v <= 20; ++v) f.part_sums[20 * (2 * static_cast<size_t>(slice - 1) + 1) + static_cast<size_t>(v - 1)] = v;
  ImpulseLoadSettings s;
  s.time_step = s.mid_time_step = 1e-6;
  release_face_impulses(f.tables(), s);
  for (int v = 1; v <= 20; ++v) {
    const bool gathered = v <= 6 || v == 13;
    EXPECT_EQ(f.part_sums[20 + static_cast<size_t>(v - 1)], gathered ? 3.0 * v : v) << v;
    EXPECT_EQ(f.part_sums[60 + static_cast<size_t>(v - 1)], gathered ? 0.0 : v) << v;
  }
}

TEST(ParticleNodalLoads, SharesOfTheFaceImpulsesReleaseWhatTheWholeReleases) {
  // The gas impacts' share is released beside the whole on its own stored
  // impulse (and records no normal impulse): with spatial smoothing and a
  // temporal smoothing of three steps, over ten steps of two shares booked
  // on faces 1 and 2, the shares' forces add up to the whole's at every
  // node, to single precision.
  LoadFixture whole, gas, soil;
  ImpulseLoadSettings s;
  s.tau = 3e-6, s.smoothing = 1.0, s.time_step = 1e-6, s.mid_time_step = 1e-6;
  for (int step = 0; step < 10; ++step) {
    for (LoadFixture* f : {&whole, &gas, &soil}) {
      std::fill(f->face_imp.begin(), f->face_imp.end(), 0.0);
      std::fill(f->node_force.begin(), f->node_force.end(), 0.0);
    }
    if (step < 4) {
      const double g = 1.0 + step, q = 0.5 * step;
      for (LoadFixture* f : {&whole, &gas}) f->book(1, 1, 0.2 * g, 0.0, -g);
      for (LoadFixture* f : {&whole, &soil}) f->book(1, 2, 0.0, q, -2.0 * q);
      for (LoadFixture* f : {&whole, &soil}) f->book(1, 1, 0.0, 0.0, -q);
    }
    s.sim_time = step * 1e-6;
    release_face_impulses(whole.tables(), s);
    for (LoadFixture* f : {&gas, &soil}) {
      ImpulseLoadTables t = f->tables();
      t.node_pforce = nullptr;
      t.part_sums = nullptr;
      release_face_impulses(t, s);
    }
    for (size_t k = 0; k < whole.node_force.size(); ++k)
      EXPECT_NEAR(gas.node_force[k] + soil.node_force[k], whole.node_force[k], 1e-6 * 5.0e6)
          << "step " << step << " value " << k;
  }
  EXPECT_NE(gas.node_force[2], 0.0) << "the gas's stored share is still being released";
  for (const double v : gas.node_pforce) EXPECT_EQ(v, 0.0);
}

}  // namespace
