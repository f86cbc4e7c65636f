// The particle step on one device over the host's particle arrays: the
// phases of the step (grid and binning, gas flow, collision search,
// velocities, positions with the faces of the box, sums) on device arrays
// owned by the object. Gas particles, soil grains and SPH-type particles:
// after the collision search, whose contact lists give their neighbours,
// the SPH-type passes (densities, gradients, stresses, artificial stress,
// pair forces and their works) add their forces before the velocities.
//
// Host arrays in storage order (air, high explosive, soil, SPH-type): 4
// floats a particle for positions (x, y, z, radius), velocities (vx, vy,
// vz, mass) and forces (fx, fy, fz, unused), one value a particle for the
// flags and the stored energies.
#pragma once

#include <cstdint>
#include <vector>

#include "gpu/cached_allocator.h"
#include "gpu/kernels/particle_binning.h"
#include "gpu/kernels/particle_sph.h"
#include "gpu/particle_grid.h"

struct ParticleStepSetup {
  uint64_t count[4] = {0, 0, 0, 0};  // air, high explosive, soil, SPH-type
  uint64_t slots = 30;               // contact list slots a particle
  float box[6] = {0, 0, 0, 1, 1, 1};
  int32_t codes[6] = {1, 1, 1, 1, 1, 1};  // 1 reflects, else open
  const float* energy_ratio = nullptr;    // one a particle
  const float* soil = nullptr;            // four blocks of one value a grain: k, mu, c, kappa
  // SPH-type particles: their groups (types, ranges, parameters, hardening
  // curves), their sound speeds and smoothing lengths (two columns of
  // count[3]) and the pairs of the groups' curves.
  particles::SphGroupTable sph;
  const float* sph_constants = nullptr;
  std::vector<float> sph_curve_x, sph_curve_y;
};

// The host's state of the SPH-type particles for one step (SPH-type
// particle 1 first in every array; 9 values a particle for the gradients,
// 6 for the stresses, 10 columns of the count for the histories), read
// and written back by the step, with the time of the step (0 at the first
// update: no strain, reference densities set) and the energies: e1 of the
// step's stresses, the running works of the viscous, stress and pressure
// pair forces.
struct SphStepSegments {
  float *density = nullptr, *density0 = nullptr, *strain = nullptr, *gradient = nullptr,
        *stress = nullptr, *astress = nullptr, *history = nullptr, *pressure = nullptr;
  const int32_t* clamp = nullptr;  // 1 for a particle held at its place
  double time = 0.0;
  double e1 = 0.0, viscous = 0.0, work = 0.0, pressure_work = 0.0;
};

struct ParticleStepHost {
  uint32_t* inactive;      // in/out: 1 for a particle out of the step
  const uint32_t* moving;  // 1 for a particle the forces accelerate
  float* positions;        // in/out
  float* velocities;       // in/out
  float* forces;           // in; zero after the step
  float* internal_energy;  // in/out
  float* flow_spread;      // out: one a gas particle (0 where the flow phase finds no gas around)
  SphStepSegments* sph = nullptr;  // in/out with SPH-type particles
};

struct ParticleStepSums {
  // Written when energy output is asked for (classes without particles
  // untouched).
  double flow_energy[2] = {0, 0};  // air, high explosive
  double kinetic[4] = {0, 0, 0, 0};
  double soil_elastic = 0.0;
  double momentum[4][3] = {};
  // Every step.
  int64_t collisions = 0;
  double soil_friction = 0.0, soil_damping = 0.0;  // accumulated dissipation
  double face_work = 0.0;                          // of this step
  double step_limit = 1e20;  // grain bound of this step: 0.5 sqrt(m / K), K the contact stiffnesses
  uint64_t list_overflows = 0;                     // particles whose contact list overflowed
};

class ParticleDeviceStep {
 public:
  // counting: plans the device memory only (the set-up's counting pass);
  // such an object is not stepped.
  explicit ParticleDeviceStep(const ParticleStepSetup& setup, bool counting = false);
  ~ParticleDeviceStep();
  ParticleDeviceStep(const ParticleDeviceStep&) = delete;
  ParticleDeviceStep& operator=(const ParticleDeviceStep&) = delete;

  void step(const ParticleStepHost& host, double previous_step, double time_step,
            bool energy_output, ParticleStepSums& sums);

  const ParticleStepSetup& setup() const { return setup_; }
  // The megabytes planned by counting objects since the last call.
  static int64_t planned_megabytes();
  // Device bytes the object asked for (planned or allocated).
  uint64_t device_bytes() const { return device_bytes_; }
  uint64_t cell_capacity() const { return capacity_; }
  bool dynamic_grid() const { return dynamic_grid_; }
  uint64_t active_gas() const { return active_gas_; }
  const particles::ParticleGridParams& grid() const { return grid_; }

 private:
  template <typename T>
  T* device_array(uint64_t count, int32_t line);
  void fill_grid(const ParticleGridShape& shape);
  void sph_step(const ParticleStepHost& host, double previous_step, double time_step);

  ParticleStepSetup setup_;
  uint64_t n_ = 0, gas_ = 0, soil_ = 0, sph_ = 0, capacity_ = 3;
  ParticleGridSizes sizes_;
  particles::ParticleGridParams grid_{};
  bool dynamic_grid_ = true, first_step_ = true;
  uint64_t active_gas_ = 0;
  int64_t step_index_ = 0;
  std::vector<void*> blocks_;
  std::vector<float> grain_values_;  // step bounds and kinetic energies of the grains
  uint64_t device_bytes_ = 0;
  bool counting_ = false;
  CachedAllocator allocator_;
  // Device arrays.
  particles::Vec4 *pos_ = nullptr, *vel_ = nullptr, *work_pos_ = nullptr, *work_vel_ = nullptr,
                  *flow_ = nullptr, *accelerated_ = nullptr;
  uint32_t *inactive_ = nullptr, *moving_ = nullptr, *hash_ = nullptr, *index_ = nullptr,
           *start_ = nullptr, *end_ = nullptr, *collided_ = nullptr, *marks_ = nullptr,
           *list_full_ = nullptr;
  int32_t *list_ = nullptr, *partner_ = nullptr;
  float *force_ = nullptr, *ratio_ = nullptr, *eint_in_ = nullptr, *eint_out_ = nullptr,
        *flow_spread_ = nullptr, *flow_kinetic_ = nullptr, *gas_kinetic_ = nullptr,
        *kinetic_soil_ = nullptr, *energy_a_ = nullptr, *energy_b_ = nullptr, *energy_c_ = nullptr,
        *step_limit_ = nullptr, *momentum_ = nullptr;
  float *soil_k_ = nullptr, *soil_mu_ = nullptr, *soil_c_ = nullptr, *soil_cap_ = nullptr;
  double* face_work_ = nullptr;
  // SPH-type arrays.
  float *sph_constants_ = nullptr, *sph_density_ = nullptr, *sph_density0_ = nullptr,
        *sph_strain_ = nullptr, *sph_gradient_ = nullptr, *sph_stress_ = nullptr,
        *sph_astress_ = nullptr, *sph_history_ = nullptr, *sph_pressure_ = nullptr,
        *sph_curve_x_ = nullptr, *sph_curve_y_ = nullptr;
  uint32_t* sph_clamped_ = nullptr;
  double* sph_energy_ = nullptr;
  std::vector<uint32_t> sph_clamped_host_;
  std::vector<double> sph_energy_host_;
};
