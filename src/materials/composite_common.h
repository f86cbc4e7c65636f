// Pieces shared by the progressive-damage composites (material types 23, 36
// and 37): the damage function of a failure threshold and the stop of a
// material whose stiffness is not positive definite.
#pragma once

#include <cmath>

namespace composite {

// The history words the three types share.
struct History {
  double* axes;          // 9 words: the material axes
  double& kept_failure;  // 1 once an element failure was met while erode keeps it
  double* threshold;     // 7 words: the thresholds of the failure functions
  double* damage;        // 6 words: w_a, w_b, w_c, w_ab, w_bc, w_ca
  double* stiffness;     // 6 words: the damaged stiffness
  double* shear;         // 3 words: the damaged shear moduli ab, bc, ca
  explicit History(double* his)
      : axes(his),
        kept_failure(his[9]),
        threshold(his + 13),
        damage(his + 20),
        stiffness(his + 30),
        shear(his + 36) {}
};

}  // namespace composite

// d(r, m) = 1 - exp((1 - r^m) / m) of a threshold r >= 1; with m = 0 its
// limit 1 - 1/r (the formula itself is 0/0 at r = 1).
inline double composite_damage(double r, double m) {
  if (m == 0.0) return 1.0 - 1.0 / r;
  return 1.0 - std::exp((1.0 - std::pow(r, m)) / m);
}

// Writes "Thermodynamically Unstable Material" and the three diagonal terms
// to the screen and ends the run with exit code 1.
[[noreturn]] void stop_unstable_composite(double c11, double c22, double c33);
