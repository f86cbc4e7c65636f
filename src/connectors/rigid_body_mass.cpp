/*
 * Turns point masses and cones into the mass, centre, velocity, spin, inertia and inverse inertia
 * of a rigid body. Sums are first taken about the origin, then moved to the centre of mass, and
 * the inertia is conditioned so that it can be inverted. Spin comes from the angular momentum
 * before the last adjustment of the diagonal. A record of given values may finally replace mass,
 * centre and inertia, while the spin stays as computed.
 */
#include "connectors/rigid_body_mass.h"

#include <algorithm>
#include <cmath>

#include "maths/tensor_algebra.h"
#include "maths/vector_routines.h"

namespace {

// Tensors are stored by columns, so entry (i, j) is at i + 3j.
double& at(double a[9], int i, int j) { return a[i + 3 * j]; }
double at(const double a[9], int i, int j) { return a[i + 3 * j]; }

void multiply(const double a[9], const double x[3], double y[3]) {
  for (int i = 0; i < 3; ++i) y[i] = at(a, i, 0) * x[0] + at(a, i, 1) * x[1] + at(a, i, 2) * x[2];
}

// The six independent entries (11, 22, 33, 12, 23, 13) of a symmetric tensor.
void symmetric_six(const double a[9], double s[6]) {
  s[0] = at(a, 0, 0);
  s[1] = at(a, 1, 1);
  s[2] = at(a, 2, 2);
  s[3] = at(a, 0, 1);
  s[4] = at(a, 1, 2);
  s[5] = at(a, 0, 2);
}

// V diag(lambda) V^T.
void rebuild(const double v[9], const double lambda[3], double a[9]) {
  // The eigenvectors are the columns of v, in the order of lambda.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0.0;
      for (int k = 0; k < 3; ++k) s += at(v, i, k) * lambda[k] * at(v, j, k);
      at(a, i, j) = s;
    }
}

void isotropic(double value, double a[9]) {
  std::fill(a, a + 9, 0.0);
  a[0] = a[4] = a[8] = value;
}

}  // namespace

void rigid_inverse_or_zero(const double a[9], double inverse[9]) {
  double det = 0.0;
  INV_3X3(a, inverse, &det);
  // A singular or overflowing tensor gives a zero inverse, so a spin computed from it is 0 instead
  // of infinite or NaN.
  bool finite = det != 0.0 && std::isfinite(det);
  for (int k = 0; k < 9 && finite; ++k) finite = std::isfinite(inverse[k]);
  if (!finite) std::fill(inverse, inverse + 9, 0.0);
}

void accumulate_node_inertia(const double x[3], const double v[3], double m, double& mass,
                             double first_moment[3], double momentum[3], double inertia[9]) {
  mass += m;
  for (int k = 0; k < 3; ++k) {
    first_moment[k] += m * x[k];
    momentum[k] += m * v[k];
  }
  // Adds to the upper triangle only, about the origin; the caller mirrors it later. A mass of 2 at
  // (1, 2, 0) adds 8, 2 and 10 on the diagonal and -4 to entry 12.
  at(inertia, 0, 0) += m * (x[1] * x[1] + x[2] * x[2]);
  at(inertia, 1, 1) += m * (x[2] * x[2] + x[0] * x[0]);
  at(inertia, 2, 2) += m * (x[0] * x[0] + x[1] * x[1]);
  at(inertia, 0, 1) -= m * x[0] * x[1];
  at(inertia, 1, 2) -= m * x[1] * x[2];
  at(inertia, 0, 2) -= m * x[2] * x[0];
}

RigidMass rigid_body_mass_properties(std::span<const RigidMassPoint> points,
                                     std::span<const RigidCone> cones, RigidMassMode mode,
                                     const double* override_record) {
  RigidMass out;
  double mass = 0.0, first[3] = {0.0, 0.0, 0.0}, momentum[3] = {0.0, 0.0, 0.0};
  double inertia[9] = {};
  for (const RigidMassPoint& p : points)
    if (p.mark == 1 || p.mark == -1) accumulate_node_inertia(p.x, p.v, p.mass, mass, first, momentum, inertia);
  if (mode == RigidMassMode::part) {
    for (const RigidCone& c : cones) {
      mass += c.mass;
      for (int k = 0; k < 3; ++k) first[k] += c.mass * c.centre[k];
      const double cc = dot3(c.centre, c.centre);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          // R J R^T, plus the parallel-axis term of the cone's centre.
          double s = 0.0;
          for (int k = 0; k < 3; ++k)
            for (int l = 0; l < 3; ++l) s += at(c.axes, i, k) * at(c.inertia, k, l) * at(c.axes, j, l);
          if (j >= i) at(inertia, i, j) += s + c.mass * ((i == j ? cc : 0.0) - c.centre[i] * c.centre[j]);
        }
    }
  }
  // The upper triangle holds the tensor so far; the lower one follows.
  if (mass == 0.0) return out;  // a NaN mass counts as not 0 and goes on
  double c[3], u[3];
  for (int k = 0; k < 3; ++k) {
    c[k] = first[k] / mass;
    u[k] = momentum[k] / mass;
  }
  // Moves the tensor from the origin to the centre of mass by the parallel-axis rule. The
  // mirroring must follow, since up to here only the upper triangle is complete.
  at(inertia, 0, 0) -= mass * (c[1] * c[1] + c[2] * c[2]);
  at(inertia, 1, 1) -= mass * (c[2] * c[2] + c[0] * c[0]);
  at(inertia, 2, 2) -= mass * (c[0] * c[0] + c[1] * c[1]);
  at(inertia, 0, 1) += mass * c[0] * c[1];
  at(inertia, 1, 2) += mass * c[1] * c[2];
  at(inertia, 0, 2) += mass * c[2] * c[0];
  at(inertia, 1, 0) = at(inertia, 0, 1);
  at(inertia, 2, 1) = at(inertia, 1, 2);
  at(inertia, 2, 0) = at(inertia, 0, 2);

  double six[6], lambda[3], vectors[9];
  symmetric_six(inertia, six);
  EIGVAL_3X3_SYMM(six, lambda);
  EIGVEC_3X3_SYMM(six, lambda, vectors);
  const double largest = std::max({lambda[0], lambda[1], lambda[2]});
  if (mode == RigidMassMode::part) {
    // Lifts small principal moments to a tenth of the largest, so nodes along a line still give an
    // invertible tensor: 10, 10, 0.2 becomes 10, 10, 1.
    for (double& l : lambda) l = std::max(l, 0.1 * largest);
    rebuild(vectors, lambda, inertia);
  } else {
    isotropic(largest, inertia);
  }
  double inverse[9];
  rigid_inverse_or_zero(inertia, inverse);
  // Angular momentum about the centre, from the nodes of the list only.
  double angular[3] = {0.0, 0.0, 0.0};
  for (const RigidMassPoint& p : points) {
    if (p.mark != 1) continue;
    const double r[3] = {p.x[0] - c[0], p.x[1] - c[1], p.x[2] - c[2]};
    double l[3];
    cross3(r, p.v, l);
    for (int k = 0; k < 3; ++k) angular[k] += p.mass * l[k];
  }
  double spin[3];
  multiply(inverse, angular, spin);
  const double d = std::max({at(inertia, 0, 0), at(inertia, 1, 1), at(inertia, 2, 2)});
  if (mode == RigidMassMode::part) {
    // Pulls the diagonal slightly towards its largest entry: with d = 10 an entry of 1 becomes
    // 1.009. The inverse has to be formed again afterwards.
    for (int k = 0; k < 3; ++k) at(inertia, k, k) = 0.999 * at(inertia, k, k) + 0.001 * d;
  } else {
    isotropic(d, inertia);
  }
  rigid_inverse_or_zero(inertia, inverse);

  if (override_record != nullptr) {
    const double* g = override_record;
    const double given_mass = g[0], ixx = g[4], iyy = g[5];
    double centre[3] = {c[0], c[1], c[2]};
    // Without a given first moment the computed centre stays and the inertia scales with the mass;
    // a mass of 6 against a computed 4 multiplies it by 1.5.
    if (ixx != 0.0) {
      for (int k = 0; k < 3; ++k) centre[k] = g[1 + k];
      if (iyy != 0.0) {
        // The record holds the entries in the order 11, 22, 33, 12, 23, 13 from word 4 on; a zero
        // second moment means the first one serves for all axes.
        const double full[9] = {g[4], g[7], g[9], g[7], g[5], g[8], g[9], g[8], g[6]};
        std::copy(full, full + 9, inertia);
      } else {
        isotropic(ixx, inertia);
      }
    } else {
      for (double& x : inertia) x *= given_mass / mass;
    }
    // The velocity must belong to the new centre, so spin x shift is added while c still holds the
    // old one. A spin of (0, 0, 2) and a shift of (0.5, 0, 0) add (0, 1, 0).
    const double shift[3] = {centre[0] - c[0], centre[1] - c[1], centre[2] - c[2]};
    double extra[3];
    cross3(spin, shift, extra);
    for (int k = 0; k < 3; ++k) u[k] += extra[k];
    // Taken before mass is replaced, as it is the ratio of given to computed mass.
    out.node_mass_factor = given_mass / mass;
    mass = given_mass;
    for (int k = 0; k < 3; ++k) c[k] = centre[k];
    rigid_inverse_or_zero(inertia, inverse);
  }
  out.mass = mass;
  for (int k = 0; k < 3; ++k) {
    out.centre[k] = c[k];
    out.velocity[k] = u[k];
    out.spin[k] = spin[k];
  }
  std::copy(inertia, inertia + 9, out.inertia);
  std::copy(inverse, inverse + 9, out.inverse);
  return out;
}
