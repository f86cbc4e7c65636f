/*
 * Spreads one face value over the nodes of a face by adding fixed shares to a caller's running
 * totals, with the corners read from the face record and the other nodes from the ip_face_5 list.
 */
#include "mesh_edit/face_distribution.h"

#include "database/face_queries.h"
#include "database/work_arrays.h"

namespace {

// Per face type: corners and their weight, then up to two groups of extra
// nodes (count and weight) in ip_face_5 order.
struct FaceWeights {
  int32_t corners;
  double corner_weight;
  int32_t first_count;
  double first_weight;
  int32_t second_count;
  double second_weight;
};

constexpr FaceWeights weights_by_type[7] = {
    {0, 0.0, 0, 0.0, 0, 0.0},
    {3, 0.3333333333333333, 0, 0.0, 0, 0.0},
    {4, 0.25, 0, 0.0, 0, 0.0},
    {3, 0.25, 3, 0.0833, 0, 0.0},
    {4, 0.1736111111111111, 4, 0.06944444444444445, 1, 0.027777777777777776},
    {3, 0.166666, 6, 0.066666, 1, 0.1},
    {4, 0.1111, 8, 0.0555, 4, 0.0278},
};

}  // namespace

void distribute_face_value_to_nodes(int32_t face, double value, double* node_values) {
  const int64_t record = face_record(face);
  const int32_t type = ia[record + 4];
  // Stops before the table lookup, since the table has rows only for 0 to 6 and row 0 is a
  // placeholder.
  if (type < 1 || type > 6) return;
  const FaceWeights& w = weights_by_type[type];
  for (int32_t c = 0; c < w.corners; ++c) node_values[ia[record + c] - 1] += w.corner_weight * value;
  // ip_face_4 holds 1-based starts, hence the final -1. Types 1 and 2 have zero extra counts, so
  // the position goes unread for them. With type 4 and a value of 144, the corners get 25, the
  // edge nodes 10 and the centre 4.
  const int64_t extra = ip_face_5 + ia[ip_face_4 + face - 1] - 1;
  for (int32_t k = 0; k < w.first_count; ++k) node_values[ia[extra + k] - 1] += w.first_weight * value;
  for (int32_t k = 0; k < w.second_count; ++k)
    node_values[ia[extra + w.first_count + k] - 1] += w.second_weight * value;
}
