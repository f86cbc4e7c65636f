#include "materials/pressure_update.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "materials/material_state.h"
#include "run/run_control.h"

void pressure_bulk_viscosity(double* sig, const double* deps, double volume, double volume0,
                             const double* eos, const double* prm, double* eosdata, double& k2,
                             double& k3) {
  const double s = eos[0], gamma = eos[1], length = eos[2];
  const double rho0 = slot(prm, 1), k = slot(prm, slot_bulk_modulus);
  const double mu = 1.0 - volume / volume0;
  const double e = eosdata[1] / volume;
  double p, kt;
  if (s == 0.0 && gamma == 0.0) {
    p = k * std::log(volume0 / volume);
    kt = k;
  } else if (mu > 0.0) {
    // Capped so that the divisor 1 - S mu stays positive.
    const double smu = std::min(s * mu, max_shock_compression);
    const double b = 1.0 - smu;
    const double c = 1.0 / (b * b);
    const double a = 0.5 * gamma * mu;
    p = k * mu * c * (1.0 - a) + gamma * e;
    kt = (volume / volume0) * k * ((1.0 - 2.0 * a) * c + 2.0 * smu * c * (1.0 - a) / b) +
         gamma * (e + p);
  } else {
    p = k * mu;
    kt = k;
  }
  k2 = std::max(k2, kt);
  if (sim_time != 0.0) {
    const double r = (deps[0] + deps[1] + deps[2]) / time_step;
    if (r < 0.0) {
      const double l = length != 0.0 ? length : std::cbrt(volume);
      const double c = std::sqrt(k / rho0);
      const double q = rho0 * l * (0.06 * c + 1.5 * l * std::fabs(r));
      p += q * std::fabs(r);
      k3 = std::max(k3, q * std::sqrt((volume / volume0) / (rho0 * slot(prm, 42))));
    }
  }
  p += eosdata[2];
  eosdata[0] = p;
  const double mean = mean_normal(sig);
  for (int i = 0; i < 3; ++i) sig[i] = sig[i] - mean - p;
}

double add_internal_energy(const double* stress, const double* deps, const double* volume,
                           float* energy, double& total, int64_t count) {
  double sum = 0.0;
  for (int64_t i = 0; i < count; ++i) {
    const double* s = stress + 6 * i;
    const double* d = deps + 6 * i;
    double w = 0.0;
    bool finite = true;
    for (int c = 0; c < 6; ++c) {
      if (std::isnan(s[c]) || std::isnan(d[c])) finite = false;
      w += s[c] * d[c];
    }
    // A NaN anywhere would poison the part total; the force check erodes
    // such an element instead.
    if (!finite) continue;
    w *= 0.5 * volume[i];
    energy[i] = static_cast<float>(energy[i] + w);
    sum += w;
  }
  total += sum;
  return total;
}

void eos_volume_work(const double* deps, const double* volume, double* eosdata, int64_t count) {
  if (eos_work_active == 0 || count < 1) return;
  for (int64_t i = 0; i < count; ++i) {
    const double* d = deps + 6 * i;
    eosdata[3 * i + 1] -= eosdata[3 * i] * 0.5 * (d[0] + d[1] + d[2]) * volume[i];
  }
}
