/*
 * Does the host's work around a particle step taken on the GPU: hands the solver its inputs, then
 * works on the arrays the step leaves behind. Burn, ignition, energy sums and gravity work share
 * ParticleArrays, where particles are numbered from 1 and the data of particle p start at stride *
 * (p - 1). Burn and ignition both compare gas_temperature with the particle's ignition
 * temperature, and the curve number decides which of them handles it. The burn lowers the stored
 * fraction that the energy sums multiply by, so sums formed before it still count that energy as
 * chemical.
 */
#include "particles/particle_step_gpu.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "database/work_arrays.h"
#include "numerics/curves/curve_table.h"
#include "numerics/expression/point_variables.h"
#include "numerics/unit_systems.h"
#include "particles/particle_domain.h"
#include "particles/particle_domain_record.h"
#include "platform/thread_teams.h"
#include "state/particle_counts.h"
#include "state/run_control.h"

namespace {

// Runs body(p, sums) for the particles first..last in fixed blocks of 4,096
// on a team sized to the work, and adds the blocks' sums in block order:
// the same result for any number of threads.
template <size_t Sums, class Body>
std::array<double, Sums> block_sums(int32_t first, int32_t last, int64_t ns_per_particle,
                                    Body&& body) {
  constexpr int32_t block = 4096;
  const int32_t n = std::max(last - first + 1, 0);
  const int32_t blocks = (n + block - 1) / block;
  static thread_local std::vector<std::array<double, Sums>> partial;
  if (partial.size() < static_cast<size_t>(blocks)) partial.resize(static_cast<size_t>(blocks));
  // The address is taken before the parallel region because partial is thread-local: named inside
  // the region, it would mean each worker's own, possibly empty, vector.
  std::array<double, Sums>* out = partial.data();
  const int32_t team = team_size(n, ns_per_particle);
#pragma omp parallel for num_threads(team) if (team > 1) schedule(static)
  for (int32_t k = 0; k < blocks; ++k) {
    std::array<double, Sums> s{};
    // Both ends are inclusive: particles 1 to 5,000 make two blocks, 1..4,096 and 4,097..5,000,
    // the second cut off by last. An empty range gives no blocks and zero sums.
    const int32_t end = std::min(last, first + (k + 1) * block - 1);
    for (int32_t p = first + k * block; p <= end; ++p) body(p, s);
    out[k] = s;
  }
  std::array<double, Sums> s{};
  for (int32_t k = 0; k < blocks; ++k)
    for (size_t j = 0; j < Sums; ++j) s[j] += out[k][j];
  return s;
}

}  // namespace

void particle_domain_to_gpu(ParticleHandOverEntry entry) {
  // The offset less one lets the domain words be indexed from 1. The three small arrays live on
  // this stack frame, so their addresses hold for the length of the call alone.
  const float* rdata = sa + ip_pdomain_rdata - 1;
  const int32_t* idata = ia + ip_pdomain_idata - 1;
  float box[6], corner[3];
  int32_t codes[6];
  for (int32_t k = 0; k < 3; ++k) {
    box[k] = rdata[domain_rword::box_lo + k];
    box[3 + k] = rdata[domain_rword::box_hi + k];
    corner[k] = rdata[domain_rword::flow_hi + k];
  }
  for (int32_t k = 0; k < 6; ++k) codes[k] = idata[domain_iword::face_codes + k];
  void* const blocks[3] = {box, corner, codes};
  void* const segments[9] = {
      ia + ip_pdomain_ipart,    ia + ip_pdomain_isph, ra + ip_mat_parm,
      ia + ip_pdomain_leak,     sa + ip_pdomain_xi,   sa + ip_pdomain_cmat_soil,
      sa + ip_pdomain_cmat_sph, ia + ip_lc_idat,      ra + ip_lc_val};
  entry(n_domain_particles, particle_list_length, n_curve_records, sph_kernel_ratio, blocks,
        particle_subdomain_count, segments);
}

// The factor is squared because thermal is a squared speed: 0.25 with a factor of 1,000 is 250,000
// m^2/s^2, about 291 K.
double gas_temperature(double thermal, double velocity_factor) {
  return velocity_factor * velocity_factor * thermal * 0.029 / 24.9435;
}

int32_t burn_high_explosive(const ParticleArrays& a, const float* thermal, double velocity_factor,
                            double time, double time_step,
                            const std::function<double(int32_t, double, double)>& burn_time) {
  int32_t burned = 0;
  for (int32_t i = a.first(2); i <= a.last(2); ++i) {
    float* burn = a.cinit + 5 * int64_t{i - 1};
    const int32_t curve = static_cast<int32_t>(std::lround(burn[1]));
    const double f = burn[2];
    if (a.fdet[i - 1] != 0 || curve == 0 || !(f > 0.0)) continue;
    const double temperature = gas_temperature(thermal[i - 1], velocity_factor);
    // Tested afresh in each update: a particle lit by temperature pauses when the gas cools to its
    // ignition temperature or below, unless its detonation time has come.
    if (!(burn[0] < temperature || time >= a.tdet[i - 1])) continue;
    const double tau = burn_time(curve, temperature, burn[3]);
    // The step's share; what is left burns at once when the share is not
    // smaller by more than the rounding of the stored fraction (so that a
    // burn time of n steps takes n updates), and when the burn time is not
    // positive.
    const double share = tau > 0.0 ? time_step / tau : f;
    // With f = 1 and a share of 0.25 the fraction goes 0.75, 0.5, 0.25; the fourth share equals
    // what is left, so it ends at exactly 0 and the test above skips the particle from then on.
    const float left = share < f * (1.0 - 1e-6) ? static_cast<float>(f - share) : 0.0f;
    // The fraction burned is what the stored fraction lost, so that the
    // releases of a particle add up to exactly its whole release.
    const double delta = f - left;
    float* e = a.edet + 5 * int64_t{i - 1};
    float* v = a.v(i);
    const double m = a.mass[i - 1];
    double before = 0.0, after = 0.0, released = 0.0;
    for (int c = 0; c < 3; ++c) {
      before += double{v[c]} * v[c];
      released += double{e[c]} * e[c];
      v[c] = static_cast<float>(v[c] + delta * e[c]);
      after += double{v[c]} * v[c];
    }
    // Kinetic plus internal energy must rise by delta times the whole release, so the kinetic gain
    // is taken off. With m = 2, Q = 10, delta = 0.5, v = 3 and E_v = 4 along one axis, v becomes
    // 5: the release is 13, the kinetic gain 16, and the internal energy changes by -3.
    a.eint[i - 1] = static_cast<float>(a.eint[i - 1] + delta * (e[3] + 0.5 * m * released) -
                                       0.5 * m * (after - before));
    const float radius = static_cast<float>(burn[3] * double{left} + burn[4] * (1.0 - left));
    a.rad[i - 1] = radius;
    // The radius is stored twice, here as the fourth coordinate word; both copies must change
    // together.
    a.x(i)[3] = radius;
    if (left == 0.0f) {
      a.tdet[i - 1] = static_cast<float>(time);
      for (int c = 0; c < 5; ++c) e[c] = 0.0f;
      a.active[i - 1] = 1;
    }
    burn[2] = left;
    burned = 1;
  }
  return burned;
}

double burn_time(int32_t curve, double temperature, double radius, double time) {
  // Temperature and radius go into the shared evaluation state, which must be set before the curve
  // is evaluated and keeps these values afterwards.
  set_temperature_variable(temperature);
  evaluation_context().cell[cell_R] = radius;
  double value = 0.0;
  LOAD_CURVE(&curve, &time, &value);
  return value;
}

double metres_per_second_per_velocity_unit() {
  constexpr int32_t quantity_velocity = 7;
  const double units = current_unit_factors[quantity_velocity];
  return units > 0.0 ? 1.0 / units : 1.0;
}

GasStepSums gas_sums_after_device_step(const ParticleArrays& a) {
  // The last enumerator is the number of sums and sizes the arrays, so a new sum goes in before
  // it.
  enum { k_air, e_air, k_he, e_he, chem, sums };
  const int32_t air_last = a.last(1);
  const auto s = block_sums<sums>(1, a.last(2), 5, [&](int32_t p, std::array<double, sums>& sum) {
    if (!a.in_use(p)) return;
    const float* v = a.v(p);
    const double kinetic =
        0.5 * a.mass[p - 1] * (double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2]);
    if (p <= air_last) {
      sum[k_air] += kinetic;
      sum[e_air] += a.eint[p - 1];
    } else {
      sum[k_he] += kinetic;
      sum[e_he] += a.eint[p - 1];
      sum[chem] += double{a.cinit[5 * int64_t{p - 1} + 2]} * unreleased_energy(a, p);
    }
  });
  GasStepSums g;
  g.kinetic_air = s[k_air];
  g.internal_air = s[e_air];
  g.kinetic_he = s[k_he];
  g.internal_he = s[e_he];
  g.chemical = s[chem];
  return g;
}

double grain_gravity_work(const ParticleArrays& a, const float* before, double mid_step,
                          const double gravity[3], int32_t kind) {
  const int32_t first = a.first(kind);
  return block_sums<1>(first, a.last(kind), 5, [&](int32_t p, std::array<double, 1>& sum) {
    const double m = a.mass[p - 1];
    if (!a.in_use(p) || a.active[p - 1] == 0 || a.clamp[p - 1] == 1 || !(m > 0.0) ||
        a.element[2 * int64_t{p - 1}] != 0)
      return;
    // before starts at the first particle of this kind, not at particle 1. The mean velocity makes
    // the work match the kinetic gain: m = 2, g = -10 and v from 0 to -1 in 0.1 give 1.
    const float* v0 = before + 4 * int64_t{p - first};
    const float* v1 = a.v(p);
    double power = 0.0;
    for (int c = 0; c < 3; ++c) power += gravity[c] * (0.5 * (double{v0[c]} + v1[c]));
    sum[0] += mid_step * m * power;
  })[0];
}

int32_t ignite_by_hot_gas(const ParticleArrays& a, const float* thermal, double velocity_factor,
                          double time) {
  int32_t lit = 0;
  const int32_t first = a.first(2), last = a.last(2);
  const int32_t team = team_size(last - first + 1, 5);
#pragma omp parallel for num_threads(team) if (team > 1) schedule(static) reduction(+ : lit)
  for (int32_t i = first; i <= last; ++i) {
    const float* burn = a.cinit + 5 * int64_t{i - 1};
    // Particles with a curve are left to burn_high_explosive. Active stays 0 here, so a particle
    // not activated before the next call can be lit again and get a later time.
    if (!a.in_use(i) || a.active[i - 1] != 0 || burn[0] == 0.0f || std::lround(burn[1]) != 0)
      continue;
    if (!(gas_temperature(thermal[i - 1], velocity_factor) > burn[0])) continue;
    a.tdet[i - 1] = static_cast<float>(time);
    lit += 1;
  }
  return lit;
}
