// The point formulas of Solid SPH, shared by its kernels and their tests:
// the symmetric-tensor helpers, the Wendland C4 kernel of the flux sums,
// the artificial stress of a particle (its tensile principal stresses,
// reversed), the co-rotational turn of the stress, and the material update
// of one particle (elastic trial, Johnson-Cook return, fluid, JH ceramic).
// Compiles as device code and as host code alike; single precision.
#pragma once

#include <cmath>
#include <cstdint>

#include "sph/device/sph_device_types.h"
#include "state/material_type_codes.h"

// The equation-of-state type the set-up gives a JH ceramic set: its
// pressure comes from the material update, not from a state law.
inline constexpr int32_t sph_eos_type_jh_ceramic = 123;

// A symmetric tensor by its six components.
struct SphSymmetric {
  float xx = 0.0f, yy = 0.0f, zz = 0.0f, xy = 0.0f, yz = 0.0f, xz = 0.0f;
};

// The tensor of a particle's two four-float stress records (xx, yy, zz, -)
// and (xy, yz, xz, -).
__host__ __device__ inline SphSymmetric sph_symmetric(const SphVec4& a, const SphVec4& b) {
  return {a.x, a.y, a.z, b.x, b.y, b.z};
}

// s : d, the two-dimensional form keeping the xx, yy and xy terms only.
template <uint32_t D>
__host__ __device__ inline float sph_power_density(const SphSymmetric& s, const SphSymmetric& d) {
  if (D == 2) return s.xx * d.xx + s.yy * d.yy + 2.0f * s.xy * d.xy;
  return s.xx * d.xx + s.yy * d.yy + s.zz * d.zz + 2.0f * (s.xy * d.xy + s.yz * d.yz + s.xz * d.xz);
}

// The Wendland C4 kernel of support 2 h: its value, its gradient factor
// (grad W = gradient * x_ij) and its value at the spacing h / 1.6. The
// normalisation 165 / (256 pi h^3) in three dimensions (also in one),
// 3 / (4 pi h^2) in two, formed in double precision.
struct SphWendland {
  float value = 0.0f;
  float gradient = 0.0f;
  float reference = 1.0f;
};
template <uint32_t D>
__host__ __device__ inline float sph_wendland_c4_shape(float q) {
  const float t = 1.0f - 0.5f * q;
  const float t2 = t * t;
  return t2 * t2 * t2 * (3.0f + 9.0f * q + 8.75f * q * q);
}
template <uint32_t D>
__host__ __device__ inline SphWendland sph_wendland_c4(float r, float h) {
  constexpr double pi = 3.14159265358979323846;
  const double hd = static_cast<double>(h);
  const float norm = D == 2 ? static_cast<float>(3.0 / (4.0 * pi * hd * hd))
                            : static_cast<float>(165.0 / (256.0 * pi * hd * hd * hd));
  SphWendland w;
  const float q = r / h;
  if (!(q <= 2.0f)) return {0.0f, 0.0f, norm * sph_wendland_c4_shape<D>(0.625f)};
  const float t = 1.0f - 0.5f * q;
  const float t5 = t * t * t * t * t;
  w.value = norm * sph_wendland_c4_shape<D>(q);
  w.gradient = q > 0.0f ? -(norm / (h * h)) * (14.0f + 35.0f * q) * t5 : 0.0f;
  w.reference = norm * sph_wendland_c4_shape<D>(0.625f);
  return w;
}

// One eigenvector of the symmetric tensor t for the eigenvalue lambda, by
// the largest cofactor of t - lambda I (skipping the row `skip`, -1 none);
// false when every cofactor is within 1e-20 of 0. row is the pivot used.
__host__ __device__ inline bool sph_eigenvector(const SphSymmetric& t, float lambda, int32_t skip, float v[3],
                                                int32_t& row) {
  const float bxx = t.xx - lambda, byy = t.yy - lambda, bzz = t.zz - lambda;
  const float c[3] = {byy * bzz - t.yz * t.yz, bxx * bzz - t.xz * t.xz, bxx * byy - t.xy * t.xy};
  row = -1;
  float largest = 0.0f;
  for (int32_t k = 0; k < 3; ++k)
    if (k != skip && (row < 0 || fabsf(c[k]) > largest)) {
      row = k;
      largest = fabsf(c[k]);
    }
  if (!(largest > 1e-20f)) return false;
  if (row == 0) {
    v[0] = 1.0f;
    v[1] = (t.yz * t.xz - t.xy * bzz) / c[0];
    v[2] = (t.xy * t.yz - t.xz * byy) / c[0];
  } else if (row == 1) {
    v[0] = (t.yz * t.xz - t.xy * bzz) / c[1];
    v[1] = 1.0f;
    v[2] = (t.xz * t.xy - t.yz * bxx) / c[1];
  } else {
    v[0] = (t.yz * t.xy - t.xz * byy) / c[2];
    v[1] = (t.xz * t.xy - t.yz * bxx) / c[2];
    v[2] = 1.0f;
  }
  return true;
}

// The artificial stress of a particle of deviatoric stress (a, b) and
// pressure p: R = -(sum of max(lambda_k, 0) u_k u_k^T) over the principal
// stresses of sigma = s - p I; only tension contributes.
__host__ __device__ inline void sph_artificial_stress(const SphVec4& a, const SphVec4& b, float p, SphSymmetric& r) {
  const SphSymmetric t = {a.x - p, a.y - p, a.z - p, b.x, b.y, b.z};
  const float i1 = t.xx + t.yy + t.zz;
  const float i2 = t.xx * t.yy + t.yy * t.zz + t.xx * t.zz - t.xy * t.xy - t.yz * t.yz - t.xz * t.xz;
  const float triple = static_cast<float>(2.0 * static_cast<double>(t.xy) * t.yz * t.xz);
  const float i3 = t.xx * t.yy * t.zz + triple - t.xx * t.yz * t.yz - t.yy * t.xz * t.xz - t.zz * t.xy * t.xy;
  const float q = fminf(0.0f, i2 / 3.0f - i1 * i1 / 9.0f);
  const float rr = i3 / 2.0f - i1 * i2 / 6.0f + i1 * i1 * i1 / 27.0f;
  float l1 = i1 / 3.0f, l2 = l1, l3 = l1;
  if (q < -1e-20f) {
    const float root = sqrtf(-q);
    const float ratio = fmaxf(-1.0f, fminf(1.0f, rr / sqrtf(-q * q * q)));
    const float phi = acosf(ratio) / 3.0f;
    const float cp = cosf(phi), sp = sinf(phi);
    l3 = i1 / 3.0f + 2.0f * root * cp;
    l1 = i1 / 3.0f - root * cp - 1.7320508f * root * sp;
    l2 = i1 / 3.0f - root * cp + 1.7320508f * root * sp;
  }
  float u1[3] = {1.0f, 0.0f, 0.0f}, u2[3] = {0.0f, 1.0f, 0.0f}, u3[3] = {0.0f, 0.0f, 1.0f};
  if (!(l1 == l2 && l2 == l3)) {
    int32_t row1 = -1, row2 = -1;
    if (!sph_eigenvector(t, l3, -1, u1, row1)) {
      u1[0] = 1.0f;
      u1[1] = u1[2] = 0.0f;
    }
    if (!sph_eigenvector(t, l1, row1, u2, row2)) {
      if (fabsf(u1[0]) >= fabsf(u1[1]) && fabsf(u1[0]) >= fabsf(u1[2])) {
        u2[0] = -u1[1];
        u2[1] = u1[0];
        u2[2] = 0.0f;
      } else {
        u2[0] = 0.0f;
        u2[1] = u1[2];
        u2[2] = -u1[1];
      }
    }
    const float n1 = sqrtf(u1[0] * u1[0] + u1[1] * u1[1] + u1[2] * u1[2]);
    for (float& x : u1) x /= n1;
    const float along = u2[0] * u1[0] + u2[1] * u1[1] + u2[2] * u1[2];
    for (int32_t k = 0; k < 3; ++k) u2[k] -= along * u1[k];
    const float n2 = sqrtf(u2[0] * u2[0] + u2[1] * u2[1] + u2[2] * u2[2]);
    for (float& x : u2) x /= n2;
    u3[0] = u1[1] * u2[2] - u1[2] * u2[1];
    u3[1] = u1[2] * u2[0] - u1[0] * u2[2];
    u3[2] = u1[0] * u2[1] - u1[1] * u2[0];
  }
  const float w1 = fmaxf(l3, 0.0f), w2 = fmaxf(l1, 0.0f), w3 = fmaxf(l2, 0.0f);
  r.xx = -(w1 * u1[0] * u1[0] + w2 * u2[0] * u2[0] + w3 * u3[0] * u3[0]);
  r.yy = -(w1 * u1[1] * u1[1] + w2 * u2[1] * u2[1] + w3 * u3[1] * u3[1]);
  r.zz = -(w1 * u1[2] * u1[2] + w2 * u2[2] * u2[2] + w3 * u3[2] * u3[2]);
  r.xy = -(w1 * u1[0] * u1[1] + w2 * u2[0] * u2[1] + w3 * u3[0] * u3[1]);
  r.yz = -(w1 * u1[1] * u1[2] + w2 * u2[1] * u2[2] + w3 * u3[1] * u3[2]);
  r.xz = -(w1 * u1[0] * u1[2] + w2 * u2[0] * u2[2] + w3 * u3[0] * u3[2]);
}

// The co-rotational term of the Jaumann rate over dt: sigma_ij += dt
// (sigma_ik w_jk + sigma_jk w_ik), w = (w_xy, w_yz, w_xz); the right-hand
// sides are the values before the turn, the fourth values unchanged.
__host__ __device__ inline void sph_jaumann_turn(SphVec4& a, SphVec4& b, const SphVec4& w, float dt) {
  const SphVec4 a0 = a, b0 = b;
  a.x = a0.x + 2.0f * dt * (b0.x * w.x + b0.z * w.z);
  a.y = a0.y + 2.0f * dt * (b0.y * w.y - b0.x * w.x);
  a.z = a0.z + 2.0f * dt * (-b0.y * w.y - b0.z * w.z);
  b.x = b0.x + dt * ((a0.y - a0.x) * w.x + b0.z * w.y + b0.y * w.z);
  b.y = b0.y + dt * ((a0.z - a0.y) * w.y - b0.x * w.z - b0.z * w.x);
  b.z = b0.z + dt * ((a0.z - a0.x) * w.z - b0.x * w.y + b0.y * w.x);
}

// The von Mises equivalent of the two stress records, fourth values
// included.
__host__ __device__ inline float sph_equivalent_stress(const SphVec4& a, const SphVec4& b) {
  return sqrtf(1.5f * (a.x * a.x + a.y * a.y + a.z * a.z + a.w * a.w) +
               3.0f * (b.x * b.x + b.y * b.y + b.z * b.z + b.w * b.w));
}

__host__ __device__ inline void sph_scale_stress(SphVec4& a, SphVec4& b, float f) {
  a = {f * a.x, f * a.y, f * a.z, f * a.w};
  b = {f * b.x, f * b.y, f * b.z, f * b.w};
}

// What the material update of one particle reads and writes.
struct SphSolidPoint {
  SphVec4 stress_a{}, stress_b{};
  float rho = 0.0f;          // read
  float pressure = 0.0f;     // the JH ceramic writes it
  float sound_speed = 0.0f;  // the JH ceramic writes it
  SphVec4 jh{};              // bulking pressure, last equivalent stress, damage, -
  uint32_t fail = 0;
  float plastic_increment = 0.0f;  // out
  float effective_stress = 0.0f;   // out
};

// The JH ceramic after its elastic trial of equivalent stress q: pressure
// with bulking, strength of the intact and the fractured material at the
// step's strain rate, the return, the damage and the bulking it releases.
__host__ __device__ inline void sph_jh_ceramic(const float* set, const SphVec4& da, const SphVec4& db, float shear,
                                               float q, SphSolidPoint& pt) {
  const float* jh = set + sph_prop_solid_param;
  const float rho0 = set[sph_prop_rho0];
  const float k1 = jh[sph_jh_k1], k2 = jh[sph_jh_k2], k3 = jh[sph_jh_k3];
  const float mu = pt.rho / rho0 - 1.0f;
  float dp = pt.jh.x;
  const float damage = pt.jh.z;
  float pc = 0.0f, kt = k1;
  if (mu > 0.0f) {
    pc = k1 * mu + k2 * mu * mu + k3 * mu * mu * mu;
    kt = (k1 + 2.0f * k2 * mu + 3.0f * k3 * mu * mu) * expf(mu);
  } else {
    pc = k1 * mu;
  }
  const float phel = jh[sph_jh_phel];
  const float p_star = (pc + dp) / phel, t_star = jh[sph_jh_t] / phel;
  const float sigma_hel = 1.5f * (jh[sph_jh_hel] - phel);
  const float ex = da.x - da.w, ey = da.y - da.w, ez = da.z - da.w;
  const float rate = sqrtf(0.66667f * (ex * ex + ey * ey + ez * ez) + 1.33333f * (db.x * db.x + db.y * db.y + db.z * db.z));
  const float rate_factor = 1.0f + jh[sph_jh_c] * logf(fmaxf(1.0f, rate / jh[sph_jh_eps0]));
  const float intact_base = fmaxf(0.0f, p_star + t_star);
  const float sigma_i = jh[sph_jh_a] * sigma_hel * rate_factor * powf(intact_base, jh[sph_jh_n]);
  const float sigma_f = jh[sph_jh_b] * sigma_hel * rate_factor * powf(fmaxf(0.0f, p_star), jh[sph_jh_m]);
  const float eps_f = jh[sph_jh_d2] == 0.0f ? jh[sph_jh_d1] : jh[sph_jh_d1] * powf(intact_base, jh[sph_jh_d2]);
  const float sigma_y = sigma_i + damage * (sigma_f - sigma_i);
  float new_damage = damage;
  if (q > sigma_y) {
    float r = 0.0f;
    if (damage < 1.0f) {
      const float numerator = sigma_y * 3.0f * shear * eps_f + q * (sigma_f - sigma_i);
      r = numerator > 0.0f ? numerator / (q * 3.0f * shear * eps_f + q * (sigma_f - sigma_i)) : 0.0f;
    } else {
      r = sigma_y / q;
    }
    const float dep = 0.33333f * q * (1.0f - r) / shear;
    sph_scale_stress(pt.stress_a, pt.stress_b, r);
    pt.plastic_increment = dep;
    new_damage = fminf(1.0f, damage + dep / eps_f);
    if (mu > 0.0f) {
      const float sigma_y_new = sigma_i + new_damage * (sigma_f - sigma_i);
      const float released = (sigma_y * sigma_y - sigma_y_new * sigma_y_new) / (6.0f * shear);
      const float base = k1 * mu + dp;
      dp = sqrtf(base * base + 2.0f * jh[sph_jh_beta] * k1 * released) - k1 * mu;
    }
    pt.jh = {dp, q, new_damage, pt.jh.w};
  }
  float p = pc + dp;
  if (new_damage >= 1.0f) {
    p = fmaxf(0.0f, p);
    pt.fail = pt.fail > 1u ? pt.fail : 1u;
  }
  pt.pressure = p;
  pt.sound_speed = sqrtf(kt / rho0);
}

// The material update of one particle over the step: the elastic trial
// with 2 G times the mean step, then the set's material type (elastic: the
// trial stands; Johnson-Cook: the radial return to the yield stress beyond
// 1.00001 of it; fluid: no deviatoric stress; JH ceramic). The two-
// dimensional form keeps s_yz = s_xz = 0.
template <uint32_t D>
__host__ __device__ inline void sph_solid_material(const float* set, const SphVec4& da, const SphVec4& db, float dt,
                                                   float dt_prev, SphSolidPoint& pt) {
  const float shear = set[sph_prop_shear_modulus];
  const int32_t type = static_cast<int32_t>(floorf(set[sph_prop_material_type]));
  const float k = shear * (dt + dt_prev);
  SphVec4& a = pt.stress_a;
  SphVec4& b = pt.stress_b;
  a = {a.x + k * (da.x - da.w), a.y + k * (da.y - da.w), a.z + k * (da.z - da.w), a.w};
  b = {b.x + k * db.x, b.y + k * db.y, b.z + k * db.z, b.w + k * db.w};
  if (D == 2) b.y = b.z = 0.0f;
  float q = sph_equivalent_stress(a, b);
  pt.plastic_increment = 0.0f;
  if (type == material_type_johnson_cook) {
    const float yield = set[sph_prop_yield_stress];
    if (q > 1.00001f * yield) {
      const float f = fminf(1.0f, yield / q);
      sph_scale_stress(a, b, f);
      pt.fail = pt.fail > 1u ? pt.fail : 1u;
      pt.plastic_increment = q * (1.0f - f) / (3.0f * shear);
    }
  } else if (type == material_type_fluid) {
    a = b = {0.0f, 0.0f, 0.0f, 0.0f};
  } else if (type == material_type_jh_ceramic) {
    sph_jh_ceramic(set, da, db, shear, q, pt);
  }
  if (D == 2) b.y = b.z = 0.0f;
  pt.effective_stress = sph_equivalent_stress(a, b);
}
