// The GPU particle component (particles_component.h).
#include <cstdio>
#include <cstring>
#include <string>

#include "gpu/component_journal.h"
#include "gpu/particle_setup.h"
#include "gpu/particles_component.h"
#include "gpu/thread_worker.h"

namespace {

// The hand-over record's fields by name.
enum InitValue { init_particles = 0, init_slots = 1, init_curves = 2 };
enum InitArrayA { init_box = 0, init_corner = 1, init_codes = 2 };
enum InitArrayB {
  init_subdomains = 0,
  init_sph_groups = 1,
  init_materials = 2,
  init_leak = 3,
  init_ratio = 4,
  init_soil = 5,
  init_sph = 6,
  init_curve_ints = 7,
  init_curve_values = 8
};

// The step record's arrays by name.
enum StepArray {
  step_leak = 0,
  step_coord = 1,
  step_velo = 2,
  step_force = 3,
  step_thermal = 4,
  step_eint = 10,
  step_flow_air = 11,
  step_kinetic_air = 12,
  step_flow_he = 13,
  step_kinetic_he = 14,
  step_soil_friction = 15,
  step_soil_damping = 16,
  step_soil_elastic = 17,
  step_kinetic_soil = 18,
  step_momentum_air = 24,
  step_collisions = 28
};

template <typename T>
T* step_array(const ParticlesPPCollisionParam& r, StepArray k) {
  return static_cast<T*>(r.arrays[k]);
}

}  // namespace

Particles::Particles(const ParticlesInitParam& record, int32_t, int32_t, const std::string&)
    : record_(record) {}

Particles::~Particles() {
  journal("particles deleted");
}

ParticleStepSetup Particles::step_setup() {
  const ParticleClassCounts counts = particle_class_counts(
      static_cast<const int32_t*>(record_.arrays_b[init_subdomains]), record_.count);
  check_device_sph_groups(counts);
  ParticleStepSetup s;
  for (int32_t k = 0; k < 4; ++k) s.count[k] = counts.count[k];
  s.slots = static_cast<uint64_t>(record_.values[init_slots] > 0 ? record_.values[init_slots] : 0);
  const uint64_t n = counts.start[3] + counts.count[3];
  if (n == 0) return s;
  std::memcpy(s.box, record_.arrays_a[init_box], sizeof s.box);
  std::memcpy(s.codes, record_.arrays_a[init_codes], sizeof s.codes);
  s.energy_ratio = static_cast<const float*>(record_.arrays_b[init_ratio]);
  s.soil = static_cast<const float*>(record_.arrays_b[init_soil]);
  return s;
}

void Particles::allocate(bool counting) {
  if (counting) {
    ParticleDeviceStep plan(step_setup(), true);
    return;
  }
  device_ = std::make_unique<ParticleDeviceStep>(step_setup());
}

cudaError_t Particles::setup_job() {
  allocate(false);
  journal("particles set-up");
  return cudaSuccess;
}

cudaError_t Particles::plan_job(DevicePlan plan) {
  plan_ = plan;
  journal("particles plan: device " + std::to_string(plan.device_id));
  return cudaSuccess;
}

cudaError_t Particles::second_setup_job() {
  journal("particles second set-up");
  return cudaSuccess;
}

cudaError_t Particles::step_job(ParticlesPPCollisionParam r) {
  journal("particles step");
  const ParticleStepSetup& s = device_->setup();
  const uint64_t n = s.count[0] + s.count[1] + s.count[2] + s.count[3];
  if (n == 0) return cudaSuccess;
  int32_t* leak = step_array<int32_t>(r, step_leak);
  inactive_.resize(n);
  moving_.resize(n);
  const float* velo = step_array<float>(r, step_velo);
  // The slot states carry the host's activity: the device accelerates (and
  // holds at a face's spring) only what the host would, an active particle
  // in the step with mass.
  for (uint64_t i = 0; i < n; ++i) {
    inactive_[i] = leak[i] == slot_left ? 1u : 0u;
    moving_[i] = leak[i] == slot_active && velo[4 * i + 3] > 0.0f ? 1u : 0u;
  }
  const ParticleStepHost host{inactive_.data(),
                              moving_.data(),
                              step_array<float>(r, step_coord),
                              step_array<float>(r, step_velo),
                              step_array<float>(r, step_force),
                              step_array<float>(r, step_eint),
                              step_array<float>(r, step_thermal)};
  ParticleStepSums sums;
  double* soil_friction = step_array<double>(r, step_soil_friction);
  double* soil_damping = step_array<double>(r, step_soil_damping);
  sums.soil_friction = *soil_friction;
  sums.soil_damping = *soil_damping;
  const bool energy_output = r.value != 0;
  device_->step(host, r.previous_time_step, r.time_step, energy_output, sums);
  for (uint64_t i = 0; i < n; ++i)
    if (inactive_[i] == 1) leak[i] = slot_left;
  *soil_friction = sums.soil_friction;
  *soil_damping = sums.soil_damping;
  *step_array<int32_t>(r, step_collisions) += static_cast<int32_t>(sums.collisions);
  if (r.grain_step_limit != nullptr) *r.grain_step_limit = sums.step_limit;
  if (energy_output) {
    const StepArray kinetic[3] = {step_kinetic_air, step_kinetic_he, step_kinetic_soil};
    for (int32_t k = 0; k < 3; ++k)
      if (s.count[k] > 0) *step_array<double>(r, kinetic[k]) = sums.kinetic[k];
    if (s.count[0] > 0) *step_array<double>(r, step_flow_air) = sums.flow_energy[0];
    if (s.count[1] > 0) *step_array<double>(r, step_flow_he) = sums.flow_energy[1];
    if (s.count[2] > 0) *step_array<double>(r, step_soil_elastic) = sums.soil_elastic;
    for (int32_t k = 0; k < 3; ++k)
      if (s.count[k] > 0)
        for (int32_t a = 0; a < 3; ++a)
          step_array<double>(r, static_cast<StepArray>(step_momentum_air + k))[a] =
              sums.momentum[k][a];
  }
  if (sums.list_overflows > 0) {
    std::fprintf(stderr,
                 " Error: the contact lists of %llu particles of the particle step on the GPU "
                 "(*GPU) are full "
                 "(%llu slots a particle); neighbours would be lost\n",
                 static_cast<unsigned long long>(sums.list_overflows),
                 static_cast<unsigned long long>(s.slots));
    std::fflush(stderr);
    stop_on_device_worker(1, true);
  }
  return cudaSuccess;
}

cudaError_t Particles::release_job() {
  device_.reset();
  journal("particles release");
  return cudaSuccess;
}
