// SPH-type particles in arrays of their own, for the unit tests: `before`
// particles of other kinds, then n SPH-type particles of one sub-domain.
// Every value starts at 0 but the masses (1); the view addresses the
// arrays. A test sets the materials (params, 3 materials of 100 values),
// the sub-domain record (isph), the sound speeds and smoothing lengths
// (cmat) in place: the arrays are never resized.
#pragma once

#include <cstdint>
#include <vector>

#include "particles/particle_sph_update.h"

struct SphArrays {
  SphArrays(int32_t n, int32_t before) {
    const int32_t total = before + n;
    coord.assign(4 * total, 0.0f);
    velo.assign(4 * total, 0.0f);
    force.assign(4 * total, 0.0f);
    mass.assign(total, 1.0f);
    leak.assign(total, 0);
    clamp.assign(total, 0);
    pressure.assign(total, 0.0f);
    cmat.assign(2 * n, 0.0f);
    density.assign(n, 0.0f);
    density0.assign(n, 0.0f);
    strain.assign(n, 0.0f);
    gradient.assign(9 * n, 0.0f);
    stress.assign(6 * n, 0.0f);
    astress.assign(6 * n, 0.0f);
    hist.assign(10 * n, 0.0f);
    params.assign(300, 0.0);
    isph.assign(100, 0);
    isph[3] = n;  // the sub-domain's particles 1..n
    a.first = before + 1;
    a.count = n;
    a.coord = coord.data();
    a.velo = velo.data();
    a.mass = mass.data();
    a.leak = leak.data();
    a.clamp = clamp.data();
    a.force = force.data();
    a.pressure = pressure.data();
    a.cmat = cmat.data();
    a.density = density.data();
    a.density0 = density0.data();
    a.strain_rate = strain.data();
    a.gradient = gradient.data();
    a.stress = stress.data();
    a.astress = astress.data();
    a.hist = hist.data();
    a.isph = isph.data();
    a.subdomains = 1;
    a.params = params.data();
    a.param_width = 100;
  }
  std::vector<float> coord, velo, force, mass, pressure, cmat, density, density0, strain, gradient, stress, astress,
      hist;
  std::vector<int32_t> leak, clamp, isph;
  std::vector<double> params;
  SphParticles a;
};
