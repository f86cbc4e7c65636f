// A plain isotropic hypoelastic material unit with every piece of the unit
// pattern (constant block, one kernel instance a damage type, a checked
// launch, traits and a driver calling the common kernels): it drives the
// stress job in tests and benchmarks. No material type's row holds it
// unless a test or benchmark installs it (install_test_elastic_unit).
#pragma once

#include <cstdint>

#include "gpu/material_units.h"

// The unit's constants, from the group's parameters.
struct TestElasticBlock {
  double shear_modulus = 0.0;   // slot_elastic_shear_modulus
  double bulk_modulus = 0.0;    // slot_bulk_modulus
  double failure_pressure = 0.0;  // parameter 10: |mean stress| above it fails a point (0: never)
  int32_t damage_type = 0;      // slot_damage_type, rounded: the kernel instance (0..12)
  int32_t erosion_flag = 0;     // slot_erosion_flag, rounded: > 0 erodes elements with failed points
  double time_step = 0.0;
};
inline constexpr int32_t test_elastic_failure_slot = 10;

// s += 2 G dev(deps) + K tr(deps); the point's shear and bulk moduli into
// ip_shear and ip_bulk, 0 into ip_work_d; a point whose |mean stress|
// exceeds the failure pressure gets ip_fail 1. A damage-type word outside
// 0..12 launches nothing. The launch is checked.
void launch_mat_test_elastic(int32_t* ip_fail, const int32_t* elem_fail, const double* strain_inc, double* stress,
                             double* ip_shear, double* ip_bulk, double* ip_weight, double* history,
                             const TestElasticBlock& block, uint64_t history_size, uint64_t nip, uint64_t n,
                             cudaStream_t stream);

// The unit's driver: block, thermal bracket, unit kernel, damage
// extraction, failure check, plastic-strain extraction, stiffness bounds.
cudaError_t run_material_test_elastic(const MaterialGroupArrays& arrays, const MaterialGroupValues& values,
                                      cudaStream_t stream);

// Installs (or with `on` false removes) the unit as the row of `type`, with
// the traits of that type; removing it puts back the row it replaced.
void install_test_elastic_unit(int32_t type, bool on = true);

// The run's test switch KESTOVA_GPU_TEST_UNIT: "elastic" installs the unit
// as the row of the elastic type (1), whose host update is the same
// hypoelastic law; "elastic,fail" also makes the unit's third launch fail
// (on emulated devices), to show the run's stop. Unset: nothing.
void install_test_units_of_environment();
