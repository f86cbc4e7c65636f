// Applying a composed transformation entry: the whole transformation in
// force where a deck entry was read (its transform number, 0 for none), as
// deck reading composed it from the nested *TRANSFORM entries of included
// files. Set-up code applies it to the points, directions and IDs that the
// entry defines.
//
// Composed entry t: 15 reals at ip_transform_rdat + 15 (t - 1) (translation,
// 3x3 matrix column by column, three zeros) and 5 integers at
// ip_transform_idat + 5 (t - 1) (the ID offsets of nodes, elements, parts,
// materials and other definitions).
#pragma once

#include <cstdint>

// x -> matrix x + translation, matrix column by column, and the ID offsets.
struct TransformEntry {
  double translation[3] = {0.0, 0.0, 0.0};
  double matrix[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
  int32_t offsets[5] = {0, 0, 0, 0, 0};
};

// Entry t as stored; the identity without offsets for t = 0.
TransformEntry transform_entry(int32_t t);

// ---- applying an entry (t = 0: nothing changes) ----------------------------

// point = translation + matrix x point.
void transform_apply_point(double point[3], int32_t t);

// length times the length of the matrix's first column (the scale).
void transform_scale_length(double& length, int32_t t);

// The rotation of the entry: a = first column, b = the second column made
// orthogonal to a, c = a x b, all of unit length; vector becomes
// x a + y b + z c. Unchanged when the rotation is degenerate.
void transform_apply_vector(double vector[3], int32_t t);

// The same rotation applied to each column of a 3x3 array (column order).
void transform_apply_tensor(double array[9], int32_t t);

// ID offsets of nodes, elements and parts of entry t.
void transform_get_idata(int32_t& node_offset, int32_t& element_offset, int32_t& part_offset,
                         int32_t t);
