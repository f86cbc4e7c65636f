// One step of the damage models of damage types 1 to 3 and 5 to 12 for one
// integration point, written once for the host (DAMAGE calls it) and the
// device material units (their kernel instance of the damage type calls
// it). Types 4 and 13 have no form here: the first may stop the run, the
// second keeps to the host; a material of either stays on the host.
//
// Tensors are six values 11, 22, 33, 12, 23, 13: the deviatoric stress with
// tensor shears, the total strain with engineering shears. The pressure is
// positive in compression. par[k] is damage parameter k counted from 1
// (par[0] unused), after any field-driven replacement.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "maths/tensor_kernels.h"
#include "maths/vector_routines.h"
#include "state/material_slots.h"

// Damage type codes of the damage properties (*PROP_DAMAGE_...).
inline constexpr int32_t damage_type_jc = 1;                // _JC
inline constexpr int32_t damage_type_cl = 2;                // _CL
inline constexpr int32_t damage_type_kes_iso = 3;           // _KES_ISO
inline constexpr int32_t damage_type_kes_general = 4;       // _KES_GENERAL
inline constexpr int32_t damage_type_strain = 5;            // _STRAIN
inline constexpr int32_t damage_type_kes = 6;               // _KES
inline constexpr int32_t damage_type_mtsb = 7;              // _MTSB
inline constexpr int32_t damage_type_brittle = 8;           // _BRITTLE
inline constexpr int32_t damage_type_cl_anisotropic = 9;    // _CL_ANISOTROPIC
inline constexpr int32_t damage_type_cl_0_45_90 = 10;       // _CL_0_45_90
inline constexpr int32_t damage_type_shear_band = 11;       // _ADIABATIC_SHEAR_BAND
inline constexpr int32_t damage_type_hosford_coulomb = 12;  // _HC
inline constexpr int32_t damage_type_xue_wierzbicki = 13;   // _XW

// The parameters of each damage model, counted from 1 (the property's
// fields 7 on).
namespace jc_damage {
inline constexpr int32_t d1 = 1, d2 = 2, d3 = 3, d4 = 4, d5 = 5;
inline constexpr int32_t eps0 = 6;  // reference strain rate
inline constexpr int32_t t0 = 7;    // room temperature
inline constexpr int32_t tm = 8;    // melting temperature
}  // namespace jc_damage
namespace cl_damage {
inline constexpr int32_t wc = 1, gi = 2, sigs = 3, ts = 4, as = 5, bs = 6, lode_weight = 7;
}
namespace kes_iso_damage {
inline constexpr int32_t aimp = 1, bimp = 2, wimp = 3;
}
namespace kes_general_damage {
inline constexpr int32_t aimp = 1, bimp = 2, cimp = 3, wimp = 4;
}
namespace strain_damage {
inline constexpr int32_t egeo = 1, emax = 2, emin = 3, evol = 4, edev = 5;
}
namespace kes_damage {
inline constexpr int32_t wc = 1, n = 2, threshold = 3;
}
namespace mtsb_damage {
inline constexpr int32_t an = 1, bn = 2, a1 = 3, b1 = 4;
}
namespace brittle_damage {
inline constexpr int32_t sigs = 1;  // tensile strength
inline constexpr int32_t kc = 2;    // fracture toughness
inline constexpr int32_t ts = 3;    // time constant of the damage growth
inline constexpr int32_t as = 4;    // exponent of the growth rate
inline constexpr int32_t bs = 5;    // pressure term
}  // namespace brittle_damage
namespace cl_anisotropic_damage {
inline constexpr int32_t wc1 = 1, wc2 = 2, wc3 = 3, lode_weight = 4;
}
namespace cl_0_45_90_damage {
inline constexpr int32_t wc0 = 1, wc45 = 2, wc90 = 3;
}
namespace shear_band_damage {
inline constexpr int32_t h0 = 1, h1 = 2, h2 = 3, h3 = 4, h4 = 5, dmg_max = 6;
}
namespace hc_damage {
inline constexpr int32_t a = 1, b = 2, c = 3, n = 4, ta = 5, tb = 6, sigs = 7, ts = 8, as = 9;
}
namespace xw_damage {
inline constexpr int32_t c1 = 1, c2 = 2, c3 = 3, c4 = 4, n = 5;
}

namespace damage_point {

// Smallest failure strain of the Johnson-Cook model: a failure strain at or
// below it (the published constants of some metals give negative ones at
// high triaxiality) is taken as this floor, so D grows, never falls.
inline constexpr double jc_floor = 1e-20;

// Normalised third invariant 13.5 s1 s2 s3 / q^3, clamped to [-1, 1].
KESTOVA_HOST_DEVICE inline double third_invariant(const double d[3], double q) {
  const double x = 13.5 * d[0] * d[1] * d[2] / (q * q * q);
  return x < -1.0 ? -1.0 : (x > 1.0 ? 1.0 : x);
}

KESTOVA_HOST_DEVICE inline double lode_parameter(double xi) {
  return 1.0 - 0.63622 * std::acos(xi);
}

// Deviatoric principal values of s, their equivalent q, and xi (0 at q 0).
KESTOVA_HOST_DEVICE inline void deviatoric_invariants(const double s[6], double& q, double& xi) {
  double l[3];
  tensor_kernels::symmetric_eigenvalues(s, l);
  const double m = (s[0] + s[1] + s[2]) / 3.0;
  const double d[3] = {l[0] - m, l[1] - m, l[2] - m};
  q = std::sqrt(1.5 * (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
  xi = q > 0.0 ? third_invariant(d, q) : 0.0;
}

// Largest principal value and its unit eigenvector of the total stress.
KESTOVA_HOST_DEVICE inline void largest_total_principal(const double s[6], double p,
                                                        double& lambda1, double v[3]) {
  const double sigma[6] = {s[0] - p, s[1] - p, s[2] - p, s[3], s[4], s[5]};
  double l[3], vectors[9];
  tensor_kernels::symmetric_eigenvalues(sigma, l);
  tensor_kernels::symmetric_eigenvectors(sigma, l, vectors);
  lambda1 = l[0];
  v[0] = vectors[0];
  v[1] = vectors[1];
  v[2] = vectors[2];
}

// The damage settings of a material's parameter block: type, erosion flag
// (whole numbers held in reals, rounded half away from zero) and the nine
// parameters, counted from 1.
struct Constants {
  int32_t type = 0;
  int32_t erosion_flag = 0;
  double parameters[10] = {};
};
inline Constants constants(const double* prm) {
  Constants r;
  r.type = static_cast<int32_t>(std::lround(prm[slot_damage_type - 1]));
  r.erosion_flag = static_cast<int32_t>(std::lround(prm[slot_erosion_flag - 1]));
  for (int i = 0; i < 9; ++i) r.parameters[i + 1] = prm[slot_damage_parameters - 1 + i];
  return r;
}

// Whether a damage type has a form here.
KESTOVA_HOST_DEVICE inline bool has_point_form(int32_t type) {
  return type >= damage_type_jc && type <= damage_type_hosford_coulomb &&
         type != damage_type_kes_general;
}

// D capped at 1 for failure codes 0 and 1.
KESTOVA_HOST_DEVICE inline void cap(int32_t failure_code, double& d) {
  if (failure_code < 2) d = std::min(d, 1.0);
}

// Advances D (d) and the auxiliary value r by one step of length dt with
// the model of `type`; equivalent (the von Mises stress of s) and the
// strain rate are set where the model needs them and finds 0. directions:
// the point's material axes, three unit vectors (types 9 and 10). Does
// nothing for a type without a form here (has_point_form). No cap.
KESTOVA_HOST_DEVICE inline void step(int32_t type, const double par[10], double dt, double& d,
                                     double& r, const double s[6], double& equivalent, double p,
                                     const double strain[6], double plastic_strain, double dep,
                                     double& strain_rate, double temperature,
                                     double volumetric_strain, const double directions[9]) {
  double principal[3];
  switch (type) {
    case damage_type_jc: {  // Johnson-Cook
      if (dep == 0.0) break;
      if (equivalent == 0.0)
        equivalent = std::sqrt(1.5 * (s[0] * s[0] + s[1] * s[1] + s[2] * s[2]) +
                               3.0 * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5]));
      if (strain_rate == 0.0) strain_rate = dep / dt;
      const double d1v = par[jc_damage::d1], d2v = par[jc_damage::d2], d3v = par[jc_damage::d3],
                   d4v = par[jc_damage::d4], d5v = par[jc_damage::d5];
      const double eps0v = par[jc_damage::eps0], t0v = par[jc_damage::t0], tmv = par[jc_damage::tm];
      const double rate_f =
          (d4v != 0.0 && strain_rate > eps0v) ? 1.0 + d4v * std::log(strain_rate / eps0v) : 1.0;
      const double temp_f =
          (d5v != 0.0 && tmv > t0v) ? 1.0 + d5v * (temperature - t0v) / (tmv - t0v) : 1.0;
      double ef = (d1v + d2v * std::exp(std::fabs(d3v) * p / equivalent)) * rate_f * temp_f;
      // With D1 < 0 (or a rate or temperature factor below 0) the failure
      // strain turns negative at high triaxiality, where the metal has no
      // ductility left: it fails, D never falls.
      if (!(ef > jc_floor)) ef = jc_floor;
      d += dep / ef;
      break;
    }
    case damage_type_cl: {  // Cockcroft-Latham with a tensile cut-off
      const double wc = par[cl_damage::wc], sigs = par[cl_damage::sigs], ts = par[cl_damage::ts],
                   as = par[cl_damage::as], bs = par[cl_damage::bs],
                   w = par[cl_damage::lode_weight];
      if (dep == 0.0 && sigs == 0.0) break;
      tensor_kernels::symmetric_eigenvalues(s, principal);
      const double s1 = principal[0] - p;
      const double sb = s1 + bs * p;
      double lode = 1.0;
      if (w != 0.0) {
        // No Lode weighting at zero equivalent stress: the invariant is undefined.
        const double q = equivalent;
        if (q != 0.0) {
          const double xi = third_invariant(principal, q);
          lode = (1.0 - w) + w * xi * xi;
        }
      }
      if (wc > 0.0) d += std::max(s1, 0.0) * dep / (wc * lode);
      if (sigs != 0.0 && sb > sigs) {
        if (ts != 0.0) {
          const double f = as != 0.0 ? std::pow(sb / sigs, as) : 1.0;
          d += f * dt / ts;
        } else {
          d = std::max(d, 1.0);
        }
      }
      break;
    }
    case damage_type_kes_iso: {  // isotropic plastic work
      tensor_kernels::symmetric_eigenvalues(s, principal);
      const double s1p = std::max(principal[0] - p, 0.0);
      r += par[kes_iso_damage::aimp] * dep * s1p;
      d = std::max(
          d, (par[kes_iso_damage::bimp] * plastic_strain * s1p + r) / par[kes_iso_damage::wimp]);
      break;
    }
    case damage_type_strain: {  // strain limits
      const double* e = strain;
      const double egeo = par[strain_damage::egeo], emax = par[strain_damage::emax],
                   emin = par[strain_damage::emin], evol = par[strain_damage::evol],
                   edev = par[strain_damage::edev];
      double m = 0.0;
      if (egeo != 0.0) {
        const double geo = std::sqrt(2.0 / 3.0 *
                                     (e[0] * e[0] + e[1] * e[1] + e[2] * e[2] +
                                      0.5 * (e[3] * e[3] + e[4] * e[4] + e[5] * e[5])));
        m = std::max(m, geo / egeo);
      }
      if (emax != 0.0 || emin != 0.0) {
        const double t[6] = {e[0], e[1], e[2], 0.5 * e[3], 0.5 * e[4], 0.5 * e[5]};
        double l[3];
        tensor_kernels::symmetric_eigenvalues(t, l);
        if (emax != 0.0) m = std::max(m, l[0] / emax);
        if (emin != 0.0) m = std::max(m, l[1] / emin);
      }
      if (evol != 0.0) m = std::max(m, volumetric_strain / evol);
      if (edev != 0.0) {
        const double em = (e[0] + e[1] + e[2]) / 3.0;
        const double a = e[0] - em, b = e[1] - em, c = e[2] - em;
        const double dev =
            std::sqrt(2.0 / 3.0 *
                      (a * a + b * b + c * c +
                       2.0 * (0.25 * e[3] * e[3] + 0.25 * e[4] * e[4] + 0.25 * e[5] * e[5])));
        m = std::max(m, dev / edev);
      }
      d = m + r;
      break;
    }
    case damage_type_kes: {  // plastic work on the stress weighted by compressive strains
      if (dep == 0.0) break;
      double l[3], u[9];
      tensor_kernels::symmetric_eigenvalues(strain, l);
      tensor_kernels::symmetric_eigenvectors(strain, l, u);
      double a[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
      for (int k = 0; k < 3; ++k) {
        const double f =
            1.0 + par[kes_damage::n] * std::max(0.0, -l[k] - par[kes_damage::threshold]);
        for (int j = 0; j < 3; ++j)
          for (int i = 0; i < 3; ++i) a[i + 3 * j] += f * u[i + 3 * k] * u[j + 3 * k];
      }
      const double sig[6] = {s[0] - p, s[1] - p, s[2] - p, s[3], s[4], s[5]};
      double star[6], ls[3];
      rotate_sym_tensor6(sig, a, star, 0);
      tensor_kernels::symmetric_eigenvalues(star, ls);
      d += std::max(0.0, ls[0]) * dep / par[kes_damage::wc];
      break;
    }
    case damage_type_mtsb: {  // pressure- and rate-dependent failure strain
      if (dep > 0.0) {
        using namespace mtsb_damage;
        const double ef =
            std::max(1e-20, par[an] + par[bn] * p + (dep / dt) * (par[a1] + par[b1] * p));
        d += std::min(1.0, dep / ef);
      }
      break;
    }
    case damage_type_brittle: {  // brittle, on the largest principal stress
      const double sigs = par[brittle_damage::sigs], ts = par[brittle_damage::ts],
                   as = par[brittle_damage::as], bs = par[brittle_damage::bs];
      tensor_kernels::symmetric_eigenvalues(s, principal);
      const double sb = principal[0] - (1.0 - bs) * p;
      const double strength = r != 0.0 ? sigs * (1.0 - r) : sigs;
      if (ts == 0.0) {
        d = std::max(0.0, sb / strength);
      } else if (sb > strength) {
        d += (dt / ts) * std::pow(sb / strength, as);
      }
      break;
    }
    case damage_type_cl_anisotropic: {  // anisotropic Cockcroft-Latham, the critical work along the
                                        // axes
      if (dep == 0.0) break;
      double l1, v[3];
      largest_total_principal(s, p, l1, v);
      if (l1 <= 0.0) break;
      double a[3];
      for (int k = 0; k < 3; ++k)
        a[k] =
            v[0] * directions[3 * k] + v[1] * directions[3 * k + 1] + v[2] * directions[3 * k + 2];
      double lode = 1.0;
      const double w = par[cl_anisotropic_damage::lode_weight];
      if (w != 0.0) {
        const double sig[6] = {s[0] - p, s[1] - p, s[2] - p, s[3], s[4], s[5]};
        double l[3];
        tensor_kernels::symmetric_eigenvalues(sig, l);
        const double dv[3] = {l[0] + p, l[1] + p, l[2] + p};
        const double q = std::sqrt(1.5 * (dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2]));
        if (q > 0.0) {
          const double tb = lode_parameter(third_invariant(dv, q));
          lode = (1.0 - w) + w * tb * tb;
        }
      }
      using namespace cl_anisotropic_damage;
      const double wc =
          std::sqrt((par[wc1] * a[0]) * (par[wc1] * a[0]) + (par[wc2] * a[1]) * (par[wc2] * a[1]) +
                    (par[wc3] * a[2]) * (par[wc3] * a[2]));
      d += dep * l1 / (lode * wc);
      break;
    }
    case damage_type_cl_0_45_90: {  // Cockcroft-Latham with the critical work at 0, 45 and 90
                                    // degrees
      if (dep == 0.0) break;
      double l1, v[3];
      largest_total_principal(s, p, l1, v);
      if (l1 <= 0.0) break;
      const double a1 = v[0] * directions[0] + v[1] * directions[1] + v[2] * directions[2];
      const double a2 = v[0] * directions[3] + v[1] * directions[4] + v[2] * directions[5];
      const double rho2 = a1 * a1 + a2 * a2;
      if (rho2 <= 0.0) break;
      const double rho = std::sqrt(rho2);
      const double phi = std::acos(std::min(1.0, std::fabs(a1) / rho));
      double wc;
      if (phi < 0.785398) {
        const double w = phi / 0.785398;
        wc = ((1.0 - w) * par[cl_0_45_90_damage::wc0] + w * par[cl_0_45_90_damage::wc45]) / rho;
      } else {
        const double w = (phi - 0.785398) / 0.785398;
        wc = ((1.0 - w) * par[cl_0_45_90_damage::wc45] + w * par[cl_0_45_90_damage::wc90]) / rho;
      }
      d += dep * l1 / wc;
      break;
    }
    case damage_type_shear_band: {  // adiabatic shear band
      double g = 0.0;
      if (dep > 0.0) {
        const double eta = -p / equivalent;
        double q, xi;
        deviatoric_invariants(s, q, xi);
        const double tb = lode_parameter(xi);
        using namespace shear_band_damage;
        g = dep * par[h0] * std::exp(-par[h1] * tb * tb) *
            (1.0 + std::erf(par[h2] * (eta - par[h3])));
      }
      r = g + std::exp(-dt / par[shear_band_damage::h4]) * r;
      d = std::max(d, std::min(par[shear_band_damage::dmg_max], r));
      break;
    }
    case damage_type_hosford_coulomb: {  // Hosford-Coulomb with a tensile cut-off
      const double a = par[hc_damage::a], b = par[hc_damage::b], c = par[hc_damage::c],
                   n = par[hc_damage::n], ta = par[hc_damage::ta], tb = par[hc_damage::tb];
      const double sigs = par[hc_damage::sigs], ts = par[hc_damage::ts], as = par[hc_damage::as];
      if (dep != 0.0) {
        tensor_kernels::symmetric_eigenvalues(s, principal);
        const double th = lode_parameter(third_invariant(principal, equivalent));
        const double eta = std::min(-p / equivalent, 2.0);
        const double f1 = 2.0 / 3.0 * std::cos(0.5236 * (1.0 - th));
        const double f2 = 2.0 / 3.0 * std::cos(0.5236 * (3.0 + th));
        const double f3 = -2.0 / 3.0 * std::cos(0.5236 * (1.0 + th));
        const double h =
            std::pow(0.5 * (std::pow(std::fabs(f1 - f2), a) + std::pow(std::fabs(f2 - f3), a) +
                            std::pow(std::fabs(f3 - f1), a)),
                     1.0 / a);
        const double sh = h + c * (2.0 * eta + f1 + f3);
        if (sh > 0.0) {
          double ef = b * std::pow((1.0 + c) / sh, 1.0 / n);
          if (tb != 0.0 && temperature > ta) ef *= std::exp((temperature - ta) / tb);
          d += dep / ef;
        }
      }
      if (sigs != 0.0) {
        tensor_kernels::symmetric_eigenvalues(s, principal);
        const double s1 = principal[0] - p;
        if (ts == 0.0) {
          if (s1 > sigs) r = std::max(r, 1.0);
        } else {
          const double k = std::exp(-dt / ts);
          const double floor_r = std::floor(r);
          double q;
          if (s1 < 0.0) {
            q = 0.0;
          } else if (s1 > sigs) {
            q = (1.0 - k) * (1.0 + as * (1.0 - std::exp(-(s1 - sigs) / (sigs * as)))) + k * r;
          } else {
            q = (1.0 - k) * s1 / sigs + k * r;
          }
          r = std::max(q, floor_r);
        }
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace damage_point
