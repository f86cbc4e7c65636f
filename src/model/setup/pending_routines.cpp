#include "model/setup/pending_routines.h"

#include <cmath>

#include "connectors/connector_counts.h"
#include "database/face_queries.h"
#include "database/work_arrays.h"
#include "numerics/mesh_counts.h"
#include "database/model_counts.h"
#include "elements/element_phases.h"
#include "model/parts/node_marking.h"
#include "model/setup/physics_counts.h"
#include "model/setup/set_phase_support.h"
#include "model/setup/setup_support.h"

namespace {

constexpr int32_t code_bc_motion = 20;
constexpr int32_t code_connector_rigid = 70;
constexpr int32_t code_load_damping = 65;

}  // namespace

void setup_reference_kinematics() {
  // Nothing has moved a node since the deck was read: the coordinates are
  // the initial ones.
  copy_double_array(&ra[ip_node_coord], &ra[ip_node_ini_coord], 3 * int64_t{n_nodes});
  setup_element_reference_state();
}

void setup_face_geometry() {
  // Flat faces through their corners: the area and unit normal from the
  // diagonals (a triangle from two edges), the centre as the mean corner.
  for (int32_t f = 1; f <= n_faces; ++f) {
    const int64_t record = face_record(f);
    const int32_t corners = ia[record + 3] > 0 ? 4 : 3;
    double x[4][3] = {};
    for (int32_t i = 0; i < corners; ++i)
      for (int32_t c = 0; c < 3; ++c) x[i][c] = ra[ip_node_coord + 3 * (static_cast<int64_t>(ia[record + i]) - 1) + c];
    double a[3], b[3], centre[3];
    for (int32_t c = 0; c < 3; ++c) {
      a[c] = corners == 4 ? x[2][c] - x[0][c] : x[1][c] - x[0][c];
      b[c] = corners == 4 ? x[3][c] - x[1][c] : x[2][c] - x[0][c];
      centre[c] = (x[0][c] + x[1][c] + x[2][c] + (corners == 4 ? x[3][c] : 0.0)) / corners;
    }
    const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    ra[ip_face_area + f - 1] = 0.5 * length;
    for (int32_t c = 0; c < 3; ++c) {
      ra[ip_face_norm + 3 * (static_cast<int64_t>(f) - 1) + c] = length > 0.0 ? n[c] / length : 0.0;
      ra[ip_face_center + 3 * (static_cast<int64_t>(f) - 1) + c] = centre[c];
    }
  }
}

void setup_exterior_surface_rebuild() {}

void setup_bc_motion(int32_t pass, int32_t& rigid_prescriptions) {
  if (entries_of(code_bc_motion) + entries_of(code_connector_rigid) > 0) stop_unavailable("prescribed motion");
  if (pass == 1) prescribed_node_count = 0;
  rigid_prescriptions = 0;
}

int32_t setup_rigid_body_node_lists() {
  n_rigid_bodies = 0;
  return 0;
}

void setup_rigid_body_constraints() {
  if (n_rigid_bodies > 0) stop_unavailable("rigid bodies");
}

void setup_damping(int32_t pass, int32_t& list_length) {
  (void)pass;
  if (entries_of(code_load_damping) > 0) stop_unavailable("damping");
  list_length = 0;
}
