// Particles: the discrete particle step on one device (gas particles and
// soil grains; SPH-type particles stop the run as not available in this
// build). Created from the hand-over record, it plans its memory in the
// solver's counting pass, allocates and uploads the constant data in its
// set-up job, and steps the host's particle arrays once a host particle
// step, handing back the sums of the step.
//
// The step record's arrays, in order: slot states (1 = left), positions
// and radii, velocities and masses, forces (four floats a particle each),
// the thermal measure of the gas, five SPH-type arrays, stored energies;
// then the sums (doubles): air flow and kinetic energy, high-explosive flow
// and kinetic energy, soil friction and damping dissipation (accumulated),
// soil spring energy, soil kinetic energy, two SPH-type accumulators, two
// SPH-type values, SPH-type kinetic energy, the momenta of the four classes
// (three each); last the running collision count (int32).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gpu/device_plan.h"
#include "gpu/job_records.h"
#include "gpu/particle_device_step.h"
#include "platform/device_api.h"

class Particles {
 public:
  Particles(const ParticlesInitParam& record, int32_t options, int32_t setting,
            const std::string& log_path);
  ~Particles();
  Particles(const Particles&) = delete;
  Particles& operator=(const Particles&) = delete;

  void allocate(bool counting);
  cudaError_t setup_job();
  cudaError_t plan_job(DevicePlan plan);
  cudaError_t second_setup_job();
  cudaError_t step_job(ParticlesPPCollisionParam record);
  cudaError_t release_job();

  float total_time() const { return 0.0f; }
  void print_timing() const {}

 private:
  ParticleStepSetup step_setup();

  ParticlesInitParam record_;
  DevicePlan plan_{};
  std::unique_ptr<ParticleDeviceStep> device_;
  std::vector<uint32_t> inactive_, moving_;
};
