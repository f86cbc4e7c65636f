// *SPH_WATER_ENTRY_LAB: a rectangular basin of water (metres, kilograms,
// seconds), still or carrying a wave, that a structure of the model meets.
// The set-up checks the command, fills the basin on a lattice below the
// free surface, gives each particle the wave's velocity, lists the
// structure's contact faces and nodes, removes the particles inside the
// structure, writes the run-report section "[ WATER ENTRY LAB (SPH) ]" and
// creates the water-entry module.
#pragma once

#include <cstdint>

// Wave of the basin. code: 0 none, 1 "STOKES", 2 "AIRY" (both still water
// at rest), 3 "fcn" (functions of the point), 4 "BOUSSINESQ" and
// 5 "LAITONE" (solitary waves of height h with the crest at x0).
struct WaterEntryWave {
  int32_t code = 0;
  double height = 0.0;
  double crest = 0.0;
  int32_t functions[4] = {};  // fcn: curve records of u, v, w and the level (0: none)
  double depth = 0.0;
  double gravity = 0.0;
};

// Free-surface height eta(x, y) above the still water level.
double wave_elevation(const WaterEntryWave& w, double x, double y);

// Velocity (u, v, w) of the wave at (x, y, z), z = 0 the still surface.
void wave_velocity(const WaterEntryWave& w, double x, double y, double z, double velocity[3]);

// The lattice of the basin (length, width 0 for a two-dimensional lab in
// the x-z plane, depth) for about `target` particles under the wave's
// surface.
struct WaterEntryLattice {
  bool two_d = false;
  int32_t nx = 1, ny = 1, nz = 1;
  double dx = 0.0, dy = 1.0, dz = 0.0;
  double surface_max = 0.0;
  float h = 0.0f;
};
WaterEntryLattice water_entry_lattice(const WaterEntryWave& w, double length, double width, int32_t target);

// The set-up, called by sph_setup for the deck's one *SPH_WATER_ENTRY_LAB.
void sph_water_entry_lab_setup();
