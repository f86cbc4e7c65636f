// A single-point driver of the pressure-dependent, brittle and reactive
// models and the fluid: one integration point's strain, stress, history and
// volumes, a parameter block and a strain path applied step by step through
// the dispatch the stress update uses.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "materials/brittle_dispatch.h"
#include "point_driver.h"
#include "state/run_control.h"

struct BrittlePoint {
  int32_t type = 0;
  std::array<double, 100> prm{};
  std::array<double, 30> his{};
  Six eps{}, sig{};
  double volume0 = 1.0, volume = 1.0;
  int32_t fail = 0;
  double k1 = 0.0, k2 = 0.0, k4 = 0.0;

  explicit BrittlePoint(int32_t model_type) : type(model_type) {}

  double& at(int32_t k) { return prm[static_cast<size_t>(k - 1)]; }
  double& h(int32_t k) { return his[static_cast<size_t>(k - 1)]; }
  // Shear and bulk modulus into the derived slots the models read.
  void moduli(double g, double k) {
    at(43) = g;
    at(44) = k;
  }
  // One step with the strain increment d (engineering shears); the point's
  // volume follows the logarithmic volumetric strain.
  void step(const Six& d) {
    for (int i = 0; i < 6; ++i) eps[i] += d[i];
    volume = volume0 * std::exp(eps[0] + eps[1] + eps[2]);
    // Family 0: no element table, so messages name the element by its index.
    BrittlePoints element{1, 0, 1, prm.data(), &volume, &volume0, fail};
    k1 = k2 = k4 = 0.0;
    brittle_point_update(type, element, 1, eps.data(), d.data(), sig.data(), his.data(), k1, k2,
                         k4);
  }
  // n equal steps to the total increment d.
  void path(const Six& d, int n) {
    Six part;
    for (int i = 0; i < 6; ++i) part[i] = d[i] / n;
    for (int s = 0; s < n; ++s) step(part);
  }
  // Set-up of the point; returns s1, s2, s3.
  std::array<double, 3> setup(double element_volume = 1.0) {
    double s1 = 0.0, s2 = 0.0, s3 = 0.0;
    brittle_point_setup(type, prm.data(), sig.data(), his.data(), volume, element_volume, s1, s2,
                        s3);
    return {s1, s2, s3};
  }
  double pressure() const { return -(sig[0] + sig[1] + sig[2]) / 3.0; }
  double von_mises() const {
    const double m = -pressure();
    const double a = sig[0] - m, b = sig[1] - m, c = sig[2] - m;
    return std::sqrt(1.5 * (a * a + b * b + c * c) +
                     3.0 * (sig[3] * sig[3] + sig[4] * sig[4] + sig[5] * sig[5]));
  }
};

// Hydrostatic strain increment (each normal component e).
inline Six hydrostatic(double e) { return {e, e, e, 0.0, 0.0, 0.0}; }

// A fresh curve table, a time step of 1e-6 at time 1e-3.
using BrittlePointTest = MaterialPointTest;
