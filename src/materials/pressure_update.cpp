#include "materials/pressure_update.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "materials/material_state.h"
#include "state/run_control.h"

double artificial_bulk_viscosity(double rate, double length, double wave_speed, double density) {
  if (!(rate < 0.0)) return 0.0;
  return bulk_viscosity_coefficient(rate, length, wave_speed, density) * std::fabs(rate);
}

void pressure_bulk_viscosity(double* sig, const double* deps, double volume, double volume0,
                             int32_t eos_type, const double* eos, const double* prm,
                             double* eosdata, bool compression_only, double& k2, double& k3) {
  const EosPointUpdate update =
      eos_point_pressure(sig, deps, volume, volume0, eos_type, eos, slot(prm, slot_density),
                         slot(prm, slot_bulk_modulus), slot(prm, slot_elastic_shear_modulus), eosdata[1],
                         eosdata[2], compression_only, sim_time, time_step);
  k2 = std::max(k2, update.modulus);
  if (update.has_viscous) k3 = std::max(k3, update.viscous);
  eosdata[0] = update.pressure;
}

namespace {

// The stress work of n points (n at most 8): each point's six products are
// summed in component order as one point alone would sum them, but the n
// sums are in flight at once instead of one long chain of dependent
// additions. A point with a NaN among its twelve values is marked.
template <int n>
inline void point_works(const double* stress, const double* deps, double (&w)[8], bool (&nan)[8]) {
  // Unrolled in full, so that the sums and marks stay in registers.
  double sum[n] = {};
  unsigned marked[n] = {};
#pragma GCC unroll 6
  for (int c = 0; c < 6; ++c)
#pragma GCC unroll 8
    for (int i = 0; i < n; ++i) {
      const double a = stress[6 * i + c], b = deps[6 * i + c];
      marked[i] |= unsigned{std::isnan(a)} | unsigned{std::isnan(b)};
      sum[i] += a * b;
    }
  for (int i = 0; i < n; ++i) {
    w[i] = sum[i];
    nan[i] = marked[i] != 0;
  }
}

}  // namespace

double add_internal_energy(const double* stress, const double* deps, const double* volume,
                           float* energy, double& total, int64_t count, StressWorkEnd end) {
  // The points go in blocks of eight; the energies and the total then take
  // the points in order: the values are the bits of a point-by-point loop.
  double sum = 0.0;
  for (int64_t first = 0; first < count; first += 8) {
    const int64_t n = std::min<int64_t>(8, count - first);
    const double* s = stress + 6 * first;
    const double* d = deps + 6 * first;
    double w[8];
    bool nan[8];
    if (n == 8)
      point_works<8>(s, d, w, nan);
    else
      for (int64_t i = 0; i < n; ++i) {
        double one[8];
        bool marked[8];
        point_works<1>(s + 6 * i, d + 6 * i, one, marked);
        w[i] = one[0];
        nan[i] = marked[0];
      }
    for (int64_t i = 0; i < n; ++i) {
      // A NaN anywhere would poison the part total; the force check erodes
      // such an element instead.
      if (nan[i]) continue;
      const double* si = s + 6 * i;
      const double* di = d + 6 * i;
      const double work = stress_work_half(w[i], stress_work_square(si, di), di, volume[first + i], end);
      energy[first + i] = static_cast<float>(energy[first + i] + work);
      sum += work;
    }
  }
  total += sum;
  return total;
}

void eos_volume_work(const double* deps, const double* volume, double* eosdata, int64_t count) {
  if (eos_volume_work_active == 0 || count < 1) return;
  for (int64_t i = 0; i < count; ++i) {
    const double* d = deps + 6 * i;
    eosdata[3 * i + 1] -= eosdata[3 * i] * 0.5 * (d[0] + d[1] + d[2]) * volume[i];
  }
}
