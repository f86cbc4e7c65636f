#include "sph/sph_contact_forces.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "maths/face_shape.h"
#include "maths/vector_routines.h"
#include "report/exponent_field.h"
#include "sph/sph_fluid_setup.h"
#include "state/energy_terms.h"
#include "state/run_control.h"
#include "state/sph_counts.h"

namespace {

// Mass factor of a face node by its node class (nodes of higher-order
// elements carry shares of the element mass unlike their share of a force).
double node_mass_factor(int32_t code) {
  static constexpr double factor[13] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 0.1, 0.2, 2.5, 0.1406, 0.8438, 5.0625, 0.1};
  return code >= 1 && code <= 13 ? factor[code - 1] : 1.0;
}

}  // namespace

void sph_contact_force_stage(const SphSearchStep& s, const SphContactStiffness& st, SphFaceTest& t,
                             SphContactStep& sums, bool nodes, float* node_sums, bool further) {
  const int32_t i = t.particle;
  const double mp = sa[ip_sph_velo + 4 * int64_t{i - 1} + 3];
  double ms = static_cast<double>(1e20f);
  for (int32_t k = 0; k < t.count; ++k) {
    const int32_t node = t.nodes[k];
    ms = std::min(ms, node_mass_factor(ia[ip_node_type2 + node - 1]) * ra[ip_node_mass + node - 1]);
  }
  const double m = mp + ms > 0.0 ? mp * ms / (mp + ms) : 0.0;
  const double k0 = static_cast<double>(0.1f) * m;
  const double T = st.time_scale;
  const double k = std::min(k0 / (T * T), st.cap);
  const double* l = t.projection.local;
  const double* n = t.projection.normal;
  // Elastic direction: the face normal, or near an edge or corner of a
  // smoothly curved surface the interpolated nodal normal. At a sharp edge
  // (nodal normals more than about 25 degrees off the face's, as at a
  // tank's inner edge) the face normal stays: the gap is measured along it,
  // and a push along another direction would make the contact a force field
  // that feeds a particle moving round the edge.
  double dir[3] = {n[0], n[1], n[2]};
  if (std::max({std::abs(l[0]), std::abs(l[1]), std::abs(l[2])}) > 0.95) {
    double sum[3] = {};
    for (int32_t j = 0; j < t.count; ++j)
      for (int c = 0; c < 3; ++c) sum[c] += t.projection.shape[j] * ra[ip_node_norm + 3 * int64_t{t.nodes[j] - 1} + c];
    double len = 0.0;
    normalize3(sum, len);
    if (len > 0.0 && dot3(sum, n) >= sph_smooth_edge_cosine) std::copy_n(sum, 3, dir);
  }
  double fe[3];
  if (s.tied) {
    double w[max_face_nodes] = {};
    double local[3] = {l[0], l[1], l[2]};
    if (t.type % 2 == 1) face_weights_tri(w, local, t.type);
    else face_weights_quad(w, local, t.type);
    double xa[3] = {};
    for (int32_t j = 0; j < t.count; ++j)
      for (int c = 0; c < 3; ++c) xa[c] += w[j] * ra[ip_node_coord + 3 * int64_t{t.nodes[j] - 1} + c];
    for (int c = 0; c < 3; ++c) fe[c] = k * (t.x[c] - xa[c]);
    sa[ip_sph_cont_xi + 2 * int64_t{i - 1}] = static_cast<float>(l[0]);
    sa[ip_sph_cont_xi + 2 * int64_t{i - 1} + 1] = static_cast<float>(l[1]);
  } else {
    for (int c = 0; c < 3; ++c) fe[c] = k * t.gap * dir[c];
  }
  double* stored = ra + ip_sph_cont_force + 3 * int64_t{i - 1};
  double fd[3], f[3];
  for (int c = 0; c < 3; ++c) {
    fd[c] = k0 / T * t.v_n * n[c];
    f[c] = fe[c] + fd[c];
  }
  // Damping work of the step: half of this step's force and half of the
  // last step's, over the particle's normal motion (the trapezoid of the
  // staggered velocities). The stored force is the particle's whole damping
  // force, the sum over the faces it presses, so that a corner's forces
  // are each booked over two halves like a single face's.
  double work = 0.5 * t.v_n * dot3(fd, n) * s.dt;
  if (further) {
    for (int c = 0; c < 3; ++c) stored[c] += fd[c];
  } else {
    work += 0.5 * dot3(t.v_rel, stored) * s.dt;
    std::copy_n(fd, 3, stored);
  }
  for (int c = 0; c < 3; ++c) sums.force[c] += static_cast<float>(f[c]);
  sums.elastic += static_cast<float>(0.5 * k * t.gap * t.gap);
  sums.damping += static_cast<float>(work);
  for (int c = 0; c < 3; ++c) sa[ip_sph_force + 4 * int64_t{i - 1} + c] -= static_cast<float>(f[c]);
  if (-t.gap > sums.deepest) {
    sums.deepest = -t.gap;
    sums.deepest_particle = i;
  }
  for (int32_t j = 0; j < t.count; ++j) {
    const int64_t at = 3 * int64_t{t.nodes[j] - 1};
    const double N = t.projection.shape[j];
    for (int c = 0; c < 3; ++c) {
      if (nodes) {
        if (s.node_pforce) ra[ip_node_pforce + at + c] += N * f[c] * s.dt;
        ra[ip_node_force + at + c] += N * f[c];
      }
      if (node_sums != nullptr) node_sums[at + c] += static_cast<float>(N * f[c]);
    }
  }
  sa[ip_sph_cont_tsearch + i - 1] = 0.0f;
}

void sph_book_contact_energies(const SphContactStep& s) {
  energy_terms.sph_contact_elastic_energy = s.elastic;
  energy_terms.sph_contact_damping_work += static_cast<double>(s.damping);
}

double sph_contact_time_scale(double dt, double dt_prev, double t_c) { return std::max({dt, dt_prev, t_c}); }

std::string sph_contact_row(double time, const SphContactStep& s) {
  char id[16], particle[16];
  std::snprintf(id, sizeof id, "%10d", 1);
  std::snprintf(particle, sizeof particle, "%10d", s.deepest_particle);
  return exponent_field(time, 13, 4) + id + exponent_field(s.force[0], 13, 4) + exponent_field(s.force[1], 13, 4) +
         exponent_field(s.force[2], 13, 4) + exponent_field(s.elastic, 13, 4) + exponent_field(0.0, 13, 4) +
         exponent_field(s.deepest, 13, 4) + particle;
}

namespace {

// The step shared by both forms: sums cleared, search and forces of every
// particle, sums stored, run totals and the row.
SphContactStep contact_step(std::FILE* row_file, bool subcycled, int32_t subcycles) {
  SphContactStep sums;
  for (int c = 0; c < 5; ++c) sa[ip_sph_cont_data + c] = 0.0f;
  energy_terms.sph_contact_elastic_energy = 0.0;
  if (subcycled) {
    for (int32_t i = 0; i < n_sph_particles; ++i)
      for (int c = 0; c < 3; ++c) sa[ip_sph_force + 4 * int64_t{i} + c] = 0.0f;
  }
  SphSearchStep s;
  sph_contact_prepare_step(s);
  if (s.faces == 0) return sums;
  const double time_scale = sa[ip_sph_rdata + sph_rdata_contact_time_scale - 1];
  SphContactStiffness st;
  const bool fluid_step = !subcycled || step_count % subcycles == 0;
  float* node_sums = nullptr;
  if (subcycled) {
    st.time_scale = std::max(s.dt, static_cast<double>(static_cast<float>(std::min(time_scale, subcycles * s.dt))));
    const double cap = sa[ip_sph_rdata + sph_rdata_contact_stiffness_cap - 1];
    if (cap != 0.0) st.cap = cap;
    node_sums = sa + ip_sph_scyc_force;
    if (fluid_step) std::fill_n(node_sums, 3 * int64_t{n_nodes}, 0.0f);
  } else {
    st.time_scale = sph_contact_time_scale(s.dt, previous_time_step, time_scale);
  }
  SphFaceTest t, further[sph_most_contact_faces - 1];
  for (int32_t i = 1; i <= n_sph_particles; ++i) {
    if (ia[ip_sph_fail + i - 1] != 0) continue;
    int32_t tested = 0;
    if (!sph_contact_search_particle(s, i, t, tested)) continue;
    sph_contact_force_stage(s, st, t, sums, fluid_step, fluid_step ? node_sums : nullptr);
    const int32_t more = sph_contact_more_faces(s, i, t, further);
    for (int32_t k = 0; k < more; ++k)
      sph_contact_force_stage(s, st, further[k], sums, fluid_step, fluid_step ? node_sums : nullptr, true);
  }
  if (!fluid_step) {
    // Between fluid steps the structure carries the last fluid step's
    // nodal contact forces.
    for (int64_t j = 0; j < 3 * int64_t{n_nodes}; ++j) {
      ra[ip_node_force + j] += node_sums[j];
      if (s.node_pforce) ra[ip_node_pforce + j] += node_sums[j] * s.dt;
    }
  }
  for (int c = 0; c < 3; ++c) sa[ip_sph_cont_data + c] = sums.force[c];
  sa[ip_sph_cont_data + 3] = sums.elastic;
  sa[ip_sph_cont_data + 4] = sums.damping;
  sph_book_contact_energies(sums);
  if (row_file != nullptr && history_output_due()) std::fprintf(row_file, "%s\n", sph_contact_row(sim_time, sums).c_str());
  return sums;
}

}  // namespace

SphContactStep sph_structure_contact(std::FILE* row_file) { return contact_step(row_file, false, 1); }

SphContactStep sph_structure_contact_subcycled(std::FILE* row_file, int32_t subcycles) {
  return contact_step(row_file, true, std::max(subcycles, 1));
}
