// Fixture of the per-step load tests: unit elements with their face tables,
// exterior surface and face geometry, the nodal and face segments the load
// phase reads and writes, and tabulated curves built by hand.
#pragma once

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "geometry_update/exterior_surface.h"
#include "geometry_update/face_geometry.h"
#include "geometry_update/lone_element.h"
#include "loads/load_state.h"
#include "model/run_controls.h"
#include "state/physics_counts.h"
#include "state/setup_counts.h"
#include "nodes/nodal_accelerations.h"
#include "state/nodal_state.h"
#include "numerics/curves/curve_table.h"
#include "report/output_units.h"
#include "state/run_control.h"
#include "state/step_state.h"

// A test builds its elements first, then calls finish_model, because the segments there are sized
// by n_nodes and n_faces. Curves and load records follow, and the load routine under test comes
// last.
class LoadModelTest : public SolidModelTest {
 protected:
  void SetUp() override {
    SolidModelTest::SetUp();
    reset_counts();
  }
  void TearDown() override {
    // A failed ASSERT leaves a test before its own close call, so the units are closed here as
    // well.
    for (int32_t unit : {128, 133, 134}) close_output_unit(unit, false);
    reset_counts();
    node_body_force.clear();
    SolidModelTest::TearDown();
  }

  // These globals outlive a test, so they are reset both before and after it. With elapsed time 0
  // against an interval of 1, a test that wants a history row has to raise history_elapsed itself.
  static void reset_counts() {
    load_face_count = load_force_count = load_pressure_count = load_node_count = 0;
    centrifugal_count = add_mass_count = legacy_contact_count = 0;
    n_curve_records = max_curve_id = 0;
    particle_coupling_mode = 0;
    reset_load_state();
    step_clock.time = 0.0;
    step_clock.step = 1e-3;
    end_time = 1.0;
    history_elapsed = 0.0;
    history_interval = 1.0;
    output_enabled = 1;
  }

  // The model's elements with the exterior surface, face geometry and the
  // load segments.
  void finish_model() {
    rebuild_exterior_surface();
    update_face_geometry();
    const int64_t n = n_nodes, faces = n_faces;
    room("ip_node_ini_coord", "r", 3 * n);
    // The initial coordinates are a copy of the current ones, so the model starts undeformed.
    for (int64_t k = 0; k < 3 * n; ++k) ra[ip_node_ini_coord + k] = ra[ip_node_coord + k];
    room("ip_face_pressure", "s", faces);
    room("ip_cont_pressure", "s", n);
    room("ip_cont_friction", "s", n);
    room("ip_node_merge", "i", n);
    room("ip_merge_n2f", "i", n);
  }

  // Tabulated curves with user IDs 1, 2, ...: each a list of (x, y) pairs.
  void curves(const std::vector<std::vector<std::array<double, 2>>>& tables) {
    // Each curve gets ten integers, starting with its ID, first point, last point and kind. Points
    // are numbered from 1 through all tables: two tables of two points give the ranges 1-2 and
    // 3-4, and next carries the count from one to the other.
    std::vector<int32_t> ints, u2i;
    std::vector<double> reals, pairs;
    int32_t next = 1;
    for (const auto& table : tables) {
      const int32_t first = next, last = next + static_cast<int32_t>(table.size()) - 1;
      next = last + 1;
      ints.insert(ints.end(), {static_cast<int32_t>(u2i.size()) + 1, first, last, kind_tabulated, 0, 0, 0, 0, 0, 0});
      reals.insert(reals.end(), 10, 0.0);
      for (const auto& p : table) pairs.insert(pairs.end(), {p[0], p[1]});
      // User IDs equal the position in the list, so the map from user ID to curve is the identity
      // and the largest ID equals the count.
      u2i.push_back(static_cast<int32_t>(u2i.size()) + 1);
    }
    put_i("ip_lc_idat", ints);
    put_r("ip_lc_rdat", reals);
    put_r("ip_lc_val", pairs);
    put_i("ip_lc_u2i", u2i);
    n_curves = n_curve_records = max_curve_id = static_cast<int32_t>(tables.size());
  }

  // The exterior face whose centre is nearest to the point.
  static int32_t face_at(std::array<double, 3> p) {
    // The scan runs over all n_faces without looking at ip_face_ext, so it can return an interior
    // face too. On equal distances the lowest number wins, and a model without faces gives 0,
    // which is no valid face number.
    int32_t best = 0;
    double best_d = 1e30;
    for (int32_t f = 1; f <= n_faces; ++f) {
      double d = 0.0;
      for (int c = 0; c < 3; ++c) {
        const double e = ra[ip_face_center + 3 * (f - 1) + c] - p[c];
        d += e * e;
      }
      if (d < best_d) {
        best_d = d;
        best = f;
      }
    }
    return best;
  }

  // Items count from 1 with three reals each. The result is a copy, so it stays as it was when the
  // segment changes later.
  static std::array<double, 3> vec(int64_t segment, int32_t item) {
    const double* v = &ra[segment + 3 * int64_t{item - 1}];
    return {v[0], v[1], v[2]};
  }
  static std::array<double, 3> eforce(int32_t node) { return vec(ip_node_eforce, node); }
  // Sums the nodal forces only; body forces are kept in separate rows and are not included.
  static std::array<double, 3> total_eforce() {
    std::array<double, 3> sum{0.0, 0.0, 0.0};
    for (int32_t n = 1; n <= n_nodes; ++n)
      for (int c = 0; c < 3; ++c) sum[c] += ra[ip_node_eforce + 3 * (n - 1) + c];
    return sum;
  }
  // Clears both force arrays between calls on one model. Face pressures, output rows and their
  // accumulated work stay as they are.
  static void clear_forces() {
    for (int64_t k = 0; k < 3 * int64_t{n_nodes}; ++k) ra[ip_node_eforce + k] = 0.0;
    double* body = node_body_force_rows();
    for (int64_t k = 0; k < 3 * int64_t{n_nodes}; ++k) body[k] = 0.0;
  }
  // The body force of a node (gravity, centrifugal loads).
  static std::array<double, 3> body(int32_t node) {
    const double* f = node_body_force_rows() + 3 * int64_t{node - 1};
    return {f[0], f[1], f[2]};
  }
  // A file that cannot be opened gives an empty string, so a missing file shows up as a failed
  // comparison in the test.
  std::string read_file(const std::string& name) const {
    std::ifstream in(file(name));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Faces are stored with a stride of 6, the nodes in the first four places. Places without a
  // positive node number are skipped, so a triangle yields three corners and a quadrilateral four.
  static std::vector<int32_t> face_corners(int32_t face) {
    std::vector<int32_t> corners;
    for (int k = 0; k < 4; ++k) {
      const int32_t node = ia[ip_face_1 + 6 * (face - 1) + k];
      if (node > 0) corners.push_back(node);
    }
    return corners;
  }
};
