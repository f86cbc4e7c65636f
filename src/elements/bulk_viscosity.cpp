#include "elements/bulk_viscosity.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "database/element_families.h"
#include "database/history_access.h"
#include "database/history_tables.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "elements/element_kernels.h"
#include "geometry_update/time_step_control.h"
#include "maths/default_bulk_viscosity.h"
#include "materials/material_common.h"
#include "materials/material_state.h"
#include "materials/material_types.h"
#include "materials/pressure_update.h"
#include "model/parts/part_tables.h"
#include "platform/thread_teams.h"
#include "state/material_type_codes.h"
#include "state/run_control.h"
#include "state/setup_counts.h"

namespace {

// Single-core nanoseconds per point of the pass, for the size of its team.
constexpr int64_t bulk_viscosity_ns_per_point = 15;

// The work of each element of a group, summed after the loop in element
// order so that the part total does not depend on the team.
std::vector<double> element_work;

int64_t points_before(int32_t family) {
  int64_t n = 0;
  for (int32_t f = 1; f < family; ++f) n += int64_t{element_count[f]} * points_per_element[f];
  return n;
}

// The material of a group of the family, or 0 when the group carries no
// default bulk viscosity (its part has an equation of state, or its type
// takes none).
int32_t group_material(int32_t family, int32_t first) {
  const int32_t part = ia[*family_segments[family].pid + first - 1];
  if (ia[ip_part_eosid + part - 1] != 0) return 0;
  const int32_t material = ia[ip_part_matid + part - 1];
  return takes_default_bulk_viscosity(ia[ip_mat_type + material - 1]) ? material : 0;
}

bool model_takes_bulk_viscosity() {
  for (int32_t f = 1; f <= 9; ++f) {
    if (element_count[f] < 1) continue;
    for (int32_t g = 1; g <= n_element_groups[f]; ++g) {
      const int32_t first = group_first_element(f, g);
      if (group_first_element(f, g + 1) > first && group_material(f, first) != 0) return true;
    }
  }
  return false;
}

// Sizes the list to the model's points; a list of another size (a model
// whose counts changed) starts again from zero.
void size_storage() {
  const int64_t points = points_before(10);
  if (static_cast<int64_t>(bulk_viscosity_pressure.size()) != points)
    bulk_viscosity_pressure.assign(static_cast<size_t>(points), 0.0);
}

bool storage_sized() {
  return !bulk_viscosity_pressure.empty() &&
         static_cast<int64_t>(bulk_viscosity_pressure.size()) == points_before(10);
}

}  // namespace

const double* bulk_viscosity_pressures(int32_t family) {
  return storage_sized() ? bulk_viscosity_pressure.data() + points_before(family) : nullptr;
}

void bulk_viscosity_update() {
  if (!bulk_viscosity_in_step()) return;
  for (int32_t f = 1; f <= 9; ++f) family_bulk_viscosity(f);
}

BulkViscosityGroup bulk_viscosity_group(int32_t family, int32_t group) {
  BulkViscosityGroup g;
  g.first = group_first_element(family, group);
  g.last = group_first_element(family, group + 1) - 1;
  if (g.last < g.first) return g;
  g.material = group_material(family, g.first);
  if (g.material == 0) return g;
  const double* prm = ra + ip_mat_parm + int64_t{material_parameter_count} * (g.material - 1);
  g.density_per_element = ia[ip_mat_type + g.material - 1] == material_type_jc_field;
  g.density = slot(prm, slot_density);
  g.shear = slot(prm, slot_shear_modulus);
  g.bulk = slot(prm, slot_bulk_modulus);
  return g;
}

namespace {

// Element e's (0-based) density, wave speed and longest viscosity length:
// the wave speed of its critical step from its stiffness record as the
// stress update left it (the material's moduli before the first update
// wrote it), the length at most the element's size of that step (before
// the sizes are first formed, the cube root alone).
void element_viscosity_terms(const BulkViscosityGroup& g, int32_t family, int64_t e, double& rho, double& c,
                             double& longest) {
  const FamilySegments& s = family_segments[family];
  const double* w = ra + *s.stiffness + 6 * e;
  double shear = w[0], bulk = w[1];
  if (shear == 0.0 && bulk == 0.0) {
    shear = g.shear;
    bulk = g.bulk;
  }
  rho = g.density_per_element ? element_density(static_cast<int32_t>(e + 1), family) : g.density;
  c = element_wave_speed(shear, bulk, rho);
  if (!std::isfinite(c)) c = 0.0;
  const double size = ra[*s.esize + e];
  longest = size > 0.0 ? size : std::numeric_limits<double>::infinity();
}

// Adds the group's element works, in element order, to its part's internal
// energy.
void book_group_work(int32_t family, const BulkViscosityGroup& g, const double* work_of) {
  double sum = 0.0;
  for (int32_t i = 0; i <= g.last - g.first; ++i) sum += work_of[i];
  const int32_t part = ia[*family_segments[family].pid + g.first - 1];
  ra[ip_part_rdata + int64_t{part_real_count} * (part - 1) + part_slot_internal_energy - 1] += sum;
}

bool viscosity_after_start() { return sim_time != 0.0 && time_step > 0.0; }

}  // namespace

void family_bulk_viscosity(int32_t family) {
  const int32_t n = element_count[family];
  if (n < 1) return;
  size_storage();
  const FamilySegments& s = family_segments[family];
  const int32_t p = points_per_element[family];
  double* q_all = bulk_viscosity_pressure.data() + points_before(family);
  const int32_t* fail = ia + *s.fail;
  const double* deps = ra + *element_kernels::phase_segments[family].deps;
  const double* volume = ra + *s.volume;
  // Nothing at time 0: the first step's increments come from the initial
  // velocities alone, as the pressure update's viscosity.
  const bool after_start = viscosity_after_start();

  for (int32_t group = 1; group <= n_element_groups[family]; ++group) {
    const BulkViscosityGroup g = bulk_viscosity_group(family, group);
    if (g.last < g.first || g.material == 0) continue;
    const int32_t count = g.last - g.first + 1;
    if (static_cast<int32_t>(element_work.size()) < count) element_work.resize(static_cast<size_t>(count));
    double* work_of = element_work.data();

    const int32_t team = team_size(int64_t{count} * p, bulk_viscosity_ns_per_point);
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
    for (int32_t i = 0; i < count; ++i) {
      const int64_t e = g.first - 1 + i;  // 0-based
      work_of[i] = bulk_viscosity_element(g, family, e, fail[e], deps + 6 * e * p, volume + e * p, q_all + e * p,
                                          after_start);
    }
    book_group_work(family, g, work_of);
  }
}

double bulk_viscosity_element(const BulkViscosityGroup& g, int32_t family, int64_t e, int32_t fail,
                              const double* deps, const double* volume, double* q, bool after_start) {
  const int32_t p = points_per_element[family];
  if (fail != 0) {
    for (int32_t k = 0; k < p; ++k) q[k] = 0.0;
    return 0.0;
  }
  double rho = 0.0, c = 0.0, longest = 0.0;
  element_viscosity_terms(g, family, e, rho, c, longest);
  // The stress -q I over the increment, both halves: the pressure the
  // last forces carried and this step's. It goes to the part's
  // internal energy only: the point's stored energy is the material's
  // own work, which several types report as their elastic energy and
  // a state deck carries on as the material's state.
  double work = 0.0;
  for (int32_t k = 0; k < p; ++k)
    q[k] = default_bulk_viscosity_point(deps + 6 * k, volume[k], q[k], longest, c, rho, time_step, after_start, work);
  return work;
}

bool bulk_viscosity_in_step() {
  if (!storage_sized() && !model_takes_bulk_viscosity()) return false;
  size_storage();
  return true;
}

bool family_bulk_viscosity_terms(int32_t family, double* terms) {
  const int32_t n = element_count[family];
  if (n < 1 || !bulk_viscosity_in_step()) return false;
  const int32_t* fail = ia + *family_segments[family].fail;
  std::fill(terms, terms + 3 * int64_t{n}, 0.0);
  for (int32_t group = 1; group <= n_element_groups[family]; ++group) {
    const BulkViscosityGroup g = bulk_viscosity_group(family, group);
    if (g.last < g.first || g.material == 0) continue;
    for (int64_t e = g.first - 1; e < g.last; ++e) {
      if (fail[e] != 0) continue;
      double* t = terms + 3 * e;
      element_viscosity_terms(g, family, e, t[0], t[1], t[2]);
    }
  }
  return true;
}

void book_family_bulk_viscosity_work(int32_t family, const double* element_work_of) {
  for (int32_t group = 1; group <= n_element_groups[family]; ++group) {
    const BulkViscosityGroup g = bulk_viscosity_group(family, group);
    if (g.last < g.first || g.material == 0) continue;
    book_group_work(family, g, element_work_of + (g.first - 1));
  }
}

double* bulk_viscosity_pressures_to_fill(int32_t family) {
  if (!storage_sized()) return nullptr;
  return bulk_viscosity_pressure.data() + points_before(family);
}

bool bulk_viscosity_after_start() { return viscosity_after_start(); }
