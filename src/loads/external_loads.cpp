#include "loads/external_loads.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "database/element_families.h"
#include "database/element_queries.h"
#include "database/element_relations.h"
#include "database/integration_point_state.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "loads/cone_contact.h"
#include "particles/particle_domain_record.h"
#include "state/energy_terms.h"
#include "state/split_counts.h"
#include "loads/face_loads.h"
#include "loads/load_state.h"
#include "loads/point_forces.h"
#include "loads/split_cohesion.h"
#include "particles/particle_step.h"
#include "model/mesh/lumping_weights.h"
#include "model/parts/part_tables.h"
#include "state/physics_counts.h"
#include "state/setup_counts.h"
#include "nodes/damping.h"
#include "nodes/nodal_accelerations.h"
#include "state/nodal_state.h"
#include "numerics/coordinate_systems.h"
#include "numerics/curves/curve_table.h"
#include "state/particle_counts.h"
#include "platform/thread_teams.h"
#include "report/input_errors.h"
#include "state/run_control.h"
#include "state/timers.h"

namespace {

void frame_axis(int32_t csys, int32_t axis, double d[3]) {
  int32_t type = 0;
  double origin[3], axes[3][3], velocity[3];
  get_coordinate_system(csys, 0, 0, type, origin, axes[0], axes[1], axes[2], velocity);
  for (int c = 0; c < 3; ++c) d[c] = axes[axis - 1][c];
}

// Gravity on the soil and SPH-type particles that are in the domain and
// not held by an element (an intact element carries its particles' weight
// in its own mass), with its work booked in particle_gravity_work. Before
// the domain is built there are no particles to load.
void apply_gravity_to_particles(double g, const double d[3]) {
  const int32_t* idata = ia + ip_pdomain_idata - 1;
  const int32_t first = idata[domain_iword::air_count] + idata[domain_iword::he_count] + 1,
                last = idata[domain_iword::air_count] + idata[domain_iword::he_count] +
                       idata[domain_iword::soil_count] + idata[domain_iword::sph_count];
  if (sim_time == 0.0 && idata[domain_iword::sph_count] != 0) {
    // A hydrostatic initial pressure below the highest SPH-type particle.
    const int32_t sph_first =
        idata[domain_iword::air_count] + idata[domain_iword::he_count] + idata[domain_iword::soil_count] + 1;
    float top = -1e20f;
    for (int32_t p = sph_first; p <= last; ++p) {
      if (ia[ip_pdomain_leak + p - 1] == 1) continue;
      const float* x = sa + ip_pdomain_coord + 4 * int64_t{p - 1};
      top = std::max(top, static_cast<float>(d[0] * x[0] + d[1] * x[1] + d[2] * x[2]));
    }
    // rho g depth, rho the density of the particle's material (words 1,
    // 3 and 4 of each SPH sub-domain record: material, first and last
    // SPH-type particle).
    for (int32_t k = 0; k < idata[domain_iword::sph_subdomains]; ++k) {
      const int32_t* record = ia + ip_pdomain_isph + 100 * int64_t{k};
      const double density = ra[ip_mat_parm + mat_parm_width * int64_t{record[0] - 1}];
      for (int32_t j = std::max(record[2], 1); j <= std::min(record[3], idata[domain_iword::sph_count]); ++j) {
        const int32_t p = sph_first + j - 1;
        if (ia[ip_pdomain_leak + p - 1] == 1) continue;
        const float* x = sa + ip_pdomain_coord + 4 * int64_t{p - 1};
        sa[ip_pdomain_pres0 + j - 1] =
            static_cast<float>(density * g * (top - (d[0] * x[0] + d[1] * x[1] + d[2] * x[2])));
      }
    }
  }
  // The work is booked by the particle update (particle_gravity_work),
  // with the velocities of the step's update.
  for (int c = 0; c < 3; ++c) particle_gravity_acceleration[c] -= g * d[c];
  for (int32_t p = first; p <= last; ++p) {
    if (ia[ip_pdomain_leak + p - 1] == 1 || ia[ip_pdomain_element + 2 * int64_t{p - 1}] != 0) continue;
    const double m = sa[ip_pdomain_mass + p - 1];
    float* f = sa + ip_pdomain_force + 4 * int64_t{p - 1};
    for (int c = 0; c < 3; ++c) f[c] = static_cast<float>(f[c] - g * m * d[c]);
  }
}

}  // namespace

void reset_load_state() {
  for (int32_t h = 0; h < gravity_slot_count; ++h) {
    gravity_direction[h] = gravity_curve[h] = gravity_added_mass[h] = gravity_csys[h] = 0;
    gravity_value[h] = 0.0;
  }
  energy_terms.particle_gravity_work = 0.0;
  added_mass_totals = AddedMassTotals{};
}

// The element's lumped mass shares: each node's load is its own mass from
// this element times the acceleration at the node.
double centrifugal_node_share(int32_t family, int32_t k) {
  return lumping_weights(family)[static_cast<size_t>(k)];
}

void gravity_direction_vector(int32_t h, double d[3]) {
  d[0] = d[1] = d[2] = 0.0;
  if (gravity_csys[h] == 0) {
    d[gravity_direction[h] - 1] = 1.0;
  } else {
    frame_axis(gravity_csys[h], gravity_direction[h], d);
  }
}

void apply_gravity_to_added_mass(int32_t node, double dm) {
  for (int32_t h = 0; h < gravity_slot_count && gravity_direction[h] != 0; ++h) {
    if (gravity_added_mass[h] != 1) continue;
    double d[3];
    gravity_direction_vector(h, d);
    // Like the gravity of the nodal masses, it acts on the node's own value
    // (a body force, never spread as a point force).
    double* force = node_body_force_rows() + 3 * int64_t{node - 1};
    for (int c = 0; c < 3; ++c) force[c] -= gravity_value[h] * dm * d[c];
  }
}

namespace {

// Gravity on the cone records of rigid parts: a cylinder made of a cone
// record alone has no nodes to carry its weight, so the force m g is
// collected on the record, where the rigid-body motion of the part applies
// it at the cone's centre of mass (and books its work).
void apply_gravity_to_cones(double g, const double d[3]) {
  constexpr int32_t cone_kind = 5, rigid_type = 4;
  for (int32_t k = 1; k <= efc_record_count; ++k) {
    const int64_t ints = ip_efc_idata + 100 * int64_t{k - 1};
    const int32_t part = ia[ints + 1];
    if (ia[ints] != cone_kind || part <= 0 || part_material_type(part) != rigid_type) continue;
    double* r = &ra[ip_efc_rdata + 100 * int64_t{k - 1}];
    for (int c = 0; c < 3; ++c) r[50 + c] -= g * r[20] * d[c];
  }
}

}  // namespace

void apply_gravity() {
  for (double& a : particle_gravity_acceleration) a = 0.0;
  for (int32_t h = 0; h < gravity_slot_count && gravity_direction[h] != 0; ++h) {
    double g = 0.0;
    load_curve(gravity_curve[h], sim_time, g);
    gravity_value[h] = g;
    double d[3];
    gravity_direction_vector(h, d);
    const bool added = gravity_added_mass[h] == 1;
    const int32_t n = n_nodes;
    double* force = node_body_force_rows();
    const double* mass = &ra[ip_node_mass];
    const double* added_mass = &ra[ip_node_addmass];
    const int32_t team = team_size(n, 3);
#pragma omp parallel for num_threads(team) if (team > 1)
    for (int32_t j = 0; j < n; ++j) {
      const double m = added ? mass[j] + added_mass[j] : mass[j];
      for (int c = 0; c < 3; ++c) force[3 * j + c] -= g * m * d[c];
    }
    apply_gravity_to_cones(g, d);
    if (particles_active == 1) apply_gravity_to_particles(g, d);
  }
}

void apply_centrifugal_loads() {
  for (int32_t i = 1; i <= centrifugal_count; ++i) {
    const int64_t idata = ip_cent_idata + load_record_width * int64_t{i - 1};
    const int64_t rdata = ip_cent_rdata + load_record_width * int64_t{i - 1};
    const double start = ra[rdata], end = ra[rdata + 1];
    // The load acts from its start time up to and including its end time.
    if (sim_time < start || sim_time > end) continue;
    int32_t type = 0;
    double o[3], a[3], unused[3][3];
    get_coordinate_system(ia[idata], 0, 0, type, o, a, unused[0], unused[1], unused[2]);
    double omega = 0.0;
    load_curve(ia[idata + 1], sim_time - start, omega);
    const double s = ia[idata + 2] == 1 ? -1.0 : 1.0;
    double* body = node_body_force_rows();
    for (int32_t p = ia[ip_cent_ptr + i - 1]; p < ia[ip_cent_ptr + i]; ++p) {
      int32_t element = ia[ip_cent_node + 2 * int64_t{p - 1}];
      int32_t family = ia[ip_cent_node + 2 * int64_t{p - 1} + 1];
      if (element_fail_get(element, family) == 1) continue;
      int32_t nodes[max_element_nodes];
      ELEMENT_NODES(&element, &family, nodes);
      const double factor = s * element_mass(element, family) * omega * omega;
      for (int32_t k = 0; k < element_node_count(family); ++k) {
        const int32_t node = nodes[k];
        const double* x = &ra[ip_node_coord + 3 * int64_t{node - 1}];
        const double r[3] = {x[0] - o[0], x[1] - o[1], x[2] - o[2]};
        const double t[3] = {r[1] * a[2] - r[2] * a[1], r[2] * a[0] - r[0] * a[2],
                             r[0] * a[1] - r[1] * a[0]};
        const double u[3] = {a[1] * t[2] - a[2] * t[1], a[2] * t[0] - a[0] * t[2],
                             a[0] * t[1] - a[1] * t[0]};
        const double w = centrifugal_node_share(family, k) * factor;
        double* f = body + 3 * int64_t{node - 1};
        for (int c = 0; c < 3; ++c) f[c] += w * u[c];
      }
    }
  }
}

void apply_external_loads() {
  timer_start(timer_external_forces);
  apply_face_loads();
  apply_point_forces();
  apply_gravity();
  mass_damping();
  apply_centrifugal_loads();
  apply_split_cohesive_forces();
  timer_stop(timer_external_forces);
}
