// The per-particle fields that a result state stores beside the particle
// positions: the output velocity (ip_pdomain_vout), the gas pressure at the
// particle (ip_pdomain_pres) and the burned fraction of the high-explosive
// particles (ip_pdomain_bout).
//
// Two passes, run before each result state while the domain is active:
// - the bucket pass averages the gas velocities over a grid of half the
//   particle bucket grid and interpolates them back to the gas particles;
//   soil and SPH-type particles report their own velocity;
// - the cell pass bins every particle into cells of about 50 particles,
//   forms each cell's gas pressure from the thermal part of the gas kinetic
//   energy over the free volume with a dense-gas factor of the cell's gas
//   volume fraction, averages the cells onto their corner nodes and
//   interpolates the pressure back to the air, high-explosive and soil
//   particles. SPH-type particles keep the pressure of their own update
//   (stored by global particle number) and the velocity of the bucket pass.
#pragma once

#include <cstdint>

// The dense-gas factor 1 + 2.4 eta + 18 eta^2 + 15 eta^3 of a gas whose
// particles fill the volume share eta: the pressure of the particles'
// thermal motion times it is the gas pressure that the cell pass and the
// particle sensors report, and the still air of the set-up stands at one
// atmosphere by it.
double dense_gas_factor(double eta);

// The particle data the passes read and write; pointers address particle 1
// (global particle number), counts are the slot counts of the four kinds.
struct ParticleFieldArrays {
  int32_t count[5] = {};         // index 1..4: air, high explosive, soil, SPH-type
  double box[6] = {};            // the domain box x0, y0, z0, x1, y1, z1
  int32_t buckets[3] = {1, 1, 1};  // the particle bucket grid (idata words 10..12)
  const float* coord = nullptr;  // x, y, z, radius per particle
  const float* velo = nullptr;   // vx, vy, vz, (unused) per particle
  const float* mass = nullptr;
  const int32_t* leak = nullptr;
  const float* cinit = nullptr;  // 5 per particle; value 3 the unburned fraction
  float* vout = nullptr;         // 4 per particle, first three written
  float* pres = nullptr;         // 1 per particle
  float* bout = nullptr;         // 1 per particle

  int32_t total() const { return count[1] + count[2] + count[3] + count[4]; }
};

// The cell grid of the cell pass for a domain box and N particles: about 50
// particles a cell, at least one cell each way.
struct ParticleCellGrid {
  double lo[3] = {};     // lower corner of the widened box
  double size[3] = {};   // cell sizes
  int32_t count[3] = {1, 1, 1};
  int64_t cells() const { return int64_t{count[0]} * count[1] * count[2]; }
  int64_t nodes() const { return int64_t{count[0] + 1} * (count[1] + 1) * (count[2] + 1); }
};
ParticleCellGrid particle_cell_grid(const double box[6], int32_t n);

// The bucket pass: output velocities.
void particle_output_velocities(const ParticleFieldArrays& a);

// The cell pass: pressures of the air, high-explosive and soil particles
// and the burned fractions.
void particle_output_cell_fields(const ParticleFieldArrays& a);

// View of the particle segments of the model (box: the domain box).
ParticleFieldArrays particle_field_segments();

// Both passes on the particle segments of the model (result output).
void particle_result_fields();
