/*
 * Works out, slave node by slave node, the heat passed between the two sides of a contact and
 * gathers it as a temperature increment per face, touching no temperature until the interfaces are
 * all swept. Every node therefore sees the same starting temperatures, whatever the order of the
 * sweep. A final pass over the faces then raises the integration points and books the heat. The
 * increments use the scratch block ip_scratch_2 and are spent by the end of the call, while
 * ip_face_shield stays behind as the fraction of each face covered by contact, which the surface
 * heat loads read.
 */
#include "thermal/legacy_contact_heat.h"

#include <cstdint>
#include <vector>

#include "contact/legacy_contact_definitions.h"
#include "database/element_relations.h"
#include "database/face_queries.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "state/setup_counts.h"
#include "numerics/curves/curve_table.h"
#include "state/expression_state.h"
#include "state/mesh_counts.h"
#include "maths/vector_routines.h"
#include "state/run_control.h"
#include "thermal/contact_heat_exchange.h"
#include "thermal/thermal_data.h"

namespace {

// Faces whose normal makes at most this with the master face's normal face
// it (the single-precision value of -0.3).
constexpr double facing_limit = -0.30000001192092896;

const double* face_normal(int32_t face) { return &ra[ip_face_norm + 3 * int64_t{face - 1}]; }

// Sums C T and C over the points of a face with the constant heat capacity;
// false when the face's material keeps no temperature.
bool face_capacity(int32_t face, double weight, double& ct, double& c) {
  int32_t e = 0, f = 0, position = 0, points[16] = {}, count = 0;
  face_heat_points(face, e, f, position, points, count);
  if (position == 0) return false;
  const int32_t material = element_material(e, f);
  const double unit = material_heat_capacity(material) * material_parameter(material, slot_density);
  for (int32_t k = 0; k < count; ++k) {
    const double capacity = unit * ip_volume(e, f, points[k]);
    // ct and c are added to, not reset, so a caller can chain several faces and divide once for
    // the capacity-weighted mean: C = 2 at 300 and C = 1 at 600 give 1200 / 3 = 400.
    ct += weight * capacity * ip_temperature(e, f, points[k], position);
    c += weight * capacity;
  }
  return true;
}

// The state of master face h for the thermal function: the means of its
// corner nodes' positions, velocities and initial positions, its normal.
void publish_face_state(int32_t h) {
  const int32_t* corners = &ia[face_record(h)];
  const int32_t count = corners[3] == 0 ? 3 : 4;
  double x[3] = {}, x0[3] = {}, v[3] = {};
  for (int32_t k = 0; k < count; ++k)
    for (int d = 0; d < 3; ++d) {
      x[d] += ra[ip_node_coord + 3 * int64_t{corners[k] - 1} + d] / count;
      x0[d] += ra[ip_node_ini_coord + 3 * int64_t{corners[k] - 1} + d] / count;
      v[d] += ra[ip_node_velo + 3 * int64_t{corners[k] - 1} + d] / count;
    }
  set_position_variables(x, x0);
  set_motion_variables(v, face_normal(h));
}

// The stencil of the sweep, kept between calls so that it allocates only
// when a node needs more room than before.
std::vector<StencilFace> stencil;

void exchange_interface(int32_t i, double* increment) {
  const int32_t curve = legacy_idata(i, legacy_iword::thermal_function);
  if (curve == 0 || sim_time < legacy_rdata(i, legacy_rword::activation) ||
      sim_time > legacy_rdata(i, legacy_rword::deactivation))
    return;
  const float* pressure = &sa[ip_cont_pressure + int64_t{i - 1} * n_nodes];
  for (int32_t j = ia[ip_cont_ptr_sn + i - 1]; j < ia[ip_cont_ptr_sn + i]; ++j) {
    const int32_t node = ia[ip_cont_snode + j - 1];
    const int32_t tracked = ia[ip_cont_idface + j - 1];
    // tracked counts within the contact's list of master faces, not within the mesh; h and the
    // neighbours below are the global face numbers looked up through it. A value of 0 means that
    // no master face is tracked for the node.
    if (ia[ip_node_free + node - 1] == 1 || tracked == 0) continue;
    const int32_t h = ia[ip_cont_mface + tracked - 1];
    const double* local = &ra[ip_cont_parloc + 4 * int64_t{j - 1}];
    int32_t neighbours[4];
    for (int32_t k = 0; k < 4; ++k) {
      const int32_t p = ia[ip_cont_neigh + 4 * int64_t{tracked - 1} + k];
      neighbours[k] = p != 0 ? ia[ip_cont_mface + p - 1] : 0;
    }
    master_stencil(h, local[0], local[1], neighbours, false, stencil);
    double s_master = 0.0, c_master = 0.0, weighted_area = 0.0;
    for (const StencilFace& s : stencil) {
      face_capacity(s.face, s.weight, s_master, c_master);
      weighted_area += s.weight * ra[ip_face_area + s.face - 1];
    }
    if (c_master == 0.0) continue;
    const double t_master = s_master / c_master;

    // Slave side: the outer faces around the node that face the master face.
    const double* n = face_normal(h);
    double outer_area = 0.0, slave_area = 0.0, s_slave = 0.0, c_slave = 0.0;
    const auto facing = [&](int32_t face) { return dot3(face_normal(face), n) <= facing_limit; };
    for (int32_t q = ia[ip_node_face_ptr + node - 1]; q < ia[ip_node_face_ptr + node]; ++q) {
      const int32_t face = ia[ip_node_face_list + q - 1];
      if (ia[ip_face_ext + face - 1] == 0) continue;
      outer_area += ra[ip_face_area + face - 1];
      // Only facing faces that keep a temperature enter slave_area and the sums, whereas
      // outer_area takes every outer face. With four unit faces around the node, two of which
      // qualify, the share below is 0.5.
      if (facing(face) && face_capacity(face, 1.0, s_slave, c_slave)) slave_area += ra[ip_face_area + face - 1];
    }
    if (c_slave == 0.0) continue;
    const double t_slave = s_slave / c_slave;

    const double share = slave_area / outer_area;
    const double node_area = ra[ip_node_area + node - 1];
    // The stored value is divided by the part of the node's area that takes part in the exchange,
    // so it acts as a force here; p is the argument of the curve.
    const double p = static_cast<double>(pressure[node - 1]) / (node_area * share);
    evaluation_context().cell[cell_p] = p;
    // The thermal function may read p and the face state, so both have to be published before
    // load_curve evaluates it.
    publish_face_state(h);
    double conductance = 0.0;
    load_curve(curve, p, conductance);
    if (conductance == 0.0) continue;
    const double q = exchange_heat(c_master, t_master, c_slave, t_slave, time_step * node_area * share * conductance);
    for (const StencilFace& s : stencil) {
      if (s.face == 0) continue;
      // A positive q leaves the master side. c_master is the weighted sum of the capacities, so
      // the heat given up by the stencil faces, w C q / c_master each, adds up to q.
      increment[s.face - 1] -= q * s.weight / c_master;
      if (weighted_area > 0.0) ra[ip_face_shield + s.face - 1] += node_area * share * s.weight / weighted_area;
    }
    for (int32_t r = ia[ip_node_face_ptr + node - 1]; r < ia[ip_node_face_ptr + node]; ++r) {
      const int32_t face = ia[ip_node_face_list + r - 1];
      int32_t e = 0, f = 0, position = 0, points[16] = {}, count = 0;
      if (ia[ip_face_ext + face - 1] == 0 || !facing(face)) continue;
      face_heat_points(face, e, f, position, points, count);
      if (position == 0) continue;
      // The slave faces share one rise, and as c_slave sums their capacities they take up q
      // together. Their shield shares cover node_area * share in the same way: 0.5 over a
      // slave_area of 2 adds 0.25 to each face.
      increment[face - 1] += q / c_slave;
      ra[ip_face_shield + face - 1] += node_area * share / slave_area;
    }
  }
}

}  // namespace

void legacy_contact_heat() {
  double* increment = ra + ip_scratch_2;
  for (int32_t face = 0; face < n_faces; ++face) {
    increment[face] = 0.0;
    // Cleared even when there are no legacy interfaces, because the surface heat loads read the
    // shield in any case.
    ra[ip_face_shield + face] = 0.0;
  }
  for (int32_t i = 1; i <= legacy_contact_count; ++i) exchange_interface(i, increment);
  for (int32_t face = 1; face <= n_faces; ++face) {
    // dt is a change of temperature here, not a time step.
    const double dt = increment[face - 1];
    if (dt == 0.0) continue;
    int32_t e = 0, f = 0, position = 0, points[16] = {}, count = 0;
    face_heat_points(face, e, f, position, points, count);
    if (position == 0) continue;
    const int32_t material = element_material(e, f);
    const double rho = material_parameter(material, slot_density);
    double& energy = part_field(element_part(e, f), part_slot_thermal_energy);
    for (int32_t k = 0; k < count; ++k) {
      const double t = ip_temperature(e, f, points[k], position) + dt;
      set_ip_temperature(e, f, points[k], position, t);
      energy += ip_volume(e, f, points[k]) * rho * dt * capacity_at(material, t);
    }
  }
}
