// Stress update of the SPH-type particles: the stress is rotated half a
// step with the spin, advanced by the material, and rotated the other half.
#include "particles/particle_sph_materials.h"

#include <algorithm>
#include <cmath>

#include "gpu/kernels/particle_sph.h"
#include "maths/vector_routines.h"
#include "materials/yield_functions.h"
#include "platform/thread_teams.h"

namespace {

constexpr int32_t type_metal = 3, type_fluid = 8, type_concrete = 21;

using particles::SphPoint;

void add_elastic_trial(SphPoint& q, double g) {
  for (int k = 0; k < 6; ++k) q.s[k] += 2.0 * g * q.de[k];
}

// Metal: von Mises plasticity on a hardening curve, with rate, thermal
// and damage factors. History 1 plastic strain, 2 von Mises stress,
// 3 damage, 4 temperature, 5 hardening stress, 6 plastic strain rate,
// 7 current flow stress.
void metal(const SphParticles& a, int32_t material, int32_t j, double dt, SphPoint& q) {
  const auto P = [&](int32_t k) { return a.parameter(material, k); };
  const double g = P(43), bulk = P(44);
  const int32_t curve = static_cast<int32_t>(std::lround(P(7)));
  double eps_p = a.history(j, 1), damage = a.history(j, 3), temperature = a.history(j, 4);
  double k = a.history(j, 5), rate = a.history(j, 6);
  // A particle that has not yielded yet starts on the curve's first value,
  // as the metal of the elements does: a zero hardening stress would let
  // every particle yield at its first load.
  if (k == 0.0 && eps_p == 0.0 && a.curve != nullptr) k = std::max(0.0, a.curve(curve, 0.0));
  add_elastic_trial(q, g);
  double f_t = 1.0;
  if (P(12) != 0.0 && temperature > P(13)) {
    const double u = std::min(0.9999, (temperature - P(13)) / (P(14) - P(13)));
    f_t = std::max(1.0 - std::pow(u, P(12)), P(17));
  }
  double f_d = 1.0;
  if (damage > P(15)) f_d = 1.0 + (P(16) - 1.0) * std::min(1.0, (std::min(damage, 1.0) - P(15)) / (1.0 - P(15)));
  const double f = f_t * f_d;
  double yield = k * f, equivalent = 0.0, estimate = 0.0;
  int32_t yielding = 0;
  VONMISES_1(&g, &yield, &equivalent, q.s, &estimate, &yielding);
  if (yielding == 1) {
    const double on_curve = a.curve != nullptr ? a.curve(curve, eps_p + estimate) : k;
    const double hardening = (on_curve - k) / estimate;
    double target = on_curve * f, increment = 0.0;
    if (P(10) == 0.0 || dt <= 1e-20) {
      VONMISES_2(&yield, &target, &equivalent, q.s, &estimate, &eps_p, &increment);
      rate = dt > 0.0 ? increment / dt : 0.0;
    } else {
      const double exponent = P(10), reference = P(11);
      VONMISES_2_RATE(&g, &yield, &target, &equivalent, q.s, &eps_p, &increment, &exponent, &reference, &dt,
                      &rate);
    }
    if (increment > 0.0) {
      k += hardening * increment;
      equivalent = vonmises_norm(q.s);
      if (P(72) != 0.0) temperature += increment * P(74) * equivalent / (P(1) * P(72));
    }
  }
  if (damage >= 1.0)
    for (double& c : q.s) c = 0.0;
  a.history(j, 1) = static_cast<float>(eps_p);
  a.history(j, 2) = static_cast<float>(equivalent);
  a.history(j, 4) = static_cast<float>(temperature);
  a.history(j, 5) = static_cast<float>(k);
  a.history(j, 6) = static_cast<float>(rate);
  a.history(j, 7) = static_cast<float>(k * f);
  q.p -= bulk * q.dv;
}

}  // namespace

void sph_rotation_increments(const double L[9], double dt, double abc[3]) {
  particles::sph_rotation(L, dt, abc);
}

void sph_half_rotation(double s[6], const double abc[3]) { particles::sph_half_turn(s, abc); }

void sph_particle_stress(const SphParticles& a, double dt, double last_step) {
  for (int32_t d = 0; d < a.subdomains; ++d) {
    const int32_t* record = a.isph + 100 * int64_t{d};
    const int32_t material = record[0], type = record[1], first = record[2], last = record[3];
    const int32_t team = team_size(int64_t{last} - first + 1, 300);
#pragma omp parallel for num_threads(team) if (team > 1) schedule(static)
    for (int32_t j = first; j <= last; ++j) {
      if (!a.in_use(j)) continue;
      double L[9], abc[3];
      for (int k = 0; k < 9; ++k) L[k] = a.L(j)[k];
      SphPoint q;
      for (int k = 0; k < 6; ++k) q.s[k] = a.s(j)[k];
      q.p = a.p(j);
      q.dv = a.strain_rate[j - 1];
      // The velocities are those the particles moved with over the last
      // step: the strain and spin they carry happened over last_step, as
      // the volumetric increment did. The fluid's viscous stress is a rate,
      // the same over any step.
      const double strained = type == type_fluid ? dt : last_step;
      sph_rotation_increments(L, strained, abc);
      sph_half_rotation(q.s, abc);
      particles::sph_deviatoric_increment(L, strained, q.de);
      const auto P = [&](int32_t k) { return a.parameter(material, k); };
      if (type == type_metal)
        metal(a, material, j, strained, q);
      else if (type == type_fluid)
        particles::sph_fluid_update(P(2), P(3), P(4), dt, q);
      else if (type == type_concrete)
        particles::sph_concrete_update(P, [&](int32_t k) -> float& { return a.history(j, k); }, strained, q);
      sph_half_rotation(q.s, abc);
      for (int k = 0; k < 6; ++k) a.s(j)[k] = static_cast<float>(q.s[k]);
      a.p(j) = static_cast<float>(q.p);
    }
  }
}
