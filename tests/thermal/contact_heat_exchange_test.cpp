// The pieces of the thermal contact exchange: the bounded law, the master
// stencil on a plate, and the spread of a face increment over its points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "database/face_queries.h"
#include "model/setup_support.h"
#include "numerics/topology/node_constraints.h"
#include "state/run_control.h"
#include "database/work_arrays.h"
#include "state/mesh_counts.h"
#include "thermal/contact_heat_exchange.h"
#include "thermal/thermal_data.h"
#include "thermal/thermal_fixture.h"

namespace {

using thermal_test::keep;

TEST(ContactHeatExchange, TheLawEqualisesAtMostHalfway) {
  const struct Case {
    double c1, t1, c2, t2, k, heat;
    const char* why;
  } cases[] = {
      {1.0, 10.0, 1.0, 0.0, 1e-6, 10.0 * 1e-6 * (1.0 - std::exp(-2e-6)) / 2e-6, "a weak contact"},
      {1.0, 10.0, 1.0, 0.0, 1e3, 2.5, "a strong contact: half of the equalisation (5)"},
      {2.0, 0.0, 1.0, 30.0, 1e3, -10.0, "the colder side 1 receives half of 20"},
      {1.0, 7.0, 3.0, 7.0, 1e3, 0.0, "equal temperatures"},
      {0.0, 7.0, 3.0, 0.0, 1.0, 0.0, "no capacity on one side"},
  };
  for (const Case& c : cases) EXPECT_NEAR(exchange_heat(c.c1, c.t1, c.c2, c.t2, c.k), c.heat, 1e-9) << c.why;
}

// A plate of 2 x 2 hexahedra of edge 1, one layer (z from 0 to 1).
std::string plate() {
  std::string text = "*NODE\n";
  char line[120];
  for (int k = 0; k <= 1; ++k)
    for (int j = 0; j <= 2; ++j)
      for (int i = 0; i <= 2; ++i) {
        std::snprintf(line, sizeof line, "%d, %d, %d, %d\n", 1 + i + 3 * j + 9 * k, i, j, k);
        text += line;
      }
  text += "*ELEMENT_SOLID\n";
  int id = 0;
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) {
      const int n = 1 + i + 3 * j;
      std::snprintf(line, sizeof line, "%d, 1, %d, %d, %d, %d, %d, %d, %d, %d\n", ++id, n, n + 1, n + 4, n + 3,
                    n + 9, n + 10, n + 13, n + 12);
      text += line;
    }
  return text + "*PART\n\"plate\"\n1, 1\n*MAT_ELASTIC\n1, 1000.0, 1.0e9, 0.3, 0, 4\n"
                "*PROP_THERMAL\n4, 0.0, 500.0, 0.0, 0.0, 0.0, 0.0, 1\n*END\n";
}

class ContactHeatPlate : public thermal_test::ThermalSetupTest {};

// At (0.8, 0.2) towards the plate's centre node: the face itself 0.501, its
// neighbour across the edge in the xi direction 0.2994, and the four top
// faces around the centre node 0.499 each (the face and that neighbour
// among them again).
TEST_F(ContactHeatPlate, TheStencilWeighsTheFaceItsNeighbourAndTheCornerFaces) {
  const auto v = after_setup(plate(), [] {
    // The top face of element 1 and which of its corners is the centre node
    // 14 (at (1, 1, 1)).
    int32_t top = 0;
    for (int32_t face = 1; face <= n_faces; ++face) {
      if (ia[ip_face_ext + face - 1] == 0) continue;
      int32_t nodes[16] = {};
      face_nodes(face, nodes);
      const bool has = std::count(nodes, nodes + 4, 14) == 1 && std::count(nodes, nodes + 4, 10) == 1;
      if (has && ra[ip_face_norm + 3 * (face - 1) + 2] > 0.5) top = face;
    }
    keep("top", top);
    if (top == 0) return;
    int32_t corners[4] = {ia[face_record(top)], ia[face_record(top) + 1], ia[face_record(top) + 2],
                          ia[face_record(top) + 3]};
    if (ia[ip_face_ext + top - 1] == -1) std::reverse(corners, corners + 4);
    const int32_t c = static_cast<int32_t>(std::find(corners, corners + 4, 14) - corners);
    const double xi = c == 1 || c == 2 ? 0.8 : -0.8, eta = c >= 2 ? 0.2 : -0.2;
    int32_t neighbours[4];
    for (int32_t k = 0; k < 4; ++k) neighbours[k] = ia[ip_face_neigh + 4 * (top - 1) + k];
    std::vector<StencilFace> stencil;
    master_stencil(top, xi, eta, neighbours, false, stencil);
    keep("size", static_cast<double>(stencil.size()));
    int32_t corner_faces = 0, own = 0;
    double corner_sum = 0.0;
    for (const StencilFace& s : stencil) {
      if (s.kind == 1) keep("own", s.weight);
      if (s.kind == 2) keep("xi", s.weight);
      if (s.kind == 3) keep("eta", s.weight);
      if (s.kind == 4) {
        ++corner_faces;
        corner_sum += s.weight;
        if (s.face == top) ++own;
      }
    }
    keep("corner_faces", corner_faces);
    keep("corner_weight", corner_sum / std::max(corner_faces, 1));
    keep("own_again", own);
    master_stencil(top, xi, eta, neighbours, true, stencil);
    keep("shared_corner", stencil.back().weight);
  });
  ASSERT_EQ(v.at("exit"), 0) << screen();
  ASSERT_NE(v.at("top"), 0);
  EXPECT_EQ(v.at("size"), 6);
  EXPECT_DOUBLE_EQ(v.at("own"), 0.501);
  EXPECT_DOUBLE_EQ(v.at("xi"), 0.2994);
  EXPECT_EQ(v.count("eta"), 0u) << "at most one of the two neighbours";
  EXPECT_EQ(v.at("corner_faces"), 4);
  EXPECT_DOUBLE_EQ(v.at("corner_weight"), 0.499);
  EXPECT_EQ(v.at("own_again"), 1);
  EXPECT_DOUBLE_EQ(v.at("shared_corner"), 0.499 / 4);
}

// A face whose points span 10 degrees gains 4: the coldest point rises
// most, the hottest by almost nothing, and the capacity-weighted mean by
// exactly 4. A loss of 4 is taken mostly from the hottest point.
TEST_F(ContactHeatPlate, AFaceIncrementKeepsTheCapacityWeightedMeanExact) {
  const auto v = after_setup(plate(), [] {
    int32_t e = 0, f = 0, position = 0, points[16] = {}, count = 0;
    const int32_t face = element_face(5, 1, 2);
    face_heat_points(face, e, f, position, points, count);
    keep("count", count);
    const double start[4] = {0.0, 2.5, 5.0, 10.0};
    for (const double dt : {4.0, -4.0}) {
      for (int32_t k = 0; k < count; ++k) set_ip_temperature(e, f, points[k], position, start[k]);
      const double stored = spread_face_increment(face, dt);
      double mean = 0.0;
      for (int32_t k = 0; k < count; ++k) mean += ip_temperature(e, f, points[k], position) / count;
      const std::string tag = dt > 0 ? "gain_" : "loss_";
      keep(tag + "mean", mean);
      keep(tag + "stored", stored);
      keep(tag + "coldest", ip_temperature(e, f, points[0], position) - start[0]);
      keep(tag + "hottest", ip_temperature(e, f, points[3], position) - start[3]);
    }
  });
  ASSERT_EQ(v.at("exit"), 0) << screen();
  ASSERT_EQ(v.at("count"), 4);
  // Equal point volumes: the mean of the four is the capacity-weighted one.
  EXPECT_NEAR(v.at("gain_mean"), 4.375 + 4.0, 1e-9);
  EXPECT_NEAR(v.at("gain_stored"), 4.0 * 4 * 500.0 * 1000.0 * 0.125, 1e-6);
  EXPECT_GT(v.at("gain_coldest"), 4.0);
  EXPECT_LT(v.at("gain_hottest"), 1e-4);
  EXPECT_NEAR(v.at("loss_mean"), 4.375 - 4.0, 1e-9);
  EXPECT_GT(v.at("loss_coldest"), -1e-4);
  EXPECT_LT(v.at("loss_hottest"), -4.0);
}

}  // namespace

namespace {

// Two unit cubes stacked in z without shared nodes, the lower one's top
// face tied to the upper one's bottom nodes (fixture tie records: *MERGE
// is not read in this build). The tie moves heat from the hot lower cube
// to the cold upper one, conserving it, at most halfway to equal.
TEST_F(ContactHeatPlate, TiedFacesExchangeHeat) {
  std::string deck = "*NODE\n";
  char line[120];
  for (int cube = 0; cube < 2; ++cube)
    for (int k = 0; k <= 1; ++k)
      for (const auto& p : {std::pair{0, 0}, std::pair{1, 0}, std::pair{1, 1}, std::pair{0, 1}}) {
        std::snprintf(line, sizeof line, "%d, %d, %d, %d\n", 1 + 8 * cube + 4 * k + (p == std::pair{0, 0}   ? 0
                                                                                     : p == std::pair{1, 0} ? 1
                                                                                     : p == std::pair{1, 1} ? 2
                                                                                                            : 3),
                      p.first, p.second, cube + k);
        deck += line;
      }
  deck += "*ELEMENT_SOLID\n1, 1, 1, 2, 3, 4, 5, 6, 7, 8\n2, 1, 9, 10, 11, 12, 13, 14, 15, 16\n"
          "*PART\n\"cubes\"\n1, 1\n*MAT_ELASTIC\n1, 1000.0, 1.0e9, 0.3, 0, 4\n"
          "*PROP_THERMAL\n4, 0.0, 500.0, 50.0, 0.0, 0.0, 0.0, 1\n*END\n";
  const auto v = after_setup(deck, [] {
    for (int32_t p = 1; p <= 8; ++p) {
      set_ip_temperature(1, 2, p, element_temperature_position(1, 2), 100.0);
      set_ip_temperature(2, 2, p, element_temperature_position(2, 2), 0.0);
    }
    const auto heat = [](int32_t e) {
      double h = 0.0;
      for (int32_t p = 1; p <= 8; ++p) h += 500.0 * 1000.0 * ip_volume(e, 2, p) * ip_temperature(e, 2, p, element_temperature_position(e, 2));
      return h;
    };
    const double before = heat(1) + heat(2);
    // The lower cube's top face: the face of element 1 holding nodes 5 to 8.
    int32_t top = 0;
    for (int32_t k = 1; k <= 6; ++k) {
      int32_t nodes[16] = {};
      const int32_t face = element_face(k, 1, 2);
      face_nodes(face, nodes);
      if (std::count(nodes, nodes + 4, 5) + std::count(nodes, nodes + 4, 7) == 2) top = face;
    }
    create_segment("ip_merge_ifail", "i", 40);
    create_segment("ip_merge_rfail", "r", 80);
    constraint_level_count = 1;
    ia[ip_jcon_ptr_node] = 1;
    ia[ip_jcon_ptr_node + 1] = 5;
    for (int32_t j = 0; j < 4; ++j) {
      const int32_t slave = 9 + j, below = 5 + j;
      ia[ip_jcon_node + j] = slave;
      ia[ip_merge_n2f + slave - 1] = j + 1;
      ia[ip_merge_ifail + 10 * j + 1] = top;
      double local[3] = {};
      face_node_local_coords(top, below, local);
      ra[ip_merge_rfail + 20 * j] = local[0];
      ra[ip_merge_rfail + 20 * j + 1] = local[1];
      ra[ip_merge_rfail + 20 * j + 8] = 0.25;
    }
    step_clock.time = 1e-3;
    step_clock.step = 100.0;
    update_contact_heat();
    keep("conserved", heat(1) + heat(2) - before);
    keep("lower", heat(1));
    keep("upper", heat(2));
    double lower_face = 0.0, upper_face = 0.0;
    for (int32_t p : {5, 6, 7, 8}) lower_face += ip_temperature(1, 2, p, element_temperature_position(1, 2)) / 4;
    for (int32_t p : {1, 2, 3, 4}) upper_face += ip_temperature(2, 2, p, element_temperature_position(2, 2)) / 4;
    keep("lower_face", lower_face);
    keep("upper_face", upper_face);
    keep("top", top);
  });
  ASSERT_EQ(v.at("exit"), 0) << screen();
  ASSERT_NE(v.at("top"), 0);
  EXPECT_NEAR(v.at("conserved"), 0.0, 1e-6 * 5e7);
  EXPECT_GT(v.at("upper"), 0.0);
  EXPECT_LT(v.at("lower"), 5.0e7);
  EXPECT_GE(v.at("lower_face"), v.at("upper_face")) << "at most halfway to equal";
}

}  // namespace
