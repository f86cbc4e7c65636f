// Stress update of the SPH-type particles: the stress is rotated half a
// step with the spin, advanced by the material, and rotated the other half.
#include "particles/particle_sph_materials.h"

#include <algorithm>
#include <cmath>

#include "maths/vector_routines.h"
#include "materials/yield_functions.h"
#include "platform/thread_teams.h"

namespace {

constexpr int32_t type_metal = 3, type_fluid = 8, type_concrete = 21;

struct Point {
  double s[6];   // deviatoric stress
  double de[6];  // deviatoric strain increment (tensor shears)
  double p;      // pressure, positive in compression
  double dv;     // volumetric strain increment, negative in compression
};

void deviatoric_increment(const double L[9], double dt, double de[6]) {
  const double trace = (L[0] + L[4] + L[8]) / 3.0;
  de[0] = (L[0] - trace) * dt;
  de[1] = (L[4] - trace) * dt;
  de[2] = (L[8] - trace) * dt;
  de[3] = (L[3] + L[1]) * dt / 2.0;
  de[4] = (L[7] + L[5]) * dt / 2.0;
  de[5] = (L[6] + L[2]) * dt / 2.0;
}

void add_elastic_trial(Point& q, double g) {
  for (int k = 0; k < 6; ++k) q.s[k] += 2.0 * g * q.de[k];
}

// Metal: von Mises plasticity on a hardening curve, with rate, thermal
// and damage factors. History 1 plastic strain, 2 von Mises stress,
// 3 damage, 4 temperature, 5 hardening stress, 6 plastic strain rate,
// 7 current flow stress.
void metal(const SphParticles& a, int32_t material, int32_t j, double dt, Point& q) {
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

// Fluid: pressure from the volume change, floored at the lowest pressure;
// a Newtonian viscous stress in place of the deviatoric stress.
void fluid(const SphParticles& a, int32_t material, double dt, Point& q) {
  const double bulk = a.parameter(material, 2), viscosity = a.parameter(material, 3);
  q.p = std::max(q.p - bulk * q.dv, a.parameter(material, 4));
  for (int k = 0; k < 6; ++k) q.s[k] = dt > 0.0 ? 2.0 * viscosity * q.de[k] / dt : 0.0;
}

// Holmquist-Johnson-Cook concrete: pressure from a crush-and-compaction
// law, a pressure- and rate-dependent strength with damage. History
// 1 plastic strain, 2 von Mises stress, 3 damage, 4 plastic volumetric
// compaction, 5 total volumetric strain.
void concrete(const SphParticles& a, int32_t material, int32_t j, double dt, Point& q) {
  const auto P = [&](int32_t k) { return a.parameter(material, k); };
  const double A = P(7), B = P(8), N = P(9), C = P(10), fc = P(11), T = P(12);
  const double rate0 = P(13) > 0.0 ? P(13) : 1.0;
  const double ef_min = P(14), s_max = P(15), p_crush = P(16), mu_crush = P(17), p_lock = P(18), mu_lock = P(19);
  const double d1 = P(20), d2 = P(21), k1 = P(22), k2 = P(23), k3 = P(24), k_limit = P(26), g = P(43);
  const double k_elastic = p_crush / mu_crush;
  double damage = a.history(j, 3), compaction = a.history(j, 4);
  const double eps_v = a.history(j, 5) + q.dv;
  const double mu = 1.0 - std::exp(eps_v);
  // Pressure (q.p is the pressure of the previous step).
  const double p_tension = -T * (1.0 - damage);
  const double phi = std::max(0.0, compaction / mu_lock);
  double k_c = (1.0 - phi) * k_elastic + phi * k1;
  if (mu > mu_crush && k_c < k_limit) {
    compaction += q.p / k_c - q.p / k_limit;
    k_c = k_limit;
  }
  double d_mu = 0.0, p = 0.0;
  bool crushed = false;
  if (phi >= 1.0) {
    const double m = mu - mu_lock;
    p = ((k3 * m + k2) * m + k1) * m;
  } else {
    p = (mu - compaction) * k_c;
    const double p_c = (1.0 - phi) * p_crush + phi * p_lock;
    if (p > p_c) {
      crushed = true;
      d_mu = (p - p_c) / k_c;
      const double gap = p_c - k_elastic * mu;
      p = p_c;
      if (gap >= 0.0) {
        compaction += d_mu;
      } else {
        const double a2 = (k1 - k_elastic) * mu_lock;
        const double b2 = (k_elastic * (mu + mu_lock) - k1 * mu) / a2;
        compaction = (std::sqrt(b2 * b2 / 4.0 - gap / a2) - b2 / 2.0) * mu_lock;
      }
    }
  }
  if (!crushed && p < p_tension) {
    d_mu = (p_tension - p) / k_elastic;
    compaction -= d_mu;
    p = p_tension;
  }
  // Deviatoric trial and strength.
  add_elastic_trial(q, g);
  double equivalent = vonmises_norm(q.s);
  double estimate = equivalent / (3.0 * g);
  const double* de = q.de;
  const double rate = dt > 0.0 ? std::sqrt((2.0 / 3.0) * (de[0] * de[0] + de[1] * de[1] + de[2] * de[2] +
                                                          2.0 * (de[3] * de[3] + de[4] * de[4] + de[5] * de[5]))) /
                                     dt / rate0
                               : 0.0;
  const double r = 1.0 + C * std::log(std::max(1.0, rate));
  const double p_star = p / fc;
  double a_s = A * r, b_s = 0.0;
  if (p_star <= 0.0)
    a_s = (p / T + 1.0) * A * r;
  else
    b_s = B * r * std::pow(p_star, N);
  const double ef = std::max(ef_min, d1 * std::pow(std::max(1e-20, p_star + T / fc), d2));
  if (d_mu > 0.0) damage = std::min(1.0, damage + d_mu / ef);
  double strength = (1.0 - damage) * a_s + b_s;
  double plastic = 0.0;
  if (equivalent > s_max * fc) {
    const double k = s_max * fc / equivalent;
    plastic = (1.0 - k) * estimate;
    damage = std::min(1.0, damage + plastic / ef);
    for (double& c : q.s) c *= k;
    estimate *= k;
    equivalent *= k;
  }
  if (strength * fc < equivalent) {
    damage = std::min(1.0, damage + (equivalent - strength * fc) / (3.0 * g * ef - A * fc * r));
    const double k = fc * (b_s + (1.0 - damage) * a_s) / equivalent;
    plastic += estimate * (1.0 - k);
    for (double& c : q.s) c *= k;
  }
  a.history(j, 1) = static_cast<float>(a.history(j, 1) + plastic);
  a.history(j, 2) = static_cast<float>(equivalent);
  a.history(j, 3) = static_cast<float>(damage);
  a.history(j, 4) = static_cast<float>(compaction);
  a.history(j, 5) = static_cast<float>(eps_v);
  q.p = p;
}

}  // namespace

void sph_rotation_increments(const double L[9], double dt, double abc[3]) {
  // Half the spin of the step about z, y and x: (dvy/dx - dvx/dy) dt/4
  // and its cyclic companions, so that the two half rotations turn the
  // stress with the body.
  abc[0] = (L[1] - L[3]) * dt / 4.0;
  abc[1] = (L[6] - L[2]) * dt / 4.0;
  abc[2] = (L[5] - L[7]) * dt / 4.0;
}

void sph_half_rotation(double s[6], const double abc[3]) {
  const double a = abc[0], b = abc[1], c = abc[2];
  const double o[6] = {s[0], s[1], s[2], s[3], s[4], s[5]};
  s[0] = o[0] + 2.0 * (-o[3] * a + o[5] * b);
  s[1] = o[1] + 2.0 * (o[3] * a - o[4] * c);
  s[2] = o[2] + 2.0 * (-o[5] * b + o[4] * c);
  s[3] = o[3] + (o[0] - o[1]) * a + o[4] * b - o[5] * c;
  s[4] = o[4] + (o[1] - o[2]) * c + o[5] * a - o[3] * b;
  s[5] = o[5] + (o[2] - o[0]) * b + o[3] * c - o[4] * a;
}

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
      Point q;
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
      deviatoric_increment(L, strained, q.de);
      if (type == type_metal)
        metal(a, material, j, strained, q);
      else if (type == type_fluid)
        fluid(a, material, dt, q);
      else if (type == type_concrete)
        concrete(a, material, j, strained, q);
      sph_half_rotation(q.s, abc);
      for (int k = 0; k < 6; ++k) a.s(j)[k] = static_cast<float>(q.s[k]);
      a.p(j) = static_cast<float>(q.p);
    }
  }
}
