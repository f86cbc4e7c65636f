// The point update of material type 45 (*MAT_VISCOUS_FOAM), written once
// for the host model (mat_viscous_foam) and its device unit: a porous foam
// on the principal stretches of the stretch tensor. Each principal
// direction carries a uniaxial stress that follows the crush curve while
// pores remain and turns linear once the porosity is used up; compaction
// beyond the solid limit meets a logarithmic-strain solid; tension is capped
// and softens with a damage value; a viscous stress follows a second curve
// through a relaxation filter; unloading from the most compacted state is
// scaled by a power of the volume ratio; an optional deviatoric
// elastic-plastic branch is added.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "maths/vector_routines.h"
#include "materials/principal_directions.h"
#include "platform/host_device.h"
#include "state/material_slots.h"

namespace viscous_foam {

// Parameter slots (1 to 3: density, E and nu; 43 and 44 G and K).
inline constexpr int32_t eta = 7;            // porosity: the volume share that can be crushed
inline constexpr int32_t crush_curve = 8;    // crush stress curve (record index after the report)
inline constexpr int32_t viscous_curve = 9;  // viscous stress curve, 0 none
inline constexpr int32_t cdec = 10;          // decay time of the viscous relaxation filter
inline constexpr int32_t sig_cap = 11;       // tensile strength
inline constexpr int32_t gamma = 12;         // exponent of the unloading factor
inline constexpr int32_t softening = 13;     // stretch range of the tensile softening
inline constexpr int32_t deviatoric = 14;    // limit of the deviatoric branch
inline constexpr int32_t crush_at_eta = 31;  // derived: the crush curve at eta

// History values a point.
inline constexpr int32_t history_length = 17;

// The history words of a point.
struct History {
  double* viscous;          // 6 words: viscous stress
  double& dissipation;      // viscous dissipation
  double& smallest_volume;  // smallest volume ratio
  double& compaction;       // 1 - volume ratio
  double& damage;           // tensile damage
  double& cap_stretch;      // stretch at which the tensile cap was reached
  double* branch;           // 6 words: deviatoric branch stress
  KESTOVA_HOST_DEVICE explicit History(double* his)
      : viscous(his),
        dissipation(his[6]),
        smallest_volume(his[7]),
        compaction(his[8]),
        damage(his[9]),
        cap_stretch(his[10]),
        branch(his + 11) {}
};

// The constants of a point update, taken from the parameter block after
// set-up (a tensile strength of 0 is then 1e20 and the crush curve's value
// at eta is in its slot).
struct PointConstants {
  double e = 0.0, eta = 0.0, g = 0.0, bulk = 0.0, cdec = 0.0, sig_cap = 0.0, gamma = 0.0;
  double softening = 0.0, deviatoric = 0.0, crush_at_eta = 0.0;
  int32_t crush_curve = 0, viscous_curve = 0;  // curve records counted from 1, 0 none
};

inline PointConstants point_constants(const double* prm) {
  PointConstants q;
  q.e = prm[slot_youngs_modulus - 1];
  q.eta = prm[eta - 1];
  q.g = prm[slot_shear_modulus - 1];
  q.bulk = prm[slot_bulk_modulus - 1];
  q.cdec = prm[cdec - 1];
  q.sig_cap = prm[sig_cap - 1];
  q.gamma = prm[gamma - 1];
  q.softening = prm[softening - 1];
  q.deviatoric = prm[deviatoric - 1];
  q.crush_at_eta = prm[crush_at_eta - 1];
  q.crush_curve = static_cast<int32_t>(std::lround(prm[crush_curve - 1]));
  q.viscous_curve = static_cast<int32_t>(std::lround(prm[viscous_curve - 1]));
  return q;
}

// Uniaxial stress of one principal direction, positive in compression:
// `projected` its stretch on the solid limit, j the volume ratio.
template <typename Curve>
KESTOVA_HOST_DEVICE inline double direction_stress(const PointConstants& q, double projected, double j,
                                                   Curve curve) {
  if (projected == 1.0) return 0.0;
  const double e = q.e, eta = q.eta, solid = 1.0 - eta;
  const double u = std::min(std::max(std::min(1.0, j / projected) - solid, 0.0), eta);
  const double v = 1.0 - projected;
  if (u == 0.0) return e * v;
  if (u > v) return std::min(curve(q.crush_curve, eta * v / u), e * v);
  return std::min((v - u) * e + q.crush_at_eta, e * v);
}

// One point: sig replaced from the strain increment deps (engineering
// shears) and the stretch tensor u (11, 22, 33, 12, 23, 13); vol the
// point's volume, dt the step. curve(record, x) is the value of a curve
// record (counted from 1) at x. With a viscous curve and a step above
// 1e-20, relax gets the relaxation factor; otherwise it is left as it was.
template <typename Curve>
KESTOVA_HOST_DEVICE inline void point_update(const PointConstants& q, const double* deps, const double* u,
                                             double* sig, double* his, double vol, double dt, double& relax,
                                             Curve curve) {
  History h(his);
  const double e = q.e, eta = q.eta, g = q.g, bulk = q.bulk;
  double* branch = h.branch;
  const double start_damage = h.damage;
  double damage = start_damage;
  // 1. Deviatoric branch.
  const double limit = q.deviatoric;
  if (limit > 0.0) {
    const double mean = (deps[0] + deps[1] + deps[2]) / 3.0;
    for (int k = 0; k < 3; ++k) branch[k] += e * (deps[k] - mean);
    for (int k = 3; k < 6; ++k) branch[k] += 0.5 * e * deps[k];
    const double norm = vonmises_norm(branch), cap = limit * (1.0 - damage);
    if (norm > cap)
      for (int k = 0; k < 6; ++k) branch[k] *= cap / norm;
  }
  // 2-4. Principal stretches, unloading factor, projection onto the solid.
  double l[3], d[9];
  principal_directions_near_identity(u, l, d);
  const double j = l[0] * l[1] * l[2];
  const double smallest = h.smallest_volume;
  const double factor = j <= smallest ? 1.0 : std::pow(smallest / std::min(j, 1.0), q.gamma);
  const double solid = 1.0 - eta;
  const bool beyond = j < solid;
  double lp[3] = {l[0], l[1], l[2]};
  if (beyond) {
    const double k = std::log(solid) / std::log(j);
    for (double& x : lp) x = std::pow(x, k);
  }
  // 5. Direction stresses (compression positive), tension capped.
  const double strength = q.sig_cap, range = q.softening;
  double s[3];
  for (int i = 0; i < 3; ++i) {
    s[i] = direction_stress(q, lp[i], j, curve);
    if (s[i] < 0.0) s[i] *= 1.0 - damage;
    if (-s[i] > strength * (1.0 - start_damage)) {
      if (h.cap_stretch == 0.0) h.cap_stretch = l[i];
      s[i] = -strength * (1.0 - start_damage);
      damage = range > 0.0 ? std::min(std::max(damage, (l[i] - h.cap_stretch) / range), 1.0) : 1.0;
    }
  }
  // 6. The solid beyond the porosity.
  if (beyond) {
    const double a = std::log(j / solid);
    for (int i = 0; i < 3; ++i) s[i] -= 2.0 * g * (std::log(l[i] / lp[i]) - a / 3.0) + bulk * a;
  }
  // 7. Viscous stress.
  if (q.viscous_curve != 0 && dt > 1e-20) {
    const double y[6] = {deps[0] / dt,       deps[1] / dt,       deps[2] / dt,
                         0.5 * deps[3] / dt, 0.5 * deps[4] / dt, 0.5 * deps[5] / dt};
    const double norm = std::sqrt(y[0] * y[0] + y[1] * y[1] + y[2] * y[2] +
                                  2.0 * (y[3] * y[3] + y[4] * y[4] + y[5] * y[5]));
    const double sv = curve(q.viscous_curve, norm);
    const double r = q.cdec == 0.0 ? 0.0 : std::exp(-dt / q.cdec);
    relax = r;
    // The dissipation is the work the viscous stress does over the step as
    // the stress carries it (scaled by the unloading factor), with the
    // step's mean viscous stress, as the point's internal energy is summed:
    // the end-of-step value alone books more than the stress does when the
    // filter moves it much within a step, and the elastic energy left over
    // went below zero.
    double* viscous = h.viscous;
    double mean[6];
    for (int k = 0; k < 6; ++k) {
      const double before = viscous[k];
      viscous[k] = r * before + (1.0 - r) * sv / std::max(norm, 1e-30) * y[k];
      mean[k] = 0.5 * (before + viscous[k]);
    }
    h.dissipation += factor *
                     (mean[0] * y[0] + mean[1] * y[1] + mean[2] * y[2] +
                      2.0 * (mean[3] * y[3] + mean[4] * y[4] + mean[5] * y[5])) *
                     vol * dt;
  }
  // 8. Stress.
  double principal[6];
  const double tension_positive[3] = {-s[0], -s[1], -s[2]};
  from_principal(tension_positive, d, principal);
  for (int k = 0; k < 6; ++k) sig[k] = factor * (h.viscous[k] + principal[k]) + branch[k];
  // 9. History.
  h.smallest_volume = std::min(j, smallest);
  h.compaction = 1.0 - j;
  h.damage = damage;
}

}  // namespace viscous_foam
