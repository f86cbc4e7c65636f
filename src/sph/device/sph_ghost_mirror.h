// The ghost mirror of the SPH fluid kernels: a ghost particle copies its
// parent's values, its four-value records mirrored at the symmetry plane.
// Device code files only.
#pragma once

#include <cstdint>

#include "sph/device/sph_fluid_kernels.h"

// A four-value record of the parent, mirrored at the symmetry plane (the
// fourth value, a smoothing length or a mass, unchanged).
__device__ inline SphVec4 sph_mirror(SphVec4 v, int32_t plane) {
  if (plane == 1) v.x = -v.x;
  if (plane == 2) v.y = -v.y;
  if (plane == 3) v.z = -v.z;
  return v;
}

// The parent (0-based) of ghost i, or -1 when i is no ghost or removed.
__device__ inline int64_t sph_ghost_parent(const SphKernelArrays& a, uint32_t i) {
  if (i >= a.n_particles || sph_is_removed(a.state[i]) || a.ghost[i] < 1) return -1;
  return a.ghost[i] - 1;
}

__device__ inline void sph_mirror_scalars(const SphKernelArrays& a, uint32_t i, int64_t j) {
  a.rho[i] = a.rho[j];
  a.energy[i] = a.energy[j];
  a.pressure[i] = a.pressure[j];
  a.sound_speed[i] = a.sound_speed[j];
}

// The thread's ghost after a first half step: its parent's mirrored
// velocity and previous velocity, densities, energies, pressure and sound
// speed.
__device__ inline void sph_mirror_half_step(const SphKernelArrays& a, int32_t plane) {
  const uint32_t i = sph_thread_index();
  const int64_t j = sph_ghost_parent(a, i);
  if (j < 0) return;
  a.vel[i] = sph_mirror(a.vel[j], plane);
  a.vel_old[i] = sph_mirror(a.vel_old[j], plane);
  sph_mirror_scalars(a, i, j);
  a.rho_old[i] = a.rho_old[j];
  a.energy_old[i] = a.energy_old[j];
}

// The thread's ghost after a second half step: its parent's mirrored
// position and velocity, densities, energy, pressure and sound speed.
__device__ inline void sph_mirror_full_step(const SphKernelArrays& a, int32_t plane) {
  const uint32_t i = sph_thread_index();
  const int64_t j = sph_ghost_parent(a, i);
  if (j < 0) return;
  a.pos[i] = sph_mirror(a.pos[j], plane);
  a.vel[i] = sph_mirror(a.vel[j], plane);
  sph_mirror_scalars(a, i, j);
}
