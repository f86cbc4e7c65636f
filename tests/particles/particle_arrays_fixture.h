// Particles of the four kinds in arrays of their own, for the unit tests of
// the phases of the particle update: every particle in use and active,
// mass 1, radius 0.1, at rest at the origin; one flow cell. A test places
// the particles and sets what else it needs in place (the arrays are never
// resized but by flow_cells).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "particles/particle_step.h"

struct PhaseParticles {
  explicit PhaseParticles(int32_t air, int32_t he, int32_t soil, int32_t sph, int32_t slots = 30) {
    const int32_t n = air + he + soil + sph;
    coord.assign(4 * n, 0.0f);
    velo.assign(4 * n, 0.0f);
    force.assign(4 * n, 0.0f);
    fforce.assign(4 * n, 0.0f);
    dforce.assign(4 * n, 0.0f);
    mass.assign(n, 1.0f);
    rad.assign(n, 0.1f);
    xi.assign(n, 0.0f);
    eint.assign(n, 0.0f);
    leak.assign(n, 0);
    active.assign(n, 1);
    clamp.assign(n, 0);
    collide.assign(n, 0);
    edet.assign(5 * n, 0.0f);
    tdet.assign(n, 1e20f);
    fdet.assign(n, 0);
    cinit.assign(5 * n, 0.0f);
    ini.assign(3 * n, 0.0f);
    element.assign(2 * n, 0);
    cmat.assign(4 * std::max(soil, 1), 0.0f);
    clist.assign(static_cast<size_t>(slots) * n, 0);
    cdisp.assign(3 * static_cast<size_t>(slots) * n, 0.0f);
    mdisp.assign(3 * static_cast<size_t>(slots) * n, 0.0f);
    start.assign(n + 2, 0);
    list.assign(n + 1, 0);
    cell_mass.assign(2, 0.0f);
    cell_velocity.assign(4, 0.0f);
    cell_pressure.assign(1, 0.0f);
    a.count[1] = air;
    a.count[2] = he;
    a.count[3] = soil;
    a.count[4] = sph;
    a.coord = coord.data();
    a.velo = velo.data();
    a.mass = mass.data();
    a.rad = rad.data();
    a.xi = xi.data();
    a.eint = eint.data();
    a.leak = leak.data();
    a.active = active.data();
    a.clamp = clamp.data();
    a.collide = collide.data();
    a.edet = edet.data();
    a.tdet = tdet.data();
    a.fdet = fdet.data();
    a.cinit = cinit.data();
    a.force = force.data();
    a.fforce = fforce.data();
    a.dforce = dforce.data();
    a.ini_coord = ini.data();
    a.element = element.data();
    a.cmat_soil = cmat.data();
    a.soil_rows = std::max(soil, 1);
    a.slots = slots;
    a.clist = clist.data();
    a.cdisp = cdisp.data();
    a.mdisp = mdisp.data();
    a.bucket_start = start.data();
    a.bucket_list = list.data();
    a.cells[0] = a.cells[1] = a.cells[2] = 1;
    a.cell_mass = cell_mass.data();
    a.cell_velocity = cell_velocity.data();
    a.cell_pressure = cell_pressure.data();
  }
  void place(int32_t p, double x, double y, double z, double vx = 0, double vy = 0, double vz = 0) {
    float* c = a.x(p);
    float* v = a.v(p);
    c[0] = static_cast<float>(x);
    c[1] = static_cast<float>(y);
    c[2] = static_cast<float>(z);
    c[3] = rad[p - 1];
    v[0] = static_cast<float>(vx);
    v[1] = static_cast<float>(vy);
    v[2] = static_cast<float>(vz);
    v[3] = mass[p - 1];
  }
  // Grain constants of every soil particle: stiffness, friction, damping, cap.
  void grains(double k, double mu, double c, double cap) {
    const int32_t rows = a.soil_rows;
    for (int32_t i = 0; i < rows; ++i) {
      cmat[i] = static_cast<float>(k);
      cmat[rows + i] = static_cast<float>(mu);
      cmat[2 * rows + i] = static_cast<float>(c);
      cmat[3 * rows + i] = static_cast<float>(cap);
    }
  }
  // nx x ny x nz flow cells in place of the one.
  void flow_cells(int32_t nx, int32_t ny, int32_t nz) {
    const size_t cells = static_cast<size_t>(nx) * ny * nz;
    cell_mass.assign(2 * cells, 0.0f);
    cell_velocity.assign(4 * cells, 0.0f);
    cell_pressure.assign(cells, 0.0f);
    a.cells[0] = nx;
    a.cells[1] = ny;
    a.cells[2] = nz;
    a.cell_mass = cell_mass.data();
    a.cell_velocity = cell_velocity.data();
    a.cell_pressure = cell_pressure.data();
  }
  ParticleBuckets buckets() {
    ParticleBuckets b;
    b.start = start.data();
    b.list = list.data();
    return b;
  }
  double kinetic() const {
    double k = 0.0;
    for (int32_t p = 1; p <= a.total(); ++p) {
      const float* v = a.v(p);
      k += 0.5 * mass[p - 1] * (double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2]);
    }
    return k;
  }
  std::vector<float> coord, velo, force, fforce, dforce, mass, rad, xi, eint, edet, tdet, cinit, ini, cmat, cdisp,
      mdisp, cell_mass, cell_velocity, cell_pressure;
  std::vector<int32_t> leak, active, clamp, collide, fdet, element, clist, start, list;
  ParticleArrays a;
};
