// The equation-of-state unit of the device: the pressure work of the step
// in each point's equation-of-state energy, and the pressure update of a
// group whose part has an equation of state (the host's law, bulk
// viscosity and stiffness words, maths/equation_of_state.h). The
// equation-of-state data of a slice are three planes of one value a point,
// `plane_stride` apart: pressure, energy, and the third value the host
// carries.
#pragma once

#include <cstdint>

#include "platform/device_api.h"

// energy -= p 0.5 tr(deps) V of every point (with `work` set; the host's
// run-wide switch), and with `store` tr(deps) into dvol. No erosion test.
void launch_update_eos(const double* deps, double* dvol, const double* volume, double* eos_data,
                       uint64_t plane_stride, bool work, bool store, uint64_t n, cudaStream_t stream);

// The constants of one group's pressure update.
struct EosBlock {
  int32_t eos_type = 0;              // 1 Gruneisen, 2 polynomial, 3 Tait
  double eos[3] = {0.0, 0.0, 0.0};   // the first three values of the card
  double density = 0.0;
  double bulk_modulus = 0.0;
  double shear_modulus = 0.0;        // of the viscous step term
  double sim_time = 0.0;             // 0: no bulk viscosity
  double time_step = 0.0;
  int32_t history_length = 0;
  int32_t damage_slot = -1;          // counted from 0; -1 none
  int32_t failed_compression_only = 0;  // a point with damage >= 1 takes no tension
};

// Replaces each point's mean stress by the equation-of-state pressure (plus
// bulk viscosity and the third value) and stores the pressure in plane 1;
// then stiffness slot 1 = the largest tangent modulus of the element's
// points (at least 0), slot 2 = the largest of 0.99 x its value before and
// the points' viscous terms (the host's hold). Elements with a flag above 0
// keep their points and records, but for those their unit failed in this
// step (unit_failure_code), whose points take the pressure as on the host.
// ip_stiff1 and ip_stiff2 are work planes.
void launch_eos_pressure(const EosBlock& block, const int32_t* elem_fail, const double* deps, double* stress,
                         const double* volume, const double* volume0, double* eos_data, const double* history,
                         double* ip_stiff1, double* ip_stiff2, double* elem_stiffness, uint64_t plane_stride,
                         uint64_t nip, uint64_t n, uint64_t family, cudaStream_t stream);
