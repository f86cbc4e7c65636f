#include "boundary/prescribed_motion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "state/boundary_state.h"
#include "boundary/constraint_codes.h"
#include "boundary/coordinate_files.h"
#include "state/connector_counts.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "model/run_controls.h"
#include "nodes/constraint_work.h"
#include "numerics/curves/curve_table.h"
#include "state/coordinate_system_record.h"
#include "state/expression_state.h"
#include "maths/vector_routines.h"
#include "report/exponent_field.h"
#include "report/output_units.h"
#include "state/run_control.h"
#include "state/step_state.h"

namespace {

// Local axes (rows) and origin of a record's frame at one node.
struct NodeFrame {
  double axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  double origin[3] = {0, 0, 0};
};

double* node_vector(int64_t segment, int32_t node) { return &ra[segment + 3 * int64_t{node - 1}]; }

// The frame of coordinate system `csys` (0: global) at position x. A
// cylindrical system gives every node its own radial, tangential and axial
// axes; on the axis the radial direction is undefined and stays zero.
NodeFrame node_frame(int32_t csys, const double x[3]) {
  NodeFrame frame;
  if (csys == 0) return frame;
  const int64_t r =
      ip_csys_rdat + int64_t{csys_record_width} * (csys - 1) - 1;  // ra[r + k] is word k
  for (int c = 0; c < 3; ++c) frame.origin[c] = ra[r + csys_rword::origin + c];
  if (ia[ip_csys_idat + int64_t{csys_record_width} * (csys - 1) + csys_iword::type - 1] ==
      csys_type_cylindrical) {
    const double a[3] = {ra[r + csys_rword::x_axis], ra[r + csys_rword::x_axis + 1],
                         ra[r + csys_rword::x_axis + 2]};
    const double d[3] = {x[0] - frame.origin[0], x[1] - frame.origin[1], x[2] - frame.origin[2]};
    const double along = dot3(d, a);
    double radial[3] = {d[0] - along * a[0], d[1] - along * a[1], d[2] - along * a[2]};
    double length = 0.0;
    normalize3(radial, length);
    double tangential[3];
    cross3(a, radial, tangential);
    for (int c = 0; c < 3; ++c) {
      frame.axis[0][c] = radial[c];
      frame.axis[1][c] = tangential[c];
      frame.axis[2][c] = a[c];
    }
    return frame;
  }
  for (int k = 0; k < 3; ++k) {
    for (int c = 0; c < 3; ++c) frame.axis[k][c] = ra[r + csys_rword::x_axis + 3 * k + c];
  }
  return frame;
}

void to_local(const NodeFrame& f, const double g[3], double l[3]) {
  for (int k = 0; k < 3; ++k) l[k] = dot3(f.axis[k], g);
}
void to_global(const NodeFrame& f, const double l[3], double g[3]) {
  for (int c = 0; c < 3; ++c) g[c] = l[0] * f.axis[0][c] + l[1] * f.axis[1][c] + l[2] * f.axis[2][c];
}

// The curve's value at t + dt, with the expression language's time
// variable holding t + dt during the evaluation.
double curve_ahead(int32_t curve, double t, double dt) {
  EvaluationContext& context = evaluation_context();
  const double saved = context.cell[cell_t];
  context.cell[cell_t] = t + dt;
  const double value = load_curve_value(curve, t + dt);
  context.cell[cell_t] = saved;
  return value;
}

bool on_demand_curve(int32_t curve) {
  return curve != 0 && ia[ip_lc_idat + lc_record_width * int64_t{curve - 1} + lc_kind - 1] ==
                           kind_on_demand;
}

// The node's state for functions that read it: position, velocity, its
// component along the node normal, the normal and the initial position.
void publish_node_state(int32_t node) {
  EvaluationContext& context = evaluation_context();
  const double* x = node_vector(ip_node_coord, node);
  const double* v = node_vector(ip_node_velo, node);
  const double* n = node_vector(ip_node_norm, node);
  const double* x0 = node_vector(ip_node_ini_coord, node);
  for (int c = 0; c < 3; ++c) {
    context.cell[cell_x + c] = x[c];
    context.cell[cell_vx + c] = v[c];
    context.cell[cell_xnorm + c] = n[c];
    context.cell[cell_X + c] = x0[c];
  }
  context.cell[cell_vnorm] = dot3(v, n);
}

// Whether record times [activation, termination] hold at sim_time; a record
// whose two times are equal is active for one step window.
bool record_active(double activation, double termination) {
  if (activation == termination) return activation <= sim_time && sim_time <= termination + time_step;
  return activation <= sim_time && sim_time <= termination;
}

int64_t record_i(int32_t record) { return ip_node_ipresc + presc_record_width * int64_t{record - 1}; }
int64_t record_r(int32_t record) { return ip_node_rpresc + presc_record_width * int64_t{record - 1}; }
// data[k] is word k of the entry's accumulators.
double* entry_data(int32_t entry) {
  return &ra[ip_presc_data + presc_data_width * int64_t{entry - 1} - 1];
}

// The two position components perpendicular to local axis k (0 to 2), in
// cyclic order.
void perpendicular_pair(int32_t k, int32_t& p, int32_t& q) {
  p = (k + 1) % 3;
  q = (k + 2) % 3;
}

// Local velocity v and acceleration a of the node after one active record
// of degree of freedom d, with r the local position. Books the entry's
// prescribed displacement and velocity for translational curve records.
void prescribe_local(int32_t record, int32_t d, int32_t node, double v[3], double a[3],
                     const double r[3]) {
  const int64_t ri = record_i(record), rr = record_r(record);
  const int32_t curve = ia[ri], kind = ia[ri + 1];
  const double scale = ra[rr], t = sim_time, dt = time_step;
  if (curve != 0 && on_demand_curve(curve)) publish_node_state(node);
  if (d <= 3) {
    const int32_t k = d - 1;
    if (curve == 0) {
      v[k] = 0.0;
      a[k] = 0.0;
      return;
    }
    if (kind == 0) {
      a[k] = scale * load_curve_value(curve, t);
    } else if (kind == 1) {
      v[k] = scale * load_curve_value(curve, t);
      a[k] = 0.0;
    } else if (kind == 2) {
      // A displacement curve starts from 0 whatever its value at t = 0.
      const double now = t == 0.0 ? 0.0 : load_curve_value(curve, t);
      v[k] = scale * (curve_ahead(curve, t, dt) - now) / dt;
      a[k] = 0.0;
    }
    double* data = entry_data(ia[ri + 2]);
    if (data[presc_word::booked + k] == 0.0) {
      data[presc_word::booked + k] = 1.0;
      data[presc_word::velocity + k] = v[k];
      data[presc_word::displacement + k] += dt * v[k];
    }
    return;
  }
  int32_t p = 0, q = 0;
  perpendicular_pair(d - 4, p, q);
  const double rho2 = r[p] * r[p] + r[q] * r[q];
  if (rho2 == 0.0) return;
  // Angular acceleration sets the tangential acceleration alpha x r and
  // leaves the velocity to the integration; spin and rotation set the
  // tangential velocity omega x r. Radial parts stay as they are.
  const double radial_a = (a[p] * r[p] + a[q] * r[q]) / rho2;
  if (curve != 0 && kind == 0) {
    const double alpha = scale * load_curve_value(curve, t);
    a[p] = r[p] * radial_a - alpha * r[q];
    a[q] = r[q] * radial_a + alpha * r[p];
    return;
  }
  double omega = 0.0;
  if (curve != 0 && kind == 1) omega = scale * load_curve_value(curve, t);
  if (curve != 0 && kind == 2) omega = scale * (curve_ahead(curve, t, dt) - load_curve_value(curve, t)) / dt;
  if (curve != 0 && kind > 2) return;
  const double radial_v = (v[p] * r[p] + v[q] * r[q]) / rho2;
  v[p] = r[p] * radial_v - omega * r[q];
  v[q] = r[q] * radial_v + omega * r[p];
  a[p] = r[p] * radial_a;
  a[q] = r[q] * radial_a;
}

int32_t group_first(int32_t owner, int32_t d) { return ia[ip_node_ptr_pre + 6 * int64_t{owner - 1} + d - 1]; }

bool node_in_rigid_body(int32_t node) { return n_rigid_bodies > 0 && ia[ip_node_rigid + node - 1] != 0; }

// The ip_sms_bc flags of a node: its own, or those at its reordered place.
int32_t* sms_flags(int32_t node) {
  const int32_t at = sms_reorder_active != 0 ? ia[ip_sms_reorder + 2 * int64_t{node - 1}] : node;
  return &ia[ip_sms_bc + 3 * int64_t{at - 1}];
}

void start_of_phase() {
  mid_step_increment = (previous_time_step + time_step) / 2.0;
  predicted_coordinates_needed = 0;
}

// A node's velocity, acceleration and position in the frame of a record.
struct LocalState {
  NodeFrame frame;
  double rel[3];  // position relative to the frame origin, global components
  double v[3], a[3], r[3];
};

LocalState local_state(int32_t record, int32_t node) {
  LocalState s;
  const double* x = node_vector(ip_node_coord, node);
  s.frame = node_frame(ia[record_i(record) + 3], x);
  for (int c = 0; c < 3; ++c) s.rel[c] = x[c] - s.frame.origin[c];
  to_local(s.frame, node_vector(ip_node_velo, node), s.v);
  to_local(s.frame, node_vector(ip_node_acc, node), s.a);
  to_local(s.frame, s.rel, s.r);
  return s;
}

// A translational record of an on-demand function in the global frame asks
// for the node's predicted coordinates along d (unless the node never needs
// them).
void mark_predicted_direction(int32_t record, int32_t d, int32_t node) {
  const int64_t ri = record_i(record);
  if (d > 3 || !on_demand_curve(ia[ri]) || ia[ri + 3] != 0 || ia[ip_node_type + node - 1] == 1) return;
  predicted_coordinates_needed = 1;
  ia[ip_node_predir + 3 * int64_t{node - 1} + d - 1] = 1;
}

// One active record of a node outside rigid bodies: velocity and
// acceleration overwritten, the reaction summed for the entry. The work the
// record does on the node (the reaction's, and the kinetic energy of a
// velocity set or stopped at once) is booked by the constraint ledger of the
// velocity update, from the node's velocity and acceleration noted here
// before they change.
void apply_node_record(int32_t record, int32_t d) {
  const int64_t ri = record_i(record);
  const int32_t node = ia[ri + 4];
  double* vg = node_vector(ip_node_velo, node);
  double* ag = node_vector(ip_node_acc, node);
  note_constrained_node(node);
  LocalState s = local_state(record, node);
  const NodeFrame& frame = s.frame;
  const double* rel = s.rel;
  prescribe_local(record, d, node, s.v, s.a, s.r);
  if (ia[ri] == 0 && d <= 3 && sms_active != 0) ia[ip_node_bc + node - 1] += d * d;
  mark_predicted_direction(record, d, node);
  to_global(frame, s.v, vg);
  to_global(frame, s.a, ag);

  const double* f = node_vector(ip_node_force, node);
  double force[3] = {-f[0], -f[1], -f[2]};
  if (d <= 3) {
    const double* e = frame.axis[d - 1];
    const double z = dot3(f, e);
    for (int c = 0; c < 3; ++c) force[c] = -z * e[c];
  }
  double* data = entry_data(ia[ri + 2]);
  double moment[3];
  cross3(force, rel, moment);
  for (int c = 0; c < 3; ++c) {
    data[presc_word::reaction_force + c] += force[c];
    data[presc_word::reaction_moment + c] += moment[c];
  }
}

// Symmetry planes: the velocity and acceleration components normal to a
// node's planes are removed. The kinetic energy of a node stopped so is
// booked by the constraint ledger of the velocity update.
void enforce_symmetry_planes() {
  for (int32_t node = 1; node <= n_nodes; ++node) {
    const int32_t s = ia[ip_symm_plane_node + node - 1];
    if (s == 0) continue;
    double* v = node_vector(ip_node_velo, node);
    double* a = node_vector(ip_node_acc, node);
    note_constrained_node(node);
    // The six directions of codes 1 to 6; code 7 (every plane) holds the
    // node and has none.
    static constexpr double no_direction[3] = {0.0, 0.0, 0.0};
    const double* n = s <= 6 ? &ra[ip_symm_plane_dir + 3 * int64_t{s - 1}] : no_direction;
    const double vn = dot3(v, n), an = dot3(a, n);
    for (int c = 0; c < 3; ++c) {
      if (s <= 3) {
        v[c] -= vn * n[c];
        a[c] -= an * n[c];
      } else if (s <= 6) {
        v[c] = vn * n[c];
        a[c] = an * n[c];
      } else {
        v[c] = 0.0;
        a[c] = 0.0;
      }
    }
    if (sms_active == 0) continue;
    int32_t* flags = sms_flags(node);
    if (s <= 3) {
      if (std::fabs(n[0]) > 0.999) flags[0] = 0;
      else if (std::fabs(n[1]) > 0.999) flags[1] = 0;
      else if (std::fabs(n[2]) > 0.999) flags[2] = 0;
      else flags[0] = flags[1] = flags[2] = 0;
    } else if (s <= 6) {
      if (std::fabs(n[0]) > 0.999) {
        flags[1] = flags[2] = 0;
      } else {
        flags[0] = 0;
        if (std::fabs(n[1]) > 0.999) {
          flags[2] = 0;
        } else {
          flags[1] = 0;
          if (std::fabs(n[2]) <= 0.999) flags[2] = 0;
        }
      }
    } else {
      flags[0] = flags[1] = flags[2] = 0;
    }
    // The node's constrained axes together with the axes of the planes in use.
    int32_t bits = constraint_bits(ia[ip_node_bc + node - 1]);
    for (int k = 0; k < 3; ++k) {
      if (symmetry_plane_active[k] != 0) bits |= 1 << k;
    }
    ia[ip_node_bc + node - 1] = constraint_code_of_bits(bits);
  }
}

}  // namespace

void write_prescribed_rows() {
  std::FILE* file = output_units[prescribed_out_unit].file;
  if (file == nullptr) return;
  const int32_t entries = presc_entry_count;
  for (int32_t entry = 1; entry <= entries; ++entry) {
    const double* data = entry_data(entry);
    auto magnitude = [&](int32_t first) {
      return std::sqrt(data[first] * data[first] + data[first + 1] * data[first + 1] +
                       data[first + 2] * data[first + 2]);
    };
    std::string row = exponent_field(sim_time, 13, 6);
    char id[16];
    std::snprintf(id, sizeof id, "%10d", entry);
    row += id;
    for (int32_t first : {presc_word::reaction_force, presc_word::reaction_moment,
                          presc_word::displacement, presc_word::velocity})
      row += exponent_field(magnitude(first), 13, 5);
    for (int32_t k = 0; k < 6; ++k)
      row += exponent_field(data[presc_word::reaction_force + k], 13, 5);
    for (int32_t k = 0; k < 6; ++k)
      row += exponent_field(data[presc_word::displacement + k], 13, 5);
    row += '\n';
    std::fputs(row.c_str(), file);
  }
}

void apply_prescribed_motion() {
  start_of_phase();
  if (sms_active != 0) {
    for (int32_t node = 1; node <= n_nodes; ++node) {
      ia[ip_node_bc + node - 1] = 0;
      int32_t* flags = sms_flags(node);
      flags[0] = flags[1] = flags[2] = 1;
    }
  }
  if (n_node_presc > 0) {
    for (int32_t d = 1; d <= 6; ++d) {
      const int32_t first = group_first(1, d), after = group_first(n_nodes + 1, d);
      for (int32_t record = first; record < after; ++record) {
        const int32_t node = ia[record_i(record) + 4];
        if (node_in_rigid_body(node)) continue;
        if (!record_active(ra[record_r(record) + 1], ra[record_r(record) + 2])) continue;
        apply_node_record(record, d);
      }
    }
  }
  if (sms_active != 0) {
    // Sums of d squared over the fixed translational records, as codes.
    for (int32_t node = 1; node <= n_nodes; ++node) {
      int32_t& bc = ia[ip_node_bc + node - 1];
      switch (bc) {
        case 1: bc = 1; break;
        case 4: bc = 2; break;
        case 9: bc = 3; break;
        case 5: bc = 4; break;
        case 13: bc = 5; break;
        case 10: bc = 6; break;
        case 14: bc = 7; break;
        default: bc = 0; break;
      }
    }
  }
  if (symmetry_plane_active[0] + symmetry_plane_active[1] + symmetry_plane_active[2] != 0) {
    enforce_symmetry_planes();
  }
  if (output_enabled != 0 && history_output_due()) write_prescribed_rows();
  if (predicted_coordinates_needed != 0) {
    for (int32_t node = 1; node <= n_nodes; ++node) {
      for (int c = 0; c < 3; ++c) {
        if (ia[ip_node_predir + 3 * int64_t{node - 1} + c] == 0) continue;
        ra[ip_node_precoord + 3 * int64_t{node - 1} + c] =
            ra[ip_node_coord + 3 * int64_t{node - 1} + c] +
            ra[ip_node_velo + 3 * int64_t{node - 1} + c] * time_step;
      }
    }
  }
  const int32_t entries = presc_entry_count;
  for (int32_t entry = 1; entry <= entries; ++entry) {
    double* data = entry_data(entry);
    for (int k = 0; k < 3; ++k) {
      data[presc_word::previous_force + k] = data[presc_word::reaction_force + k];
      data[presc_word::previous_moment + k] = data[presc_word::reaction_moment + k];
    }
    for (int k = 0; k < 6; ++k) data[presc_word::reaction_force + k] = 0.0;  // force and moment
  }
}

void drive_rigid_body_nodes() {
  start_of_phase();
  if (sms_active != 0) {
    for (int32_t node = 1; node <= n_nodes; ++node) {
      int32_t* flags = sms_flags(node);
      flags[0] = flags[1] = flags[2] = 1;
    }
  }
  if (n_node_presc > 0 || presc_entry_count > 0) {
    for (int64_t k = 0; k < 3 * int64_t{n_nodes}; ++k) ia[ip_node_predir + k] = 0;
  }
  const int32_t entries = presc_entry_count;
  for (int32_t entry = 1; entry <= entries; ++entry) {
    double* data = entry_data(entry);
    for (int k = 0; k < 3; ++k) data[presc_word::booked + k] = 0.0;
  }
  if (n_rigid_bodies == 0 || n_node_presc == 0) return;
  for (int32_t d = 1; d <= 6; ++d) {
    const int32_t first = group_first(1, d), after = group_first(n_nodes + 1, d);
    for (int32_t record = first; record < after; ++record) {
      const int64_t ri = record_i(record), rr = record_r(record);
      const int32_t node = ia[ri + 4];
      if (!node_in_rigid_body(node)) continue;
      if (!record_active(ra[rr + 1], ra[rr + 2])) continue;
      if (d <= 3 && ia[ri + 3] == 0 && sms_active != 0) sms_flags(node)[d - 1] = 0;
      LocalState s = local_state(record, node);
      prescribe_local(record, d, node, s.v, s.a, s.r);
      mark_predicted_direction(record, d, node);
      // The target moves with the prescribed velocity; the node is pulled
      // onto it within one step of the largest step size seen.
      const double* x = node_vector(ip_node_coord, node);
      double vg[3];
      to_global(s.frame, s.v, vg);
      double* target = &ra[rr + 3];
      for (int c = 0; c < 3; ++c) target[c] += time_step * vg[c];
      ra[rr + 6] = std::max(ra[rr + 6], time_step);
      const double mass = ra[ip_node_mass + node - 1];
      const double step2 = ra[rr + 6] * ra[rr + 6];
      double pull[3];
      for (int c = 0; c < 3; ++c) pull[c] = mass * (target[c] - x[c]) / step2;
      if (d > 3) continue;
      const double* e = s.frame.axis[d - 1];
      const double along = dot3(pull, e);
      double* data = entry_data(ia[ri + 2]);
      double* eforce = node_vector(ip_node_eforce, node);
      data[presc_word::reaction_force + d - 1] += along;
      for (int c = 0; c < 3; ++c) eforce[c] += along * e[c];
    }
  }
}

void prescribed_motion_step(MotionPhase phase) {
  if (phase == MotionPhase::rigid_body_nodes) drive_rigid_body_nodes();
  if (phase == MotionPhase::prescribed_motion) apply_prescribed_motion();
  if (kwil_options[0] != 0) {
    exchange_coordinate_files(kwil_options[0], kwil_file_names[0], kwil_file_names[1]);
  }
}
