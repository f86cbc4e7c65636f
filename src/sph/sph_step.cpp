#include "sph/sph_step.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "database/command_codes.h"
#include "database/work_arrays.h"
#include "loads/load_state.h"
#include "model/geometry/geometry_objects.h"
#include "model/geometry/point_in_geometry.h"
#include "model/run_controls.h"
#include "model/setup_support.h"
#include "numerics/curves/curve_table.h"
#include "platform/thread_teams.h"
#include "report/output_units.h"
#include "sph/sph_contact_forces.h"
#include "sph/sph_entries.h"
#include "sph/sph_fluid_setup.h"
#include "sph/sph_stops.h"
#include "geometry_update/geometry_state.h"
#include "state/energy_terms.h"
#include "state/run_control.h"
#include "state/sph_counts.h"
#include "state/step_state.h"
#include "state/timers.h"

namespace {

// Unit of "sph_contact.out".
constexpr int32_t sph_contact_unit = 111;
constexpr int32_t subcycles = 20;
// Particles per block of the gravity-work sum: the blocks' sums are added
// in block order, so the total does not depend on the thread count.
constexpr int32_t work_block = 1024;

std::FILE* contact_rows() { return output_units[sph_contact_unit].file; }

// The curve value of the first *LOAD_GRAVITY at the current time.
void update_gravity() {
  if (sph_gravity_axis == 0 || gravity_curve[0] == 0) return;
  double g = 0.0;
  load_curve(gravity_curve[0], sim_time, g);
  sph_gravity_acceleration = g;
}

// Gravity on the particles: an active particle gets -m g along the axis
// (formed in double precision), any other one four zero force values.
void add_gravity() {
  if (sph_gravity_axis == 0) return;
  const int32_t n = n_sph_particles, axis = sph_gravity_axis - 1;
  const double g = sph_gravity_acceleration;
  float* force = sa + ip_sph_force;
  const float* velo = sa + ip_sph_velo;
  const int32_t* fail = ia + ip_sph_fail;
  const int32_t team = team_size(n, 2);
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
  for (int32_t k = 0; k < n; ++k) {
    float* f = force + 4 * int64_t{k};
    if (fail[k] == 0) {
      f[axis] = static_cast<float>(static_cast<double>(f[axis]) - static_cast<double>(velo[4 * int64_t{k} + 3]) * g);
    } else {
      f[0] = f[1] = f[2] = f[3] = 0.0f;
    }
  }
}

// What the module returned: its stable step (never below 1e-15), the
// dissipated energy; then fx, fy, fz of every particle are cleared.
void after_step(float dt_out, float energy) {
  sph_time_step = static_cast<double>(std::max(dt_out, 1e-15f));
  energy_terms.sph_viscosity_energy += static_cast<double>(energy);
  const int32_t n = n_sph_particles;
  float* force = sa + ip_sph_force;
  const int32_t team = team_size(n, 1);
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
  for (int32_t k = 0; k < n; ++k) {
    float* f = force + 4 * int64_t{k};
    f[0] = f[1] = f[2] = 0.0f;
  }
}

// Work of gravity over the step dt on the real particles that felt it
// (neither inactive nor removed by the module): -sum m g v dt, v the new
// velocity along the axis.
void book_gravity_work(double dt) {
  if (sph_gravity_axis == 0) return;
  const int32_t n = n_sph_particles, axis = sph_gravity_axis - 1;
  const double g = sph_gravity_acceleration;
  const float* velo = sa + ip_sph_velo;
  const int32_t* fail = ia + ip_sph_fail;
  const int32_t* ghost = ia + ip_sph_ghost;
  const int32_t blocks = (n + work_block - 1) / work_block;
  std::vector<double> sums(static_cast<size_t>(blocks), 0.0);
  const int32_t team = team_size(n, 2);
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
  for (int32_t b = 0; b < blocks; ++b) {
    double s = 0.0;
    for (int32_t k = b * work_block; k < std::min(n, (b + 1) * work_block); ++k) {
      if (ghost[k] >= 1 || fail[k] == 1 || fail[k] == 3) continue;
      const float* v = velo + 4 * int64_t{k};
      s += static_cast<double>(v[axis]) * g * dt * static_cast<double>(v[3]);
    }
    sums[static_cast<size_t>(b)] = s;
  }
  for (const double s : sums) energy_terms.sph_gravity_work -= s;
}

// Each real active particle's kinetic and internal energy before the step
// (sph_energy_before_step).
void note_energy_before_step() {
  const int32_t n = n_sph_particles;
  if (sph_energy_before_step.size() < static_cast<size_t>(n)) sph_energy_before_step.resize(static_cast<size_t>(n));
  const float* velo = sa + ip_sph_velo;
  const float* eint = sa + ip_sph_eint;
  const int32_t* fail = ia + ip_sph_fail;
  const int32_t* ghost = ia + ip_sph_ghost;
  double* before = sph_energy_before_step.data();
  const int32_t team = team_size(n, 2);
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
  for (int32_t k = 0; k < n; ++k) {
    const float* v = velo + 4 * int64_t{k};
    const double m = v[3];
    before[k] = fail[k] != 0 || ghost[k] >= 1
                    ? -1.0
                    : 0.5 * m * (double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]) + m * eint[k];
  }
}

// The energy that the particles removed by the module in this step had
// before it leaves the model with them (summed in blocks, in block order).
void book_removed_energy() {
  const int32_t n = n_sph_particles;
  const int32_t* fail = ia + ip_sph_fail;
  const double* before = sph_energy_before_step.data();
  const int32_t blocks = (n + work_block - 1) / work_block;
  double removed = 0.0;
  for (int32_t b = 0; b < blocks; ++b) {
    double s = 0.0;
    for (int32_t k = b * work_block; k < std::min(n, (b + 1) * work_block); ++k)
      if (fail[k] == 3 && before[k] >= 0.0) s += before[k];
    removed += s;
  }
  energy_terms.deactivated_energy += removed;
}

// One step of the module of the kind with step size dt and previous step
// dt_prev; returns after the bookkeeping.
void device_step(SphModuleKind kind, double dt, double dt_prev) {
  float energy = 0.0f, dt_out = 0.0f;
  float step = static_cast<float>(dt), previous = static_cast<float>(dt_prev), time = static_cast<float>(sim_time);
  float accum[3] = {static_cast<float>(result_elapsed), static_cast<float>(history_elapsed),
                    static_cast<float>(dump_elapsed)};
  float interval[3] = {static_cast<float>(result_interval), static_cast<float>(history_interval),
                       static_cast<float>(dump_interval)};
  auto* entry = kind == SphModuleKind::fluid ? sph_fluid_step
                : kind == SphModuleKind::two_d ? sph_2d_step
                                                : sph_water_entry_lab_step;
  note_energy_before_step();
  entry(sa + ip_sph_coord, sa + ip_sph_velo, sa + ip_sph_force, sa + ip_sph_pres, sa + ip_sph_eint,
        sa + ip_sph_density, sa + ip_sph_free_surface, ia + ip_sph_fail, ia + ip_sph_geo, sa + ip_sph_prop, &energy,
        sa + ip_sph_stress, sa + ip_sph_history, &step, &previous, &dt_out, &time, &accum[0], &accum[1], &accum[2],
        &interval[0], &interval[1], &interval[2]);
  book_removed_energy();
  after_step(dt_out, energy);
}

// The domain geometry of *SPH_FLUID (0: none).
int32_t domain_geometry_id() {
  if (entries_of(command_sph_fluid) == 0) return 0;
  return static_cast<int32_t>(std::trunc(sph_fluid_real(3)));
}

void fluid_step(SphModuleKind kind) {
  timer_start(timer_sph_contact);
  sph_structure_contact(contact_rows());
  timer_stop(timer_sph_contact);
  timer_start(timer_sph);
  update_gravity();
  add_gravity();
  device_step(kind, time_step, previous_time_step);
  if (const int32_t domain = domain_geometry_id(); domain != 0) sph_check_domain(domain);
  book_gravity_work(time_step);
  timer_stop(timer_sph);
}

// Subcycling is decided at the first step: a candidate when the fluid's
// step is more than 40 structural steps; it runs only with a fixed step.
void decide_subcycling() {
  if (step_count != 0 || !(sph_time_step > 40.0 * time_step)) return;
  if (progress_display == 1) clear_progress_line();
  if (min_time_step != max_time_step) {
    std::printf("Subcycling could be activated\nto do so define in *TIME dt_min=dt_max\n");
  } else {
    std::printf("Subcycling activated\n");
    sph_subcycling = 1;
    sph_subcycle_count = subcycles;
  }
  std::fflush(stdout);
}

void water_entry_step() {
  decide_subcycling();
  if (sph_subcycling == 0) {
    timer_start(timer_sph_contact);
    sph_structure_contact(contact_rows());
    timer_stop(timer_sph_contact);
    timer_start(timer_sph);
    update_gravity();
    add_gravity();
    device_step(SphModuleKind::water_entry_lab, time_step, previous_time_step);
    book_gravity_work(time_step);
    timer_stop(timer_sph);
    return;
  }
  timer_start(timer_sph_contact);
  sph_structure_contact_subcycled(contact_rows(), sph_subcycle_count);
  timer_stop(timer_sph_contact);
  if (step_count % sph_subcycle_count != 0) return;
  timer_start(timer_sph);
  update_gravity();
  add_gravity();
  device_step(SphModuleKind::water_entry_lab, sph_subcycle_count * time_step,
              sph_subcycle_count * previous_time_step);
  // Gravity acted over the whole fluid step.
  book_gravity_work(sph_subcycle_count * time_step);
  timer_stop(timer_sph);
}

[[noreturn]] void gravity_stop(const char* message) { sph_stop(message, command_load_gravity); }

}  // namespace

void sph_step() {
  if (n_sph_particles == 0) return;
  if (n_sph_fluid_commands == 1) {
    fluid_step(sph_2d == 1 ? SphModuleKind::two_d : SphModuleKind::fluid);
  } else if (n_sph_water_entry_lab_commands == 1) {
    water_entry_step();
  }
}

void sph_gravity_setup() {
  sph_gravity_axis = 0;
  sph_gravity_acceleration = 0.0;
  if (gravity_direction[0] == 0) return;
  if (gravity_direction[1] != 0)
    gravity_stop(" Error: SPH particles take the gravity of one *LOAD_GRAVITY only; a second one is not supported "
                 "with SPH");
  if (gravity_csys[0] != 0)
    gravity_stop(" Error: SPH particles take *LOAD_GRAVITY along a global axis only; a local coordinate system is "
                 "not supported with SPH");
  sph_gravity_axis = gravity_direction[0];
  double g = 0.0;
  load_curve(gravity_curve[0], 0.0, g);
  sph_gravity_acceleration = g;
}

void sph_check_domain(int32_t domain_id) {
  int32_t id = domain_id, type = 0;
  double params[16] = {};
  geometry_find(id, type, params, command_sph_fluid);
  const int32_t n = n_sph_particles;
  int32_t* fail = ia + ip_sph_fail;
  const int32_t* ghost = ia + ip_sph_ghost;
  const float* coord = sa + ip_sph_coord;
  const int32_t team = team_size(n, 20);
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
  for (int32_t k = 0; k < n; ++k) {
    if (fail[k] == 2 || fail[k] == 3 || ghost[k] != 0) continue;
    const float* x = coord + 4 * int64_t{k};
    const double p[3] = {x[0], x[1], x[2]};
    int32_t inside = 0;
    point_in_geometry(p, params, type, inside, 0.0);
    fail[k] = inside == 1 ? 0 : 1;
  }
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
  for (int32_t k = 0; k < n; ++k) {
    const int32_t parent = ghost[k];
    if (parent > 0 && fail[parent - 1] == 1) fail[k] = 1;
  }
}
