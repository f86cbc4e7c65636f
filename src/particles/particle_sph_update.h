// The SPH-type particles of the particle domain in one step: cell grid,
// densities and volumetric strain increments, velocity gradients, the
// stress update of their materials, the artificial stress against tensile
// instability, and the pair forces added to the particle forces.
//
// Every pass works per particle over its neighbours, taken in a fixed
// order (the 27 cells around its own, x outermost and z innermost, each
// cell in descending particle order), and writes that particle's values
// only: the results are the same on any number of threads. A pair's force
// is evaluated from the particle with the higher number, so the two
// particles of a pair feel exactly opposite forces.
#pragma once

#include <cstdint>
#include <vector>

#include "particles/particle_sph_materials.h"

// Cubic spline kernel of support h and its derivative along r.
double sph_kernel(double r, double h);
double sph_kernel_slope(double r, double h);

// The cell grid of a step: counts, sizes and corners.
struct SphGrid {
  int32_t count[3] = {1, 1, 1};
  double size[3] = {}, lower[3] = {}, upper[3] = {};
};

// The energy terms of a step: e1 the elastic energy of the deviatoric
// stress (anew each step); visc, work and pressure running totals of the
// work of the viscous, the stress and the pressure pair forces (the
// caller keeps them between steps). The pressure forces' work is what the
// particles store by their compression: the estimate V p^2/(2 K) from
// each particle's own pressure misses most of it where the summed density
// is low (free surfaces, walls), and energy would seem to come from
// nowhere.
struct SphEnergies {
  double e1 = 0.0, visc = 0.0, work = 0.0, pressure = 0.0;
};

// The passes one at a time (sph_particle_step runs them in order), for
// the tests. sph_bin_particles must run first; box is the domain box
// (x0, y0, z0, x1, y1, z1) and particles the number of all particles of
// the domain, which bounds the cell count. sph_densities takes the
// particles' earlier positions back along their velocities over
// last_step, the step of the move that brought them where they stand.
SphGrid sph_bin_particles(const SphParticles& a, const double box[6], int32_t particles);
void sph_densities(const SphParticles& a, double last_step, double time);
void sph_velocity_gradient(const SphParticles& a);
void sph_artificial_stress(const SphParticles& a);
void sph_particle_forces(const SphParticles& a, double mid_step, SphEnergies& e);

// One step of the SPH-type particles: adds their pair forces to their
// forces, advances their stress, and updates the energies (e1 anew, the
// works accumulated). The forces of the step from elsewhere (gravity,
// contact) must be in the particle forces already: the works are taken
// with the velocities the integration will give (velocity step mid_step).
// dt is the step being taken; last_step the one of the last move (the
// previous time step), over which the volumetric strain increment is the
// density change and the metal's and concrete's strain is taken: the two
// differ when the step changes.
SphGrid sph_particle_step(const SphParticles& a, const double box[6], int32_t particles, double dt, double last_step,
                          double mid_step, double time, SphEnergies& e);

// The rows of the SPH sensors ("sph_sensor.out") at a history output. The
// history output runs before the particles move, when the SPH-type
// pressures and stresses are still those the update of the step before
// computed; so it leaves its row writer here, and the particle update
// writes the rows right after the SPH-type pass of the same step (from the
// positions the row shows), or at its end in a step without that pass: a
// row at time t holds the state at t, as the element rows do.
inline void (*pending_sph_sensor_rows)() = nullptr;
// Writes the pending rows, if any, and clears them.
void write_pending_sph_sensor_rows();

// The device takes the SPH-type pass and the motion of a step in one call,
// so the rows cannot be written between them. Before the call,
// keep_sph_sensor_motion keeps the SPH-type particles' positions and
// velocities (4 + 4 floats a particle) when rows are pending and answers
// true; else it writes what is pending and answers false. After the call,
// write_sph_sensor_rows_before_motion writes the pending rows with the kept
// positions and velocities in place of the moved ones, then puts the moved
// ones back: a row shows its particle where the step started, with the
// pressure and stress the pass computed there, as on the host.
bool keep_sph_sensor_motion(const SphParticles& a, std::vector<float>& kept);
void write_sph_sensor_rows_before_motion(const SphParticles& a, std::vector<float>& kept);

// The densities of the SPH-type particles where they stand before the first
// step, for the result state of time 0 (the step computes them again, to the
// same bits, from the same positions).
void sph_densities_before_first_step();

// View of the SPH-type particles in the particle segments of the model.
SphParticles sph_particle_segments();

// The segments of the SPH-type particles (n particles in all, sph of them
// SPH-type), created with the other particle segments when there are any.
void create_sph_segments(int64_t n, int64_t sph);
