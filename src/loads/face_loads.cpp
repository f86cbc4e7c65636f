/*
 * Turns the face-load records into nodal forces at each step by numerical integration over the
 * current shape of each face. apply_face_loads clears the step's outputs, has prepare_bolt_pairs
 * add up the nut areas, then runs apply_record over the records in order. A record gathers its
 * forces in RecordSums first and adds them to the global nodal arrays and its output row
 * afterwards. Two things pass between records: the CurveMemo, which lives for one step, and
 * bolt_pairs, which a bolt's end faces fill and its nut faces read. The end-face records must
 * therefore come before the nut-face records of their pair.
 */
#include "loads/face_loads.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "database/face_queries.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "loads/air_blast_pressure.h"
#include "loads/load_setup_support.h"
#include "loads/load_state.h"
#include "state/physics_counts.h"
#include "state/setup_counts.h"
#include "numerics/curves/curve_table.h"
#include "state/expression_state.h"
#include "maths/face_shape.h"
#include "report/exponent_field.h"
#include "state/run_control.h"
#include "report/output_units.h"
#include "report/text_fields.h"

namespace {

// The quadrature constants of the quadrilateral rule are single-precision
// values widened to double.
constexpr double q1 = static_cast<double>(0.8611f);
constexpr double q2 = static_cast<double>(0.34f);
// The sixteen weights add up to 4 x 0.12069 + 4 x 0.42598 + 8 x 0.22666 = 3.99996, which is the
// area 4 of the square from -1 to 1 within rounding.
constexpr double w_outer = static_cast<double>(0.12069f);
constexpr double w_inner = static_cast<double>(0.42598f);
constexpr double w_mixed = static_cast<double>(0.22666f);

// These weights add up to one, not to one half, so the integration halves the cross product of the
// face tangents on triangles.
constexpr FacePoint triangle_points[6] = {
    {{0.108104, 0.445948, 0.445948}, 0.2233815}, {{0.445948, 0.108104, 0.445948}, 0.2233815},
    {{0.445948, 0.445948, 0.108104}, 0.2233815}, {{0.816848, 0.091576, 0.091576}, 0.1099517},
    {{0.091576, 0.816848, 0.091576}, 0.1099517}, {{0.091576, 0.091576, 0.816848}, 0.1099517}};

constexpr double quad_coordinate[4] = {-q1, -q2, q2, q1};
constexpr double quad_weight(int i, int j) {
  const bool outer_i = i == 0 || i == 3, outer_j = j == 0 || j == 3;
  if (outer_i && outer_j) return w_outer;
  if (!outer_i && !outer_j) return w_inner;
  return w_mixed;
}

// The first coordinate runs fastest: point 6 has i = 2 and j = 1, lies at (q2, -q2) and takes the
// inner weight.
struct QuadRule {
  FacePoint points[16];
  constexpr QuadRule() : points{} {
    for (int j = 0; j < 4; ++j) {
      for (int i = 0; i < 4; ++i) points[4 * j + i] = {{quad_coordinate[i], quad_coordinate[j], 0.0}, quad_weight(i, j)};
    }
  }
};
constexpr QuadRule quad_rule;

// Indexed by face type: odd types are triangles with 3, 6 or 10 nodes, even types quadrilaterals
// with 4, 9 or 16. Entry 0 is a filler, since types count from one.
constexpr int32_t face_node_counts[7] = {0, 3, 4, 6, 9, 10, 16};

bool triangular(int32_t type) { return type % 2 == 1; }

// Curve 0 (air blast) is turned away before the table is read, because curve - 1 would point in
// front of the first curve record.
bool evaluated_per_point(int32_t curve) {
  return curve > 0 && ia[ip_lc_idat + lc_record_width * int64_t{curve - 1} + lc_kind - 1] == kind_on_demand;
}

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Unit vector of v, left zero when v is zero.
void unit(const double v[3], double out[3]) {
  const double length = std::sqrt(dot(v, v));
  for (int c = 0; c < 3; ++c) out[c] = length > 0.0 ? v[c] / length : 0.0;
}

const double* node_vector(int64_t segment, int32_t node) { return &ra[segment + 3 * int64_t{node - 1}]; }

// The output row's reals (1-based row).
double* output_reals(int32_t row) { return &ra[ip_load_routput + load_record_width * int64_t{row - 1}]; }

// The value of the record's curve, with the reuse of the previous record's
// value when it used the same curve at the same argument.
struct CurveMemo {
  int32_t curve = 0;
  double argument = 0.0, value = 0.0;
  // False at the start of a step and after an on-demand curve, whose value belongs to a single
  // point and must not be reused.
  bool valid = false;
};

// The nodal sums of one record.
struct RecordSums {
  double force[max_face_nodes][3];
  double normal[max_face_nodes];
  double tangential[max_face_nodes];
};

bool node_left_out(int32_t node) {
  return ia[ip_node_merge + node - 1] != 0 && ia[ip_merge_n2f + node - 1] >= 0;
}

// A pre-stressed bolt is an internal load: whatever its end faces carry in
// the current configuration, its nut (or hole) faces carry the opposite,
// as a uniform traction over their current area, so the pair never pushes
// the model as a whole. (Scaling each side by its own set-up area let the
// two totals drift apart with the faces' shapes: tens of newtons of net
// force on a generated M12 bolt at 50 kN.) Per pair, rebuilt every step:
// the force the end faces took so far and the current area of the nut
// faces.
struct BoltPairSums {
  // Pair p owns the three values from index 3 * (p - 1), so pair 2 starts at index 3.
  std::vector<double> force;     // 3 per pair
  std::vector<double> nut_area;  // 1 per pair
};
BoltPairSums bolt_pairs;

int32_t bolt_pair_of(int64_t ir) { return ia[ir + 8]; }

bool record_active(int64_t ir, int64_t rr) {
  // An air-blast record keeps its path length and angle in the start and end slots, so its window
  // runs from time zero to the separate blast end time. For other records both ends of the window
  // count as active.
  const bool blast = ia[ir + 1] == 0;
  return ia[ip_face_ext + ia[ir] - 1] != 0 &&
         !(blast ? (sim_time < 0.0 || sim_time > ra[rr + 6]) : (sim_time < ra[rr + 1] || sim_time > ra[rr + 2]));
}

// The face's area in the current configuration by the load rule.
double current_face_area(int32_t face) {
  int32_t nodes[max_face_nodes];
  face_nodes(face, nodes);
  const int32_t type = face_type(face);
  // A type outside 1 to 6 gets no nodes; the tangents then stay zero and so does the area.
  const int32_t count = type >= 1 && type <= 6 ? face_node_counts[type] : 0;
  const FacePoint* points = nullptr;
  const int32_t point_count = face_load_points(type, points);
  double area = 0.0;
  for (int32_t p = 0; p < point_count; ++p) {
    double values[max_face_nodes], derivs[2 * max_face_nodes];
    double local[3] = {points[p].local[0], points[p].local[1], points[p].local[2]};
    int32_t stride = max_face_nodes;
    if (triangular(type)) {
      face_shape_derivs_tri(values, derivs, local, type);
      // The derivatives along the second direction start at derivs[stride]: ten places on for
      // triangles, max_face_nodes places on for quadrilaterals.
      stride = 10;
    } else {
      face_shape_derivs_quad(values, derivs, local, type);
    }
    double g1[3] = {0.0, 0.0, 0.0}, g2[3] = {0.0, 0.0, 0.0};
    for (int32_t j = 0; j < count; ++j) {
      const double* x = node_vector(ip_node_coord, nodes[j]);
      for (int c = 0; c < 3; ++c) {
        g1[c] += derivs[j] * x[c];
        g2[c] += derivs[stride + j] * x[c];
      }
    }
    const double n[3] = {g1[1] * g2[2] - g1[2] * g2[1], g1[2] * g2[0] - g1[0] * g2[2], g1[0] * g2[1] - g1[1] * g2[0]};
    // The same points, weights and halving as in apply_record are used on purpose: a uniform
    // traction of -F / area integrates back to -F only if both places measure the area alike.
    area += points[p].weight * std::sqrt(dot(n, n)) * (triangular(type) ? 0.5 : 1.0);
  }
  return area;
}

// Clears the pair sums and adds up the current areas of the active nut
// faces of every pair.
void prepare_bolt_pairs() {
  BoltPairSums& b = bolt_pairs;
  // Zeroing comes before any growth below; entries added by resize start at zero by themselves.
  std::fill(b.force.begin(), b.force.end(), 0.0);
  std::fill(b.nut_area.begin(), b.nut_area.end(), 0.0);
  for (int32_t r = 1; r <= load_face_count; ++r) {
    const int64_t ir = ip_load_iface + load_record_width * int64_t{r - 1};
    const int32_t pair = bolt_pair_of(ir);
    if (pair <= 0 || ia[ir + 2] <= 0) continue;
    // The vectors grow before the activity test, so a pair whose nut faces are all inactive still
    // has its entries when apply_record indexes them.
    if (static_cast<size_t>(pair) > b.nut_area.size()) {
      b.nut_area.resize(static_cast<size_t>(pair), 0.0);
      b.force.resize(3 * static_cast<size_t>(pair), 0.0);
    }
    if (record_active(ir, ip_load_rface + load_record_width * int64_t{r - 1}))
      b.nut_area[static_cast<size_t>(pair - 1)] += current_face_area(ia[ir]);
  }
}

void apply_record(int32_t r, CurveMemo& memo, float* pressure_block, float* friction_block) {
  const int64_t ir = ip_load_iface + load_record_width * int64_t{r - 1};
  const int64_t rr = ip_load_rface + load_record_width * int64_t{r - 1};
  const int32_t face = ia[ir];
  const int32_t curve = ia[ir + 1];
  const int32_t mode = ia[ir + 2];
  const int32_t row = ia[ir + 7];
  const double scale = ra[rr];
  const double start = ra[rr + 1];
  const bool blast = curve == 0;
  // The area is added ahead of the activity test, so the output row shows the area of all its
  // faces even while the load is off.
  if (row != 0) output_reals(row)[3] += ra[ip_face_area + face - 1];
  if (!record_active(ir, rr)) return;
  const int32_t pair = bolt_pair_of(ir);
  // The traction of a nut face: minus the end faces' force over the nut
  // faces' area.
  double traction[3] = {0.0, 0.0, 0.0};
  // In a bolt pair a positive mode only marks the nut side; the direction comes from the traction
  // and not from the normal of face number mode.
  const bool nut_face = pair > 0 && mode > 0;
  if (nut_face) {
    // This reads the running sum of the records handled so far, which is complete only when the
    // pair's end faces have gone first.
    const double area = bolt_pairs.nut_area[static_cast<size_t>(pair - 1)];
    for (int c = 0; c < 3; ++c)
      traction[c] = area > 0.0 ? -bolt_pairs.force[3 * static_cast<size_t>(pair - 1) + c] / area : 0.0;
  }
  // Curve time counts from the record's start: with a start of 0.002, a sim_time of 0.005 looks
  // the curve up at 0.003.
  const double argument = sim_time - start;
  // The blast pressure depends on the record alone: one value for the face.
  const double blast_pressure =
      blast ? air_blast_pressure(ra[rr + 7], ra[rr + 8], ra[rr + 1], ra[rr + 2]) * scale : 0.0;
  double v_ref[3] = {0.0, 0.0, 0.0};
  if (mode == -1) {
    for (int c = 0; c < 3; ++c) {
      // A component without a curve keeps a reference velocity of zero.
      if (ia[ir + 4 + c] != 0) v_ref[c] = load_curve_value(ia[ir + 4 + c], argument);
    }
  }
  int32_t nodes[max_face_nodes];
  face_nodes(face, nodes);
  const int32_t type = face_type(face);
  const int32_t count = type >= 1 && type <= 6 ? face_node_counts[type] : 0;
  const int32_t corners = triangular(type) ? 3 : 4;
  double x[max_face_nodes][3];
  for (int32_t j = 0; j < count; ++j) {
    const double* p = node_vector(ip_node_coord, nodes[j]);
    for (int c = 0; c < 3; ++c) x[j][c] = p[c];
  }
  double v_mean[3] = {0.0, 0.0, 0.0};
  // The mean uses the corner nodes only, also on higher-order faces; it serves curves that are not
  // evaluated per point.
  for (int32_t j = 0; j < corners; ++j) {
    const double* v = node_vector(ip_node_velo, nodes[j]);
    for (int c = 0; c < 3; ++c) v_mean[c] += v[c] / corners;
  }
  const bool per_point = evaluated_per_point(curve);
  const double* stored_normal = node_vector(ip_face_norm, face);
  RecordSums sums{};
  const FacePoint* points = nullptr;
  const int32_t point_count = face_load_points(type, points);
  for (int32_t p = 0; p < point_count; ++p) {
    double values[max_face_nodes], derivs[2 * max_face_nodes];
    double local[3] = {points[p].local[0], points[p].local[1], points[p].local[2]};
    int32_t stride = max_face_nodes;
    if (triangular(type)) {
      face_shape_derivs_tri(values, derivs, local, type);
      stride = 10;
    } else {
      face_shape_derivs_quad(values, derivs, local, type);
    }
    double g1[3] = {0.0, 0.0, 0.0}, g2[3] = {0.0, 0.0, 0.0};
    for (int32_t j = 0; j < count; ++j) {
      for (int c = 0; c < 3; ++c) {
        g1[c] += derivs[j] * x[j][c];
        g2[c] += derivs[stride + j] * x[j][c];
      }
    }
    double n[3] = {g1[1] * g2[2] - g1[2] * g2[1], g1[2] * g2[0] - g1[0] * g2[2], g1[0] * g2[1] - g1[1] * g2[0]};
    // The cross product measures the parallelogram of the two tangents, twice the triangle, while
    // the triangle weights add up to one.
    if (triangular(type)) {
      for (double& value : n) value *= 0.5;
    }
    const double jacobian = std::sqrt(dot(n, n));
    double n_hat[3];
    unit(n, n_hat);
    double velocity[3] = {v_mean[0], v_mean[1], v_mean[2]};
    // An on-demand curve may depend on where it is evaluated, so the face mean is replaced by
    // values interpolated to this point. They have to be published before load_curve_value is
    // called below.
    if (per_point) {
      double position[3] = {0.0, 0.0, 0.0}, initial[3] = {0.0, 0.0, 0.0};
      for (int c = 0; c < 3; ++c) velocity[c] = 0.0;
      for (int32_t j = 0; j < count; ++j) {
        const double* x0 = node_vector(ip_node_ini_coord, nodes[j]);
        const double* v = node_vector(ip_node_velo, nodes[j]);
        for (int c = 0; c < 3; ++c) {
          position[c] += values[j] * x[j][c];
          initial[c] += values[j] * x0[c];
          velocity[c] += values[j] * v[c];
        }
      }
      publish_point_state(position, initial, velocity, n_hat);
      evaluation_context().cell[cell_dist] = ra[rr + 4];
    }
    EvaluationContext& context = evaluation_context();
    double a_n = 0.0, a_t = 0.0, t_hat[3] = {0.0, 0.0, 0.0}, pressure = 0.0;
    if (mode == -1) {
      double u[3];
      for (int c = 0; c < 3; ++c) u[c] = velocity[c] - v_ref[c];
      const double u_n = dot(u, n_hat);
      // The cells hold the velocity relative to the reference here, whereas the pressure branch
      // stores the plain velocity. They are set before the curve is evaluated so that its
      // expression sees this point's values.
      for (int c = 0; c < 3; ++c) context.cell[cell_vx + c] = u[c];
      context.cell[cell_vnorm] = u_n;
      // Rounding can make the difference slightly negative when the motion is purely normal, and
      // the square root would then give NaN.
      context.cell[cell_vtang] = std::sqrt(std::max(0.0, dot(u, u) - u_n * u_n));
      const double tau = load_curve_value(curve, argument);
      double sliding[3];
      for (int c = 0; c < 3; ++c) sliding[c] = u[c] - u_n * stored_normal[c];
      unit(sliding, t_hat);
      // The minus sign makes the shear act against the sliding direction. Without sliding t_hat is
      // zero and no force results.
      a_t = -tau * jacobian * scale;
    } else {
      if (blast) {
        pressure = blast_pressure;
      } else {
        for (int c = 0; c < 3; ++c) context.cell[cell_vx + c] = velocity[c];
        context.cell[cell_vnorm] = dot(velocity, n_hat);
        double q = 0.0;
        // Records that follow each other with the same curve and start time share one evaluation,
        // as do the points of a face. On-demand curves are kept out because their value can change
        // from point to point.
        if (!per_point && memo.valid && memo.curve == curve && memo.argument == argument) {
          q = memo.value;
        } else {
          q = load_curve_value(curve, argument);
          memo = {curve, argument, q, !per_point};
        }
        pressure = q * scale;
      }
      // Splitting the traction into a normal and an in-plane part lets the common summation below
      // rebuild it. Traction (3, 0, 4) on normal (0, 0, 1) gives t_n = 4 and an in-plane length of
      // 3 along x, and a pressure of 5 replaces the curve value.
      if (nut_face) {
        const double t_n = dot(traction, n_hat);
        double off[3];
        for (int k = 0; k < 3; ++k) off[k] = traction[k] - t_n * n_hat[k];
        pressure = std::sqrt(dot(traction, traction));
        a_n = t_n * jacobian;
        a_t = std::sqrt(dot(off, off)) * jacobian;
        unit(off, t_hat);
      } else if (mode <= 0) {
        // Positive pressure pushes against the face normal, hence the minus sign.
        a_n = -pressure * jacobian;
      } else {
        const double* d = node_vector(ip_face_norm, mode);
        // Rounding may carry the cosine just past one, which would put a negative number under the
        // square root two lines below.
        const double c = std::clamp(dot(d, n_hat), -1.0, 1.0);
        // The two parts add up to a force along -d of size pressure times jacobian, whatever the
        // angle: with c = 0.5 they are 0.5 and 0.866 of it. The loaded area is not reduced by the
        // tilt.
        a_n = -pressure * c * jacobian;
        a_t = -pressure * std::sqrt(1.0 - c * c) * jacobian;
        double off[3];
        for (int k = 0; k < 3; ++k) off[k] = d[k] - c * n_hat[k];
        unit(off, t_hat);
      }
    }
    // Only the first point contributes, so a record counts once per face; several records on the
    // same face add up.
    if (p == 0) sa[ip_face_pressure + face - 1] += static_cast<float>(pressure);
    const double w = points[p].weight;
    for (int32_t j = 0; j < count; ++j) {
      // The shape functions spread each point's force over the nodes. As they sum to one, the
      // nodal forces add up to the integrated total.
      const double share = w * values[j];
      for (int c = 0; c < 3; ++c) sums.force[j][c] += share * (a_n * n_hat[c] + a_t * t_hat[c]);
      sums.normal[j] += share * a_n;
      sums.tangential[j] += share * a_t;
    }
  }
  const bool skip_merged = ia[ir + 3] == 1;
  const bool mine_pass = mine_load_state == 2 && particle_coupling_mode != 0;
  // Only end faces (mode 0) feed the pair. The sum is taken in the node loop after the merged-node
  // test, so it holds just the force that really reached the nodes.
  double* pair_force = pair > 0 && mode == 0 ? &bolt_pairs.force[3 * static_cast<size_t>(pair - 1)] : nullptr;
  for (int32_t j = 0; j < count; ++j) {
    const int32_t node = nodes[j];
    if (skip_merged && node_left_out(node)) continue;
    double* f = &ra[ip_node_eforce + 3 * int64_t{node - 1}];
    const double* v = node_vector(ip_node_velo, node);
    for (int c = 0; c < 3; ++c) f[c] += sums.force[j][c];
    if (pair_force != nullptr)
      for (int c = 0; c < 3; ++c) pair_force[c] += sums.force[j][c];
    // The normal sum is negative for a load pressing on the face, so subtracting it stores
    // pressing loads as positive values.
    pressure_block[node - 1] -= static_cast<float>(sums.normal[j]);
    friction_block[node - 1] += static_cast<float>(std::fabs(sums.tangential[j]));
    if (row != 0) {
      double* out = output_reals(row);
      for (int c = 0; c < 3; ++c) out[c] += sums.force[j][c];
      // Work is force times velocity times the step, built up over the run; the force and area
      // slots beside it restart at every step.
      out[4] += time_step * dot(sums.force[j], v);
    }
    if (mine_pass) ra[ip_node_pforce + 3 * int64_t{node - 1}] += std::sqrt(dot(sums.force[j], sums.force[j])) * time_step;
  }
  if (mine_load_state == 2) mine_load_state = 1;
}

}  // namespace

// The returned pointer refers to constant tables of this unit, so the caller must not free it. Odd
// types get the triangle rule and all other values the quadrilateral one.
int32_t face_load_points(int32_t face_type, const FacePoint*& points) {
  if (triangular(face_type)) {
    points = triangle_points;
    return 6;
  }
  points = quad_rule.points;
  return 16;
}

void apply_face_loads() {
  if (load_face_count == 0) return;
  // The face loads use the block of n_nodes values that follows those of the legacy contacts.
  const int64_t block = int64_t{n_nodes} * legacy_contact_count;
  float* pressure_block = &sa[ip_cont_pressure + block];
  float* friction_block = &sa[ip_cont_friction + block];
  for (int32_t k = 0; k < n_nodes; ++k) pressure_block[k] = friction_block[k] = 0.0f;
  for (int32_t row = load_force_count + 1; row <= load_force_count + load_pressure_count; ++row) {
    double* out = output_reals(row);
    // The loop stops at four on purpose: slot 4 carries the accumulated work and must survive from
    // step to step.
    for (int c = 0; c < 4; ++c) out[c] = 0.0;
  }
  // This has to finish before the first record is applied, since a nut face divides by the area of
  // its whole pair.
  prepare_bolt_pairs();
  CurveMemo memo;
  for (int32_t r = 1; r <= load_face_count; ++r) apply_record(r, memo, pressure_block, friction_block);
  if (output_enabled == 1 && history_output_due()) write_pressure_rows();
}

void write_pressure_rows() {
  std::FILE* file = output_units[load_pressure_unit].file;
  if (file == nullptr) return;
  for (int32_t row = load_force_count + 1; row <= load_force_count + load_pressure_count; ++row) {
    const double* out = output_reals(row);
    std::string line = exponent_field(sim_time, 13, 6);
    line += pad_left(integer_text(ia[ip_load_ioutput + load_record_width * int64_t{row - 1}], 10), 10);
    // The resultant is taken from the first three slots, the force; the loop after it prints
    // force, area and work.
    line += exponent_field(std::sqrt(dot(out, out)), 13, 5);
    for (int c = 0; c < 5; ++c) line += exponent_field(out[c], 13, 5);
    line += '\n';
    std::fputs(line.c_str(), file);
  }
}
