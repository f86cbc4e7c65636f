// Motion of the rigid bodies in every step: forces and moments from the
// nodes, cones, joints, damping and loads give the accelerations, prescribed
// motion and symmetry planes constrain them, the body advances its velocity,
// spin, position and orientation with the central-difference scheme, and its
// nodes get the velocities that move them rigidly in the nodal update.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "state/boundary_state.h"
#include "state/connector_counts.h"
#include "connectors/rigid_bodies.h"
#include "connectors/rigid_body_mass.h"
#include "database/face_queries.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "loads/cone_contact.h"
#include "model/parts/part_tables.h"
#include "state/coordinate_system_record.h"
#include "state/physics_counts.h"
#include "model/setup_support.h"
#include "state/nodal_state.h"
#include "numerics/curves/curve_table.h"
#include "state/mesh_counts.h"
#include "numerics/topology/node_constraints.h"
#include "maths/vector_routines.h"
#include "report/exponent_field.h"
#include "state/run_control.h"
#include "report/output_units.h"
#include "state/energy_terms.h"
#include "state/step_state.h"
#include "state/timers.h"

namespace {

constexpr int32_t rigid_out_unit = 102;
constexpr int32_t connector_out_unit = 118;

using Mat = double[9];  // column order: A(i, j) at [i + 3 j]

// Bodies and words count from 1. The result is a reference into the shared real array, so
// neighbouring words serve as a vector through the address of the first, as body_frames does with
// the reference point. The offset is formed in 64 bits so that a large table cannot overflow it.
double& rdata(int32_t b, int32_t w) { return ra[ip_rigid_rdata + int64_t{rigid_rdata_width} * (b - 1) + w - 1]; }
int32_t& idata(int32_t b, int32_t w) { return ia[ip_rigid_idata + int64_t{rigid_idata_width} * (b - 1) + w - 1]; }

// y must not overlap x: y[0] is written while x is still needed for the other two rows.
void mat_vec(const double a[9], const double x[3], double y[3]) {
  for (int i = 0; i < 3; ++i) y[i] = a[i] * x[0] + a[i + 3] * x[1] + a[i + 6] * x[2];
}
// Gives the component of x along column j. For an orthonormal frame these three components, put
// back through mat_vec, restore x; prescribed_motion goes to local axes and back this way.
double column_dot(const double a[9], int j, const double x[3]) {
  return a[3 * j] * x[0] + a[3 * j + 1] * x[1] + a[3 * j + 2] * x[2];
}
void identity(double a[9]) {
  std::fill(a, a + 9, 0.0);
  a[0] = a[4] = a[8] = 1.0;
}
void cross(const double a[3], const double b[3], double c[3]) { cross3(a, b, c); }

// Symmetry projection of a velocity and a spin by the body's plane code.
void project(int32_t code, double v[3], double w[3]) {
  // Codes 1 to 3 name one plane, 4 to 6 a pair of planes and 7 all three. Any other value leaves
  // the body free.
  if (code <= 0 || code > 7) return;
  const double* dir = ra + ip_symm_plane_dir;
  if (code <= 3) {
    // A body on one plane may slide in it and spin about its normal, so v loses its normal part
    // and w keeps nothing but that part. The normal must have unit length for the subtraction to
    // be exact.
    const double* n = dir + 3 * (code - 1);
    const double vn = dot3(v, n), wn = dot3(w, n);
    for (int k = 0; k < 3; ++k) {
      v[k] -= vn * n[k];
      w[k] = wn * n[k];
    }
    return;
  }
  // For a pair of planes the table holds a direction at the same index as the code: code 4 reads
  // the vector at offset 9. The body may slide along that line and may not spin.
  const double* line = dir + 3 * (code - 1);
  bool moves = true;
  if (code == 7) {
    line = dir + 9;  // N1 x N2
    // With three planes the body can still slide along the line of the first two if the third
    // normal is perpendicular to it. For normals x, y and z the line is z, its product with the
    // third normal is 1, and the body is held completely.
    moves = std::fabs(dot3(dir + 6, line)) < 1e-4;
  }
  const double vl = moves ? dot3(v, line) : 0.0;
  for (int k = 0; k < 3; ++k) {
    v[k] = moves ? vl * line[k] : 0.0;
    w[k] = 0.0;
  }
}

// Rotation by the angle |w| dt about w (right-handed).
void rotation(const double w[3], double dt, double r[9]) {
  const double s = std::sqrt(dot3(w, w));
  identity(r);
  // Without spin there is no axis, and the division below would be 0 / 0; the identity is already
  // in r.
  if (s == 0.0) return;
  const double e[3] = {w[0] / s, w[1] / s, w[2] / s};
  const double c = std::cos(s * dt), sn = std::sin(s * dt);
  // Rodrigues' formula: the symmetric part is set here, the skew part is added below. With w = (0,
  // 0, pi/2) and dt = 1, c is 0 and sn is 1, so r[1] becomes 1 and r[3] becomes -1: the x axis
  // turns onto y.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i + 3 * j] = e[i] * e[j] * (1.0 - c) + (i == j ? c : 0.0);
  // sin [e]x
  r[1 + 3 * 0] += sn * e[2];
  r[2 + 3 * 0] -= sn * e[1];
  r[0 + 3 * 1] -= sn * e[2];
  r[2 + 3 * 1] += sn * e[0];
  r[0 + 3 * 2] += sn * e[1];
  r[1 + 3 * 2] -= sn * e[0];
}

// The real record of coordinate system s; [k] is word k.
const double* csys_record(int32_t s) {
  // The trailing -1 lets the record be indexed by its word numbers, which start at 1. Element [0]
  // lies before the record and must not be read.
  return ra + ip_csys_rdat + int64_t{csys_record_width} * (s - 1) - 1;
}
// The axes of a coordinate system as the columns of a frame.
void csys_axes(int32_t s, double e[9]) {
  const double* r = csys_record(s);
  for (int k = 0; k < 9; ++k) e[k] = r[csys_rword::x_axis + k];
}

// One prescribed-motion entry. Curve 0 holds the direction at zero velocity; otherwise kind 0 is
// an acceleration, 1 a velocity and any other value a displacement. The integers are copies, but r
// points into the work array, so writing r[3] changes the stored entry.
struct Entry {
  int32_t curve, kind, about_centre, csys, record;
  double* r;  // scale, start, end, last value
};
Entry entry(int32_t k) {
  const int64_t i = ip_rigid_ipresc + presc_record_width * int64_t{k - 1};
  return {ia[i], ia[i + 1], ia[i + 2], ia[i + 3], ia[i + 4],
          ra + ip_rigid_rpresc + presc_record_width * int64_t{k - 1}};
}
// The pointer table has six columns, one for each direction, and after_entry(b, d) equals
// first_entry(b + 1, d). A range therefore ends where the same direction of the next body begins,
// and the table needs a row beyond the last body.
int32_t first_entry(int32_t b, int32_t d) { return ia[ip_rigid_ptr_pre + 6 * (b - 1) + d - 1]; }
int32_t after_entry(int32_t b, int32_t d) { return ia[ip_rigid_ptr_pre + 6 * b + d - 1]; }
bool active(const Entry& e, double t, double dt) {
  // A window of zero length is stretched by one step so that the run cannot jump over it. With
  // start = end = 0.01 and dt = 1e-5 the entry acts for times from 0.01 to 0.01001, both included.
  const double end = e.r[1] == e.r[2] ? e.r[2] + dt : e.r[2];
  return e.r[1] <= t && t <= end;
}

// The working added masses: each node's own, plus the shares of the
// constrained nodes that lean on it.
std::vector<double> working_added_mass;

void prepare_added_masses() {
  const size_t n = static_cast<size_t>(n_nodes);
  working_added_mass.resize(n);
  // The copy is rebuilt in each step, so the shares added below never pile up in the stored added
  // masses.
  std::copy(ra + ip_node_addmass, ra + ip_node_addmass + n, working_added_mass.begin());
  if (constraint_level_count <= 0 || ip_jcon_ptr_node == 0) return;
  // The level pointers start at 1, so the last one minus 1 is the number of listed constrained
  // nodes.
  const int32_t last = ia[ip_jcon_ptr_node + constraint_level_count] - 1;
  for (int32_t i = 1; i <= last; ++i) {
    const int32_t node = ia[ip_jcon_node + i - 1];
    if (ia[ip_node_free + node - 1] == 1 || ia[ip_merge_n2f + node - 1] < 0) continue;
    // Each supporting node gets the constrained node's own added mass times the third value of its
    // weight triple. The mass is read from the stored array and not from the working copy, so
    // shares do not cascade and the order of the nodes does not matter.
    for (int32_t k = ia[ip_jcon1 + 2 * (node - 1)]; k < ia[ip_jcon1 + 2 * node]; ++k)
      working_added_mass[ia[ip_jcon2 + k - 1] - 1] += ra[ip_node_addmass + node - 1] * ra[ip_scon2 + 3 * int64_t{k - 1} + 2];
  }
}


// Cone records of the body in hand (kept between calls: no allocation per
// step once it has grown).
std::vector<int32_t> body_cones;

// Records are ten reals long: coefficient, start, end, then the three force components that
// damping_forces leaves for the body loop.
double* damping_record(int32_t j) { return ra + ip_rigid_rdamp + 10 * int64_t{j - 1}; }
int32_t damping_body(int32_t j, int32_t side) { return ia[ip_rigid_idamp + 10 * int64_t{j - 1} + side]; }

// c (v_A - v_B) within the window, from the velocities of the last step.
void damping_forces(double t) {
  for (int32_t j = 1; j <= rigid_damping_count; ++j) {
    double* r = damping_record(j);
    const int32_t a = damping_body(j, 0), b = damping_body(j, 1);
    // Outside the window the force is set to zero rather than left alone, because the body loop
    // adds the stored force without looking at the time again.
    const bool on = r[1] <= t && t <= r[2];
    for (int k = 0; k < 3; ++k)
      r[3 + k] = on ? r[0] * (rdata(a, rigid_rword::velocity + k) - rdata(b, rigid_rword::velocity + k)) : 0.0;
  }
}

// The frames and the reference point of the body's active entries.
struct Frames {
  double et[9], er[9], xr[3];
};

Frames body_frames(int32_t b, const double c[3], double t, double dt) {
  Frames f;
  identity(f.et);
  identity(f.er);
  // Without an active entry that names a coordinate system, the body moves about its own centre of
  // gravity in global axes.
  for (int k = 0; k < 3; ++k) f.xr[k] = c[k];
  if (n_rigid_presc == 0) return f;
  for (int32_t d = 1; d <= 3; ++d) {
    // A single frame serves all three directions, so the last active entry decides it, even when
    // an earlier direction named another system.
    for (int32_t k = first_entry(b, d); k < after_entry(b, d); ++k) {
      const Entry e = entry(k);
      if (!active(e, t, dt)) continue;
      if (e.csys != 0) {
        csys_axes(e.csys, f.et);
        for (int i = 0; i < 3; ++i) f.xr[i] = csys_record(e.csys)[csys_rword::origin + i];
      } else {
        identity(f.et);
      }
    }
  }
  // The rotational entries come second, so their centre replaces a reference point set by a
  // translational entry.
  bool rotational = false;
  int32_t last_csys = 0;
  for (int32_t d = 4; d <= 6; ++d) {
    for (int32_t k = first_entry(b, d); k < after_entry(b, d); ++k) {
      const Entry e = entry(k);
      rotational = true;
      last_csys = e.csys;
      if (!active(e, t, dt)) continue;
      if (e.csys != 0) {
        csys_axes(e.csys, f.er);
        // The rotation centre: the centre of gravity, the point the same
        // system turned the body about in the last step, or its origin.
        const double* p = e.about_centre != 0 ? c
                          : e.csys == idata(b, rigid_iword::rotation_csys)
                              ? &rdata(b, rigid_rword::reference)
                              : csys_record(e.csys) + csys_rword::origin;
        for (int i = 0; i < 3; ++i) f.xr[i] = p[i];
      } else {
        identity(f.er);
      }
    }
  }
  // Stored after the loop, because the comparison above needs the system number left by the step
  // before.
  if (rotational) idata(b, rigid_iword::rotation_csys) = last_csys;
  return f;
}

// Prescribed motion: blends the free accelerations a and alpha (global) of
// the reference point towards the targets. Returns true when no entry of
// the body was active.
bool prescribed_motion(int32_t b, const Frames& f, const double d[3], double dlen, double mass,
                       const double ir_inv[9], const double v[3], const double w[3], double a[3],
                       double alpha[3], double t, double dt, double half) {
  if (n_rigid_presc == 0) return true;
  // 1 marks a free direction and 0 a prescribed one; the first three are translations along et,
  // the last three rotations about er. Used as weights, they blend the free and the prescribed
  // accelerations below.
  double free[6] = {1, 1, 1, 1, 1, 1};
  bool none = true;
  for (int32_t k = 1; k <= 6; ++k)
    for (int32_t i = first_entry(b, k); i < after_entry(b, k); ++i)
      if (active(entry(i), t, dt)) {
        free[k - 1] = 0.0;
        none = false;
      }
  if (none) return true;
  if (dlen != 0.0) {
    // The free part of the angular acceleration moves the reference point.
    double local[3], am[3];
    for (int j = 0; j < 3; ++j) local[j] = free[3 + j] * column_dot(f.er, j, alpha);
    mat_vec(f.er, local, am);
    double extra[3];
    // The force gave the acceleration of the centre of gravity. The reference point lies at -d
    // from it, so its acceleration is a + am x d taken from that side, which is a + d x am.
    cross(d, am, extra);
    for (int j = 0; j < 3; ++j) a[j] += extra[j];
  }
  // Entries are given along the axes of the frames, so accelerations and velocities are taken into
  // local components first. Targets start at zero and are velocities, whatever kind of curve the
  // entry has.
  double ak[3], alk[3], vk[3], wk[3], target_v[3] = {0, 0, 0}, target_w[3] = {0, 0, 0};
  for (int j = 0; j < 3; ++j) {
    ak[j] = column_dot(f.et, j, a);
    alk[j] = column_dot(f.er, j, alpha);
    vk[j] = column_dot(f.et, j, v);
    wk[j] = column_dot(f.er, j, w);
  }
  for (int32_t k = 1; k <= 6; ++k) {
    for (int32_t i = first_entry(b, k); i < after_entry(b, k); ++i) {
      const Entry e = entry(i);
      if (!active(e, t, dt)) continue;
      const int j = (k - 1) % 3;
      double& target = k <= 3 ? target_v[j] : target_w[j];
      const double current = k <= 3 ? vk[j] : wk[j];
      double value = 0.0;
      // A fixed direction also drops what earlier entries of the same direction had added to the
      // target.
      if (e.curve == 0) {
        target = 0.0;
        continue;
      }
      if (e.kind == 0) {
        value = current + e.r[0] * load_curve_value(e.curve, t) * dt;
      } else if (e.kind == 1) {
        value = e.r[0] * load_curve_value(e.curve, t);
      } else {
        // A displacement curve: the change of its value over the step. A
        // translation at time 0 starts from the stored value.
        const double y = k <= 3 && t == 0.0 ? e.r[3] : load_curve_value(e.curve, t + dt);
        // With scale 2, stored value 0.010, new value 0.013 and dt 0.001, the velocity is 2 x
        // 0.003 / 0.001 = 6. The new value is then stored, so evaluating the entry again for the
        // same time would find no change left.
        value = e.r[0] * (y - e.r[3]) / dt;
        e.r[3] = y;
      }
      // Translations of one direction add up; of rotations the last wins.
      if (k <= 3) target += value;
      else target = value;
    }
  }
  // half is a divisor below. When it is zero the targets are not applied and the accelerations
  // just go to local axes and back.
  if (half != 0.0) {
    // The acceleration is chosen so that the later update v + a * half lands on the target: from
    // velocity 2 to target 5 with half = 0.001 it is 3000, and 2 + 3000 x 0.001 = 5.
    for (int j = 0; j < 3; ++j) ak[j] = free[j] * ak[j] + (1.0 - free[j]) * (target_v[j] - vk[j]) / half;
    if (dlen != 0.0) {
      mat_vec(f.et, ak, a);
      double axd[3], lever[3], extra[3];
      // Accelerating a reference point away from the centre of gravity turns the body: about that
      // point the inertia force gives the moment mass * (a x d). It must enter alpha before the
      // rotational targets are applied, or it would disturb the prescribed axes.
      cross(a, d, axd);
      for (int j = 0; j < 3; ++j) lever[j] = mass * axd[j];
      mat_vec(ir_inv, lever, extra);
      for (int j = 0; j < 3; ++j) alpha[j] += extra[j];
      for (int j = 0; j < 3; ++j) alk[j] = column_dot(f.er, j, alpha);
    }
    for (int j = 0; j < 3; ++j)
      alk[j] = free[3 + j] * alk[j] + (1.0 - free[3 + j]) * (target_w[j] - wk[j]) / half;
  }
  mat_vec(f.et, ak, a);
  mat_vec(f.er, alk, alpha);
  return false;
}

// Loads of the body (forces and moments given by curves).
void add_loads(int32_t b, double t, double force[3], double moment[3]) {
  // Each body has 600 words: six directions of ten slots with ten words each. Body 2, direction 3,
  // slot 4 starts at 600 + 200 + 30 = 830. Curve 0 marks an empty slot.
  const int64_t base = 600 * int64_t{b - 1};
  for (int32_t k = 1; k <= 6; ++k) {
    for (int32_t j = 1; j <= 10; ++j) {
      const int64_t o = base + 100 * (k - 1) + 10 * (j - 1);
      const int32_t curve = ia[ip_rigid_iload + o];
      if (curve == 0) continue;
      const double* r = ra + ip_rigid_rload + o;
      if (!(r[1] <= t && t <= r[2])) continue;
      const double w = r[0] * load_curve_value(curve, t);
      double* target = k <= 3 ? force : moment;
      const int32_t csys = ia[ip_rigid_iload + o + 1];
      if (csys != 0) {
        // Directions 1 to 3 are forces and 4 to 6 moments; both pick axis 0 to 2 of the system by
        // the remainder, so direction 5 acts about its second axis.
        const double* axis = csys_record(csys) + csys_rword::x_axis + 3 * ((k - 1) % 3);
        for (int i = 0; i < 3; ++i) target[i] += w * axis[i];
      } else {
        target[(k - 1) % 3] += w;
      }
    }
  }
}

void report_reactions(int32_t b, const Frames& f, const double force[3], const double moment[3],
                      const double v[3], double t, double dt) {
  if (n_rigid_presc == 0 || presc_entry_count == 0) return;
  for (int32_t k = 1; k <= 6; ++k) {
    for (int32_t i = first_entry(b, k); i < after_entry(b, k); ++i) {
      const Entry e = entry(i);
      // Connector constraints name no *BC_MOTION record.
      if (e.record < 1 || e.record > presc_entry_count) continue;
      double* r =
          ra + ip_presc_data + presc_data_width * int64_t{e.record - 1} - 1;  // r[k] is word k
      const bool on = e.r[1] <= t && t <= e.r[2];
      if (k <= 3) {
        // The marker holds the number of the last body counted for this record and direction.
        // Several entries of one body can come from the same record, and without it the same
        // reaction and displacement would be added again for each.
        double& marker = r[presc_word::rigid_marker + k - 1];
        if (std::lround(marker) == b) continue;
        marker = b;
        if (!on) continue;
        const double* axis = f.et + 3 * (k - 1);
        const double fe = dot3(force, axis), ve = dot3(v, axis);
        // The reaction is the part of the body's total force along the prescribed axis. It is
        // added up as a global vector, so several directions and bodies can share one record.
        for (int j = 0; j < 3; ++j) r[presc_word::reaction_force + j] += axis[j] * fe;
        r[presc_word::displacement + k - 1] += dt * ve;
        r[presc_word::velocity + k - 1] = ve;
      } else if (on) {
        const double* axis = f.er + 3 * (k - 4);
        const double me = dot3(moment, axis);
        for (int j = 0; j < 3; ++j) r[presc_word::reaction_moment + j] += axis[j] * me;
      }
    }
  }
}

void write_row(int32_t b, int32_t id, const double values[22]) {
  // Set-up stores connector bodies under a negative number, and the sign picks the file. A unit
  // that is not open has a null file and the row is dropped.
  const int32_t unit = ia[ip_rigid_pid + b - 1] < 0 ? connector_out_unit : rigid_out_unit;
  std::FILE* file = output_units[unit].file;
  if (file == nullptr) return;
  std::string row = exponent_field(sim_time, 13, 6);
  char text[16];
  std::snprintf(text, sizeof text, "%10d", id);
  row += text;
  for (int k = 0; k < 22; ++k) row += exponent_field(values[k], 13, 5);
  write_output_line(file, row);
}

// Face flags from the node flags: a face whose corners share flag 1 or 2.
void rebuild_face_static_flags() {
  for (int32_t face = 1; face <= n_faces; ++face) {
    const int64_t r = face_record(face);
    // The first corner sets the candidate flag, and one corner that differs clears it. A zero
    // fourth corner is a triangle and ends the comparison.
    int32_t flag = ia[ip_node_static + ia[r] - 1];
    for (int k = 1; k < 4 && flag != 0; ++k) {
      const int32_t node = ia[r + k];
      if (node == 0) break;
      if (ia[ip_node_static + node - 1] != flag) flag = 0;
    }
    ia[ip_face_static + face - 1] = flag == 1 || flag == 2 ? flag : 0;
  }
}

// Runs one phase for all bodies. Damping forces and working added masses are made first, as both
// are shared between bodies; then each body goes through loads, accelerations, constraints, nodal
// velocities, new inertia, energy and storage in this order.
void rigid_body_motion(int32_t phase) {
  const double t = sim_time, dt = time_step;
  // Velocities belong to the middle of a step, so they advance over the mean of the two
  // neighbouring steps while positions advance over dt. Steps of 1e-6 and 3e-6 give half = 2e-6.
  const double half = 0.5 * (previous_time_step + time_step);
  for (int32_t e = 1; e <= presc_entry_count; ++e)
    for (int k = 0; k < 6; ++k)
      ra[ip_presc_data + presc_data_width * int64_t{e - 1} + presc_word::rigid_marker - 1 + k] =
          0.0;
  // Nearly everything below divides by dt. The reaction markers are cleared before this exit, so
  // they do not survive a zero step.
  if (dt == 0.0) return;
  // This must come before the body loop, which overwrites the velocities body by body. Both ends
  // of a damper then see the same pair of velocities, and their forces stay equal and opposite.
  damping_forces(t);
  prepare_added_masses();
  energy_terms.rigid_body_kinetic_energy = 0.0;
  const bool rows = output_enabled == 1 && phase == 0 && history_output_due();
  bool static_flags = false;
  double* node_x = ra + ip_node_coord;
  double* node_v = ra + ip_node_velo;
  double* node_a = ra + ip_node_acc;
  const double* node_f = ra + ip_node_force;

  for (int32_t b = 1; b <= n_rigid_bodies; ++b) {
    const int32_t p = ia[ip_rigid_pid + b - 1];
    if (p == 0) continue;
    const int32_t id = p > 0 ? ia[ip_part_i2u + p - 1] : -p;
    const int32_t first = ia[ip_rigid_nptr + b - 1], after = ia[ip_rigid_nptr + b];
    const double m = rdata(b, rigid_rword::mass);
    if (m == 0.0) continue;  // a NaN mass counts as not 0
    // Added masses of the nodes (and cones) scale the body's inertia.
    double added = 0.0, own = 0.0;
    for (int32_t k = first; k < after; ++k) {
      const int32_t n = ia[ip_rigid_node + k - 1];
      added += working_added_mass[n - 1];
      own += ra[ip_node_mass + n - 1];
    }
    std::vector<int32_t>& cones = body_cones;
    cones.clear();
    if (p > 0)
      for (int32_t k = 1; k <= efc_record_count; ++k)
        if (ia[ip_efc_idata + 100 * int64_t{k - 1} + 1] == p) {
          cones.push_back(k);
          own += ra[ip_efc_rdata + 100 * int64_t{k - 1} + 20];
        }
    // With 2 of own mass and 0.5 of added mass the scale is 1.25, and both accelerations below are
    // divided by it. The stored mass and inertia stay unscaled, and so does the energy.
    const double scale = own > 0.0 ? 1.0 + added / own : 1.0;
    double c[3], v[3], w[3], q[3], inertia[9];
    for (int k = 0; k < 3; ++k) {
      c[k] = rdata(b, rigid_rword::centre + k);
      v[k] = rdata(b, rigid_rword::velocity + k);
      w[k] = rdata(b, rigid_rword::spin + k);
      q[k] = rdata(b, rigid_rword::momentum_correction + k);
    }
    for (int k = 0; k < 9; ++k) inertia[k] = rdata(b, rigid_rword::inertia + k);
    const double old_energy = rdata(b, rigid_rword::kinetic_energy);
    const int32_t code = idata(b, rigid_iword::symmetry_code);
    const int32_t by_velocity_flag = idata(b, rigid_iword::attached);
    // The part table holds reals, so the switch is rounded before it is compared with zero.
    const int32_t part_switch =
        p > 0 ? round_half_away(ra[ip_part_rdata + int64_t{part_rdata_width} * (p - 1) + part_slot_in_contact - 1]) : 0;

    const Frames f = body_frames(b, c, t, dt);
    project(code, v, w);
    double d[3];
    // d runs from the reference point to the centre of gravity. The tensor is moved to the
    // reference point by the parallel-axis rule: with m = 3 and d = (2, 0, 0) the y and z moments
    // grow by 12 and the x moment does not change.
    for (int k = 0; k < 3; ++k) d[k] = c[k] - f.xr[k];
    const double dlen = std::sqrt(dot3(d, d));
    double ir[9], ir_inv[9];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) ir[i + 3 * j] = inertia[i + 3 * j] + m * ((i == j ? dlen * dlen : 0.0) - d[i] * d[j]);
    // Recomputed in each step because both the tensor and d turn with the body. A singular tensor
    // yields zeros, so moments then cause no angular acceleration.
    rigid_inverse_or_zero(ir, ir_inv);

    // Forces and moments about the reference point.
    double force[3] = {0, 0, 0}, moment[3] = {0, 0, 0}, fn[3] = {0, 0, 0}, mn[3] = {0, 0, 0};
    for (int32_t k : cones) {
      double* r = ra + ip_efc_rdata + 100 * int64_t{k - 1};
      // Words 21 to 23 are the cone's centre, 50 to 52 its force and 53 to 55 its moment. The
      // force is taken to act at that centre and gets a lever arm to the reference point.
      const double arm[3] = {r[21] - f.xr[0], r[22] - f.xr[1], r[23] - f.xr[2]};
      double turn[3];
      cross(arm, r + 50, turn);
      for (int j = 0; j < 3; ++j) {
        force[j] += r[50 + j];
        moment[j] += turn[j] + r[53 + j];
      }
      // The sums have been used up; clearing them keeps this step's forces from acting again in
      // the next one. The joint forces below are cleared for the same reason.
      std::fill(r + 50, r + 56, 0.0);
    }
    // q is the angular momentum that the turning tensor left over in the last step. Divided by dt
    // it acts as a moment, which brings the gyroscopic effect into the motion.
    for (int j = 0; j < 3; ++j) moment[j] += q[j] / dt;
    for (int32_t k = first; k < after; ++k) {
      const int32_t n = ia[ip_rigid_node + k - 1];
      const double* x = node_x + 3 * int64_t{n - 1};
      const double* fo = node_f + 3 * int64_t{n - 1};
      const double arm[3] = {x[0] - f.xr[0], x[1] - f.xr[1], x[2] - f.xr[2]};
      double turn[3];
      cross(arm, fo, turn);
      for (int j = 0; j < 3; ++j) {
        fn[j] += fo[j];
        mn[j] += turn[j];
      }
    }
    double* joint = ra + ip_rigid_force + 6 * int64_t{b - 1};
    for (int j = 0; j < 3; ++j) {
      fn[j] += joint[j];
      mn[j] += joint[3 + j];
    }
    std::fill(joint, joint + 6, 0.0);
    for (int32_t jd = 1; jd <= rigid_damping_count; ++jd) {
      const double* r = damping_record(jd);
      for (int j = 0; j < 3; ++j) {
        // The stored force is c (v_A - v_B), so it brakes the first body and drives the second.
        if (damping_body(jd, 0) == b) fn[j] -= r[3 + j];
        if (damping_body(jd, 1) == b) fn[j] += r[3 + j];
      }
    }
    for (int j = 0; j < 3; ++j) {
      force[j] += fn[j];
      moment[j] += mn[j];
    }
    // Added after fn and mn are complete, so the work of these loads shows up as external work.
    add_loads(b, t, force, moment);

    double a[3], alpha[3];
    mat_vec(ir_inv, moment, alpha);
    for (int j = 0; j < 3; ++j) {
      a[j] = force[j] / (m * scale);
      alpha[j] /= scale;
    }
    // a and alpha go in as free accelerations and come out with the prescribed directions
    // replaced. The result also decides whether the spin may be corrected for energy below.
    const bool unconstrained = prescribed_motion(b, f, d, dlen, m, ir_inv, v, w, a, alpha, t, dt, half);

    double rot[9];
    // This one matrix turns the nodes that are placed by position, the centre of gravity, the
    // inertia tensor and the cone ends, so they keep their places relative to each other.
    rotation(w, dt, rot);
    double v1[3], w1[3];
    for (int j = 0; j < 3; ++j) {
      v1[j] = v[j] + a[j] * half;
      w1[j] = w[j] + alpha[j] * half;
    }
    // Forces and prescribed motion may have brought back components that the symmetry planes
    // forbid, so the new velocities are projected as the old ones were.
    project(code, v1, w1);
    double xr1[3];
    for (int j = 0; j < 3; ++j) xr1[j] = f.xr[j] + v1[j] * dt;

    // The nodes: by velocity (the first phase, connector bodies, bodies
    // attached to deformable structure or joints, parts in contact), else
    // onto their rigidly moved positions.
    const bool by_velocity = phase == 1 || p < 0 || by_velocity_flag == 1 || part_switch != 0;
    int32_t static_flag = 0;
    if (t != 0.0) {
      // 2 is a body at rest, 1 one that moves without spin and 0 one that spins. At time 0 the
      // flags of the nodes are left as they are.
      static_flag = std::fabs(w1[0]) + std::fabs(w1[1]) + std::fabs(w1[2]) != 0.0 ? 0
                    : std::fabs(v1[0]) + std::fabs(v1[1]) + std::fabs(v1[2]) == 0.0 ? 2
                                                                                     : 1;
      if (static_flag != 0) static_flags = true;
    }
    for (int32_t k = first; k < after; ++k) {
      const int32_t n = ia[ip_rigid_node + k - 1];
      double* x = node_x + 3 * int64_t{n - 1};
      double* vn = node_v + 3 * int64_t{n - 1};
      double* an = node_a + 3 * int64_t{n - 1};
      const double arm[3] = {x[0] - f.xr[0], x[1] - f.xr[1], x[2] - f.xr[2]};
      double next[3];
      if (by_velocity) {
        double turn[3];
        cross(w1, arm, turn);
        for (int j = 0; j < 3; ++j) next[j] = v1[j] + turn[j];
      } else {
        double turned[3];
        mat_vec(rot, arm, turned);
        // The velocity that carries the node exactly onto its turned position when the nodal
        // update multiplies it by dt: from 1.000 to 1.002 in 0.001 it is 2. Rounding and curvature
        // then do not stretch the body from step to step.
        for (int j = 0; j < 3; ++j) next[j] = (turned[j] + xr1[j] - x[j]) / dt;
      }
      // The first phase only makes the velocities consistent: no
      // acceleration comes of a jump over a step of 1e-20.
      for (int j = 0; j < 3; ++j) {
        if (phase == 0) an[j] = (next[j] - vn[j]) / dt;
        // Overwritten after the acceleration is taken, since that needs the node's old velocity.
        vn[j] = next[j];
      }
      if (t != 0.0) ia[ip_node_static + n - 1] = static_flag;
    }

    double c1[3], u[3];
    {
      const double arm[3] = {c[0] - f.xr[0], c[1] - f.xr[1], c[2] - f.xr[2]};
      double turned[3], turn[3];
      mat_vec(rot, arm, turned);
      cross(w1, d, turn);
      for (int j = 0; j < 3; ++j) {
        c1[j] = turned[j] + xr1[j];
        // v1 belongs to the reference point; u is the velocity of the centre of gravity, which the
        // kinetic energy needs.
        u[j] = v1[j] + turn[j];
      }
    }
    // The tensor turns with the body; the change of I w that this leaves
    // is carried into the next step as a moment.
    double iw[3], turned_inertia[9], tmp[9];
    // Taken with the tensor before it turns; q1 below is the difference from the same product
    // after the turn.
    mat_vec(inertia, w1, iw);
    const double energy_rot = 0.5 * dot3(w1, iw);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double s = 0.0;
        for (int k = 0; k < 3; ++k) s += inertia[i + 3 * k] * rot[j + 3 * k];
        tmp[i + 3 * j] = s;  // I R^T
      }
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double s = 0.0;
        for (int k = 0; k < 3; ++k) s += rot[i + 3 * k] * tmp[k + 3 * j];
        turned_inertia[i + 3 * j] = s;
      }
    double iw1[3], q1[3];
    mat_vec(turned_inertia, w1, iw1);
    // For a tensor with three equal moments the turned tensor is the same, so this is zero and no
    // moment is carried over.
    for (int j = 0; j < 3; ++j) q1[j] = iw[j] - iw1[j];
    if (unconstrained && energy_rot != 0.0) {
      // Scales the spin to balance the rotational energy against the momentum corrections. With
      // equal moments and q = 0, the last product is twice energy_rot, k equals energy_rot and the
      // factor is 1. Negative k is cut to 0 before the root. Prescribed bodies skip this so that
      // their spin stays on target.
      const double k = 2.0 * energy_rot - 0.5 * (dot3(w, q) + dot3(w1, q) + dot3(w1, iw1));
      const double factor = std::sqrt(std::max(k, 0.0) / energy_rot);
      for (double& x : w1) x *= factor;
    }
    for (int32_t k : cones) {
      double* r = ra + ip_efc_rdata + 100 * int64_t{k - 1};
      for (int end = 0; end < 2; ++end) {
        const double arm[3] = {r[3 * end] - f.xr[0], r[3 * end + 1] - f.xr[1], r[3 * end + 2] - f.xr[2]};
        double turned[3];
        mat_vec(rot, arm, turned);
        for (int j = 0; j < 3; ++j) r[3 * end + j] = turned[j] + xr1[j];
      }
      // Word 8 is the weight of the first end: 0.25 puts the centre at a quarter of the first end
      // plus three quarters of the second. It follows from the moved ends, so it must come after
      // them.
      for (int j = 0; j < 3; ++j) r[21 + j] = r[8] * r[j] + (1.0 - r[8]) * r[3 + j];
    }
    const double energy = energy_rot + 0.5 * m * dot3(u, u);
    energy_terms.rigid_body_kinetic_energy += energy;
    double vsum[3], wsum[3];
    for (int j = 0; j < 3; ++j) {
      vsum[j] = v1[j] + v[j];
      wsum[j] = w1[j] + w[j];
    }
    // The forces in fn and mn work over the mean of old and new velocity during half. What they do
    // not explain is external work: if the energy rises from 10 to 16 and they did 4, then 2 came
    // from elsewhere.
    const double work = energy - old_energy - 0.5 * half * (dot3(fn, vsum) + dot3(mn, wsum));
    rdata(b, rigid_rword::external_work) += work;
    energy_terms.external_work += work;
    for (int j = 0; j < 3; ++j) {
      rdata(b, rigid_rword::centre + j) = c1[j];
      rdata(b, rigid_rword::velocity + j) = v1[j];
      // body_frames reads this in the next step as the moved rotation centre, so the centre
      // travels with the body.
      rdata(b, rigid_rword::reference + j) = xr1[j];
      rdata(b, rigid_rword::displacement + j) += v1[j] * dt;
      rdata(b, rigid_rword::spin + j) = w1[j];
      rdata(b, rigid_rword::rotation + j) += w1[j] * dt;
      rdata(b, rigid_rword::momentum_correction + j) = q1[j];
    }
    for (int k = 0; k < 9; ++k) rdata(b, rigid_rword::inertia + k) = turned_inertia[k];
    // Becomes old_energy in the next step; the external work is found from the difference.
    rdata(b, rigid_rword::kinetic_energy) = energy;
    if (rows) {
      double values[22];
      for (int j = 0; j < 3; ++j) {
        values[j] = rdata(b, rigid_rword::displacement + j);
        values[3 + j] = v1[j];
        values[6 + j] = a[j];
        values[9 + j] = rdata(b, rigid_rword::rotation + j);
        values[12 + j] = w1[j];
        values[15 + j] = force[j];
        values[18 + j] = moment[j];
      }
      values[21] = rdata(b, rigid_rword::external_work);
      write_row(b, id, values);
    }
    // The first phase reports nothing: its reactions would count twice in
    // the first step's rows.
    if (phase == 0) report_reactions(b, f, force, moment, v1, t, dt);
  }
  // Done once after all bodies, because the corners of one face can belong to different bodies.
  if (static_flags) rebuild_face_static_flags();
}

}  // namespace

bool rigid_body_prescribed_in_step(int32_t b) {
  // Uses the same window test as the motion itself and changes nothing, so it can be asked at any
  // point in the step. A zero step counts as not prescribed, as no motion is computed then.
  if (n_rigid_presc == 0 || time_step == 0.0) return false;
  for (int32_t k = 1; k <= 6; ++k)
    for (int32_t i = first_entry(b, k); i < after_entry(b, k); ++i)
      if (active(entry(i), sim_time, time_step)) return true;
  return false;
}

void rigid_body_step(RigidBodyPhase phase) {
  if (n_rigid_bodies == 0) return;
  timer_start(timer_rigid_body);
  rigid_body_motion(static_cast<int32_t>(phase));
  timer_stop(timer_rigid_body);
}
