// Principal values and directions of a symmetric tensor (11, 22, 33, 12,
// 23, 13; tensor shears) and the tensor rebuilt from them, as the
// hyperelastic, cable and foam models use them. Host and device code: the
// device units of those models take the principal stretches of a point's
// stretch tensor with the same routines, and so the same bits.
#pragma once

#include "maths/tensor_algebra.h"
#include "maths/tensor_kernels.h"
#include "platform/host_device.h"

// Values (largest, smallest, middle) and unit directions as the columns of
// v: EIGVAL_3X3_SYMM and EIGVEC_3X3_SYMM, whose inline forms these are.
KESTOVA_HOST_DEVICE inline void principal_directions(const double s[6], double values[3], double v[9]) {
  tensor_kernels::symmetric_eigenvalues(s, values);
  tensor_kernels::symmetric_eigenvectors(s, values, v);
}

// As principal_directions for a tensor near the identity (a stretch U or
// C = F^T F): solved for s - I, whose values are small, and shifted back, so
// that small strains keep their precision. The closed-form solution of s
// itself loses about half the digits when the three values nearly coincide,
// which turned a pure rotation into a stretch of order 1e-8.
KESTOVA_HOST_DEVICE inline void principal_directions_near_identity(const double s[6], double values[3], double v[9]) {
  const double d[6] = {s[0] - 1.0, s[1] - 1.0, s[2] - 1.0, s[3], s[4], s[5]};
  principal_directions(d, values, v);
  for (int i = 0; i < 3; ++i) values[i] += 1.0;
}

// s += sum over i of values[i] v_i v_i^T.
KESTOVA_HOST_DEVICE inline void add_principal(const double values[3], const double v[9], double s[6]) {
  for (int i = 0; i < 3; ++i) {
    const double* d = v + 3 * i;
    const double x = values[i];
    s[0] += x * d[0] * d[0];
    s[1] += x * d[1] * d[1];
    s[2] += x * d[2] * d[2];
    s[3] += x * d[0] * d[1];
    s[4] += x * d[1] * d[2];
    s[5] += x * d[0] * d[2];
  }
}

// s = sum over i of values[i] v_i v_i^T.
KESTOVA_HOST_DEVICE inline void from_principal(const double values[3], const double v[9], double s[6]) {
  for (int k = 0; k < 6; ++k) s[k] = 0.0;
  add_principal(values, v, s);
}
