#include "materials/stress_update.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "elements/activation_records.h"
#include "elements/element_phases.h"
#include "database/integration_point_state.h"
#include "database/element_families.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "gpu/gpu_element_data.h"
#include "gpu/gpu_solver.h"
#include "materials/damage_models.h"
#include "materials/eroded_elements.h"
#include "materials/brittle_dispatch.h"
#include "materials/mat_elastic.h"
#include "materials/mat_lee_tarver.h"
#include "materials/mat_forming.h"
#include "materials/mat_forming_r.h"
#include "materials/mat_johnson_cook.h"
#include "materials/mat_creep.h"
#include "materials/mat_hss.h"
#include "materials/mat_jc_field.h"
#include "materials/mat_metal.h"
#include "materials/mat_tervane.h"
#include "materials/mat_trip.h"
#include "materials/mat_visco_plastic.h"
#include "materials/mat_zerilli_armstrong.h"
#include "materials/mat_cable.h"
#include "materials/mat_composite_damage.h"
#include "materials/mat_composite_rate.h"
#include "materials/mat_crushable_foam.h"
#include "materials/mat_eight_chain.h"
#include "materials/mat_fabric.h"
#include "materials/mat_tissue.h"
#include "materials/mat_fibre.h"
#include "materials/mat_laminate.h"
#include "materials/mat_multilayer.h"
#include "materials/mat_porous_foam.h"
#include "materials/mat_mooney_rivlin.h"
#include "materials/mat_orthotropic.h"
#include "materials/material_common.h"
#include "materials/material_state.h"
#include "materials/material_types.h"
#include "materials/pressure_update.h"
#include "materials/script_material.h"
#include "materials/user_material_library.h"
#include "database/history_tables.h"
#include "numerics/curves/curve_table.h"
#include "state/expression_state.h"
#include "state/family_codes.h"
#include "state/material_type_codes.h"
#include "state/mesh_counts.h"
#include "state/run_control.h"
#include "state/timers.h"
#include "platform/thread_teams.h"

namespace {

// Strain increments per family code (not part of the shared family table).
int64_t* const family_deps[10] = {nullptr,      &ip_tetl_deps, &ip_hexl_deps, &ip_tetq_deps,
                                  &ip_hexq_deps, &ip_tetc_deps, &ip_hexc_deps, &ip_pril_deps,
                                  &ip_priq_deps, &ip_pric_deps};

// Per-element results of a loop, reported after it in element order.
// Single-core nanoseconds per integration point of a group's pass (the
// Johnson-Cook block), for the size of its team: a group whose points are
// too little work for the whole team runs on the calling thread, waking the
// team would cost more than their updates (platform/thread_teams.h).
constexpr int64_t update_ns_per_point = 60;
// Elements handed to a thread at a time: the cost of an element varies
// widely across a model (a plastic impact face beside elastic bulk), so the
// elements go out in small chunks to whichever thread is free. Each element's
// work reads and writes only its own rows, so the outcome does not depend on
// which thread takes which chunk.
constexpr int32_t update_chunk = 32;

// The viscous term of the equation-of-state pressure update in the
// element's stiffness record (word 3, which lowers the critical step) falls
// by at most this factor per step: it comes only in compression, and a term
// that came and went with the sign of the rate made the step of a breathing
// element alternate from one step to the next by several per cent, shorter
// whenever it compressed. A step locked so to the motion pumps energy into
// it through the central-difference update: a free spinning cube went from
// 0.196 J to several hundred joules within a millisecond. Held so, the step
// changes smoothly, as the step envelope does.
constexpr double viscous_step_term_hold = 0.99;

// What an element loop leaves for the reports and sums after it, one entry
// per element.
struct Pending {
  std::vector<int32_t> check;  // erosion check code
  std::vector<int32_t> code;   // material failure or kept fail flag
  std::vector<int32_t> stop;
  std::vector<double> before;  // the two halves of the stress work
  std::vector<double> after;

  void size(int32_t count) {
    if (static_cast<int32_t>(code.size()) < count) {
      const size_t n = static_cast<size_t>(count);
      check.resize(n);
      code.resize(n);
      stop.resize(n);
      before.resize(n);
      after.resize(n);
    }
  }
};

// The group loops of material_update_dispatch (entry 0: a group's first
// element), and the element pass's of each family (entry e - 1: element e).
Pending group_pending;
Pending pass_pending[10];

// Everything one group's loops need, looked up once per group.
struct GroupData {
  int32_t family = 0, p = 0, first = 0, last = 0, type = 0, hl = 0, nfv = 1;
  const double* prm = nullptr;
  const double* eos = nullptr;  // null: the part has no equation of state
  int32_t eos_type = 0;
  const MaterialTypeInfo* info = &material_type_table[0];  // the traits of the type
  // A point whose damage (at damage_position, counted from 1) reached 1
  // with an erosion flag of 0 or 1 is failed: it carries no tension.
  int32_t damage_position = 0;
  bool failure_zeroes = false;
  double* part_real = nullptr;
  const FamilySegments* s = nullptr;
  int64_t deps = 0;
  // The library routine of a user slot, resolved at the group's first
  // update (user groups run on the calling thread).
  mutable MatUserUpdate user_update = nullptr;
  // The part's erosion limits and what the group's loop does.
  double eg = 0.0, ev = 0.0;
  bool check_increment = false, check = false, has_model = false, user_type = false, script_group = false;

  int64_t point(int32_t e, int32_t k) const {
    return static_cast<int64_t>(e - 1) * p + (k - 1);
  }
  double* strain(int32_t e, int32_t k) const { return ra + *s->strain + 6 * point(e, k); }
  double* increment(int32_t e, int32_t k) const { return ra + deps + 6 * point(e, k); }
  double* stress(int32_t e, int32_t k) const { return ra + *s->stress + 6 * point(e, k); }
  double* history(int32_t e, int32_t k) const {
    return ra + *s->history + ia[*s->lochis + e - 1] - 1 + static_cast<int64_t>(k - 1) * hl;
  }
  int32_t& fail(int32_t e) const { return ia[*s->fail + e - 1]; }
  double* stiffness(int32_t e) const { return ra + *s->stiffness + 6 * static_cast<int64_t>(e - 1); }
  double* fmat(int32_t e, int32_t k) const { return ra + *s->fmat + 9 * point(e, k); }
  double* umat(int32_t e, int32_t k) const { return ra + *s->umat + 6 * point(e, k); }
  double esize(int32_t e) const { return ra[*s->esize + e - 1]; }
  double volume(int32_t e, int32_t k) const { return ra[*s->volume + point(e, k)]; }
  double initial_volume(int32_t e, int32_t k) const { return ra[*s->inivol + point(e, k)]; }
};

// Erosion checks of the part: geometric strain (code 2, NaN 5), volumetric
// strain (3), strain increment (8); 0 when the element stays.
int32_t erosion_check(const GroupData& g, int32_t e, double eg, double ev, bool check_increment) {
  if (eg != 0.0) {
    for (int32_t k = 1; k <= g.p; ++k) {
      const double* x = g.strain(e, k);
      const double m = (x[0] + x[1] + x[2]) / 3.0;
      const double q = 2.0 / 3.0 *
                       ((x[0] - m) * (x[0] - m) + (x[1] - m) * (x[1] - m) + (x[2] - m) * (x[2] - m) +
                        0.5 * (x[3] * x[3] + x[4] * x[4] + x[5] * x[5]));
      if (q >= eg * eg) return erosion_geometric_strain;
      if (std::isnan(q)) return erosion_negative_volume;
    }
  }
  if (ev != 0.0) {
    for (int32_t k = 1; k <= g.p; ++k) {
      const double* x = g.strain(e, k);
      if (std::fabs(x[0] + x[1] + x[2]) > ev) return erosion_volumetric_strain;
    }
  }
  if (check_increment) {
    for (int32_t k = 1; k <= g.p; ++k) {
      const double* d = g.increment(e, k);
      for (int c = 0; c < 6; ++c)
        if (std::isnan(d[c]) || std::fabs(d[c]) > 1.0) return erosion_strain_increment;
    }
  }
  return 0;
}

void zero_stresses(const GroupData& g, int32_t e) {
  double* s = g.stress(e, 1);
  for (int32_t i = 0; i < 6 * g.p; ++i) s[i] = 0.0;
}

// One half of the stress work of element e, of the start of the step with
// the stress before the update, of its end with the stress after it (the
// part total is summed after the loop in element order).
double element_energy(const GroupData& g, int32_t e, StressWorkEnd end) {
  const int64_t at = g.point(e, 1);
  double energy = 0.0;
  add_internal_energy(g.stress(e, 1), g.increment(e, 1), ra + *g.s->volume + at,
                      sa + *g.s->eint + at, energy, g.p, end);
  return energy;
}

// The model calls of one live element; returns with the element's fail flag
// set when it failed.
void update_element(const GroupData& g, int32_t e) {
  double contrast = 0.0;
  if (g.family == family_hexc && slot(g.prm, slot_damage_regularization) != 0.0)
    contrast = hexc_strain_contrast(g.strain(e, 1), slot(g.prm, slot_damage_regularization),
                                    slot(g.prm, slot_damage_cap));
  int32_t nfail = 0;
  double k1 = 0.0, k2 = 0.0, k3 = 0.0, k4 = 0.0;
  const MaterialTypeInfo& info = *g.info;
  switch (g.type) {
    case material_type_elastic:
      for (int32_t k = 1; k <= g.p; ++k)
        mat_elastic(g.strain(e, k), g.increment(e, k), g.stress(e, k), nfail, g.history(e, k),
                    g.prm, k1, k2, k4);
      break;
    case material_type_johnson_cook:
      mat_jc_points(g.p, g.strain(e, 1), g.increment(e, 1), g.stress(e, 1), g.history(e, 1), g.hl,
                    nfail, g.prm);
      break;
    case material_type_metal:
      for (int32_t k = 1; k <= g.p; ++k)
        mat_metal(g.strain(e, k), g.increment(e, k), g.stress(e, k), nfail, g.history(e, k),
                  g.prm, ra + *g.s->field + g.point(e, k) * g.nfv, contrast, e, k);
      break;
    case material_type_forming:
      for (int32_t k = 1; k <= g.p; ++k)
        mat_forming(g.strain(e, k), g.increment(e, k), g.stress(e, k), nfail, g.history(e, k),
                    g.prm);
      break;
    case material_type_creep:
      for (int32_t k = 1; k <= g.p; ++k)
        mat_creep(g.strain(e, k), g.increment(e, k), g.stress(e, k), g.history(e, k), g.prm, k1,
                  k2);
      break;
    case material_type_jc_field:
      for (int32_t k = 1; k <= g.p; ++k)
        mat_jc_field(g.strain(e, k), g.increment(e, k), g.stress(e, k), nfail, g.history(e, k),
                     g.prm);
      break;
    case material_type_visco_plastic:
      for (int32_t k = 1; k <= g.p; ++k)
        mat_visco_plastic(g.strain(e, k), g.increment(e, k), g.stress(e, k), nfail,
                          g.history(e, k), g.prm, k4, k1, k3);
      break;
    case material_type_forming_r:
      for (int32_t k = 1; k <= g.p; ++k)
        mat_forming_R(g.strain(e, k), g.increment(e, k), g.stress(e, k), g.fail(e),
                      g.history(e, k), g.prm, e, k);
      break;
    case material_type_zerilli_armstrong:
      for (int32_t k = 1; k <= g.p; ++k)
        mat_za(g.strain(e, k), g.increment(e, k), g.stress(e, k), g.history(e, k), g.prm, nfail);
      break;
    case material_type_trip:
      for (int32_t k = 1; k <= g.p; ++k)
        mat_trip(g.strain(e, k), g.increment(e, k), g.stress(e, k), g.history(e, k), g.prm, k1, k2);
      break;
    case material_type_hss:
      for (int32_t k = 1; k <= g.p; ++k)
        mat_hss(g.strain(e, k), g.increment(e, k), g.stress(e, k), g.history(e, k), g.prm, k4, k3,
                nfail, e, k);
      break;
    case material_type_tervane:
      for (int32_t k = 1; k <= g.p; ++k)
        mat_tervane(g.strain(e, k), g.increment(e, k), g.stress(e, k), g.history(e, k), g.prm,
                    nfail, e, k);
      break;
    case material_type_orthotropic:
      for (int32_t k = 1; k <= g.p; ++k)
        mat_orthotropic(g.strain(e, k), g.increment(e, k), g.stress(e, k), g.fail(e),
                        g.history(e, k), g.prm, k4);
      break;
    case material_type_foam:
      for (int32_t k = 1; k <= g.p; ++k)
        mat_foam(g.strain(e, k), g.increment(e, k), g.stress(e, k), g.esize(e), g.history(e, k),
                 g.prm, nfail);
      break;
    case material_type_mooney_rivlin:
      k4 = 1.0;  // lowered to the smallest relaxation factor
      for (int32_t k = 1; k <= g.p; ++k)
        mat_mooney_rivlin(g.strain(e, k), g.increment(e, k), g.stress(e, k), g.fmat(e, k),
                          g.history(e, k), g.prm, k4);
      break;
    case material_type_composite_damage:
      for (int32_t k = 1; k <= g.p; ++k)
        mat_composite_damage(g.strain(e, k), g.stress(e, k), g.fail(e), g.history(e, k), g.prm,
                             g.volume(e, k), g.initial_volume(e, k));
      break;
    case material_type_composite:
      for (int32_t k = 1; k <= g.p; ++k)
        mat_composite(g.strain(e, k), g.increment(e, k), g.stress(e, k), g.fail(e),
                      g.history(e, k), g.prm, g.volume(e, k), g.initial_volume(e, k));
      break;
    case material_type_composite_woven:
      for (int32_t k = 1; k <= g.p; ++k)
        mat_composite_woven(g.strain(e, k), g.increment(e, k), g.stress(e, k), g.fail(e),
                            g.history(e, k), g.prm, g.volume(e, k), g.initial_volume(e, k));
      break;
    case material_type_fibre:
      for (int32_t k = 1; k <= g.p; ++k)
        mat_orthotropic_2(g.strain(e, k), g.increment(e, k), g.stress(e, k), g.history(e, k),
                          g.fmat(e, k), nfail, g.prm);
      break;
    case material_type_multilayer:
      for (int32_t k = 1; k <= g.p; ++k)
        mat_multilayer_orthotropic(g.strain(e, k), g.increment(e, k), g.stress(e, k), nfail,
                                   g.history(e, k), g.prm);
      break;
    case material_type_hybrix:
      for (int32_t k = 1; k <= g.p; ++k)
        mat_hybrix(g.strain(e, k), g.stress(e, k), g.history(e, k), g.volume(e, k), g.prm);
      break;
    case material_type_fabric:
      for (int32_t k = 1; k <= g.p; ++k)
        mat_fabric(g.strain(e, k), g.increment(e, k), g.stress(e, k), g.history(e, k),
                   g.volume(e, k), g.prm, g.umat(e, k), nfail);
      break;
    case material_type_viscous_foam:
      for (int32_t k = 1; k <= g.p; ++k)
        mat_viscous_foam(g.increment(e, k), g.umat(e, k), g.stress(e, k), g.history(e, k), g.prm,
                         g.volume(e, k), k4);
      break;
    case material_type_tissue:
      for (int32_t k = 1; k <= g.p; ++k)
        mat_tissue_dispersed(g.stress(e, k), g.fmat(e, k), g.umat(e, k), g.history(e, k), g.prm,
                             k1, k2);
      break;
    case material_type_bergstrom_boyce:
      for (int32_t k = 1; k <= g.p; ++k)
        mat_bergstrom_boyce(g.strain(e, k), g.increment(e, k), g.stress(e, k), g.fmat(e, k),
                            g.history(e, k), g.prm, g.volume(e, k), k4, nfail);
      break;
    case material_type_cable:
      for (int32_t k = 1; k <= g.p; ++k)
        mat_cable(g.strain(e, k), g.umat(e, k), g.stress(e, k), g.prm, k1, k2);
      break;
    case material_type_user_1: case material_type_user_2: case material_type_user_3:
    case material_type_user_4: case material_type_user_5: case material_type_user_6:
    case material_type_user_7: case material_type_user_8: case material_type_user_9: {
      // The library routine of the slot; it sets the fail flag itself.
      if (g.user_update == nullptr) g.user_update = mat_user_update_entry(mat_user_update_name(g.type - 9));
      double dt = time_step, t = sim_time;
      int32_t element = e, family = g.family;
      double* prm = const_cast<double*>(g.prm);
      for (int32_t k = 1; k <= g.p; ++k) {
        int32_t point = k;
        g.user_update(g.strain(e, k), g.increment(e, k), g.stress(e, k), g.fmat(e, k), g.umat(e, k),
                      &g.fail(e), g.history(e, k), prm, &k1, &k2, &k4, &element, &point, &family,
                      &dt, &t);
      }
      break;
    }
    default:
      if (is_brittle_material_type(g.type)) {
        BrittlePoints points{g.p, g.family, e, g.prm, ra + *g.s->volume + g.point(e, 1),
                             ra + *g.s->inivol + g.point(e, 1), g.fail(e)};
        for (int32_t k = 1; k <= g.p; ++k)
          brittle_point_update(g.type, points, k, g.strain(e, k), g.increment(e, k),
                               g.stress(e, k), g.history(e, k), k1, k2, k4);
        break;
      }
      return;  // types without a model (4, 5): no call
  }
  if (info.failure == FailureRule::quarter_of_points && nfail >= std::max(1, g.p / 4))
    g.fail(e) = 1;
  // The stiffness words the type's update stores (a user routine and the
  // tissue only those they made non-zero).
  double* stiff = g.stiffness(e);
  const double words[4] = {k1, k2, k3, k4};
  for (int32_t w = 1; w <= 4; ++w)
    if ((info.update_words & stiffness_word(w)) != 0 &&
        (!info.update_nonzero_only || words[w - 1] != 0.0))
      stiff[w - 1] = words[w - 1];
  if (info.takes_eos && g.eos != nullptr) {
    k2 = 0.0;
    // The fluid's term builds on its stored value; the others' is held as
    // it falls (viscous_step_term_hold).
    k3 = g.type == material_type_fluid ? stiff[2] : viscous_step_term_hold * stiff[2];
    for (int32_t k = 1; k <= g.p; ++k) {
      const int64_t at = g.point(e, k);
      const bool failed = g.failure_zeroes && g.damage_position > 0 &&
                          g.history(e, k)[g.damage_position - 1] >= 1.0;
      pressure_bulk_viscosity(g.stress(e, k), g.increment(e, k), ra[*g.s->volume + at],
                              ra[*g.s->inivol + at], g.eos_type, g.eos, g.prm,
                              ra + *g.s->eosdata + 3 * at, failed, k2, k3);
    }
    stiff[1] = k2;
    stiff[2] = k3;
  }
}

// The script material over a group: the script reads and writes the
// group's arrays; afterwards a flag of 2 or more that it set is reported
// in this step, an element it failed (flag 1) carries no stress, and the
// second half of the stress work is taken for the elements left standing.
void run_script_group(const GroupData& g, int32_t count, Pending& r) {
  ScriptGroupArrays arrays;
  arrays.fail = &g.fail(g.first);
  arrays.strain = g.strain(g.first, 1);
  arrays.dstrain = g.increment(g.first, 1);
  arrays.stress = g.stress(g.first, 1);
  arrays.fmat = g.fmat(g.first, 1);
  arrays.umat = g.umat(g.first, 1);
  arrays.history = g.history(g.first, 1);
  arrays.parameters = const_cast<double*>(g.prm);
  arrays.history_count = g.hl;
  script_material_run(arrays, time_step, count, g.p);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t e = g.first + i;
    const size_t at = static_cast<size_t>(i);
    if (g.fail(e) >= 2 && r.code[at] == 0) r.code[at] = g.fail(e);
    if (g.fail(e) == 1) zero_stresses(g, e);
    r.after[at] = g.fail(e) == 0 ? element_energy(g, e, StressWorkEnd::end) : 0.0;
  }
}

// The notices of the device units of a family (one value a point: the
// residual of a sheet-forming return left unconverged, 0 none), kept from
// step to step; null while no material of the model is of type 33.
double* device_notices(int32_t family) {
  static std::vector<double> notices[10];
  bool any = false;
  for (int32_t m = 1; m <= n_materials && !any; ++m) any = ia[ip_mat_type + m - 1] == material_type_forming_r;
  if (!any) return nullptr;
  std::vector<double>& v = notices[family];
  v.resize(static_cast<size_t>(element_count[family]) * static_cast<size_t>(points_per_element[family]), 0.0);
  return v.data();
}

// The host's line for each point a device left with a notice, in element
// order, as the host's update prints it.
void print_device_notices(int32_t family, double* notices) {
  const int32_t p = points_per_element[family];
  for (int32_t e = 1; e <= element_count[family]; ++e)
    for (int32_t k = 1; k <= p; ++k) {
      double& residual = notices[static_cast<int64_t>(e - 1) * p + k - 1];
      if (residual == 0.0) continue;
      std::printf(" Bad convergence in mat_forming_R: %d %d %g\n", e, k, residual);
      std::fflush(stdout);
      residual = 0.0;
    }
}

// The group's records, looked up once (g.last < g.first: an empty group).
GroupData group_data(int32_t family, int32_t group) {
  const FamilySegments& s = family_segments[family];
  GroupData g;
  g.family = family;
  g.p = points_per_element[family];
  g.s = &s;
  g.deps = *family_deps[family];
  g.nfv = std::max(1, n_fields);
  g.first = group_first_element(family, group);
  g.last = group_first_element(family, group + 1) - 1;
  if (g.last < g.first) return g;
  const int32_t part = ia[*s.pid + g.first - 1];
  const int32_t mat = ia[ip_part_matid + part - 1];
  const int32_t eos = ia[ip_part_eosid + part - 1];
  g.type = ia[ip_mat_type + mat - 1];
  g.info = &material_type_table[g.type >= 1 && g.type <= max_material_type ? g.type : 0];
  g.hl = (g.type >= 1 && g.type < history_table_size) ? his_length[g.type] : 0;
  g.prm = ra + ip_mat_parm + static_cast<int64_t>(material_parameter_count) * (mat - 1);
  g.eos = eos > 0 ? ra + ip_eos_parm + static_cast<int64_t>(eos_parameter_count) * (eos - 1)
                  : nullptr;
  g.eos_type = eos > 0 ? ia[ip_eos_type + eos - 1] : 0;
  g.damage_position = g.hl > 0 ? his_pos_damage[g.type] : 0;
  g.failure_zeroes = rounded(slot(g.prm, slot_erosion_flag)) <= 1;
  g.part_real = ra + ip_part_rdata + static_cast<int64_t>(part_real_count) * (part - 1);
  g.eg = g.part_real[6];
  g.ev = g.part_real[7];
  g.check_increment = g.type != material_type_rigid;
  g.check = g.eg != 0.0 || g.ev != 0.0 || g.check_increment;
  g.has_model = g.type != material_type_rigid;
  // User materials run on this thread in element order: a library or a
  // script is not known to be safe to call from several threads.
  g.user_type = is_user_material_type(g.type);
  // The script runs once over the whole group, after the erosion checks
  // and the first half of the stress work of every element.
  g.script_group = g.type == material_type_user_script;
  return g;
}

// One element of a group's loop: the erosion checks, the first half of the
// stress work, the model calls and the second half, its reports and stops
// left in r at `at`. failed_in_step: the element failed earlier in the step
// and is reported before the update (its flag then reads 1). Returns the
// flag the element has once the reports after the loop are made.
int32_t update_group_element(const GroupData& g, int32_t e, Pending& r, size_t at, bool failed_in_step) {
  int32_t& flag = g.fail(e);
  const int32_t flag_in = failed_in_step ? 1 : flag;
  // An element the checks erode is failed (flag 1) from here on.
  const int32_t eroded = g.check && flag_in != 1 ? erosion_check(g, e, g.eg, g.ev, g.check_increment) : 0;
  r.check[at] = eroded;
  r.code[at] = 0;
  r.stop[at] = 0;
  const int32_t state = eroded != 0 ? 1 : flag_in;
  if (state == 1) zero_stresses(g, e);
  if (g.has_model) r.before[at] = element_energy(g, e, StressWorkEnd::start);
  if (state >= 2) {
    r.code[at] = state;
  } else if (state == 0 && g.has_model && !g.script_group) {
    damage_stop_requested = 0;
    update_element(g, e);
    r.stop[at] = damage_stop_requested;
    if (flag > 0) r.code[at] = erosion_material_failure;
  }
  const int32_t flag_out = failed_in_step ? 1 : flag;
  // The second half of the stress work is what the element's next
  // forces do; an element that leaves the update failed applies none
  // (the force phase skips it), so it books none. What it stored
  // stays in its part's internal energy, as erosion books it.
  if (g.has_model && !g.script_group)
    r.after[at] = flag_out == 0 ? element_energy(g, e, StressWorkEnd::end) : 0.0;
  return eroded != 0 || r.code[at] != 0 ? 1 : flag_out;
}

// After a group's loop, in element order (r from entry `base` for the
// group's first element): the erosion checks' reports check by check, the
// first halves of the stress work, per element a requested stop and the
// material failure, then the second halves.
void finish_group(const GroupData& g, const Pending& r, size_t base) {
  const int32_t count = g.last - g.first + 1;
  if (g.check) {
    // Geometric (and its NaN case) first, then volumetric, then increment.
    const int32_t order[3][2] = {{erosion_geometric_strain, erosion_negative_volume},
                                 {erosion_volumetric_strain, erosion_volumetric_strain},
                                 {erosion_strain_increment, erosion_strain_increment}};
    for (const auto& codes : order)
      for (int32_t i = 0; i < count; ++i) {
        const int32_t c = r.check[base + static_cast<size_t>(i)];
        if (c == codes[0] || c == codes[1]) report_eroded_element(g.first + i, g.family, c);
      }
  }
  if (g.has_model) {
    double sum = 0.0;
    for (int32_t i = 0; i < count; ++i) sum += r.before[base + static_cast<size_t>(i)];
    g.part_real[11] += sum;
  }
  for (int32_t i = 0; i < count; ++i) {
    const size_t at = base + static_cast<size_t>(i);
    if (r.stop[at] != 0) stop_damage_not_finished();
    lee_tarver_stop_if_due(g.first + i);
    if (r.code[at] != 0) report_eroded_element(g.first + i, g.family, r.code[at]);
  }
  if (g.has_model) {
    double sum = 0.0;
    for (int32_t i = 0; i < count; ++i) sum += r.after[base + static_cast<size_t>(i)];
    g.part_real[11] += sum;
  }
}

// The element pass's groups of each family (entry group - 1).
std::vector<GroupData> pass_groups[10];

}  // namespace

MaterialThread::MaterialThread() : context_scope_(context_), field_scope_(fields_) { damage_defer_stop = 1; }

MaterialThread::~MaterialThread() {
  damage_defer_stop = 0;
  damage_stop_requested = 0;
}

void material_pass_prepare(int32_t family) {
  realize_identity_point_matrices();
  realize_reference_deformation_gradients();
  pass_pending[family].size(element_count[family]);
  std::vector<GroupData>& groups = pass_groups[family];
  groups.clear();
  for (int32_t group = 1; group <= n_element_groups[family]; ++group) groups.push_back(group_data(family, group));
}

int32_t material_pass_element(int32_t family, int32_t group, int32_t e, bool failed_in_step) {
  const GroupData& g = pass_groups[family][static_cast<size_t>(group - 1)];
  return update_group_element(g, e, pass_pending[family], static_cast<size_t>(e - 1), failed_in_step);
}

void material_pass_finish(int32_t family) {
  for (const GroupData& g : pass_groups[family])
    if (g.last >= g.first) finish_group(g, pass_pending[family], static_cast<size_t>(g.first - 1));
}

bool material_type_in_element_pass(int32_t type) {
  // User and script materials run on one thread in element order; an
  // explosive's stop is kept in one record for the whole update.
  return !is_user_material_type(type) && type != material_type_lee_tarver;
}

int32_t group_first_element(int32_t family, int32_t group) {
  return ia[ip_solid_group + 10 * static_cast<int64_t>(group - 1) + family - 1];
}

double hexc_strain_contrast(const double* strain, double scale, double cap) {
  return metal::strain_contrast(strain, scale, cap);
}

void stress_update_cpu() {
  timer_start(3);
  activation_stress_scale(StressScale::before_update);
  // With the material units on the devices (gpu_run 1) the devices update
  // the stresses of the solid families; the failure flags, stiffness
  // records and damage values come back to the host arrays.
  const bool on_devices = gpu_run == 1 && gpu_element_processing != 0 && gpu_solver_exists();
  for (int32_t f = 1; f <= 9; ++f) {
    if (element_count[f] <= 0) continue;
    if (!on_devices) {
      material_update_dispatch(f);
      continue;
    }
    const FamilySegments& s = family_segments[f];
    double* notices = device_notices(f);
    gpu_element_stress(f, ia + *s.fail, ra + *s.stress, ra + *s.rmat, ra + *s.stiffness, &ra[ip_mat_parm],
                       &ra[ip_eos_parm], sa + *s.gpu_dmg, thermal_active, gpu_damage_copy, time_step, sim_time,
                       n_eos > 0 ? ia + ip_eos_type : nullptr, notices);
    if (notices != nullptr) print_device_notices(f, notices);
    // The devices' erosion checks (geometric and volumetric strain, a
    // collapsed point, a strain increment out of bounds) and their units'
    // material failure leave their codes in the returned flags: each element
    // is reported in this step, in element order, as the host update reports
    // its own (the report sets the flag to 1). A code left there would go
    // back with the next kinematics job and the element stay failed without
    // a report.
    // An explosive whose equilibrium failed stops the run at its element,
    // after the elements before it are reported, as the host update stops.
    for (int32_t e = 1; e <= element_count[f]; ++e) {
      const int32_t code = ia[*s.fail + e - 1];
      if (code == lee_tarver::stop_flag) {
        gpu_get_element_array(f, gpu_array_history, ra + *s.history);
        lee_tarver_stop_from_history(e, f);
      }
      if (code > 1) report_eroded_element(e, f, code);
    }
  }
  activation_stress_scale(StressScale::after_update);
  timer_stop(3);
}

bool material_type_reads_f(int32_t type) {
  switch (type) {
    case material_type_mooney_rivlin: case material_type_fibre: case material_type_tissue:
    case material_type_bergstrom_boyce:
      return true;
    default:
      // The user routines and the scripts are given F.
      return is_user_material_type(type);
  }
}

void material_update_dispatch(int32_t family) {
  const int32_t n = element_count[family];
  if (n < 1) return;
  realize_identity_point_matrices();
  realize_reference_deformation_gradients();
  const FamilySegments& s = family_segments[family];
  const int32_t p = points_per_element[family];
  const int64_t deps = *family_deps[family];
  eos_volume_work(ra + deps, ra + *s.volume, ra + *s.eosdata, static_cast<int64_t>(p) * n);
  group_pending.size(n);
  Pending& r = group_pending;

  for (int32_t group = 1; group <= n_element_groups[family]; ++group) {
    const GroupData g = group_data(family, group);
    if (g.last < g.first) continue;
    const int32_t count = g.last - g.first + 1;

    // One pass over the group's elements, so that each element's point data
    // is read from memory once: the erosion checks, the first half of the
    // stress work, the model calls and the second half. Everything that
    // reports or stops runs after the pass in element order, in the order of
    // separate passes: the erosion checks check by check, then per element
    // a requested stop and the material failure.
    const int32_t team = g.user_type ? 1 : team_size(int64_t{count} * p, update_ns_per_point);
#pragma omp parallel num_threads(team) if (team > 1)
    {
      MaterialThread thread;
#pragma omp for schedule(dynamic, update_chunk)
      for (int32_t i = 0; i < count; ++i) update_group_element(g, g.first + i, r, static_cast<size_t>(i), false);
    }
    if (g.script_group) run_script_group(g, count, r);
    finish_group(g, r, 0);
  }
  eos_volume_work(ra + deps, ra + *s.volume, ra + *s.eosdata, static_cast<int64_t>(p) * n);
}
