// Fixture of the prescribed-motion and symmetry tests: a deck read through
// deck pass 2, its nodes numbered in *NODE order with the nodal arrays of a
// run (unit masses), its curves built as set-up builds them, and helpers
// that run the set-up and one step of the two per-step phases.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "boundary/bc_motion_setup.h"
#include "state/boundary_state.h"
#include "boundary/prescribed_motion.h"
#include "state/connector_counts.h"
#include "state/split_counts.h"
#include "model/model_fixture.h"
#include "model/run_controls.h"
#include "model/setup/setup_phases.h"
#include "state/curve_state.h"
#include "numerics/curves/curve_table.h"
#include "state/mesh_counts.h"
#include "report/output_units.h"
#include "state/step_state.h"

class BoundaryTest : public ModelDeckTest {
 protected:
  void SetUp() override {
    ModelDeckTest::SetUp();
    reset_state();
  }
  void TearDown() override {
    close_output_unit(prescribed_out_unit, false);
    reset_state();
    ModelDeckTest::TearDown();
  }

  static void reset_state() {
    n_node_presc = n_rigid_presc = n_rigid_bodies = presc_entry_count = 0;
    n_faces = n_edges = face_set_count = n_split_groups = 0;
    for (int32_t& flag : symmetry_plane_active) flag = 0;
    symmetry_tolerance = 0.0;
    sms_active = 0;
    step_clock.time = 0.0;
    step_clock.step = step_clock.previous_step = 1e-20;
    end_time = 1.0;
    history_elapsed = 0.0;
    history_interval = 1.0;
    springback_active = 0;
    kwil_options[0] = 0;
    kwil_checked_name.clear();
    kwil_checked_path.clear();
    n_curves = n_functions = n_integral_curves = n_curve_records = max_curve_id = 0;
    for (int32_t& count : element_count) count = 0;
  }

  // Reads the deck, numbers its nodes, builds the nodal arrays of a run and
  // the curve table.
  void model(const std::string& text) {
    read(text);
    number_nodes();
    const int64_t n = n_nodes;
    create("ip_node_ini_coord", 3 * n, "r");
    for (int64_t k = 0; k < 3 * n; ++k) ra[ip_node_ini_coord + k] = ra[ip_node_coord + k];
    for (const char* name : {"ip_node_velo", "ip_node_acc", "ip_node_force", "ip_node_eforce",
                             "ip_node_norm", "ip_node_precoord"}) {
      create(name, 3 * n, "r");
    }
    create("ip_node_mass", n, "r");
    for (int64_t k = 0; k < n; ++k) ra[ip_node_mass + k] = 1.0;
    create("ip_node_area", n, "r");  // no faces: every nodal area 0
    for (const char* name : {"ip_node_type", "ip_node_bc", "ip_node_rigid"}) create(name, n, "i");
    create("ip_node_predir", 3 * n, "i");
    // The constraint start lists of a model without ties: every node's
    // master list is empty (the constraint ledger reads them).
    create("ip_jcon1", 2 * n + 2, "i");
    if (command_count[command_curve] + command_count[command_function] > 0) {
      // Built as during set-up (step count -1), when look-ups of later
      // set-up records are not checked yet.
      step_count = -1;
      setup_function_work_segments();
      create_curve_table();
      step_count = 0;
    }
  }

  // One step of length dt starting at t: both per-step phases.
  static void step(double t, double dt) {
    step_clock.time = t;
    step_clock.step = step_clock.previous_step = dt;
    prescribed_motion_step(MotionPhase::rigid_body_nodes);
    prescribed_motion_step(MotionPhase::prescribed_motion);
  }

  static double* velocity(int32_t node) { return &ra[ip_node_velo + 3 * (node - 1)]; }
  static double* acceleration(int32_t node) { return &ra[ip_node_acc + 3 * (node - 1)]; }
  static double* coordinates(int32_t node) { return &ra[ip_node_coord + 3 * (node - 1)]; }
  static double* external_force(int32_t node) { return &ra[ip_node_eforce + 3 * (node - 1)]; }
  static double* force(int32_t node) { return &ra[ip_node_force + 3 * (node - 1)]; }
  static double* entry_data(int32_t entry) { return &ra[ip_presc_data + 100 * (entry - 1)]; }

  static std::array<double, 3> vec(const double* v) { return {v[0], v[1], v[2]}; }
  static void set(double* target, std::array<double, 3> v) {
    for (int c = 0; c < 3; ++c) target[c] = v[c];
  }

  // The nodes that hold records for degree of freedom x.
  static std::vector<int32_t> nodes_with_records() {
    std::vector<int32_t> found;
    for (int32_t n = 1; n <= n_nodes; ++n) {
      if (!node_records(n, 1).empty()) found.push_back(n);
    }
    return found;
  }

  // Node records of (node, d): curve index, kind, entry of each, in list order.
  static std::vector<std::array<int32_t, 3>> node_records(int32_t node, int32_t d) {
    std::vector<std::array<int32_t, 3>> found;
    const int32_t first = ia[ip_node_ptr_pre + 6 * (node - 1) + d - 1];
    const int32_t after = ia[ip_node_ptr_pre + 6 * node + d - 1];
    for (int32_t r = first; r < after; ++r) {
      const int64_t i = ip_node_ipresc + 10 * int64_t{r - 1};
      found.push_back({ia[i], ia[i + 1], ia[i + 2]});
    }
    return found;
  }
};
