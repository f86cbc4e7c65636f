// The SPH-type particle kernels run over the particles of an SphArrays
// (tests/particles/sph_particle_arrays.h): the same particles on the device,
// their contact list built by brute force (every other SPH-type particle
// within the larger smoothing length), the results read back into arrays
// shaped as the host's, so that a test compares the two passes value by
// value.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "gpu/kernels/particle_sph.h"
#include "kernel_test_support.h"
#include "particles/sph_particle_arrays.h"

namespace particle_sph_device {

using kernel_test::DeviceArray;
using particles::Vec4;

// The curve arrays of a metal group: one hardening curve of pairs.
struct Curve {
  std::vector<float> x{0.0f}, y{0.0f};
};

struct DeviceSph {
  // Results, in the host's layouts (SPH-type particle j at j - 1).
  std::vector<float> density, density0, strain, gradient, stress, astress, history, pressure,
      force;
  std::vector<double> energy;  // 4 a particle
  std::vector<int32_t> list;
  uint64_t slots = 0;
  particles::SphGroupTable groups;

  // Groups from the host's sub-domain records; parameters narrowed.
  explicit DeviceSph(const SphArrays& h, const Curve& curve = Curve{}) : curve_(curve) {
    const SphParticles& a = h.a;
    groups.groups = a.subdomains;
    for (int32_t d = 0; d < a.subdomains; ++d) {
      const int32_t* record = a.isph + 100 * d;
      groups.type[d] = record[1];
      groups.first[d] = record[2] - 1;
      groups.last[d] = record[3] - 1;
      for (int32_t k = 1; k <= 100; ++k)
        groups.parameter[d][k - 1] = static_cast<float>(a.parameter(record[0], k));
      groups.curve_first[d] = 0;
      groups.curve_points[d] = static_cast<int32_t>(curve_.x.size());
    }
    groups.kernel_ratio = a.kernel_ratio;
    for (int32_t f = 0; f < 6; ++f) {
      groups.box[f] = a.box[f];
      groups.mirror[f] = a.mirror[f] ? 1 : 0;
    }
  }

  // The contact list of the particles as they stand in h (other classes
  // come first in storage: the list holds storage indices), with the pairs
  // that were within reach last_step earlier.
  void build_list(const SphArrays& h, double last_step = 0.0) {
    const SphParticles& a = h.a;
    const int32_t n = a.count;
    std::vector<std::vector<int32_t>> near(n);
    for (int32_t j = 1; j <= n; ++j)
      for (int32_t k = 1; k <= n; ++k) {
        if (k == j || !a.in_use(k)) continue;
        double r2 = 0.0, v2 = 0.0;
        for (int32_t c = 0; c < 3; ++c) {
          r2 += (double{a.x(j)[c]} - a.x(k)[c]) * (double{a.x(j)[c]} - a.x(k)[c]);
          v2 += (double{a.v(j)[c]} - a.v(k)[c]) * (double{a.v(j)[c]} - a.v(k)[c]);
        }
        const double reach = std::max(a.h(j), a.h(k)) + std::sqrt(v2) * last_step;
        if (r2 < reach * reach) near[j - 1].push_back(a.global(k) - 1);
      }
    slots = 1;
    for (const auto& v : near) slots = std::max<uint64_t>(slots, v.size() + 1);
    const uint64_t stride = static_cast<uint64_t>(a.global(n));
    list.assign(slots * stride, -1);
    for (int32_t j = 1; j <= n; ++j)
      for (size_t s = 0; s < near[j - 1].size(); ++s)
        list[s * stride + static_cast<uint64_t>(a.global(j) - 1)] = near[j - 1][s];
  }

  // The step's passes on the device (a list must be built): densities,
  // gradients, stresses, artificial stresses and pair forces, as
  // sph_particle_step runs them, or those of the mask given.
  static constexpr uint32_t densities = 1, gradients = 2, stresses = 4, artificial_stress = 8, forces = 16,
                            all = 31;
  void step(const SphArrays& h, double dt, double last_step, double mid_step, double time,
            uint32_t passes = all) {
    const SphParticles& a = h.a;
    const uint64_t n = static_cast<uint64_t>(a.count), offset = static_cast<uint64_t>(a.first - 1);
    std::vector<Vec4> pos(n), vel(n);
    std::vector<uint32_t> inactive(n), clamped(n);
    std::vector<float> c(n), sm(n), pressure_in(n), force_in(4 * n);
    for (uint64_t j = 0; j < n; ++j) {
      const int32_t k = static_cast<int32_t>(j) + 1;
      pos[j] = Vec4{a.x(k)[0], a.x(k)[1], a.x(k)[2], a.x(k)[3]};
      vel[j] = Vec4{a.v(k)[0], a.v(k)[1], a.v(k)[2], static_cast<float>(a.m(k))};
      inactive[j] = a.in_use(k) ? 0u : 1u;
      clamped[j] = a.clamped(k) ? 1u : 0u;
      c[j] = static_cast<float>(a.c(k));
      sm[j] = static_cast<float>(a.h(k));
      pressure_in[j] = a.p(k);
      for (int32_t q = 0; q < 4; ++q) force_in[4 * j + q] = a.force[4 * (offset + j) + q];
    }
    DeviceArray<Vec4> d_pos(pos), d_vel(vel);
    DeviceArray<uint32_t> d_inactive(inactive), d_clamped(clamped);
    DeviceArray<float> d_c(c), d_h(sm), d_density(h.density), d_density0(h.density0), d_strain(h.strain),
        d_gradient(h.gradient), d_stress(h.stress), d_astress(std::vector<float>(6 * n, 0.0f)),
        d_history(h.hist), d_pressure(pressure_in), d_force(force_in), d_cx(curve_.x), d_cy(curve_.y);
    DeviceArray<double> d_energy(4 * n, 0.0);
    DeviceArray<int32_t> d_list(list);
    particles::SphDeviceArrays d;
    d.count = n;
    d.pos = d_pos.get();
    d.vel = d_vel.get();
    d.inactive = d_inactive.get();
    d.clamped = d_clamped.get();
    d.sound_speed = d_c.get();
    d.smoothing = d_h.get();
    d.density = d_density.get();
    d.density0 = d_density0.get();
    d.strain = d_strain.get();
    d.gradient = d_gradient.get();
    d.stress = d_stress.get();
    d.astress = d_astress.get();
    d.history = d_history.get();
    d.pressure = d_pressure.get();
    d.force = d_force.get();
    d.energy = d_energy.get();
    d.list = d_list.get();
    d.list_stride = static_cast<uint64_t>(a.global(a.count));
    d.list_offset = offset;
    d.slots = slots;
    d.curve_x = d_cx.get();
    d.curve_y = d_cy.get();
    if ((passes & densities) != 0) launch_sph_densities(d, groups, last_step, time, nullptr);
    if ((passes & gradients) != 0) launch_sph_gradient(d, groups, nullptr);
    if ((passes & stresses) != 0) launch_sph_stress(d, groups, dt, last_step, nullptr);
    if ((passes & artificial_stress) != 0) launch_sph_artificial_stress(d, groups, nullptr);
    if ((passes & forces) != 0) launch_sph_forces(d, groups, mid_step, nullptr);
    cudaDeviceSynchronize();
    density = d_density.read();
    density0 = d_density0.read();
    strain = d_strain.read();
    gradient = d_gradient.read();
    stress = d_stress.read();
    astress = d_astress.read();
    history = d_history.read();
    pressure = d_pressure.read();
    force = d_force.read();
    energy = d_energy.read();
  }

  // The step's e1 and works, summed over the particles with mass.
  SphEnergies sums(const SphArrays& h) const {
    SphEnergies e;
    for (int32_t j = 0; j < h.a.count; ++j) {
      if (h.a.m(j + 1) <= 0.0) continue;
      e.e1 += energy[4 * j];
      e.visc += energy[4 * j + 1];
      e.work += energy[4 * j + 2];
      e.pressure += energy[4 * j + 3];
    }
    return e;
  }

 private:
  Curve curve_;
};

// Material 1 metal (curve 200 + 1000 ep), 2 fluid, 3 concrete or, for a
// ceramic sub-domain, ceramic; one sub-domain of the given type after two
// particles of other kinds.
inline double hardening(int32_t, double ep) { return std::max(0.0, 200.0 + 1000.0 * ep); }

struct Sph : SphArrays {
  Sph(int32_t n, int32_t type, int32_t before = 2) : SphArrays(n, before) {
    for (int32_t j = 0; j < n; ++j) {
      cmat[j] = 10.0f;
      cmat[n + j] = 2.5f;
    }
    isph[0] = type == 3 ? 1 : type == 8 ? 2 : 3;
    isph[1] = type;
    isph[2] = 1;
    // Metal: density 1, curve 1, G 1000, K 2000, no rate, no softening.
    params[0] = 1.0;
    params[6] = 1.0;
    params[14] = 1e20;
    params[42] = 1000.0;
    params[43] = 2000.0;
    // Fluid: density 1, K 50, viscosity 0.2, p_min -5.
    params[100] = 1.0;
    params[101] = 50.0;
    params[102] = 0.2;
    params[103] = -5.0;
    // Concrete (HJC), G 1e4.
    const double concrete[][2] = {{1, 2.4},  {7, 0.8},    {8, 1.6},   {9, 0.6},     {11, 30},  {12, 3},  {13, 1},
                                  {14, 0.01}, {15, 7},    {16, 10},   {17, 0.001},  {18, 800}, {19, 0.1}, {20, 0.04},
                                  {21, 1},    {22, 8.5e4}, {23, -1.7e5}, {24, 2e5}, {43, 1e4}, {44, 1e4}};
    // Ceramic (JH), G 90, no rate term, no stress filter.
    const double ceramic[][2] = {{1, 3.7},   {7, 0.93}, {8, 0.31}, {9, 0},  {10, 0.6}, {11, 0.6},
                                 {12, 1},    {13, 0.2}, {16, 1.46}, {17, 1}, {18, 0.2}, {19, 1},
                                 {20, 130},  {21, 50},  {22, 2000}, {24, 0}, {25, 2},   {43, 90}};
    if (type == 20)
      for (const auto& v : ceramic) params[200 + static_cast<int>(v[0]) - 1] = v[1];
    else
      for (const auto& v : concrete) params[200 + static_cast<int>(v[0]) - 1] = v[1];
    a.curve = hardening;
    a.kernel_ratio = 2.5;
  }
  float* x(int32_t j) { return coord.data() + 4 * (a.first + j - 2); }
  float* v(int32_t j) { return velo.data() + 4 * (a.first + j - 2); }
  float* f(int32_t j) { return force.data() + 4 * (a.first + j - 2); }
  // A jittered cubic lattice of spacing 1 from the origin, n = side^3.
  void lattice(int32_t side, double jitter) {
    int32_t j = 1;
    for (int32_t i = 0; i < side; ++i)
      for (int32_t k = 0; k < side; ++k)
        for (int32_t l = 0; l < side; ++l, ++j) {
          const int32_t at[3] = {i, k, l};
          for (int32_t c = 0; c < 3; ++c)
            x(j)[c] = static_cast<float>(at[c] + 0.5 + jitter * std::sin(1.7 * j + 2.3 * c));
        }
  }
  double box[6] = {0, 0, 0, 100, 100, 100};
};

// The materials on one particle against hand values (the stress pass
// alone, from the stored gradient, strain increment, pressure, stress and
// history).
struct OneParticle {
  Sph s;
  Curve curve;
  explicit OneParticle(int32_t type) : s(1, type) {
    curve.x = {0.0f, 1.0f};
    curve.y = {200.0f, 1200.0f};
  }
  DeviceSph run(double last_step = 1e-3) {
    DeviceSph d(s, curve);
    d.build_list(s);
    d.step(s, 1e-3, last_step, 1e-3, 0.5, DeviceSph::stresses);
    return d;
  }
  double history(const DeviceSph& d, int32_t k) const { return d.history[k - 1]; }
};

}  // namespace particle_sph_device
