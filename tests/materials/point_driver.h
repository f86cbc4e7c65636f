// A single-point driver of the material models: one integration point's
// strain, stress and history, a parameter block, and a strain path applied
// step by step through the real update routines.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "materials/mat_creep.h"
#include "materials/mat_elastic.h"
#include "materials/mat_forming.h"
#include "materials/mat_forming_r.h"
#include "materials/mat_johnson_cook.h"
#include "materials/mat_hss.h"
#include "materials/mat_jc_field.h"
#include "materials/mat_metal.h"
#include "materials/mat_tervane.h"
#include "materials/mat_trip.h"
#include "materials/mat_visco_plastic.h"
#include "materials/mat_zerilli_armstrong.h"
#include "materials/material_common.h"
#include "numerics/curves/curve_fixture.h"
#include "state/run_control.h"

using Six = std::array<double, 6>;

struct MaterialPoint {
  std::array<double, 100> prm{};
  std::array<double, 30> his{};
  Six eps{}, sig{};
  int32_t nfail = 0;
  double* outside = nullptr;  // a history block elsewhere (guard tests), or none
  double k1 = 0.0, k2 = 0.0, k3 = 0.0, k4 = 0.0;

  // Slot k (counted from 1) of the parameter block, by its name.
  void set(int32_t k, double value) { set_slot(prm.data(), k, value); }
  double at(int32_t k) const { return slot(prm.data(), k); }

  // Elastic constants into the derived slots the models read.
  void elastic(double e, double nu) {
    set(slot_youngs_modulus, e);
    set(slot_poissons_ratio, nu);
    set(slot_shear_modulus, e / (2.0 * (1.0 + nu)));
    set(slot_bulk_modulus, e / (3.0 * (1.0 - 2.0 * nu)));
  }
  double g() const { return at(slot_shear_modulus); }
  double k() const { return at(slot_bulk_modulus); }

  // One step of the type with the strain increment d (engineering shears).
  void step(int32_t type, const Six& d) {
    for (int i = 0; i < 6; ++i) eps[i] += d[i];
    double* h = outside != nullptr ? outside : his.data();
    switch (type) {
      case 1: mat_elastic(eps.data(), d.data(), sig.data(), nfail, h, prm.data(), k1, k2, k4); break;
      case 2: mat_jc(eps.data(), d.data(), sig.data(), nfail, h, prm.data()); break;
      case 6: mat_forming(eps.data(), d.data(), sig.data(), nfail, h, prm.data()); break;
      case 24: mat_creep(eps.data(), d.data(), sig.data(), h, prm.data(), k1, k2); break;
      case 29: mat_jc_field(eps.data(), d.data(), sig.data(), nfail, h, prm.data()); break;
      case 32: mat_visco_plastic(eps.data(), d.data(), sig.data(), nfail, h, prm.data(), k4, k1, k3); break;
      case 33: mat_forming_R(eps.data(), d.data(), sig.data(), nfail, h, prm.data(), 1, 1); break;
      case 48: mat_trip(eps.data(), d.data(), sig.data(), h, prm.data(), k1, k2); break;
      case 52: mat_tervane(eps.data(), d.data(), sig.data(), h, prm.data(), nfail, 1, 1); break;
      case 50: mat_hss(eps.data(), d.data(), sig.data(), h, prm.data(), k4, k3, nfail, 1, 1); break;
      case 41: mat_za(eps.data(), d.data(), sig.data(), h, prm.data(), nfail); break;
      default: mat_metal(eps.data(), d.data(), sig.data(), nfail, h, prm.data(), nullptr, 0.0, 1, 1); break;
    }
  }
  // n equal steps to the total increment d.
  void path(int32_t type, const Six& d, int n) {
    Six part;
    for (int i = 0; i < 6; ++i) part[i] = d[i] / n;
    for (int s = 0; s < n; ++s) step(type, part);
  }
  double mean() const { return (sig[0] + sig[1] + sig[2]) / 3.0; }
  double von_mises() const {
    const double m = mean();
    const double a = sig[0] - m, b = sig[1] - m, c = sig[2] - m;
    return std::sqrt(1.5 * (a * a + b * b + c * c) +
                     3.0 * (sig[3] * sig[3] + sig[4] * sig[4] + sig[5] * sig[5]));
  }
};

// A fresh curve table, a time step of 1e-6 at time 1e-3.
class MaterialPointTest : public CurveTest {
 protected:
  void SetUp() override {
    CurveTest::SetUp();
    step_clock.step = 1e-6;
    step_clock.time = 1e-3;
  }
  void TearDown() override {
    step_clock.step = 1e-20;
    step_clock.time = 0.0;
    CurveTest::TearDown();
  }
};
