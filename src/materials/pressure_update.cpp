#include "materials/pressure_update.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "materials/material_state.h"
#include "state/run_control.h"

EosState eos_pressure(int32_t type, const double* eos, double k, double v, double energy,
                      double volume) {
  EosState out;
  switch (type) {
    case eos_gruneisen: {
      const double s = eos[0], gamma = eos[1];
      const double mu = 1.0 - v;
      const double e = energy / volume;
      if (s == 0.0 && gamma == 0.0) {
        out.pressure = k * std::log(1.0 / v);
        out.modulus = k;
      } else if (mu > 0.0) {
        // Capped so that the divisor 1 - S mu stays positive.
        const double smu = std::min(s * mu, max_shock_compression);
        const double b = 1.0 - smu;
        const double c = 1.0 / (b * b);
        const double a = 0.5 * gamma * mu;
        out.pressure = k * mu * c * (1.0 - a) + gamma * e;
        out.modulus = v * k * ((1.0 - 2.0 * a) * c + 2.0 * smu * c * (1.0 - a) / b) +
                      gamma * (e + out.pressure);
      } else {
        // The energy term acts in expansion as in compression, so that the
        // pressure is continuous through V0 for any energy.
        out.pressure = k * mu + gamma * e;
        out.modulus = k;
      }
      break;
    }
    case eos_polynomial: {
      const double a = eos[0], b = eos[1], c = eos[2];
      const double mu = 1.0 / v - 1.0;
      const double e0 = energy * v / volume;  // energy per initial volume
      out.pressure = k * mu + a * mu * mu + (b + c * mu) * e0;
      // -v dp/dv along dE0 = -p dv.
      out.modulus = (k + 2.0 * a * mu + c * e0) / v + v * (b + c * mu) * out.pressure;
      break;
    }
    case eos_tait: {
      const double gamma = eos[0];
      const double power = std::pow(1.0 / v, gamma);
      out.pressure = k / gamma * (power - 1.0);
      out.modulus = k * power;
      break;
    }
    default:
      break;
  }
  return out;
}

double bulk_viscosity_coefficient(double rate, double length, double wave_speed, double density) {
  return density * length * (0.06 * wave_speed + 1.5 * length * std::fabs(rate));
}

double artificial_bulk_viscosity(double rate, double length, double wave_speed, double density) {
  if (!(rate < 0.0)) return 0.0;
  return bulk_viscosity_coefficient(rate, length, wave_speed, density) * std::fabs(rate);
}

void pressure_bulk_viscosity(double* sig, const double* deps, double volume, double volume0,
                             int32_t eos_type, const double* eos, const double* prm,
                             double* eosdata, bool compression_only, double& k2, double& k3) {
  const double rho0 = slot(prm, slot_density), k = slot(prm, slot_bulk_modulus);
  const EosState state = eos_pressure(eos_type, eos, k, volume / volume0, eosdata[1], volume);
  double p = state.pressure;
  k2 = std::max(k2, state.modulus);
  if (sim_time != 0.0) {
    const double r = (deps[0] + deps[1] + deps[2]) / time_step;
    if (r < 0.0) {
      // Only the Gruneisen card gives a length (its third value).
      const double length = eos_type == eos_gruneisen ? eos[2] : 0.0;
      const double l = length != 0.0 ? length : std::cbrt(volume);
      const double q = bulk_viscosity_coefficient(r, l, std::sqrt(k / rho0), rho0);
      p += q * std::fabs(r);
      k3 = std::max(k3, q * std::sqrt((volume / volume0) /
                                      (rho0 * slot(prm, slot_elastic_shear_modulus))));
    }
  }
  p += eosdata[2];
  if (compression_only) p = std::max(p, 0.0);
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
  if (eos_volume_work_active == 0 || count < 1) return;
  for (int64_t i = 0; i < count; ++i) {
    const double* d = deps + 6 * i;
    eosdata[3 * i + 1] -= eosdata[3 * i] * 0.5 * (d[0] + d[1] + d[2]) * volume[i];
  }
}
