// The plasticity kernel shared by the metal models and offered to user
// material libraries: a yield check and a return for von Mises, Tresca and
// Hosford surfaces, rate-independent and (von Mises, Tresca) rate-dependent,
// and the two registration routines of user materials.
//
// A model calls a check first (VONMISES_1, TRESCA_1, HOSFORD_1); only when
// its flag is 1 does it evaluate its hardening at the estimate and call the
// matching return with what the check produced. Yield is declared when the
// equivalent stress exceeds 1.00001 times the yield stress; the estimate of
// the plastic strain increment is then (equivalent - yield) / (3 G).
//
// Stresses are six values 11, 22, 33, 12, 23, 13 (tensor shears). Principal
// triples are as the checks leave them. Every argument is passed by address.
#pragma once

#include <cstdint>

#include "materials/yield_point.h"
#include "platform/export.h"

// Passes after which the iterative returns stop with their last state.
inline constexpr int32_t yield_return_max_passes = yield_point::max_passes;

KESTOVA_EXPORT void VONMISES_1(const double* g, const double* yield, double* equivalent,
                               const double* s, double* estimate, int32_t* flag);
KESTOVA_EXPORT void VONMISES_2(const double* yield, const double* probe_yield,
                               double* equivalent, double* s, const double* estimate,
                               double* plastic_strain, double* increment);
KESTOVA_EXPORT void VONMISES_2_RATE(const double* g, const double* yield,
                                    const double* probe_yield, double* equivalent, double* s,
                                    double* plastic_strain, double* increment,
                                    const double* exponent, const double* reference_rate,
                                    const double* dt, double* rate);
KESTOVA_EXPORT void TRESCA_1(const double* g, const double* yield, double* equivalent,
                             const double* s, double* principal, double* estimate,
                             int32_t* flag);
KESTOVA_EXPORT void TRESCA_2(const double* g, const double* yield, const double* hardening,
                             double* equivalent, double* s, double* principal,
                             double* plastic_strain, double* increment, int32_t* passes);
KESTOVA_EXPORT void TRESCA_2_RATE(const double* g, const double* yield, const double* hardening,
                                  double* equivalent, double* s, double* principal,
                                  const double* estimate, double* plastic_strain,
                                  double* increment, const double* exponent,
                                  const double* reference_rate, const double* dt, double* rate,
                                  int32_t* passes);
KESTOVA_EXPORT void HOSFORD_1(const double* g, const int32_t* n, const double* yield,
                              double* equivalent, double* phi, const double* s,
                              double* principal, double* estimate, int32_t* flag);
KESTOVA_EXPORT void HOSFORD_2(const double* g, const int32_t* n, const double* yield,
                              const double* probe_yield, double* equivalent, double* phi,
                              double* s, double* principal, const double* estimate,
                              double* plastic_strain, double* increment);
// Names history variable k (1..25) of user-material slot n (1..10); the name
// is 40 characters, blank-padded. Out-of-range slots or variables are ignored.
KESTOVA_EXPORT void MAT_USER_SET_NAME(const int32_t* n, const int32_t* k, const char* name);
// Declares the damage position k of user slot n (material type 9 + n) and
// its failure setting: -flag when flag > 0, otherwise value.
KESTOVA_EXPORT void MAT_USER_SET_DAMAGE(const int32_t* n, const int32_t* k, const int32_t* value,
                                        const int32_t* flag);
