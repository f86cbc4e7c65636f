// The per-element control records of *ACTIVATE_ELEMENT and the two services
// of the element phases that read them: the xi scaling around the host
// stress update and the masking of reduced-stiffness elements that are off.
//
// ip_activate_idata, 6 integers per record: 1 element index, 2 family code,
// 3 state (0 not yet switched, 1 switched on during the run, 2 switched off
// after time 0), 4 and 5 the internal indices of the activation and
// deactivation curves (0 none), 6 held off: 1 while this command keeps the
// element off (a reduced-stiffness element, or a plain element it reported
// as eroded), 2 while a held-off reduced-stiffness element is masked as
// failed between a pair of activation_mask_elements calls, else 0. ip_activate_rdata, 3 reals per record:
// activation time, deactivation time (1e20 for never), xi (0 plain mode:
// an element that is off is an eroded element; otherwise it stays in the
// mesh with its stresses scaled by xi).
#pragma once

#include <cstdint>

#include "database/work_arrays.h"
#include "state/physics_counts.h"

inline int32_t& activation_word(int32_t record, int32_t k) {
  return ia[ip_activate_idata + 6 * int64_t{record - 1} + k - 1];
}
inline double& activation_real(int32_t record, int32_t k) {
  return ra[ip_activate_rdata + 3 * int64_t{record - 1} + k - 1];
}

// before_update ahead of the host stress update (divide by xi),
// after_update behind it (multiply by xi): records with xi not 0 whose
// element is held off.
enum class StressScale : int32_t { after_update = 1, before_update = 2 };
void activation_stress_scale(StressScale mode);

// mark marks every held-off reduced-stiffness element failed, clear takes
// the mark off again, so that the phases between see it as gone.
enum class HeldOffMask : int32_t { mark = 1, clear = 2 };
void activation_mask_elements(HeldOffMask mode);
