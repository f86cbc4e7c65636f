// The dispatch of the pressure-dependent, brittle and reactive models and the
// fluid (types 7, 8, 20, 21, 27, 31, 34, 42, 46, 47, 49, 51): one point's
// update and set-up with the arguments of its type, and the stiffness slots
// each type's accumulators go to.
#pragma once

#include <cstdint>

#include "materials/brittle_material_rules.h"

// What the models of one element need beyond the point's own arrays: the
// element's volumes per point (from its first point), family, index and
// fail flag.
struct BrittlePoints {
  int32_t points = 0, family = 0, element = 0;
  const double* prm = nullptr;
  const double* volume = nullptr;
  const double* initial_volume = nullptr;
  int32_t& fail;
};

// The update of point k (1-based) of the element.
void brittle_point_update(int32_t type, const BrittlePoints& e, int32_t k, const double* eps,
                          const double* deps, double* sig, double* his, double& k1, double& k2,
                          double& k4);

// The set-up of one point; s1..s3 as the set-up dispatch keeps them (s1, s2
// start at 0 for the element's first point).
void brittle_point_setup(int32_t type, double* prm, double* sig, double* his, double volume,
                         double element_volume, double& s1, double& s2, double& s3);
// (The stiffness words of the update and of the set-up that each type
// stores are its traits in material_type_table.)
