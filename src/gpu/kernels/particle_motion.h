// The motion kernels of the device particle step: the flow velocity of the
// gas around every gas particle, the integration of the velocities and
// positions with the faces of the domain box, and the momentum planes.
// The grid record goes by value (class starts, grid, box and face codes).
#pragma once

#include <cstdint>

#include "gpu/kernels/particle_binning.h"
#include "platform/device_api.h"

// Flow velocity of gas particle k (storage index), from the active gas
// particles in the 5 x 5 x 5 cells around it, itself left out: the mass
// average u into flow_vel[k] (u, 0); flow_kinetic[k] = m_k |u|^2 / 2;
// flow_spread[k] = the mean of |v_j - u|^2. Nothing is written for a
// particle without active gas around it (or whose neighbours have no mass).
// Reads the binning's sorted copies, index and cell ranges.
void launch_flow(const uint32_t* inactive, const uint32_t* cell_start, const uint32_t* cell_end,
                 const particles::Vec4* sorted_positions, const particles::Vec4* sorted_velocities,
                 const uint32_t* index, particles::Vec4* flow_vel, float* flow_spread,
                 float* flow_kinetic, const particles::ParticleGridParams& grid, uint64_t n,
                 cudaStream_t stream);

// The arrays of the integration, in storage order. `moving` is 1 for a
// particle that the forces accelerate (active, with mass); `force` holds
// four floats a particle (fx, fy, fz, unused; null when the velocities are
// already updated: positions and faces only); `face_work` receives the
// energy each particle gave to the faces of the box in this step.
struct ParticleMoveArrays {
  uint32_t* inactive;
  const uint32_t* moving;
  particles::Vec4* positions;
  particles::Vec4* velocities;
  const float* force;
  double* face_work;
};

// One integration step, as the host's: v += mid_step F / m for a moving
// particle, x += time_step v; then the faces of the box, axis by axis: an
// open face (code other than 1) marks the particle left; a reflecting face
// mirrors a gas or soil particle, stops an SPH-type one (its normal kinetic
// energy to the face work), and holds an active soil grain less than its
// radius beyond it (the grain springs push it back); then every position
// not so held is clamped into the box.
void launch_update_coord(const ParticleMoveArrays& a, const particles::ParticleGridParams& grid,
                         double time_step, double mid_step, uint64_t n, cudaStream_t stream);

// momentum planes (m vx of all particles, then m vy, then m vz), zero for
// inactive particles.
void launch_energy_momentum(const uint32_t* inactive, const particles::Vec4* velocities,
                            float* momentum, uint64_t n, cudaStream_t stream);
