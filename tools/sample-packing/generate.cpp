// Generates the sample packing of the particle set-up: 10,000 non-overlapping
// spheres in the periodic unit cube (no sphere overlaps another nor any
// periodic copy of another), radii between 0.02394 and 0.02567, the first
// 0.024485, filling 0.6263 of the cube, the first centre at
// (0.0471, 0.1410, 0.7730).
//
// Method: radii from a skewed uniform draw whose skew is solved for the
// fill; centres drawn at random, then the overlap energy
// sum (1 - d/s)^2 over overlapping pairs (s the sum of radii, slightly
// inflated) is brought to zero with the FIRE minimiser on a cell list.
// Deterministic: a fixed splitmix64 stream, one thread.
//
// Build and run (writes the table that src/particles includes):
//   g++ -O2 -std=c++20 -o /tmp/generate tools/sample-packing/generate.cpp
//   /tmp/generate > src/particles/sample_packing_data.inc
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int n = 10000;
constexpr double r_lo = 0.02394, r_hi = 0.02567, r_first = 0.024485, fill = 0.6263;
constexpr double first_centre[3] = {0.0471, 0.1410, 0.7730};
constexpr double inflate = 1.003;  // clearance kept by the final radii

uint64_t state = 0x2545F4914F6CDD1DULL;
double draw() {
  uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * 0x1.0p-53;
}

double filled(const std::vector<double>& r) {
  double s = 0.0;
  for (double x : r) s += x * x * x;
  return 4.0 * M_PI / 3.0 * s;
}

double wrap(double d) { return d - std::nearbyint(d); }

}  // namespace

int main() {
  std::vector<double> u(n);
  for (double& x : u) x = draw();
  std::vector<double> r(n);
  // r = lo + (hi - lo) u^p; the fill falls as p grows: bisect on p.
  double p_lo = 0.01, p_hi = 100.0;
  for (int it = 0; it < 200; ++it) {
    const double p = std::sqrt(p_lo * p_hi);
    for (int i = 0; i < n; ++i) r[i] = r_lo + (r_hi - r_lo) * std::pow(u[i], p);
    r[0] = r_first;
    (filled(r) > fill ? p_lo : p_hi) = p;
  }
  std::vector<double> x(3 * n), v(3 * n, 0.0), f(3 * n);
  for (double& c : x) c = draw();
  const double rmax = r_hi * inflate;
  const int cells = static_cast<int>(1.0 / (2.0 * rmax));
  std::vector<int> head(cells * cells * cells), next(n);
  auto forces = [&](double& energy, double& worst) {
    std::fill(head.begin(), head.end(), -1);
    for (int i = 0; i < n; ++i) {
      int c[3];
      for (int a = 0; a < 3; ++a) {
        x[3 * i + a] -= std::floor(x[3 * i + a]);
        c[a] = std::min(cells - 1, static_cast<int>(x[3 * i + a] * cells));
      }
      const int cell = (c[2] * cells + c[1]) * cells + c[0];
      next[i] = head[cell];
      head[cell] = i;
    }
    std::fill(f.begin(), f.end(), 0.0);
    energy = 0.0;
    worst = 0.0;
    for (int i = 0; i < n; ++i) {
      int c[3];
      for (int a = 0; a < 3; ++a) c[a] = std::min(cells - 1, static_cast<int>(x[3 * i + a] * cells));
      for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int cx = (c[0] + dx + cells) % cells, cy = (c[1] + dy + cells) % cells,
                      cz = (c[2] + dz + cells) % cells;
            for (int j = head[(cz * cells + cy) * cells + cx]; j >= 0; j = next[j]) {
              if (j <= i) continue;
              double d[3], d2 = 0.0;
              for (int a = 0; a < 3; ++a) {
                d[a] = wrap(x[3 * i + a] - x[3 * j + a]);
                d2 += d[a] * d[a];
              }
              const double s = (r[i] + r[j]) * inflate;
              if (d2 >= s * s) continue;
              const double dist = std::sqrt(d2);
              const double o = 1.0 - dist / s;
              energy += o * o;
              worst = std::max(worst, o);
              const double g = 2.0 * o / (s * dist);
              for (int a = 0; a < 3; ++a) {
                f[3 * i + a] += g * d[a];
                f[3 * j + a] -= g * d[a];
              }
            }
          }
    }
  };
  // FIRE
  double dt = 2e-3, alpha = 0.1, energy = 0.0, worst = 0.0;
  const double dt_max = 1e-2;
  int since_negative = 0;
  for (int it = 0; it < 2000000; ++it) {
    forces(energy, worst);
    // The radii are inflated by 0.3 % in the minimisation: an overlap of
    // 1e-6 of the inflated contact distance leaves the true spheres apart.
    if (worst < 1e-6) {
      std::fprintf(stderr, "no overlap after %d iterations\n", it);
      break;
    }
    if (it % 1000 == 0) std::fprintf(stderr, "%d energy %.3e worst %.3e\n", it, energy, worst);
    double power = 0.0, vn = 0.0, fn = 0.0;
    for (int k = 0; k < 3 * n; ++k) {
      power += f[k] * v[k];
      vn += v[k] * v[k];
      fn += f[k] * f[k];
    }
    vn = std::sqrt(vn);
    fn = std::sqrt(fn);
    if (power > 0.0) {
      for (int k = 0; k < 3 * n; ++k) v[k] = (1.0 - alpha) * v[k] + alpha * vn * f[k] / fn;
      if (++since_negative > 5) {
        dt = std::min(dt * 1.1, dt_max);
        alpha *= 0.99;
      }
    } else {
      since_negative = 0;
      dt *= 0.5;
      alpha = 0.1;
      std::fill(v.begin(), v.end(), 0.0);
    }
    for (int k = 0; k < 3 * n; ++k) {
      v[k] += dt * f[k];
      x[k] += dt * v[k];
    }
  }
  if (worst >= 1e-6) {
    std::fprintf(stderr, "overlaps remain\n");
    return 1;
  }
  double shift[3];
  for (int a = 0; a < 3; ++a) shift[a] = first_centre[a] - x[a];
  std::printf("// Generated by tools/sample-packing/generate.cpp: radius, x, y, z of\n"
              "// each of the 10,000 spheres of the sample packing.\n");
  for (int i = 0; i < n; ++i) {
    double c[3];
    for (int a = 0; a < 3; ++a) {
      c[a] = x[3 * i + a] + shift[a];
      c[a] -= std::floor(c[a]);
    }
    if (i == 0)
      for (int a = 0; a < 3; ++a) c[a] = first_centre[a];
    std::printf("{%.17g, %.17g, %.17g, %.17g},\n", r[i], c[0], c[1], c[2]);
  }
  std::fprintf(stderr, "fill %.6f\n", filled(r));
  return 0;
}
