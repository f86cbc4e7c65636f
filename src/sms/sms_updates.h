// Run-time changes of the selective mass matrix, made by the critical
// time-step control: the coupling of an eroded scaled element goes, and
// conventional mass scaling and contact masses enter the matrix. The pattern
// and the set-up factors p stay; sms_matrix_changed records a change.
#pragma once

#include <cstdint>

// Takes the coupling of an eroded element with factor beta out of the
// matrix, for the scale the matrix carries (the larger of the element's two
// mass-scaling factors m[0], m[1]).
void sms_remove_element_coupling(int32_t element, int32_t family, double beta, const double* m);

// The contact masses of the step (with a margin of 1.1 on what exceeds the
// mass added before) onto the diagonal, then every live element whose
// mass-scaling factor rose above what the matrix carries: the increment to
// 1.1 times the factor as an element block. A changed device form is handed
// to the device.
void sms_apply_mass_scaling();
