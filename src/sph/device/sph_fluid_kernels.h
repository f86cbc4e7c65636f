// Launch functions of the SPH fluid kernels: the neighbour grid (bounding
// box split, cell numbers, reorder and cell tables), the classic density
// and momentum sums, the integration halves of the leapfrog and symplectic
// schemes with their ghost mirrors, and the emitter. Each launches one
// thread per particle in blocks of 256 on the default stream, checks the
// launch under its label, waits for the device and checks the wait; any
// failure ends the run (gpu/cuda_checks.h).
//
// Kernels read the module's arrays through one record of device pointers
// (SphKernelArrays); the cell-sorted copies stand where a device would read
// through the texture cache.
#pragma once

#include <cstdint>
#include <vector>

#include "sph/device/sph_device_types.h"

struct SphKernelArrays {
  SphVec4* pos = nullptr;
  SphVec4* vel = nullptr;
  SphVec4* vel_old = nullptr;
  float* rho = nullptr;
  float* rho_old = nullptr;
  float* pressure = nullptr;
  float* energy = nullptr;
  float* energy_old = nullptr;
  float* sound_speed = nullptr;
  float* density_rate = nullptr;
  float* energy_rate = nullptr;
  SphVec4* force = nullptr;
  SphVec4* external_force = nullptr;
  SphVec4* xsph_sum = nullptr;
  int32_t* ghost = nullptr;
  uint32_t* state = nullptr;
  uint32_t* material_index = nullptr;
  float* property_table = nullptr;
  float* lighting_time = nullptr;
  float* reduce_buffer = nullptr;
  float* split_x = nullptr;
  float* split_y = nullptr;
  float* split_z = nullptr;
  uint32_t* hash = nullptr;
  uint32_t* particle_index = nullptr;
  uint32_t* cell_start = nullptr;
  uint32_t* cell_end = nullptr;
  SphVec4* sorted_pos = nullptr;
  SphVec4* sorted_vel = nullptr;
  float* sorted_rho = nullptr;
  float* sorted_pressure = nullptr;
  float* sorted_energy = nullptr;
  float* sorted_sound_speed = nullptr;
  uint32_t* sorted_state = nullptr;
  uint32_t* sorted_material = nullptr;
  float* viscosity_switch = nullptr;  // symplectic scheme only
  // Godunov scheme only: the gradients of vx, vy, vz and the density, three
  // floats per particle in cell order.
  float* grad_vx = nullptr;
  float* grad_vy = nullptr;
  float* grad_vz = nullptr;
  float* grad_rho = nullptr;
  // Renormalized Classic only: the renormalization matrix (diagonal and
  // upper entries, xy yz xz; then its inverse) and the corrected density
  // gradient, three floats per particle in cell order, and the free-surface
  // indicator (smallest eigenvalue) per particle.
  float* renorm_diag = nullptr;
  float* renorm_upper = nullptr;
  float* density_gradient = nullptr;
  float* free_surface = nullptr;
  // ALE-SPH only: the positions at the start of the step, the particle
  // volume m / rho and its start value.
  SphVec4* pos_old = nullptr;
  float* ale_volume = nullptr;
  float* ale_volume_old = nullptr;
  // Solid SPH only: the deviatoric stress (xx, yy, zz, 0 and xy, yz, xz, 0),
  // its start-of-step values and its cell-sorted copy; the artificial
  // stress in cell order; the strain and rotation rates of the step; the
  // plastic strain, equivalent stress, JH ceramic state (bulking pressure,
  // last equivalent stress, damage, -) and solid failure flag; the total
  // stress in six blocks of N for the host.
  SphVec4* stress_a = nullptr;
  SphVec4* stress_b = nullptr;
  SphVec4* stress_a_old = nullptr;
  SphVec4* stress_b_old = nullptr;
  SphVec4* sorted_stress_a = nullptr;
  SphVec4* sorted_stress_b = nullptr;
  SphVec4* art_stress_a = nullptr;
  SphVec4* art_stress_b = nullptr;
  SphVec4* strain_rate_a = nullptr;
  SphVec4* strain_rate_b = nullptr;
  SphVec4* rotation_rate = nullptr;
  float* plastic_strain = nullptr;
  float* effective_stress = nullptr;
  SphVec4* jh_state = nullptr;
  uint32_t* solid_fail = nullptr;
  float* packed_stress = nullptr;
  uint32_t n_particles = 0;
  uint32_t n_cells = 0;
};

// The clock of a step: its size, the previous size, the time at its start.
struct SphStepClock {
  float dt = 0.0f;
  float dt_prev = 0.0f;
  float time = 0.0f;
};

// One launch as started: its label, the dimension of the instance run (0
// for a kernel without instances, or when the dimension has none and
// nothing was started), grid and block. Tests point sph_launch_journal at a
// list to see the launches of a step in order.
struct SphLaunchRecord {
  const char* label = "";
  uint32_t instance = 0;
  bool started = false;
  uint32_t grid = 0;
  uint32_t block = 0;
};
inline thread_local std::vector<SphLaunchRecord>* sph_launch_journal = nullptr;

// Neighbour grid.
void launch_sph_split_pos(const SphKernelArrays& a, float centre_x, float centre_y, float centre_z);
// Uploads the step's grid block, then numbers the cells of the particles.
void launch_sph_calculate_hash(const SphKernelArrays& a, const SphGridParams& grid_params);
// Clears both cell tables, then fills them and the sorted copies.
void launch_sph_reorder_and_cell_start(const SphKernelArrays& a);
// Refreshes the sorted density, pressure and sound speed.
void launch_sph_sort_density(const SphKernelArrays& a);

// Interaction sums (instances by dimension: 1, 2, any other 3).
void launch_sph_density(const SphKernelArrays& a, int32_t dimension);
// Clear reduce_buffer, then the classic sums of every rate.
void launch_sph_momentum(const SphKernelArrays& a, float dt, int32_t dimension);
// Clear reduce_buffer, then the sums of the surface-tension or the
// multifluid formulation (their unit uploads the step's grid block first).
void launch_sph_momentumST(const SphKernelArrays& a, const SphGridParams& grid_params, float dt,
                           int32_t dimension);
void launch_sph_momentum_multifluid(const SphKernelArrays& a, const SphGridParams& grid_params, float dt,
                                    int32_t dimension);
// The Godunov scheme (blocks of 128; its unit uploads the step's grid block
// first): the gradients of velocity and density in cell order, then the
// pair Riemann problems (clears reduce_buffer first).
void launch_sph_gradient(const SphKernelArrays& a, const SphGridParams& grid_params, int32_t dimension);
void launch_sph_momentum_godunov(const SphKernelArrays& a, const SphGridParams& grid_params, float dt,
                                 int32_t dimension);
// Renormalized Classic (its unit uploads the step's grid block with the
// first launch): the matrix, its smallest eigenvalue, its inverse (2 and 3
// dimensions only), the corrected density gradient, then the rates (clears
// reduce_buffer first).
void launch_sph_renormalized(const SphKernelArrays& a, const SphGridParams& grid_params, int32_t dimension);
void launch_eigen_symmetric_matrix(const SphKernelArrays& a);
void launch_inverse_symmetric_matrix(const SphKernelArrays& a, int32_t dimension);
void launch_sph_density_grad_renormalized(const SphKernelArrays& a, int32_t dimension);
void launch_sph_momentum_renormalized(const SphKernelArrays& a, float dt, int32_t dimension);
// ALE-SPH (its unit uploads the step's grid block first): the rates
// (clears reduce_buffer first), and the two halves of its integration, each
// followed by its ghost mirror when symmetry_plane > 0 (instances for
// dimensions 2 and 3 only).
void launch_sph_riemann(const SphKernelArrays& a, const SphGridParams& grid_params, float dt, int32_t dimension);
void launch_sph_integration_riemann1(const SphKernelArrays& a, const SphGridParams& grid_params,
                                     const SphStepClock& clock, int32_t dimension, int32_t symmetry_plane);
void launch_sph_integration_riemann2(const SphKernelArrays& a, const SphGridParams& grid_params,
                                     const SphStepClock& clock, int32_t dimension, int32_t symmetry_plane);
// The two-dimensional module's sums (clears reduce_buffer first; its unit
// uploads the step's grid block).
void launch_sph2D_momentum(const SphKernelArrays& a, const SphGridParams& grid_params, float dt);
// Clear reduce_buffer, then the symplectic acceleration.
void launch_sph_acceleration(const SphKernelArrays& a, float dt, int32_t dimension);

// Integration (instances for dimensions 2 and 3 only; nothing runs for any
// other), each followed by its ghost mirror when symmetry_plane > 0.
void launch_sph_integration_step1(const SphKernelArrays& a, const SphStepClock& clock, int32_t dimension,
                                  int32_t symmetry_plane);
void launch_sph_integration_step2(const SphKernelArrays& a, const SphStepClock& clock, int32_t dimension,
                                  int32_t symmetry_plane);
void launch_sph_integration_density(const SphKernelArrays& a, const SphStepClock& clock, int32_t dimension,
                                    int32_t symmetry_plane);
void launch_sph_integration_acc(const SphKernelArrays& a, const SphStepClock& clock, int32_t dimension,
                                int32_t symmetry_plane);

void launch_sph_emitter(const SphKernelArrays& a, const SphStepClock& clock);

// Solid SPH (its unit uploads the step's grid block with the flux): the two
// leapfrog halves (dimensions 2 and 3 only), the artificial stress in cell
// order, the flux sums (clears reduce_buffer first), the co-rotational
// stress update, the material update with pressure and sound speed
// (dimensions 2 and 3 only), the step estimates and the six-block stress.
void launch_sph_step1(const SphKernelArrays& a, const SphStepClock& clock, int32_t dimension);
void launch_sph_step2(const SphKernelArrays& a, const SphStepClock& clock, int32_t dimension);
void launch_sph_artificial_stress(const SphKernelArrays& a, int32_t dimension);
void launch_sph_flux(const SphKernelArrays& a, const SphGridParams& grid_params, float dt, int32_t dimension);
void launch_sph_jaumann(const SphKernelArrays& a, float dt, int32_t dimension);
void launch_sph_material(const SphKernelArrays& a, const SphStepClock& clock, int32_t dimension);
void launch_sph_time_step(const SphKernelArrays& a);
void launch_pack_stress(const SphKernelArrays& a);

// The water entry lab's unit: the Renormalized Classic twins (Wendland C2
// kernel, every matrix kept, the x-z plane in two dimensions), the cell
// numbers (which upload the lab's block, its only upload), and the
// leapfrog twins with the basin's absorbing layers and walls (dimensions 2
// and 3 only; each followed by its ghost mirror when symmetry_plane > 0).
namespace wel {
void launch_sph_renormalized(const SphKernelArrays& a, const SphGridParams& grid_params, int32_t dimension);
void launch_eigen_symmetric_matrix(const SphKernelArrays& a);
void launch_inverse_symmetric_matrix(const SphKernelArrays& a, int32_t dimension);
void launch_sph_density_grad_renormalized(const SphKernelArrays& a, int32_t dimension);
void launch_sph_momentum_renormalized(const SphKernelArrays& a, float dt, int32_t dimension);
void launch_sph_calculate_hash(const SphKernelArrays& a, const SphWaterEntryParams& block);
void launch_sph_integration_step1(const SphKernelArrays& a, const SphStepClock& clock, int32_t dimension,
                                  int32_t symmetry_plane);
void launch_sph_integration_step2(const SphKernelArrays& a, const SphStepClock& clock, int32_t dimension,
                                  int32_t symmetry_plane);
// Clears the unit's block, as a device holds it before any upload.
void clear_block();
// The absorbing factor of a position: 1 outside the layers of the faces of
// code 1, min(1, sin^2(pi d / 2L)) at distance d < L = 20 layer_spacing
// from the nearest one (the y faces not in the x-z plane of a planar lab;
// the top face never).
__host__ __device__ inline bool face_has_code(float code, int32_t wanted) {
  return static_cast<int32_t>(code) == wanted;
}
__host__ __device__ inline float absorbing_factor(const SphWaterEntryParams& b, float x, float y, float z,
                                                  bool planar) {
  float d = 1e15f;
  if (face_has_code(b.face_code_x_min, 1)) d = fminf(d, fabsf(x - b.basin_x_min));
  if (face_has_code(b.face_code_x_max, 1)) d = fminf(d, fabsf(x - b.basin_x_max));
  if (!planar && face_has_code(b.face_code_y_min, 1)) d = fminf(d, fabsf(y - b.basin_y_min));
  if (!planar && face_has_code(b.face_code_y_max, 1)) d = fminf(d, fabsf(y - b.basin_y_max));
  if (face_has_code(b.face_code_z_min, 1)) d = fminf(d, fabsf(z - b.basin_z_min));
  const float layer = 20.0f * b.layer_spacing;
  if (!(d < layer)) return 1.0f;
  const float s = sinf(3.14159265f * d / (2.0f * layer));
  return fminf(1.0f, s * s);
}
}  // namespace wel
