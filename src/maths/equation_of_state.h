// The equation-of-state pressure of a solid integration point and the
// coefficient of the artificial bulk viscosity: pure formulas that the host
// stress update and the device equation-of-state kernel both evaluate, so
// that the two give the same bits. Compiled as host and device code.
#pragma once

#include <cmath>
#include <cstdint>

#if defined(__CUDACC__)
#define KESTOVA_HOST_DEVICE __host__ __device__
#else
#define KESTOVA_HOST_DEVICE
#endif

// Equation-of-state types of the *EOS keywords.
inline constexpr int32_t eos_gruneisen = 1;
inline constexpr int32_t eos_polynomial = 2;
inline constexpr int32_t eos_tait = 3;
inline constexpr int32_t eos_jwl = 4;
inline constexpr int32_t eos_tillotson = 5;

// The equation-of-state types that the pressure update of solid elements
// evaluates: Gruneisen, polynomial and Tait. The JWL law burns from a
// detonation point, which solid elements do not have, and the Tillotson law
// has no form for them; a solid part with either stops at set-up.
KESTOVA_HOST_DEVICE inline bool eos_type_on_solids(int32_t type) {
  return type == eos_gruneisen || type == eos_polynomial || type == eos_tait;
}

// Largest S mu that the Gruneisen compression branch uses (its divisor
// 1 - S mu vanishes at 1).
inline constexpr double max_shock_compression = 0.99;

struct EosState {
  double pressure = 0.0;
  double modulus = 0.0;
};

// The equation-of-state pressure p and its tangent (isentropic) bulk
// modulus of a point at the relative volume v = V / V0 with the energy
// `energy` (the point's equation-of-state energy, an energy, not a density)
// and the point's volume. k is the material's bulk modulus (rho0 c0^2).
//   Gruneisen (S, Gamma, L):  mu = 1 - v; S = Gamma = 0: p = K ln(1 / v);
//     compression: p = K mu (1 - Gamma mu / 2) / (1 - S mu)^2 + Gamma E / V
//     (S mu capped at 0.99); expansion: p = K mu + Gamma E / V.
//   Polynomial (A, B, C): mu = 1 / v - 1;
//     p = K mu + A mu^2 + (B + C mu) E / V0.
//   Tait (gamma): p = (K / gamma) ((1 / v)^gamma - 1).
// Any other type gives 0 and 0.
KESTOVA_HOST_DEVICE inline EosState eos_pressure(int32_t type, const double* eos, double k, double v,
                                                 double energy, double volume) {
  EosState out;
  switch (type) {
    case eos_gruneisen: {
      const double s = eos[0], gamma = eos[1];
      const double mu = 1.0 - v;
      const double e = energy / volume;
      if (s == 0.0 && gamma == 0.0) {
        out.pressure = k * log(1.0 / v);
        out.modulus = k;
      } else if (mu > 0.0) {
        // Capped so that the divisor 1 - S mu stays positive.
        const double smu = max_shock_compression < s * mu ? max_shock_compression : s * mu;
        const double b = 1.0 - smu;
        const double c = 1.0 / (b * b);
        const double a = 0.5 * gamma * mu;
        out.pressure = k * mu * c * (1.0 - a) + gamma * e;
        out.modulus = v * k * ((1.0 - 2.0 * a) * c + 2.0 * smu * c * (1.0 - a) / b) + gamma * (e + out.pressure);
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
      const double power = pow(1.0 / v, gamma);
      out.pressure = k / gamma * (power - 1.0);
      out.modulus = k * power;
      break;
    }
    default:
      break;
  }
  return out;
}

// The coefficient Q = rho0 l (0.06 c + 1.5 l |r|) of the artificial bulk
// viscosity at the volumetric strain rate r (l the viscosity length, c the
// wave speed, rho0 the density).
KESTOVA_HOST_DEVICE inline double bulk_viscosity_coefficient(double rate, double length, double wave_speed,
                                                             double density) {
  return density * length * (0.06 * wave_speed + 1.5 * length * fabs(rate));
}

// The pressure update of one point with an equation of state: the law's
// pressure, plus the bulk viscosity Q |r| in compression (r = tr(deps) / dt,
// not at time 0; the length the Gruneisen card's third value, or the cube
// root of the volume), plus the point's third equation-of-state value; a
// failed point (compression_only) carries no tension. The mean stress of
// sig is replaced by -p. `modulus` is the law's tangent modulus (the bulk
// stiffness word), `viscous` the bulk-viscosity term of the critical step
// (valid when has_viscous). rho0, k and g: density, bulk and shear modulus.
struct EosPointUpdate {
  double pressure = 0.0;
  double modulus = 0.0;
  double viscous = 0.0;
  bool has_viscous = false;
};
KESTOVA_HOST_DEVICE inline EosPointUpdate eos_point_pressure(double* sig, const double* deps, double volume,
                                                             double volume0, int32_t eos_type, const double* eos,
                                                             double rho0, double k, double g, double energy,
                                                             double third, bool compression_only,
                                                             double sim_time, double time_step) {
  EosPointUpdate out;
  const EosState state = eos_pressure(eos_type, eos, k, volume / volume0, energy, volume);
  double p = state.pressure;
  out.modulus = state.modulus;
  if (sim_time != 0.0) {
    const double r = (deps[0] + deps[1] + deps[2]) / time_step;
    if (r < 0.0) {
      // Only the Gruneisen card gives a length (its third value).
      const double length = eos_type == eos_gruneisen ? eos[2] : 0.0;
      const double l = length != 0.0 ? length : cbrt(volume);
      const double q = bulk_viscosity_coefficient(r, l, sqrt(k / rho0), rho0);
      p += q * fabs(r);
      out.viscous = q * sqrt((volume / volume0) / (rho0 * g));
      out.has_viscous = true;
    }
  }
  p += third;
  if (compression_only && p < 0.0) p = 0.0;
  out.pressure = p;
  const double mean = (sig[0] + sig[1] + sig[2]) / 3.0;
  for (int i = 0; i < 3; ++i) sig[i] = sig[i] - mean - p;
  return out;
}
