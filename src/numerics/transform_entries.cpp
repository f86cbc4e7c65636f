/*
 * Reads composed transformation entries from the work arrays and applies them to points, lengths,
 * directions and 3x3 arrays. Points take the stored matrix, scale included, plus the translation;
 * vectors and tensor columns take only the unit rotation that entry_rotation rebuilds from the
 * first two matrix columns. The stored entries themselves are not changed.
 */
#include "numerics/transform_entries.h"

#include <cmath>

#include "database/work_arrays.h"
#include "maths/vector_routines.h"

namespace {

// The rotation of entry t; false when it is degenerate.
bool entry_rotation(int32_t t, double a[3], double b[3], double c[3]) {
  const int64_t r = ip_transform_rdat + 15 * static_cast<int64_t>(t - 1);
  double length = 0.0;
  // The third matrix column is not read here: c comes from a x b, so the axes are right-handed
  // even if the matrix mirrors.
  for (int k = 0; k < 3; ++k) {
    a[k] = ra[r + 3 + k];
    b[k] = ra[r + 6 + k];
  }
  normalize3(a, length);
  if (length == 0.0) return false;
  const double along = dot3(a, b);
  // Takes out the part of b along a: with a = (1, 0, 0), b = (1, 2, 0) becomes (0, 2, 0). A zero
  // length afterwards means the two columns were parallel.
  for (int k = 0; k < 3; ++k) b[k] -= along * a[k];
  normalize3(b, length);
  if (length == 0.0) return false;
  cross3(a, b, c);
  return true;
}

}  // namespace

TransformEntry transform_entry(int32_t t) {
  TransformEntry entry;
  if (t <= 0) return entry;
  const int64_t r = ip_transform_rdat + 15 * static_cast<int64_t>(t - 1);
  const int64_t i = ip_transform_idat + 5 * static_cast<int64_t>(t - 1);
  for (int k = 0; k < 3; ++k) entry.translation[k] = ra[r + k];
  for (int k = 0; k < 9; ++k) entry.matrix[k] = ra[r + 3 + k];
  for (int k = 0; k < 5; ++k) entry.offsets[k] = ia[i + k];
  return entry;
}

void transform_apply_point(double point[3], int32_t t) {
  if (t <= 0) return;
  const TransformEntry entry = transform_entry(t);
  double moved[3];
  rotate_point(point, moved, entry.matrix, 0);
  for (int k = 0; k < 3; ++k) point[k] = entry.translation[k] + moved[k];
}

void transform_scale_length(double& length, int32_t t) {
  if (t <= 0) return;
  const int64_t r = ip_transform_rdat + 15 * static_cast<int64_t>(t - 1);
  length *= std::sqrt(ra[r + 3] * ra[r + 3] + ra[r + 4] * ra[r + 4] + ra[r + 5] * ra[r + 5]);
}

void transform_apply_vector(double vector[3], int32_t t) {
  double a[3];
  double b[3];
  double c[3];
  if (t <= 0 || !entry_rotation(t, a, b, c)) return;
  // The loop overwrites vector while later components still need the old values, hence the copies.
  const double x = vector[0], y = vector[1], z = vector[2];
  for (int k = 0; k < 3; ++k) vector[k] = x * a[k] + y * b[k] + z * c[k];
}

void transform_apply_tensor(double array[9], int32_t t) {
  double a[3];
  double b[3];
  double c[3];
  if (t <= 0 || !entry_rotation(t, a, b, c)) return;
  for (int column = 0; column < 3; ++column) {
    double* v = array + 3 * column;
    const double x = v[0], y = v[1], z = v[2];
    for (int k = 0; k < 3; ++k) v[k] = x * a[k] + y * b[k] + z * c[k];
  }
}

void transform_get_idata(int32_t& node_offset, int32_t& element_offset, int32_t& part_offset,
                         int32_t t) {
  // For t <= 0 the default entry comes back, so all three offsets are 0.
  const TransformEntry entry = transform_entry(t);
  node_offset = entry.offsets[0];
  element_offset = entry.offsets[1];
  part_offset = entry.offsets[2];
}
