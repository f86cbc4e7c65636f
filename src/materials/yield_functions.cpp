/*
 * Gives the yield checks, the stress returns and the registration of user-material names and
 * damage positions a by-address calling form. The plasticity routines keep no state: they unpack
 * the pointers and pass references on, so results land directly in the caller's variables, and
 * what a check leaves there is the input of its return. The two registration routines instead
 * write the global slot and history tables that the model set-up later checks.
 */
#include "materials/yield_functions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "materials/material_state.h"
#include "materials/yield_point.h"
#include "database/history_tables.h"
#include "maths/tensor_algebra.h"

namespace {

// Flag and estimate of a check from its equivalent stress.
void yield_decision(double g, double yield, double equivalent, double& estimate,
                    int32_t& flag) {
  // With g 80000, yield 200 and equivalent 248 the limit is 200.002, so flag becomes 1 and
  // estimate 48 / 240000 = 0.0002.
  yield_point::decision(g, yield, equivalent, estimate, flag);
}

// Expects a deviator, as no mean stress is removed: 200, -100, -100 without shear gives sqrt(1.5 *
// 60000) = 300.
double von_mises(const double s[6]) { return yield_point::von_mises(s); }

}  // namespace

KESTOVA_EXPORT void VONMISES_1(const double* g, const double* yield, double* equivalent,
                               const double* s, double* estimate, int32_t* flag) {
  *equivalent = von_mises(s);
  yield_decision(*g, *yield, *equivalent, *estimate, *flag);
}

KESTOVA_EXPORT void VONMISES_2(const double* yield, const double* probe_yield,
                               double* equivalent, double* s, const double* estimate,
                               double* plastic_strain, double* increment) {
  // Needs no shear modulus, since the estimate already contains it. With equivalent 248, yield
  // 200, probe_yield 212 and estimate 0.0002, the ratio is 48 / 60 = 0.8, the increment 0.00016
  // and the returned equivalent 209.6, which is also 200 + 0.8 * 12.
  yield_point::von_mises_return(*yield, *probe_yield, *equivalent, s, *estimate, *plastic_strain, *increment);
}

KESTOVA_EXPORT void VONMISES_2_RATE(const double* g, const double* yield,
                                    const double* probe_yield, double* equivalent, double* s,
                                    double* plastic_strain, double* increment,
                                    const double* exponent, const double* reference_rate,
                                    const double* dt, double* rate) {
  // rate goes in as the last step's value, where the search starts, and comes back as the new one,
  // so the caller must keep it between steps. dt is a divisor and must not be zero.
  yield_point::von_mises_rate_return(*g, *yield, *probe_yield, *equivalent, s, *plastic_strain,
                                     *increment, *exponent, *reference_rate, *dt, *rate);
}

KESTOVA_EXPORT void TRESCA_1(const double* g, const double* yield, double* equivalent,
                             const double* s, double* principal, double* estimate,
                             int32_t* flag) {
  // The middle principal value is taken as minus the sum of the other two, which holds only for a
  // deviator: 120 and -100 give -20, with equivalent 220.
  yield_point::tresca_check(*g, *yield, *equivalent, s, principal, *estimate, *flag);
}

KESTOVA_EXPORT void TRESCA_2(const double* g, const double* yield, const double* hardening,
                             double* equivalent, double* s, double* principal,
                             double* plastic_strain, double* increment, int32_t* passes) {
  // Here hardening is a slope, not a yield stress at the estimate. passes can reach 100 without
  // convergence, and the last state is then returned.
  yield_point::tresca_return(*g, *yield, *hardening, *equivalent, s, principal, *plastic_strain,
                             *increment, *passes);
}

KESTOVA_EXPORT void TRESCA_2_RATE(const double* g, const double* yield, const double* hardening,
                                  double* equivalent, double* s, double* principal,
                                  const double* estimate, double* plastic_strain,
                                  double* increment, const double* exponent,
                                  const double* reference_rate, const double* dt, double* rate,
                                  int32_t* passes) {
  // estimate / dt is the first upper bound of the plastic strain rate, so estimate must come from
  // the preceding check.
  yield_point::tresca_rate_return(*g, *yield, *hardening, *equivalent, s, principal, *estimate,
                                  *plastic_strain, *increment, *exponent, *reference_rate, *dt,
                                  *rate, *passes);
}

KESTOVA_EXPORT void HOSFORD_1(const double* g, const int32_t* n, const double* yield,
                              double* equivalent, double* phi, const double* s,
                              double* principal, double* estimate, int32_t* flag) {
  // principal is left as largest, smallest, middle, unlike the Tresca triple, so the two are not
  // interchangeable between returns.
  yield_point::hosford_check(*g, *n, *yield, *equivalent, *phi, s, principal, *estimate, *flag);
}

KESTOVA_EXPORT void HOSFORD_2(const double* g, const int32_t* n, const double* yield,
                              const double* probe_yield, double* equivalent, double* phi,
                              double* s, double* principal, const double* estimate,
                              double* plastic_strain, double* increment) {
  // The hardening slope is (probe_yield - yield) / estimate, so a call is valid only after a check
  // that set a nonzero estimate.
  yield_point::hosford_return(*g, *n, *yield, *probe_yield, *equivalent, *phi, s, principal,
                              *estimate, *plastic_strain, *increment);
}

KESTOVA_EXPORT void MAT_USER_SET_NAME(const int32_t* n, const int32_t* k, const char* name) {
  if (*n < 1 || *n > user_material_slots || *k < 1 || *k > user_material_slot_values) return;
  const int32_t at = user_slot_index(*n, *k);
  // Set before the blank test, so a blank name still counts as named when check_slot compares it
  // with the history count.
  mat_user_name_flags[at] = 1;
  // Trimming starts at the far end of the fixed width, so the caller must supply the full field; a
  // NUL terminator is not required.
  int32_t length = user_material_name_width;
  while (length > 0 && (name[length - 1] == ' ' || name[length - 1] == '\0')) --length;
  if (length == 0) return;
  // A 40-character name is cut to 39 so that its closing NUL stays in the field.
  length = std::min(length, user_material_name_width - 1);
  char* field = mat_user_history_names + static_cast<size_t>(at) * user_material_name_width;
  std::memcpy(field, name, static_cast<size_t>(length));
  field[length] = '\0';
}

// The position k is stored unchecked here; check_slot tests it against the history count, which
// may be declared later.
KESTOVA_EXPORT void MAT_USER_SET_DAMAGE(const int32_t* n, const int32_t* k, const int32_t* value,
                                        const int32_t* flag) {
  if (*n < 1 || *n > user_material_slots) return;
  const int32_t type = 9 + *n;
  his_pos_damage[type] = *k;
  his_pos_crack_damage[type] = *k;
  // Flag 7 with value 2 stores -7; flag 0 with value 2 stores 2.
  user_mat_failure_setting[*n - 1] = *flag > 0 ? -*flag : *value;
}
