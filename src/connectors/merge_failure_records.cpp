/*
 * Builds the per-node failure data of tied interfaces in two stages, once the ties are known. The
 * first shares the area of the slave faces among the nodes their command tied, marks those nodes
 * and counts them. The second walks the marks and writes one integer and one real record per
 * marked node, taking the tie point, master face and area from merge_work and adjusting the
 * failure values to the model. The record arrays must be created between the stages, from the
 * count, and both stages stop at once when an input error is set.
 */
#include "connectors/merge_failure_records.h"

#include <cmath>

#include "connectors/merge_setup.h"
#include "database/command_codes.h"
#include "database/face_queries.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "state/physics_counts.h"
#include "model/setup_support.h"
#include "numerics/curves/curve_table.h"
#include "maths/vector_routines.h"
#include "report/input_errors.h"

namespace {

constexpr int32_t code_cohesive = 8001, code_function = 8003;

// Share of a face's area per node position (corners, edge nodes, interior
// nodes in face node order). Some are single-precision constants widened.
double area_weight(int32_t type, int32_t position) {
  const auto f = [](float v) { return static_cast<double>(v); };
  // The weights of one type add up to 1 within rounding, so a face hands out its whole area: type
  // 4 gives 4 x 0.0345 + 4 x 0.1182 + 0.3892 = 1.
  switch (type) {
    case 1: return 1.0 / 3.0;
    case 2: return 0.25;
    case 3: return position < 3 ? f(0.2381f) : f(0.0952f);
    case 4: return position < 4 ? 0.0345 : (position < 8 ? 0.1182 : 0.3892);
    case 5: return position < 3 ? f(0.1711f) : (position < 9 ? f(0.0608f) : f(0.1217f));
    case 6: return position < 4 ? f(0.017009f) : (position < 12 ? f(0.04662f) : f(0.13975f));
    default: return 0.0;
  }
}

int32_t face_node_total(int32_t type) {
  static constexpr int32_t counts[7] = {0, 3, 4, 6, 9, 10, 16};
  return type >= 1 && type <= 6 ? counts[type] : 0;
}

// Unit normal and area of a face from the diagonals of its corners (two
// sides of a triangle).
void corner_normal(int32_t face, double n[3], double& area) {
  int32_t c[4];
  for (int32_t k = 0; k < 4; ++k) c[k] = ia[face_record(face) + k];
  const bool triangle = c[3] == 0;
  auto x = [](int32_t node, int d) { return ra[ip_node_coord + 3 * int64_t{node - 1} + d]; };
  double a[3], b[3];
  // Half the length of the diagonals' cross product is the area: a unit square has (1, 1) and (-1,
  // 1), cross product 2, area 1. For a triangle two sides give twice the area in the same way.
  for (int d = 0; d < 3; ++d) {
    a[d] = x(c[2], d) - x(c[0], d);
    b[d] = triangle ? x(c[2], d) - x(c[1], d) : x(c[3], d) - x(c[1], d);
  }
  cross3(a, b, n);
  double length = 0.0;
  normalize3(n, length);
  area = 0.5 * length;
}

}  // namespace

void check_merge_failure_definitions() {
  for (int32_t k = 1; k <= entries_of(command_merge_failure); ++k) {
    // Only model 1 is tested, since model 2 takes a zero as no limit and has it replaced when the
    // records are built.
    if (entry_int(command_merge_failure, k, 2) != 1) continue;
    // A strength of 0 (or below) would divide the failure index by zero.
    for (int32_t field = 2; field <= 3; ++field)
      if (!(entry_real(command_merge_failure, k, field - 1) > 0.0))
        input_error(code_cohesive, k, 1, field, message_invalid_value, 1);
  }
}

void merge_tributary_areas() {
  merge_failure_record_count = 0;
  if (input_error_state != 0) return;
  auto& marks = merge_work.tied_flag;
  const auto& command = merge_work.tie_command;
  auto& areas = merge_work.tributary_area;
  // tied_flag is reused here: the flags of the search are wiped and replaced by command numbers,
  // which merge_build_failure_records reads.
  std::fill(marks.begin(), marks.end(), 0);
  std::fill(areas.begin(), areas.end(), 0.0);
  const int32_t deck_commands = std::min(entries_of(command_merge), merge_command_count);
  for (int32_t j = 1; j <= deck_commands; ++j) {
    for (int32_t p = ia[ip_merge_ptr_sf + j - 1]; p < ia[ip_merge_ptr_sf + j]; ++p) {
      const int32_t f = ia[ip_merge_sface + p - 1];
      double n[3], area = 0.0;
      corner_normal(f, n, area);
      int32_t nodes[max_face_nodes];
      face_nodes(f, nodes);
      const int32_t type = face_type(f);
      for (int32_t k = 0; k < face_node_total(type); ++k) {
        const size_t i = static_cast<size_t>(nodes[k] - 1);
        if (command[i] != j) continue;
        // Marked before the face test, so a node tied only by springs, which has no tied_face,
        // still gets a record, with area 0.
        marks[i] = j;
        const int32_t g = merge_work.tied_face[i];
        if (g == 0) continue;
        double m[3], unused = 0.0;
        // Facing surfaces have opposite normals, hence the absolute value; 0.6 admits angles up to
        // about 53 degrees.
        corner_normal(g, m, unused);
        // A master face oblique to the slave face takes no share.
        if (std::fabs(dot3(n, m)) > 0.6) areas[i] += area_weight(type, k) * area;
      }
    }
  }
  for (const int32_t mark : marks)
    if (mark != 0) ++merge_failure_record_count;
}

void merge_build_failure_records() {
  if (input_error_state != 0) return;
  merge_failure_record_count = 0;
  const int32_t n = n_nodes;
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t c = merge_work.tied_flag[static_cast<size_t>(i - 1)];
    if (c == 0) continue;
    const int32_t r = ++merge_failure_record_count;
    ia[ip_merge_n2f + i - 1] = r;
    const int32_t failure_id = entry_int(command_merge, c, 5);
    int32_t model = 0, definition = 0;
    double reals[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    for (int32_t k = 1; k <= entries_of(command_merge_failure) && failure_id != 0; ++k)
      if (entry_int(command_merge_failure, k, 1) == failure_id) {
        definition = k;
        model = entry_int(command_merge_failure, k, 2);
        for (int32_t q = 0; q < 6; ++q) reals[q] = entry_real(command_merge_failure, k, q + 1);
        break;
      }
    const double area = merge_work.tributary_area[static_cast<size_t>(i - 1)];
    if (model == 1) {
      const double reference = reals[4];
      if (reference != 0.0 && std::sqrt(area) > reference) {
        // The square root of the area serves as a length: with reference 1 and area 16 it is 4 and
        // the scale is sqrt(1 / 4) = 0.5, so both strengths are halved.
        const double scale = std::sqrt(reference / std::sqrt(area));
        reals[0] *= scale;
        reals[1] *= scale;
      }
    } else if (model == 2) {
      if (reals[0] == 0.0) reals[0] = 1e20;
      if (reals[1] == 0.0) reals[1] = 1e20;
    } else if (model == 3) {
      const int32_t id = round_half_away(reals[0]), none = 0;
      // The definition names the function by its user ID; the internal index goes into the second
      // value, while the first keeps the ID.
      const int32_t index = CURVE_U2I(&id, &none);
      if (index == 0) input_error_value(code_function, definition, 1, 2, message_invalid_function, 1, id);
      reals[1] = static_cast<double>(static_cast<float>(index));
    }
    int32_t* ir = ia + ip_merge_ifail + 10 * int64_t{r - 1};
    const int32_t values[10] = {i, merge_work.tied_face[static_cast<size_t>(i - 1)], 0, c, model, 0, 0, 0, 0, 0};
    for (int32_t q = 0; q < 10; ++q) ir[q] = values[q];
    double* rr = ra + ip_merge_rfail + 20 * int64_t{r - 1};
    const double* coords = merge_work.tie_coords.data() + 12 * static_cast<size_t>(i - 1);
    for (int32_t q = 0; q < 20; ++q) rr[q] = 0.0;
    rr[0] = coords[0];
    rr[1] = coords[1];
    for (int32_t q = 0; q < 6; ++q) rr[2 + q] = model == 0 ? 0.0 : reals[q];
    rr[8] = area;
    rr[13] = coords[2];
  }
}
