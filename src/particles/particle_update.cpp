// The step of the discrete particles: the driver with the hold and release
// of particles held by elements, the update (trigger curves, activation,
// the host phases, flux, speed cap, clamps, totals) and the
// "particle_domain.out" row.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "database/element_geometry.h"
#include "database/integration_point_state.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "gpu/gpu_solver.h"
#include "gpu/particle_device_step.h"
#include "gpu/particles_component.h"
#include "geometry_update/geometry_state.h"
#include "loads/load_state.h"
#include "model/run_controls.h"
#include "numerics/curves/curve_table.h"
#include "particles/particle_binning.h"
#include "particles/particle_collision_pass.h"
#include "particles/particle_detonation.h"
#include "particles/particle_domain.h"
#include "particles/particle_domain_record.h"
#include "particles/particle_sph_update.h"
#include "particles/particle_nodal_loads.h"
#include "particles/particle_phase_times.h"
#include "particles/particle_step.h"
#include "particles/particle_step_gpu.h"
#include "particles/particle_structure_contact.h"
#include "platform/thread_teams.h"
#include "report/exponent_field.h"
#include "report/input_errors.h"
#include "report/text_fields.h"
#include "report/output_units.h"
#include "state/energy_terms.h"
#include "state/particle_counts.h"
#include "state/run_control.h"
#include "state/setup_counts.h"
#include "state/step_state.h"
#include "state/timers.h"

namespace {

constexpr int32_t particle_domain_unit = 129;

int32_t* idata() { return ia + ip_pdomain_idata - 1; }  // words 1..50
float* rdata() { return sa + ip_pdomain_rdata - 1; }    // words 1..100

// The output clocks as the time loop leaves them at the end of this step
// (reset past their interval, then advanced by the step): a history row is
// written at the start of the next step, a result state at the end of this
// one.
double clock_after_step(double elapsed, double interval) {
  return (elapsed >= interval ? elapsed - interval : elapsed) + time_step;
}

bool history_row_due() {
  return output_enabled == 1 && clock_after_step(history_elapsed, history_interval) >= history_interval;
}

bool output_due_at_step_end() {
  const bool result = clock_after_step(result_elapsed, result_interval) >= result_interval ||
                      sim_time + time_step > end_time || output_request == 1 || terminate_request == 1;
  // The loop also writes a history row in its last steps.
  return result || history_row_due() || (output_enabled == 1 && sim_time + 3.0 * time_step >= end_time);
}

// The SPH-type energies of a step: the running works kept in the domain
// record, and the energy columns: elastic (deviatoric elastic energy and
// the pressure forces' work, word 35), viscous, and the stress work less
// its elastic part.
void book_sph_energies(const SphEnergies& e, ParticleTotals& t) {
  float* rd = rdata();
  rd[domain_rword::sph_work] = static_cast<float>(e.work);
  rd[domain_rword::sph_viscous] = static_cast<float>(e.visc);
  rd[domain_rword::sph_pressure] = static_cast<float>(e.pressure);
  t.sph_elastic = e.e1 + e.pressure;
  t.sph_damping = e.visc;
  t.sph_plastic = e.work - e.e1;
}

// The SPH-type particles' step: pair forces, stress, and their energy
// columns: elastic (deviatoric elastic energy and the pressure forces'
// work, word 35), viscous, and the stress work less its elastic part.
void sph_step(int32_t particles, ParticleTotals& t) {
  int32_t* id = idata();
  float* rd = rdata();
  const double box[6] = {rd[domain_rword::box_lo], rd[domain_rword::box_lo + 1], rd[domain_rword::box_lo + 2],
                         rd[domain_rword::box_hi], rd[domain_rword::box_hi + 1], rd[domain_rword::box_hi + 2]};
  // The SPH-type particles start from the hydrostatic pressure that
  // gravity sets at time 0 (0 without gravity).
  if (sim_time == 0.0)
    for (int32_t j = 1; j <= id[domain_iword::sph_count]; ++j)
      sa[ip_pdomain_pres + id[domain_iword::air_count] + id[domain_iword::he_count] + id[domain_iword::soil_count] + j -
         1] = sa[ip_pdomain_pres0 + j - 1];
  SphEnergies e;
  e.work = rd[domain_rword::sph_work];
  e.visc = rd[domain_rword::sph_viscous];
  e.pressure = rd[domain_rword::sph_pressure];
  const SphGrid g = sph_particle_step(sph_particle_segments(), box, particles, time_step, previous_time_step,
                                     (time_step + previous_time_step) / 2.0, sim_time, e);
  for (int c = 0; c < 3; ++c) {
    id[domain_iword::sph_cells + c] = g.count[c];
    rd[domain_rword::sph_cell_size + c] = static_cast<float>(g.size[c]);
    rd[domain_rword::sph_lower + c] = static_cast<float>(g.lower[c]);
    rd[domain_rword::sph_upper + c] = static_cast<float>(g.upper[c]);
  }
  book_sph_energies(e, t);
}

// The curve-triggered detonation of the high-explosive particles whose
// trigger is function k.
void fire_trigger_curve(const ParticleArrays& a, int32_t k) {
  const int32_t first = a.first(2);
  DetonationSlots slots;
  slots.count = a.count[2];
  slots.coord = a.x(first);
  slots.state = a.leak + first - 1;
  slots.first_radius = a.rad[first - 1];
  const float* vdet = sa + ip_pdomain_vdet + first - 1;
  slots.velocity = [vdet](int32_t q, double path) { return detonation_velocity(vdet[q], path); };
  propagate_curve_detonation(slots, k, sim_time, a.tdet + first - 1, a.fdet + first - 1);
}

}  // namespace

// Hide (mode 2), release (mode 3) or release and, when an output is due,
// refresh at the element point (mode 1) the particles held by intact
// elements; the SPH-type particles are never held this way.
void element_particle_states(int32_t mode) {
  if (particles_active != 1) return;
  const int32_t held =
      idata()[domain_iword::air_count] + idata()[domain_iword::he_count] + idata()[domain_iword::soil_count];
  const bool refresh = mode == 1 && output_due_at_step_end();
  for (int32_t i = 1; i <= held; ++i) {
    const int32_t e = ia[ip_pdomain_element + 2 * int64_t{i - 1}];
    if (e == 0) continue;
    const int32_t f = ia[ip_pdomain_element + 2 * int64_t{i - 1} + 1];
    if (element_fail_get_guarded(e, f) == 1) continue;
    if (mode == 2) {
      ia[ip_pdomain_leak + i - 1] = 1;
      continue;
    }
    if (refresh) {
      double local[4], x[3], v[3];
      for (int c = 0; c < 4; ++c) local[c] = sa[ip_pdomain_parloc + 4 * int64_t{i - 1} + c];
      element_point_coords(e, f, local, x);
      element_point_velocity(e, f, local, v);
      for (int c = 0; c < 3; ++c) {
        sa[ip_pdomain_coord + 4 * int64_t{i - 1} + c] = static_cast<float>(x[c]);
        sa[ip_pdomain_velo + 4 * int64_t{i - 1} + c] = static_cast<float>(v[c]);
      }
    }
    ia[ip_pdomain_leak + i - 1] = 0;
  }
}

ParticleArrays particle_segments() {
  ParticleArrays a;
  for (int32_t k = 1; k <= 4; ++k) a.count[k] = idata()[domain_iword::kind_count(k)];
  a.coord = sa + ip_pdomain_coord;
  a.velo = sa + ip_pdomain_velo;
  a.mass = sa + ip_pdomain_mass;
  a.rad = sa + ip_pdomain_rad;
  a.xi = sa + ip_pdomain_xi;
  a.eint = sa + ip_pdomain_eint;
  a.leak = ia + ip_pdomain_leak;
  a.active = ia + ip_pdomain_active;
  a.clamp = ia + ip_pdomain_clamp;
  a.collide = ia + ip_pdomain_collide;
  a.edet = sa + ip_pdomain_edet;
  a.tdet = sa + ip_pdomain_tdet;
  a.fdet = ia + ip_pdomain_fdet;
  a.cinit = sa + ip_pdomain_cinit;
  a.force = sa + ip_pdomain_force;
  a.fforce = sa + ip_pdomain_fforce;
  a.dforce = sa + ip_pdomain_dforce;
  a.ini_coord = sa + ip_pdomain_ini_coord;
  a.element = ia + ip_pdomain_element;
  a.cmat_soil = sa + ip_pdomain_cmat_soil;
  a.soil_rows = std::max(a.count[3], 1);
  a.slots = particle_list_length;
  a.clist = ia + ip_pdomain_clist;
  a.cdisp = sa + ip_pdomain_cdisp;
  a.mdisp = sa + ip_pdomain_mdisp;
  a.bucket_start = ia + ip_pdomain_ptr_pbuk;
  a.bucket_list = ia + ip_pdomain_pbuk;
  for (int c = 0; c < 3; ++c) a.cells[c] = idata()[domain_iword::cells + c];
  a.cell_mass = sa + ip_pdomain_bukmass;
  a.cell_velocity = sa + ip_pdomain_bukvelo;
  a.cell_pressure = sa + ip_pdomain_bukpres;
  return a;
}

int32_t first_non_finite_particle() {
  if (particles_active != 1 || n_particle_domains == 0) return 0;
  const ParticleArrays a = particle_segments();
  const int64_t n = a.total();
  int64_t first = INT64_MAX;
  const int32_t team = team_size(n, 5);
#pragma omp parallel for schedule(static) reduction(min : first) num_threads(team) if (team > 1)
  for (int64_t p = 0; p < n; ++p) {
    if (a.leak[p] == 1) continue;
    bool finite = std::isfinite(a.mass[p]) && std::isfinite(a.eint[p]);
    for (int c = 0; c < 3; ++c) finite = finite && std::isfinite(a.coord[4 * p + c]) && std::isfinite(a.velo[4 * p + c]);
    if (!finite) first = std::min(first, p);
  }
  if (first != INT64_MAX) return static_cast<int32_t>(first + 1);
  const ModelEnergyTerms& g = energy_terms;
  const bool totals = std::isfinite(g.particle_internal_energy) && std::isfinite(g.particle_kinetic_energy) &&
                      std::isfinite(g.particle_flux_energy) && std::isfinite(g.particle_contact_damping_energy) &&
                      std::isfinite(g.particle_contact_friction_energy) && std::isfinite(energy_terms.particle_gravity_work);
  return totals ? 0 : -1;
}

namespace {

// The 27 values of a "particle_domain.out" row after its time.
std::array<double, 27> particle_domain_values(const ParticleTotals& t, double flux, double contact_work) {
  return {t.flow_air,
          t.kinetic[1] - t.flow_air + t.internal_air,
          t.flow_he,
          t.kinetic[2] - t.flow_he + t.internal_he,
          t.chemical,
          t.kinetic[3],
          t.soil_elastic,
          t.soil_friction,
          t.soil_damping,
          t.kinetic[4],
          t.sph_elastic,
          t.sph_damping,
          t.sph_plastic,
          flux,
          contact_work,
          t.momentum[1][0], t.momentum[1][1], t.momentum[1][2],
          t.momentum[2][0], t.momentum[2][1], t.momentum[2][2],
          t.momentum[3][0], t.momentum[3][1], t.momentum[3][2],
          t.momentum[4][0], t.momentum[4][1], t.momentum[4][2]};
}

}  // namespace

std::string particle_domain_row(double time, const ParticleTotals& t, double flux, double contact_work,
                                int64_t collisions) {
  std::string row = exponent_field(time, 13, 6);
  for (double v : particle_domain_values(t, flux, contact_work)) row += exponent_field(v, 13, 5);
  char count[32];
  std::snprintf(count, sizeof count, "%10lld", static_cast<long long>(collisions));
  return row + count;
}

// The host's phases of the update: flow cells, grain springs, the
// SPH-type step, forces, gas collisions and the motion with the faces.
void host_particle_phases(const ParticleArrays& a, const FlowBox& box, ParticleTotals& t, int64_t& collisions) {
  int32_t* id = idata();
  float* rd = rdata();
  const int32_t n = a.total();
  const double mid_step = (time_step + previous_time_step) / 2.0;
  {
    ParticlePhaseClock clock(ParticlePhase::flow_cells);
    bin_flow_cells(a, box, t);
  }
  const ParticleExtremes extremes = [&] {
    ParticlePhaseClock clock(ParticlePhase::extremes);
    return particle_extremes(a);
  }();
  ParticleBuckets buckets;
  buckets.start = a.bucket_start;
  buckets.list = a.bucket_list;
  double box_faces[6];
  int32_t codes[6];
  for (int f = 0; f < 6; ++f) {
    box_faces[f] = rd[domain_rword::box_lo + f];
    codes[f] = id[domain_iword::face_codes + f];
  }
  // While gas particles collide with grains (the last update's collisions),
  // the grains' step is the smaller share of their contacts' periods: the
  // gas kicks the grains into their neighbours, and the central-difference
  // springs lose or gain a share of some (omega dt)^2 of the energy that
  // passes through them (sand around a charge: 0.1 % with the smaller
  // share, 0.12 % with the larger).
  const double fraction = gas_collision_record.with_grains > 0 ? grain_step_fraction_in_gas : grain_step_fraction;
  const SoilGrainSprings springs = [&] {
    ParticlePhaseClock clock(ParticlePhase::grain_springs);
    return soil_grain_springs(a, extremes, buckets, previous_time_step, box_faces, codes, fraction);
  }();
  t.soil_elastic = springs.elastic;
  particle_time_step_limit = std::min(particle_time_step_limit, springs.step_limit);
  if (a.count[4] != 0) sph_step(n, t);
  // The SPH sensors' rows of this step's history output, now that the
  // pressures and stresses belong to the positions of this step.
  write_pending_sph_sensor_rows();
  id[domain_iword::before_first_update] = 0;
  {
    ParticlePhaseClock clock(ParticlePhase::buckets);
    build_particle_buckets(a, 1, n, buckets);
  }
  // The forces act at the start of the step, before the collisions in it:
  // a grain meets a gas particle with the velocity of the step. (Kicked by
  // the gas with the velocity of the step before, the grains of sand around
  // a charge lost 2 to 3 % of the energy.) The collision search then takes
  // the speed extremes of these velocities.
  {
    ParticlePhaseClock clock(ParticlePhase::integration);
    accelerate_particles(a, time_step, mid_step, previous_time_step, t);
  }
  const ParticleExtremes moving = [&] {
    if (a.count[3] + a.count[4] == 0) return extremes;
    ParticlePhaseClock clock(ParticlePhase::extremes);
    return particle_extremes(a);
  }();
  {
    ParticlePhaseClock clock(ParticlePhase::gas_collisions);
    collisions += gas_collisions(a, buckets, box, moving, previous_time_step, sim_time);
  }
  {
    ParticlePhaseClock clock(ParticlePhase::ignition);
    ignite_charge_in_hot_gas(a, buckets, sim_time);
  }
  {
    ParticlePhaseClock clock(ParticlePhase::motion);
    move_particles(a, box_faces, codes, time_step, t);
  }
  t.kinetic[3] -= t.soil_centring;
}

// The device's phases of the update in place of the host's (flow cells,
// grain springs, forces, gas collisions, motion with the faces): the slot
// states carry the host's activity (an inactive or clamped particle is not
// accelerated), the forces go over and are cleared, the positions,
// velocities, internal energies, slot states and the gas's thermal measure
// come back. The device hands back the flow energies, the soil's energies
// and works, the grains' step bound and the collision count; the kinetic,
// internal and unreleased sums of the gas are taken here from the returned
// arrays, as the host phases take them (a particle that left in the update
// is in the flux, not in the sums), after the hot-gas ignition and the
// burn of the charge particles with a burn curve; gravity's work on the
// grains from their velocities before and after the step.
void device_particle_phases(const ParticleArrays& a, ParticleTotals& t, int64_t& collisions) {
  const int32_t n = a.total();
  // Without a solver the entry does nothing: the particles would stand
  // still, so the run stops instead.
  if (!gpu_solver_exists()) {
    std::printf(" Error: the particle step on the GPU (*GPU) has no GPU solver to run on\n");
    exit_program(1);
  }
  // The arrays handed to the device keep their addresses for the whole
  // run (the device step may pin them).
  static std::vector<int32_t> states;
  static std::vector<float> thermal, grains_before, sph_before;
  if (states.size() != static_cast<size_t>(n)) {
    states.assign(static_cast<size_t>(n), slot_left);
    thermal.assign(static_cast<size_t>(std::max(n, 1)), 0.0f);
  }
  const int32_t team = team_size(n, 2);
#pragma omp parallel for num_threads(team) if (team > 1) schedule(static)
  for (int32_t p = 1; p <= n; ++p)
    states[p - 1] = a.leak[p - 1] == 1                             ? slot_left
                    : a.active[p - 1] != 0 && a.clamp[p - 1] != 1 ? slot_active
                                                                   : slot_held;
  const double* gravity = particle_gravity_acceleration;
  const bool weighed = a.count[3] > 0 && (gravity[0] != 0.0 || gravity[1] != 0.0 || gravity[2] != 0.0);
  if (weighed) {
    const float* first = a.v(a.first(3));
    grains_before.assign(first, first + 4 * int64_t{a.count[3]});
  }
  const bool sph_weighed = a.count[4] > 0 && (gravity[0] != 0.0 || gravity[1] != 0.0 || gravity[2] != 0.0);
  if (sph_weighed) {
    const float* first = a.v(a.first(4));
    sph_before.assign(first, first + 4 * int64_t{a.count[4]});
  }
  // The SPH sensors' rows of this step's history output hold the
  // pressures the device's SPH-type pass computes, beside the positions
  // and velocities the step starts from: the device moves the particles
  // in the same call, so those are kept for the rows.
  static std::vector<float> sensor_motion;
  const bool sensor_rows = keep_sph_sensor_motion(sph_particle_segments(), sensor_motion);
  idata()[domain_iword::before_first_update] = 0;
  double flow_air = 0.0, kinetic_air = 0.0, flow_he = 0.0, kinetic_he = 0.0;
  double soil_friction = t.soil_friction, soil_damping = t.soil_damping, soil_elastic = 0.0, kinetic_soil = 0.0;
  double sph[5] = {};
  double momenta[4][3] = {};
  double grain_step_limit = 1e20;
  int32_t step_collisions = 0;
  // The SPH-type particles' state goes with the step; they start from the
  // hydrostatic pressure, as on the host.
  SphStepSegments sph_state;
  float* rd = rdata();
  if (a.count[4] > 0) {
    const SphParticles s = sph_particle_segments();
    if (sim_time == 0.0)
      for (int32_t j = 1; j <= s.count; ++j) s.p(j) = sa[ip_pdomain_pres0 + j - 1];
    sph_state.density = s.density;
    sph_state.density0 = s.density0;
    sph_state.strain = s.strain_rate;
    sph_state.gradient = s.gradient;
    sph_state.stress = s.stress;
    sph_state.astress = s.astress;
    sph_state.history = s.hist;
    sph_state.pressure = s.pressure + (s.first - 1);
    sph_state.clamp = s.clamp + (s.first - 1);
    sph_state.time = sim_time;
    sph_state.work = rd[domain_rword::sph_work];
    sph_state.viscous = rd[domain_rword::sph_viscous];
    sph_state.pressure_work = rd[domain_rword::sph_pressure];
  }
  void* arrays[29] = {};
  arrays[0] = states.data();
  arrays[5] = a.count[4] > 0 ? &sph_state : nullptr;
  arrays[1] = a.coord;
  arrays[2] = a.velo;
  arrays[3] = a.force;
  arrays[4] = thermal.data();
  arrays[10] = a.eint;
  double* sums[13] = {&flow_air, &kinetic_air, &flow_he,  &kinetic_he, &soil_friction, &soil_damping, &soil_elastic,
                      &kinetic_soil, &sph[0], &sph[1], &sph[2], &sph[3], &sph[4]};
  for (int32_t k = 0; k < 13; ++k) arrays[11 + k] = sums[k];
  for (int32_t k = 0; k < 4; ++k) arrays[24 + k] = momenta[k];
  arrays[28] = &step_collisions;
  gpu_particles_step(arrays, previous_time_step, time_step, sim_time, 1, n, &grain_step_limit);
  if (sensor_rows) write_sph_sensor_rows_before_motion(sph_particle_segments(), sensor_motion);
  collisions += step_collisions;
#pragma omp parallel for num_threads(team) if (team > 1) schedule(static)
  for (int32_t p = 1; p <= n; ++p)
    if (states[p - 1] == slot_left) a.leak[p - 1] = 1;
  const double mid_step = (time_step + previous_time_step) / 2.0;
  if (a.count[4] > 0) {
    // Energy columns as the host's SPH-type step books them, and the
    // kinetic energy of the SPH-type particles in use, active and free.
    SphEnergies e;
    e.e1 = sph_state.e1;
    e.visc = sph_state.viscous;
    e.work = sph_state.work;
    e.pressure = sph_state.pressure_work;
    book_sph_energies(e, t);
    // What the reflecting faces took from the particles that reached them,
    // as the host's motion books it.
    t.contact_work += sph_state.face_work;
    double kinetic = 0.0;
    for (int32_t p = a.first(4); p <= a.last(4); ++p) {
      if (a.leak[p - 1] == 1 || a.active[p - 1] != 1 || a.clamp[p - 1] == 1) continue;
      const float* v = a.v(p);
      kinetic += 0.5 * a.mass[p - 1] * (double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2]);
    }
    t.kinetic[4] = kinetic;
  }
  t.flow_air = flow_air;
  t.flow_he = flow_he;
  t.soil_friction = soil_friction;
  t.soil_damping = soil_damping;
  t.soil_elastic = soil_elastic;
  t.kinetic[3] = kinetic_soil;
  particle_time_step_limit = std::min(particle_time_step_limit, grain_step_limit);
  if (weighed) t.gravity_work += grain_gravity_work(a, grains_before.data(), mid_step, gravity);
  if (sph_weighed) t.gravity_work += grain_gravity_work(a, sph_before.data(), mid_step, gravity, 4);
  const double c = metres_per_second_per_velocity_unit();
  ignite_by_hot_gas(a, thermal.data(), c, sim_time);
  const int32_t burned = burn_high_explosive(a, thermal.data(), c, sim_time, time_step,
                                             [](int32_t k, double temperature, double radius) {
                                               return burn_time(k, temperature, radius, sim_time);
                                             });
  if (burned != 0) idata()[domain_iword::he_activated] = 1;
  const GasStepSums g = gas_sums_after_device_step(a);
  t.kinetic[1] += g.kinetic_air;
  t.internal_air += g.internal_air;
  t.kinetic[2] += g.kinetic_he;
  t.internal_he += g.internal_he;
  t.chemical += g.chemical;
}

void particle_update(const ParticleArrays& a) {
  int32_t* id = idata();
  float* rd = rdata();
  const int32_t n = a.total();
  const bool history = history_row_due();
  energy_terms.particle_internal_energy = energy_terms.particle_kinetic_energy = 0.0;
  ParticleTotals t;
  // Step limit for the next step: the short one after an activation.
  particle_time_step_limit = id[domain_iword::he_activated] != 0
                                 ? double{rd[domain_rword::step_limit_lit]}
                                 : std::min(1.001 * particle_time_step_limit, double{rd[domain_rword::step_limit]});
  FlowBox box;
  for (int c = 0; c < 3; ++c) {
    box.lo[c] = std::max(rd[domain_rword::flow_lo + c] - sim_time * rd[domain_rword::growth_speed],
                         double{rd[domain_rword::box_lo + c]});
    box.hi[c] = std::min(rd[domain_rword::flow_hi + c] + sim_time * rd[domain_rword::growth_speed],
                         double{rd[domain_rword::box_hi + c]});
    box.cell[c] = (box.hi[c] - box.lo[c]) / static_cast<float>(std::max(a.cells[c], 1));
  }
  // Trigger curves, each read once per update; the held particles take
  // part in a detonation front.
  check_trigger_curves(
      a,
      [](int32_t k) {
        double value = 0.0;
        LOAD_CURVE(&k, &sim_time, &value);
        return value;
      },
      [&a](int32_t k) {
        element_particle_states(3);
        fire_trigger_curve(a, k);
        element_particle_states(2);
      });
  const int32_t activated = activate_detonated_particles(a, sim_time);
  id[domain_iword::he_activated] = activated;
  const int64_t cells = int64_t{a.cells[0]} * a.cells[1] * a.cells[2];
  if (cells >= 1) {
    std::fill(a.cell_mass, a.cell_mass + 2 * cells, 0.0f);
    std::fill(a.cell_velocity, a.cell_velocity + 4 * cells, 0.0f);
    std::fill(a.cell_pressure, a.cell_pressure + cells, 0.0f);
  }
  // After the domain's end time every particle has left: their energy goes
  // to the flux once, and no row is written from then on.
  if (sim_time > rd[domain_rword::end_time]) {
    for (int32_t p = 1; p <= n; ++p) a.leak[p - 1] = 1;
    energy_terms.particle_flux_energy += book_leaving_energy(a);
    return;
  }
  t.soil_damping = rd[domain_rword::soil_damping];
  t.soil_friction = rd[domain_rword::soil_friction];
  int64_t collisions = id[domain_iword::gas_collisions];
  if (particles_on_gpu == 1) {
    device_particle_phases(a, t, collisions);
  } else {
    host_particle_phases(a, box, t, collisions);
  }
  energy_terms.particle_contact_damping_energy += t.contact_work;
  energy_terms.particle_gravity_work += t.gravity_work;
  const ParticleSettling settled = [&] {
    ParticlePhaseClock clock(ParticlePhase::settling);
    return settle_particles(a, velocity_cap_particles, perode_active == 1);
  }();
  energy_terms.particle_flux_energy += settled.flux;
  t.chemical += settled.chemical;
  for (int32_t kind = 1; kind <= 4; ++kind)
    for (int c = 0; c < 3; ++c) t.momentum[kind][c] = settled.momentum[kind][c];
  rd[domain_rword::soil_damping] = static_cast<float>(t.soil_damping);
  rd[domain_rword::soil_friction] = static_cast<float>(t.soil_friction);
  id[domain_iword::gas_collisions] = static_cast<int32_t>(std::min<int64_t>(collisions, INT32_MAX));
  energy_terms.particle_kinetic_energy = t.kinetic[4] + t.flow_air + t.flow_he + t.kinetic[3];
  energy_terms.particle_internal_energy =
      (t.kinetic[1] - t.flow_air + t.internal_air) + (t.kinetic[2] - t.flow_he + t.internal_he) + t.chemical +
      t.soil_elastic + t.soil_friction + t.soil_damping + t.sph_elastic + t.sph_damping + t.sph_plastic;
  if (history) {
    // A state gone non-finite stops the run before its row is written.
    const double flux = energy_terms.particle_flux_energy;
    const double contact_work = energy_terms.particle_contact_damping_energy;
    for (double v : particle_domain_values(t, flux, contact_work))
      if (!std::isfinite(v))
        report_run_time_failure("Error: Automatic termination of simulation: the energies or momenta of the "
                                "particles are not finite at time " +
                                free_format(sim_time));
    std::FILE* file = output_units[particle_domain_unit].file;
    if (file != nullptr)
      write_output_line(file, particle_domain_row(sim_time, t, flux, contact_work, id[domain_iword::gas_collisions]));
  }
}

void discrete_particle_step() {
  if (n_particle_domains == 0) return;
  element_particle_states(2);
  particle_time_step_limit = 1e20;
  timer_start(timer_particle_contact);
  if (particle_model_settings[1] == 1.0) {
    sph_particle_penalty_contact();
  } else if (particle_fixed_grid == 1) {
    distance_grid_contact();
  } else {
    ParticlePhaseClock clock(ParticlePhase::soil_contact);
    particle_collision_step();
  }
  timer_stop(timer_particle_contact);
  timer_start(timer_discrete_particles);
  particle_update(particle_segments());
  timer_stop(timer_discrete_particles);
  timer_start(timer_particle_contact);
  {
    ParticlePhaseClock clock(ParticlePhase::binning);
    particle_binning_step();
  }
  element_particle_states(1);
  timer_stop(timer_particle_contact);
  // A step without an SPH-type pass (none in the domain, or past its end)
  // has nothing newer for the SPH sensors' rows.
  write_pending_sph_sensor_rows();
}

void zero_free_node_velocities() {
  for (int32_t i = 1; i <= n_nodes; ++i) {
    if (ia[ip_node_free + i - 1] != 1) continue;
    for (int c = 0; c < 3; ++c) ra[ip_node_velo + 3 * int64_t{i - 1} + c] = 0.0;
  }
}

std::vector<std::string> particle_phase_time_lines() {
  if (!particle_phase_times_on) return {};
  static const char* const names[] = {"flow cells", "speed extremes", "grain springs", "buckets",
                                      "integration", "gas collisions", "ignition", "motion",
                                      "settling", "soil contact", "binning"};
  static_assert(std::size(names) == static_cast<size_t>(ParticlePhase::count));
  std::vector<std::string> lines{"PARTICLE PHASES (wall s, CPU s of all threads)"};
  for (size_t k = 0; k < std::size(names); ++k) {
    char line[96];
    std::snprintf(line, sizeof line, " %-28s%10.3f%10.3f", names[k], particle_phase_times.wall[k],
                  particle_phase_times.cpu[k]);
    lines.emplace_back(line);
  }
  return lines;
}
