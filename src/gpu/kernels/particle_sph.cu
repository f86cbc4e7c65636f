// The SPH-type particle kernels (particle_sph.h).
#include <cmath>

#include "gpu/kernels/kernel_launch.h"
#include "gpu/kernels/particle_sph.h"
#include "maths/tensor_kernels.h"

namespace particles {

inline constexpr uint32_t sph_block = 128;

// The group of SPH-type particle j, -1 for none.
__device__ inline int32_t sph_group_of(const SphGroupTable& g, int64_t j) {
  int32_t found = -1;
  for (int32_t d = 0; d < g.groups; ++d)
    if (j >= g.first[d] && j <= g.last[d]) found = d;
  return found;
}

__device__ inline bool sph_fluid(const SphGroupTable& g, int64_t j) {
  const int32_t d = sph_group_of(g, j);
  return d >= 0 && g.type[d] == sph_type_fluid;
}

// Calls visit(k) for particle j itself, then for every SPH-type particle
// of j's contact list.
template <class Visit>
__device__ inline void sph_neighbours(const SphDeviceArrays& a, int64_t j, const Visit& visit) {
  visit(j);
  const uint64_t own = a.list_offset + static_cast<uint64_t>(j);
  for (uint64_t slot = 0; slot < a.slots; ++slot) {
    const int32_t q = a.list[slot * a.list_stride + own];
    if (q == -1) break;
    if (static_cast<uint64_t>(q) < a.list_offset) continue;
    const uint64_t k = static_cast<uint64_t>(q) - a.list_offset;
    if (k >= a.count || k == static_cast<uint64_t>(j)) continue;
    visit(static_cast<int64_t>(k));
  }
}

__device__ inline bool sph_active(const SphDeviceArrays& a, int64_t j) {
  return a.inactive[j] == 0;
}

__device__ inline void sph_xyz(const Vec4& p, double x[3]) {
  x[0] = p.x;
  x[1] = p.y;
  x[2] = p.z;
}

__global__ void kernel_sph_densities(SphDeviceArrays a, SphGroupTable g, double dt, double time) {
  const int64_t j = static_cast<int64_t>(blockIdx.x) * blockDim.x + threadIdx.x;
  if (j >= static_cast<int64_t>(a.count) || !sph_active(a, j)) return;
  const Vec4 pj = a.pos[j], vj = a.vel[j];
  double xj[3];
  sph_xyz(pj, xj);
  const double hj = a.smoothing[j];
  double rho = vj.w * sph_w(0.0, hj), old = rho;
  // Where the particles stood before their last move, along the velocity
  // of that move.
  const double oj[3] = {pj.x - vj.x * dt, pj.y - vj.y * dt, pj.z - vj.z * dt};
  SphImage maps[26];
  const int32_t images = sph_fluid(g, j) ? sph_images(g.box, g.mirror, xj, hj, maps) : 0;
  sph_neighbours(a, j, [&](int64_t k) {
    if (!sph_active(a, k)) return;
    const Vec4 pk = a.pos[k], vk = a.vel[k];
    const double h = k > j ? double{a.smoothing[k]} : hj;  // of the later particle
    const double mk = vk.w;
    if (images > 0 && sph_fluid(g, k)) {
      const double xk[3] = {pk.x, pk.y, pk.z}, v[3] = {vk.x, vk.y, vk.z};
      for (int32_t m = 0; m < images; ++m) {
        double r2 = 0.0, o2 = 0.0;
        for (int32_t c = 0; c < 3; ++c) {
          const double d = xj[c] - (maps[m].offset[c] + maps[m].sign[c] * xk[c]);
          const double o = oj[c] - (maps[m].offset[c] + maps[m].sign[c] * (xk[c] - v[c] * dt));
          r2 += d * d;
          o2 += o * o;
        }
        rho += mk * sph_w(sqrt(r2), h);
        old += mk * sph_w(sqrt(o2), h);
      }
    }
    if (k == j) return;
    const double d[3] = {xj[0] - pk.x, xj[1] - pk.y, xj[2] - pk.z};
    rho += mk * sph_w(sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), h);
    const double o[3] = {oj[0] - (pk.x - vk.x * dt), oj[1] - (pk.y - vk.y * dt),
                         oj[2] - (pk.z - vk.z * dt)};
    old += mk * sph_w(sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2]), h);
  });
  a.density[j] = static_cast<float>(rho);
  a.strain[j] = static_cast<float>(rho != 0.0 && time != 0.0 ? old / rho - 1.0 : 0.0);
  if (time == 0.0) a.density0[j] = static_cast<float>(rho);
}

// B M^-1 into L when M is well enough conditioned (left 0 otherwise).
__device__ inline void sph_fit(const double M[9], const double B[9], int32_t counted, double L[9]) {
  const double trace = M[0] + M[4] + M[8];
  const double det = M[0] * (M[4] * M[8] - M[7] * M[5]) - M[3] * (M[1] * M[8] - M[7] * M[2]) +
                     M[6] * (M[1] * M[5] - M[4] * M[2]);
  if (!(counted > 4 && det > 0.0 && cbrt(det) > 0.01 * trace)) return;
  // Column-major inverse by cofactors.
  double inv[9];
  inv[0] = (M[4] * M[8] - M[7] * M[5]) / det;
  inv[3] = -(M[3] * M[8] - M[6] * M[5]) / det;
  inv[6] = (M[3] * M[7] - M[6] * M[4]) / det;
  inv[1] = -(M[1] * M[8] - M[7] * M[2]) / det;
  inv[4] = (M[0] * M[8] - M[6] * M[2]) / det;
  inv[7] = -(M[0] * M[7] - M[6] * M[1]) / det;
  inv[2] = (M[1] * M[5] - M[4] * M[2]) / det;
  inv[5] = -(M[0] * M[5] - M[3] * M[2]) / det;
  inv[8] = (M[0] * M[4] - M[3] * M[1]) / det;
  for (int32_t col = 0; col < 3; ++col)
    for (int32_t row = 0; row < 3; ++row) {
      double sum = 0.0;
      for (int32_t c = 0; c < 3; ++c) sum += B[3 * c + row] * inv[3 * col + c];
      L[3 * col + row] = sum;
    }
}

__global__ void kernel_sph_gradient(SphDeviceArrays a, SphGroupTable g) {
  const int64_t j = static_cast<int64_t>(blockIdx.x) * blockDim.x + threadIdx.x;
  if (j >= static_cast<int64_t>(a.count) || !sph_active(a, j)) return;
  const int32_t d = sph_group_of(g, j);
  if (d < 0) return;
  const Vec4 pj = a.pos[j], vj = a.vel[j];
  double xj[3];
  sph_xyz(pj, xj);
  const double hj = a.smoothing[j];
  double L[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  if (g.type[d] == sph_type_fluid) {
    // Least squares with weights W^2, the images of the fluid neighbours
    // (j's own included) near a reflecting face counted too.
    double M[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0}, B[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    int32_t counted = 0;
    const auto add = [&](const double xk[3], const double vk[3]) {
      const double dx[3] = {xk[0] - xj[0], xk[1] - xj[1], xk[2] - xj[2]};
      const double r = sqrt(dx[0] * dx[0] + dx[1] * dx[1] + dx[2] * dx[2]);
      if (r >= hj) return;
      ++counted;
      const double wk = sph_w(r, hj), w = wk * wk;
      const double wx[3] = {w * dx[0], w * dx[1], w * dx[2]};
      const double wv[3] = {w * (vk[0] - vj.x), w * (vk[1] - vj.y), w * (vk[2] - vj.z)};
      for (int32_t col = 0; col < 3; ++col)
        for (int32_t row = 0; row < 3; ++row) {
          M[3 * col + row] += wx[row] * dx[col];
          B[3 * col + row] += wv[row] * dx[col];
        }
    };
    SphImage maps[26];
    const int32_t images = sph_images(g.box, g.mirror, xj, hj, maps);
    sph_neighbours(a, j, [&](int64_t k) {
      if (!sph_active(a, k)) return;
      const Vec4 pk = a.pos[k], vk = a.vel[k];
      const double xk[3] = {pk.x, pk.y, pk.z}, v[3] = {vk.x, vk.y, vk.z};
      if (images > 0 && sph_fluid(g, k))
        for (int32_t m = 0; m < images; ++m) {
          double xi[3], vi[3], across = 0.0;
          for (int32_t c = 0; c < 3; ++c) {
            xi[c] = maps[m].offset[c] + maps[m].sign[c] * xk[c];
            vi[c] = maps[m].sign[c] * v[c];
            if (maps[m].sign[c] < 0.0) across += (xi[c] - xj[c]) * (xi[c] - xj[c]);
          }
          if (!(across < hj * hj * (1.0 + 1e-12))) continue;
          add(xi, vi);
        }
      add(xk, v);
    });
    sph_fit(M, B, counted, L);
  } else {
    sph_neighbours(a, j, [&](int64_t k) {
      if (k == j || !sph_active(a, k)) return;
      const Vec4 pk = a.pos[k], vk = a.vel[k];
      const double e[3] = {xj[0] - pk.x, xj[1] - pk.y, xj[2] - pk.z};
      const double r = sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
      const double rho = a.density[k];
      if (r >= hj || rho == 0.0) return;
      const double slope = sph_w_slope(r, hj) * vk.w / rho / (r > 1e-20 ? r : 1e-20);
      const double dv[3] = {double{vk.x} - vj.x, double{vk.y} - vj.y, double{vk.z} - vj.z};
      for (int32_t col = 0; col < 3; ++col)
        for (int32_t row = 0; row < 3; ++row) L[3 * col + row] += dv[row] * slope * e[col];
    });
  }
  for (int32_t c = 0; c < 9; ++c) a.gradient[9 * j + c] = static_cast<float>(L[c]);
}

// The parameters of a group by their numbers, counted from 1.
struct SphParameters {
  const float* values;
  __device__ double operator[](int32_t k) const { return values[k - 1]; }
  __device__ double operator()(int32_t k) const { return values[k - 1]; }
};

struct SphHistory {
  float* h;
  uint64_t count;
  int64_t j;
  __device__ float& operator()(int32_t k) const { return h[static_cast<uint64_t>(k - 1) * count + j]; }
};

// Metal: von Mises plasticity on the hardening curve with rate, thermal
// and damage factors (history 1 plastic strain, 2 von Mises stress,
// 3 damage, 4 temperature, 5 hardening stress, 6 plastic strain rate,
// 7 flow stress).
__device__ inline void sph_metal(const SphDeviceArrays& a, const SphGroupTable& g, int32_t d,
                                 const SphHistory& H, double dt, SphPoint& q) {
  const SphParameters P{g.parameter[d]};
  const float* cx = a.curve_x + g.curve_first[d];
  const float* cy = a.curve_y + g.curve_first[d];
  const int32_t points = g.curve_points[d];
  const double shear = P[43], bulk = P[44];
  double eps_p = H(1), damage = H(3), temperature = H(4), k = H(5), rate = H(6);
  if (k == 0.0 && eps_p == 0.0) k = sph_curve_value(cx, cy, points, 0.0);
  for (int32_t c = 0; c < 6; ++c) q.s[c] += 2.0 * shear * q.de[c];
  double f_t = 1.0;
  if (P[12] != 0.0f && temperature > P[13]) {
    double u = (temperature - P[13]) / (double{P[14]} - P[13]);
    u = u < 0.9999 ? u : 0.9999;
    f_t = 1.0 - pow(u, double{P[12]});
    if (f_t < P[17]) f_t = P[17];
  }
  double f_d = 1.0;
  if (damage > P[15]) {
    const double reached = ((damage < 1.0 ? damage : 1.0) - P[15]) / (1.0 - P[15]);
    f_d = 1.0 + (double{P[16]} - 1.0) * (reached < 1.0 ? reached : 1.0);
  }
  const double f = f_t * f_d;
  double yield = k * f, equivalent = sph_norm(q.s);
  // Yield past 1.00001 times the flow stress; the estimate of the plastic
  // strain increment is (equivalent - yield) / 3G.
  if (equivalent > 1.00001 * yield) {
    const double estimate = (equivalent - yield) / (3.0 * shear);
    const double on_curve = sph_curve_value(cx, cy, points, eps_p + estimate);
    const double hardening = (on_curve - k) / estimate;
    double target = on_curve * f, increment = 0.0;
    if (P[10] == 0.0f || dt <= 1e-20) {
      // Radial return; the bound 0.5 r keeps the ratio at 2 or less when
      // the material softens.
      const double r = equivalent - yield, probe = (target - yield) + r;
      const double ratio = r / (probe < 0.5 * r ? 0.5 * r : probe);
      increment = estimate * ratio;
      eps_p += increment;
      const double scale = (equivalent - r * ratio) / equivalent;
      for (int32_t i = 0; i < 6; ++i) q.s[i] *= scale;
      equivalent *= scale;
      rate = dt > 1e-20 ? increment / dt : 0.0;
    } else {
      // Rate-dependent return: the rate that the step's plastic strain
      // gives and the guess bracket the answer; bisection to 0.1 %.
      const double eq = equivalent, g3 = 3.0 * shear, exponent = P[10], reference = P[11];
      const auto factor = [&](double x) { return pow(1.0 + x / reference, exponent); };
      double af = factor(rate), guess = rate;
      if (!(yield * af < eq)) {
        af = 1.0;
        guess = 0.0;
      }
      double lower = 0.0, upper = (eq - yield) / (g3 * dt), v = 0.0, c = 0.0, dep = 0.0;
      for (int32_t pass = 1; pass <= 100; ++pass) {
        if (eq < yield * af) {
          upper = upper < guess ? upper : guess;
          guess = 0.9 * lower + 0.1 * upper;
          af = factor(guess);
          continue;
        }
        v = eq - yield * af;
        const double denominator = af * (target - yield) + v;
        c = v / (denominator > 0.5 * v ? denominator : 0.5 * v);
        dep = v * c / g3;
        const double produced = dep / dt;
        if (produced > guess) {
          lower = lower > guess ? lower : guess;
          upper = upper < produced ? upper : produced;
        } else if (produced < guess) {
          lower = lower > produced ? lower : produced;
          upper = upper < guess ? upper : guess;
        }
        const double error = fabs(factor(produced) / af - 1.0);
        guess = 0.5 * (lower + upper);
        af = factor(guess);
        if (error <= 0.001) break;
      }
      rate = guess;
      increment = dep;
      eps_p += dep;
      const double scale = (eq - (c > 0.0 ? c : 0.0) * v) / eq;
      for (int32_t i = 0; i < 6; ++i) q.s[i] *= scale;
      equivalent *= scale;
    }
    if (increment > 0.0) {
      k += hardening * increment;
      equivalent = sph_norm(q.s);
      if (P[72] != 0.0f) temperature += increment * P[74] * equivalent / (double{P[1]} * P[72]);
    }
  }
  if (damage >= 1.0)
    for (double& c : q.s) c = 0.0;
  H(1) = static_cast<float>(eps_p);
  H(2) = static_cast<float>(equivalent);
  H(4) = static_cast<float>(temperature);
  H(5) = static_cast<float>(k);
  H(6) = static_cast<float>(rate);
  H(7) = static_cast<float>(k * f);
  q.p -= bulk * q.dv;
}

// Johnson-Holmquist ceramic: a polynomial pressure with bulking, intact
// and fractured strengths scaled by the pressure and a rate factor, and
// damage by the plastic strain over the strain to fracture (history
// 1 plastic strain, 2 trial von Mises stress, 3 damage, 4 bulking
// pressure, 5 filtered von Mises stress, 6 total volumetric strain). The
// volume change is the step's relative volume change, as for the concrete:
// the deviatoric increment has no trace to give it.
__device__ inline void sph_ceramic(const SphGroupTable& g, int32_t d, const SphHistory& H,
                                   double dt, SphPoint& q) {
  const SphParameters P{g.parameter[d]};
  const double A = P[7], B = P[8], C = P[9], M = P[10], N = P[11];
  const double rate0 = P[12] > 0.0f ? double{P[12]} : 1.0;
  const double T = P[13], p_hel = P[16], beta = P[17], d1 = P[18], d2 = P[19], k1 = P[20],
               k2 = P[21], k3 = P[22], lambda = P[24], s_hel = P[25], shear = P[43];
  double eps_p = H(1), damage = H(3), bulking = H(4), filtered = H(5);
  const double eps_v = H(6) + q.dv;
  const double mu = exp(-eps_v) - 1.0;
  const double p_eos = mu <= 0.0 ? k1 * mu : ((k3 * mu + k2) * mu + k1) * mu;
  for (int32_t c = 0; c < 6; ++c) q.s[c] += 2.0 * shear * q.de[c];
  const double mean = (q.s[0] + q.s[1] + q.s[2]) / 3.0;
  for (int32_t c = 0; c < 3; ++c) q.s[c] -= mean;
  const double equivalent = sph_norm(q.s);
  const double* de = q.de;
  const double increment = sqrt((2.0 / 3.0) * (de[0] * de[0] + de[1] * de[1] + de[2] * de[2] +
                                               2.0 * (de[3] * de[3] + de[4] * de[4] + de[5] * de[5])));
  if (lambda != 0.0) {
    const double a = exp(-lambda * dt);
    filtered = filtered * a + equivalent * (1.0 - a);
  } else {
    filtered = equivalent;
  }
  const double rate = dt > 0.0 ? increment / dt / rate0 : 0.0;
  const double r = 1.0 + C * log(rate > 1.0 ? rate : 1.0);
  const double p_star = (bulking + p_eos) / p_hel, t_star = T / p_hel;
  const double intact = p_star + t_star > 0.0 ? p_star + t_star : 0.0;
  const double s_i = r * s_hel * A * pow(intact, N);
  const double s_fr = r * s_hel * B * pow(p_star > 0.0 ? p_star : 0.0, M);
  const double ef = d2 != 0.0 ? d1 * pow(intact, d2) : d1;
  const double s_d = s_i + damage * (s_fr - s_i);
  if (filtered > s_d && equivalent > s_d) {
    double k = s_d / equivalent;
    if (damage < 1.0) {
      const double a = equivalent * (s_fr - s_i) + s_d * 3.0 * shear * ef;
      const double b = equivalent * (s_fr - s_i) + equivalent * 3.0 * shear * ef;
      k = a > 0.0 ? a / b : 0.0;
    }
    const double plastic = equivalent / (3.0 * shear) * (1.0 - k);
    eps_p += plastic;
    // No strain to fracture (deep tension, or D1 0) breaks the particle
    // at its first plastic strain.
    const double damaged = ef > 0.0 ? fmin(1.0, damage + plastic / ef) : plastic > 0.0 ? 1.0 : damage;
    for (double& c : q.s) c *= k;
    if (mu > 0.0) {
      // Bulking: the elastic energy the lost strength frees goes into
      // pressure.
      const double s_next = s_i + (s_fr - s_i) * damaged;
      const double freed = (s_d * s_d - s_next * s_next) / (6.0 * shear);
      const double root = (bulking + k1 * mu) * (bulking + k1 * mu) + 2.0 * beta * k1 * freed;
      bulking = -k1 * mu + sqrt(root > 0.0 ? root : 0.0);
    }
    damage = damaged;
  }
  double p = p_eos + bulking;
  if (damage >= 1.0 && p < 0.0) p = 0.0;
  H(1) = static_cast<float>(eps_p);
  H(2) = static_cast<float>(equivalent);
  H(3) = static_cast<float>(damage);
  H(4) = static_cast<float>(bulking);
  H(5) = static_cast<float>(filtered);
  H(6) = static_cast<float>(eps_v);
  q.p = p;
}

__global__ void kernel_sph_stress(SphDeviceArrays a, SphGroupTable g, double dt, double last_step) {
  const int64_t j = static_cast<int64_t>(blockIdx.x) * blockDim.x + threadIdx.x;
  if (j >= static_cast<int64_t>(a.count) || !sph_active(a, j)) return;
  const int32_t d = sph_group_of(g, j);
  if (d < 0) return;
  const int32_t type = g.type[d];
  double L[9], abc[3];
  for (int32_t c = 0; c < 9; ++c) L[c] = a.gradient[9 * j + c];
  SphPoint q;
  for (int32_t c = 0; c < 6; ++c) q.s[c] = a.stress[6 * j + c];
  q.p = a.pressure[j];
  q.dv = a.strain[j];
  // The solids' strain and spin happened over the last move; the fluid's
  // viscous stress is a rate.
  const double strained = type == sph_type_fluid ? dt : last_step;
  sph_rotation(L, strained, abc);
  sph_half_turn(q.s, abc);
  sph_deviatoric_increment(L, strained, q.de);
  const SphHistory H{a.history, a.count, j};
  const SphParameters P{g.parameter[d]};
  if (type == sph_type_metal)
    sph_metal(a, g, d, H, strained, q);
  else if (type == sph_type_fluid)
    sph_fluid_update(P(2), P(3), P(4), dt, q);
  else if (type == sph_type_concrete)
    sph_concrete_update(P, H, strained, q);
  else if (type == sph_type_ceramic)
    sph_ceramic(g, d, H, strained, q);
  sph_half_turn(q.s, abc);
  for (int32_t c = 0; c < 6; ++c) a.stress[6 * j + c] = static_cast<float>(q.s[c]);
  a.pressure[j] = static_cast<float>(q.p);
}

__global__ void kernel_sph_artificial_stress(SphDeviceArrays a) {
  const int64_t j = static_cast<int64_t>(blockIdx.x) * blockDim.x + threadIdx.x;
  if (j >= static_cast<int64_t>(a.count) || !sph_active(a, j)) return;
  const float* s = a.stress + 6 * j;
  const double p = a.pressure[j];
  const double total[6] = {s[0] - p, s[1] - p, s[2] - p, s[3], s[4], s[5]};
  double values[3], directions[9], R[6] = {0, 0, 0, 0, 0, 0};
  tensor_kernels::symmetric_eigenvalues(total, values);
  tensor_kernels::symmetric_eigenvectors(total, values, directions);
  for (int32_t i = 0; i < 3; ++i) {
    const double x = -(values[i] > 0.0 ? values[i] : 0.0);
    const double* e = directions + 3 * i;
    R[0] += x * e[0] * e[0];
    R[1] += x * e[1] * e[1];
    R[2] += x * e[2] * e[2];
    R[3] += x * e[0] * e[1];
    R[4] += x * e[1] * e[2];
    R[5] += x * e[0] * e[2];
  }
  for (int32_t c = 0; c < 6; ++c) a.astress[6 * j + c] = static_cast<float>(R[c]);
}

// The viscous term and the whole radial force of particle i and particle
// k (or the image of k across faces of the given signs, all 1 for a real
// pair).
struct SphRadial {
  double viscous, radial;
};

__device__ inline SphRadial sph_pair_radial(const SphDeviceArrays& a, int64_t i, int64_t k,
                                            const double sign[3], bool fluid, double r, double h,
                                            const double x_ik[3], const double e[3],
                                            const double dv[3]) {
  const double rho_i = a.density[i], rho_k = a.density[k];
  const double slope = sph_w_slope(r, h), mm = double{a.vel[i].w} * a.vel[k].w;
  const double v_r = dv[0] * e[0] + dv[1] * e[1] + dv[2] * e[2];
  double v_c = v_r;
  if (fluid) {
    const float* Li = a.gradient + 9 * i;
    const float* Lk = a.gradient + 9 * k;
    double c = 0.0;
    for (int32_t row = 0; row < 3; ++row) {
      double u = dv[row];
      for (int32_t col = 0; col < 3; ++col)
        u -= 0.5 * (double{Li[3 * col + row]} + sign[row] * sign[col] * Lk[3 * col + row]) * x_ik[col];
      c += u * e[row];
    }
    v_c = fabs(v_r) < fabs(c) ? v_r : c;
  }
  const double c_min = a.sound_speed[i] < a.sound_speed[k] ? a.sound_speed[i] : a.sound_speed[k];
  const double viscous = double{0.1f} * v_c * (2.0 * c_min - 3.0 * v_c) / (rho_i + rho_k) * slope * mm;
  return {viscous, viscous - slope * mm *
                                 (double{a.pressure[i]} / (rho_i * rho_i) +
                                  double{a.pressure[k]} / (rho_k * rho_k))};
}

__global__ void kernel_sph_forces(SphDeviceArrays a, SphGroupTable g, double mid_step) {
  const int64_t p = static_cast<int64_t>(blockIdx.x) * blockDim.x + threadIdx.x;
  if (p >= static_cast<int64_t>(a.count)) return;
  double* energy = a.energy + 4 * p;
  double split[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int32_t c = 0; c < 4; ++c) energy[c] = 0.0;
  const int32_t dp = sph_group_of(g, p);
  if (!sph_active(a, p) || dp < 0) return;
  {
    // The particle's own elastic energy of its deviatoric stress.
    const double rho = a.density[p];
    const double rho0 = g.parameter[dp][0], shear = g.parameter[dp][42];
    if (rho != 0.0 && rho0 > 0.0 && g.type[dp] != sph_type_fluid && shear != 0.0) {
      double s[6];
      for (int32_t c = 0; c < 6; ++c) s[c] = a.stress[6 * p + c];
      const double vm = sph_norm(s);
      energy[0] = 0.5 * a.vel[p].w / rho0 * vm * vm / shear;
    }
  }
  double force[3] = {0, 0, 0};
  const Vec4 pp = a.pos[p];
  const double xp[3] = {pp.x, pp.y, pp.z};
  SphImage maps[26];
  const bool fluid_p = g.type[dp] == sph_type_fluid;
  const int32_t images = fluid_p ? sph_images(g.box, g.mirror, xp, a.smoothing[p], maps) : 0;
  sph_neighbours(a, p, [&](int64_t q) {
    if (!sph_active(a, q)) return;
    if (images > 0 && sph_fluid(g, q) && a.density[p] != 0.0f && a.density[q] != 0.0f) {
      // The images of fluid neighbours across the reflecting faces near p:
      // the face takes the reaction.
      const Vec4 pq = a.pos[q], vq = a.vel[q], vp = a.vel[p];
      const double h = (double{a.smoothing[p]} + a.smoothing[q]) / 2.0;
      for (int32_t m = 0; m < images; ++m) {
        double x_pq[3], r2 = 0.0;
        const double xq[3] = {pq.x, pq.y, pq.z};
        for (int32_t c = 0; c < 3; ++c) {
          x_pq[c] = xp[c] - (maps[m].offset[c] + maps[m].sign[c] * xq[c]);
          r2 += x_pq[c] * x_pq[c];
        }
        const double r = sqrt(r2);
        if (!(r < h) || r == 0.0) continue;
        const double e[3] = {x_pq[0] / r, x_pq[1] / r, x_pq[2] / r};
        const double dv[3] = {vp.x - maps[m].sign[0] * vq.x, vp.y - maps[m].sign[1] * vq.y,
                              vp.z - maps[m].sign[2] * vq.z};
        const SphRadial f = sph_pair_radial(a, p, q, maps[m].sign, true, r, h, x_pq, e, dv);
        for (int32_t c = 0; c < 3; ++c) {
          force[c] += f.radial * e[c];
          split[c] += f.viscous * e[c];
          split[6 + c] += (f.radial - f.viscous) * e[c];
        }
      }
    }
    if (q == p) return;
    // The pair from its later particle i, with i's group.
    const int64_t i = p > q ? p : q, k = p > q ? q : p;
    const int32_t d = sph_group_of(g, i);
    const double rho_i = a.density[i], rho_k = a.density[k];
    if (d < 0 || rho_i == 0.0 || rho_k == 0.0) return;
    const Vec4 pi = a.pos[i], pk = a.pos[k], vi = a.vel[i], vk = a.vel[k];
    const double h = (double{a.smoothing[i]} + a.smoothing[k]) / 2.0;
    const double x_ik[3] = {double{pi.x} - pk.x, double{pi.y} - pk.y, double{pi.z} - pk.z};
    const double r = sqrt(x_ik[0] * x_ik[0] + x_ik[1] * x_ik[1] + x_ik[2] * x_ik[2]);
    if (!(r < h)) return;
    const double shear = g.parameter[d][42];
    const double rr = r > 1e-20 ? r : 1e-20;
    const double e_ik[3] = {x_ik[0] / rr, x_ik[1] / rr, x_ik[2] / rr};
    const double dv[3] = {double{vi.x} - vk.x, double{vi.y} - vk.y, double{vi.z} - vk.z};
    const double unmirrored[3] = {1.0, 1.0, 1.0};
    const SphRadial pair = sph_pair_radial(a, i, k, unmirrored, shear == 0.0, r, h, x_ik, e_ik, dv);
    double F[3] = {pair.radial * e_ik[0], pair.radial * e_ik[1], pair.radial * e_ik[2]};
    const double sign = p == i ? 1.0 : -1.0;
    for (int32_t c = 0; c < 3; ++c) {
      split[c] += sign * pair.viscous * e_ik[c];
      split[6 + c] += sign * (pair.radial - pair.viscous) * e_ik[c];
    }
    // Artificial stress and stress forces only between groups with a
    // shear modulus: the fluid pair has none.
    if (shear != 0.0) {
      const double slope = sph_w_slope(r, h), mm = double{vi.w} * vk.w;
      const double f = sph_w(r, h) / sph_w(h / g.kernel_ratio, h);
      const double f4 = 0.1 * f * f * f * f;
      const double weight = f4 < 1.0 ? f4 : 1.0;
      const float* si = a.stress + 6 * i;
      const float* sk = a.stress + 6 * k;
      const float* Ri = a.astress + 6 * i;
      const float* Rk = a.astress + 6 * k;
      double S[6];
      for (int32_t c = 0; c < 6; ++c)
        S[c] = ((double{si[c]} + sk[c]) + weight * (double{Ri[c]} + Rk[c])) / 2.0;
      const double scale = mm * (1.0 / (rho_i * rho_i) + 1.0 / (rho_k * rho_k)) * slope;
      const double Fs[3] = {scale * (S[0] * e_ik[0] + S[3] * e_ik[1] + S[5] * e_ik[2]),
                            scale * (S[3] * e_ik[0] + S[1] * e_ik[1] + S[4] * e_ik[2]),
                            scale * (S[5] * e_ik[0] + S[4] * e_ik[1] + S[2] * e_ik[2])};
      for (int32_t c = 0; c < 3; ++c) {
        F[c] += Fs[c];
        split[3 + c] += sign * Fs[c];
      }
    }
    for (int32_t c = 0; c < 3; ++c) force[c] += sign * F[c];
  });
  float* f = a.force + 4 * p;
  for (int32_t c = 0; c < 3; ++c) f[c] = static_cast<float>(f[c] + force[c]);
  // The works of the three kinds of pair force over the velocity update,
  // with the mean of the velocities before and after it; a clamped
  // particle is put back at rest and books nothing.
  const Vec4 v = a.vel[p];
  const double m = v.w;
  if (m <= 0.0) energy[0] = 0.0;
  if (m <= 0.0 || (a.clamped != nullptr && a.clamped[p] == 1)) return;
  const double vv[3] = {v.x, v.y, v.z};
  double mean[3];
  for (int32_t c = 0; c < 3; ++c) {
    const float after = static_cast<float>(vv[c] + mid_step * f[c] / m);
    mean[c] = 0.5 * (vv[c] + after);
  }
  for (int32_t kind = 0; kind < 3; ++kind)
    energy[1 + kind] = -mid_step * (split[3 * kind] * mean[0] + split[3 * kind + 1] * mean[1] +
                                    split[3 * kind + 2] * mean[2]);
}

}  // namespace particles

namespace {

uint64_t sph_grid(const particles::SphDeviceArrays& a) {
  return blocks_for(a.count, particles::sph_block);
}

}  // namespace

void launch_sph_densities(const particles::SphDeviceArrays& a, const particles::SphGroupTable& g,
                          double last_step, double time, cudaStream_t stream) {
  if (a.count == 0) return;
  launch_checked<particles::kernel_sph_densities>("kernel_sph_densities", __FILE__, __LINE__,
                                                  sph_grid(a), particles::sph_block, stream, a, g,
                                                  last_step, time);
}

void launch_sph_gradient(const particles::SphDeviceArrays& a, const particles::SphGroupTable& g,
                         cudaStream_t stream) {
  if (a.count == 0) return;
  launch_checked<particles::kernel_sph_gradient>("kernel_sph_gradient", __FILE__, __LINE__,
                                                 sph_grid(a), particles::sph_block, stream, a, g);
}

void launch_sph_stress(const particles::SphDeviceArrays& a, const particles::SphGroupTable& g,
                       double dt, double last_step, cudaStream_t stream) {
  if (a.count == 0) return;
  launch_checked<particles::kernel_sph_stress>("kernel_sph_stress", __FILE__, __LINE__, sph_grid(a),
                                               particles::sph_block, stream, a, g, dt, last_step);
}

void launch_sph_artificial_stress(const particles::SphDeviceArrays& a,
                                  const particles::SphGroupTable&, cudaStream_t stream) {
  if (a.count == 0) return;
  launch_checked<particles::kernel_sph_artificial_stress>("kernel_sph_artificial_stress", __FILE__,
                                                          __LINE__, sph_grid(a),
                                                          particles::sph_block, stream, a);
}

void launch_sph_forces(const particles::SphDeviceArrays& a, const particles::SphGroupTable& g,
                       double mid_step, cudaStream_t stream) {
  if (a.count == 0) return;
  launch_checked<particles::kernel_sph_forces>("kernel_sph_forces", __FILE__, __LINE__, sph_grid(a),
                                               particles::sph_block, stream, a, g, mid_step);
}
