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
