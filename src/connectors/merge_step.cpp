/*
 * Tests the tied slave nodes of each merge command for failure, turns a failed tie into a free
 * node, and lets cohesive ties fade out along a traction-separation law. The tie_forces phase sums
 * forces per command, computes failure indices and releases records; the other phase softens
 * released records, writes the history rows and clears the force sums. Both work on the same
 * failure records and command data, so tie_forces must run first in a step: its sums are printed
 * and then zeroed by the second phase.
 */
#include "connectors/merge_step.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "database/face_queries.h"
#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/segment_room.h"
#include "database/work_arrays.h"
#include "state/split_counts.h"
#include "state/physics_counts.h"
#include "model/setup_support.h"
#include "numerics/curves/curve_table.h"
#include "maths/face_shape.h"
#include "maths/vector_routines.h"
#include "report/exponent_field.h"
#include "state/run_control.h"
#include "report/output_units.h"
#include "state/energy_terms.h"
#include "report/report_files.h"
#include "report/text_fields.h"
#include "state/step_state.h"
#include "state/timers.h"

namespace {

constexpr int32_t merge_out_unit = 114;

// Record r counts from 1. Slots used here: 0 slave node, 1 master face, 2 state (0 tied, 1
// released, 2 finished), 3 command, 4 failure type.
int32_t* ifail(int32_t r) { return ia + ip_merge_ifail + 10 * int64_t{r - 1}; }
// Slots 0-1 hold the local face coordinates, 2-5 the failure parameters, whose meaning depends on
// the type, 8 the area, 9-11 the R of tie_force, 12 damage, 13 the normal offset, 14 energy, 15-17
// the force at release.
double* rfail(int32_t r) { return ra + ip_merge_rfail + 20 * int64_t{r - 1}; }
// Slots 0-2 sum the force, 3 the normal part, 4-6 the tangential part; 7 is the failure index, 8
// the separated area, 9 the energy, 10 the index of the previous step.
double* command_data(int32_t c) { return ra + ip_merge_data + 20 * int64_t{c - 1}; }

// The free-node flags (null without the segment), looked up once per call
// of merge_step.
const int32_t* free_flags = nullptr;

bool node_free(int32_t node) { return free_flags != nullptr && free_flags[node - 1] == 1; }

// Unit normal of the face at the tie point.
void tie_normal(int32_t face, const double* r, double n[3]) {
  double local[2] = {r[0], r[1]};
  face_normal_at_point(face, local, n);
}

// F = m a - R of a record, and the sums of its command.
void tie_force(int32_t r, double f[3]) {
  const int32_t s = ifail(r)[0];
  const double m = ra[ip_node_mass + s - 1];
  for (int d = 0; d < 3; ++d) f[d] = m * ra[ip_node_acc + 3 * int64_t{s - 1} + d] - rfail(r)[9 + d];
}

void add_to_sums(int32_t r, const double f[3]) {
  double n[3];
  tie_normal(ifail(r)[1], rfail(r), n);
  double* sums = command_data(ifail(r)[3]);
  const double normal = dot3(f, n);
  for (int d = 0; d < 3; ++d) {
    sums[d] += f[d];
    sums[4 + d] += f[d] - normal * n[d];
  }
  // The sign makes tension positive: with n = (0,0,1) and f = (0,0,-5) on the slave node, slot 3
  // grows by 5 and the tangential slots stay unchanged.
  sums[3] += -normal;
}

bool skipped(int32_t r) {
  const int32_t* i = ifail(r);
  return i[2] != 0 || i[1] == 0 || node_free(i[0]);
}

// The failure index of one record.
double failure_index(int32_t r) {
  const int32_t* i = ifail(r);
  double* x = rfail(r);
  double* sums = command_data(i[3]);
  switch (i[4]) {
    case 1: {
      double f[3], n[3];
      tie_force(r, f);
      add_to_sums(r, f);
      tie_normal(i[1], x, n);
      const double area = x[8];
      // A tie without tributary area (its master face oblique to the slave
      // face) carries no traction to test.
      if (!(area > 0.0)) return 0.0;
      double sigma[3];
      for (int d = 0; d < 3; ++d) sigma[d] = -f[d] / area;
      const double normal = dot3(sigma, n);
      const double shear = std::sqrt(std::max(0.0, dot3(sigma, sigma) - normal * normal));
      // Compression is clipped to zero, so under pressure the shear term alone can fail the tie.
      const double a = std::max(0.0, normal) / x[2], b = shear / x[3];
      const double o = std::sqrt(a * a + b * b);
      if (o >= 1.0)
        for (int d = 0; d < 3; ++d) x[15 + d] = f[d] / o;
      return o;
    }
    case 2: {
      if (sums[7] == 1.0) return 1.0;
      const double tangential = std::sqrt(sums[4] * sums[4] + sums[5] * sums[5] + sums[6] * sums[6]);
      const double h = std::sqrt((sums[3] / x[2]) * (sums[3] / x[2]) + tangential * tangential / (x[3] * x[3]));
      double o = 0.0;
      // Slot 10 changes between steps, not between records, so the records of a command add the
      // same increment to the same base. A step with h below 1 drops the index back to 0, so the
      // overload must last through the whole delay.
      if (h >= 1.0) o = x[4] == 0.0 ? 1.0 : time_step / x[4] + sums[10];
      // With a delay the state counts steps as fractions of 1: ten steps of
      // a tenth reach it exactly.
      if (o < 1.0 && o > 1.0 - 1e-9) o = 1.0;
      sums[7] = o;
      return o;
    }
    case 3: {
      const int32_t index = round_half_away(x[3]);
      // Once the curve has reached 1 the index stays latched in slot 7, even if the curve falls
      // again later.
      if (load_curve_value(index, sim_time) >= 1.0) {
        sums[7] = 1.0;
        return 1.0;
      }
      return sums[7];
    }
    default: return 0.0;
  }
}

void release(int32_t r) {
  int32_t* i = ifail(r);
  const int32_t s = i[0];
  if (output_enabled != 0 && report_files.run_report != nullptr) {
    std::string time = exponent_field(sim_time, 11, 3);
    std::fprintf(report_files.run_report, "Releasing merged node %s at time %s\n",
                 pad_left(integer_text(node_i2u(s), 8), 8).c_str(), time.c_str());
  }
  i[2] = 1;
  // A negative entry marks the node as released and still leads back to its record.
  ia[ip_merge_n2f + s - 1] = -r;
  const int32_t p = ia[ip_jcon1 + 2 * int64_t{s - 1}], q = ia[ip_jcon1 + 2 * int64_t{s}];
  if (q > p) {
    // The list keeps its length, since its neighbours are packed around it: the first entry
    // becomes the node itself with weight 1 and the rest get weight 0, so the node depends on
    // nothing else.
    ia[ip_jcon2 + p - 1] = s;
    for (int d = 0; d < 3; ++d) ra[ip_scon2 + 3 * int64_t{p - 1} + d] = 1.0;
    for (int32_t k = p + 1; k < q; ++k)
      for (int d = 0; d < 3; ++d) ra[ip_scon2 + 3 * int64_t{k - 1} + d] = 0.0;
  }
  contact_update_request = 1;
}

void merge_tie_forces() {
  const int32_t records = merge_failure_record_count;
  if (records <= 0) return;
  for (int32_t r = 1; r <= records; ++r) {
    // Type 1 records are left out because failure_index adds their force itself. For the others
    // the command sums must be complete before the first index is tested, hence two loops.
    if (ifail(r)[4] == 1 || skipped(r)) continue;
    double f[3];
    tie_force(r, f);
    add_to_sums(r, f);
  }
  for (int32_t r = 1; r <= records; ++r) {
    if (skipped(r)) continue;
    if (failure_index(r) >= 1.0) release(r);
  }
}

// Mass and velocity of a node through its resolved dependency list.
void dependent_state(int32_t node, double& mass, double v[3]) {
  mass = 0.0;
  v[0] = v[1] = v[2] = 0.0;
  for (int32_t p = ia[ip_icon1 + node - 1]; p < ia[ip_icon1 + node]; ++p) {
    const int32_t j = ia[ip_icon2 + p - 1];
    const double w = ra[ip_rcon2 + p - 1];
    mass += w * ra[ip_node_mass + j - 1];
    for (int d = 0; d < 3; ++d) v[d] += w * ra[ip_node_velo + 3 * int64_t{j - 1} + d];
  }
}

// The traction-separation law of a released cohesive tie.
void soften(int32_t r) {
  int32_t* i = ifail(r);
  double* x = rfail(r);
  const int32_t s = i[0], face = i[1];
  const double sig = x[2], tau = x[3], g1 = x[4], g2 = x[5], area = x[8], d0 = x[13];
  int32_t nodes[max_face_nodes];
  face_nodes(face, nodes);
  const int32_t type = face_type(face);
  // Odd types are triangles with 3, 6 or 10 nodes, even types quadrilaterals with 4, 9 or 16.
  static constexpr int32_t counts[7] = {0, 3, 4, 6, 9, 10, 16};
  const int32_t count = counts[type];
  double values[16] = {}, derivs[32] = {};
  int32_t stride = 16;
  if (type % 2 == 1) {
    double local[3] = {x[0], x[1], 1.0 - x[0] - x[1]};
    face_shape_derivs_tri(values, derivs, local, type);
    // Derivatives by the second coordinate start at this offset, whatever the node count: for a
    // 6-node triangle they are derivs[10] to derivs[15].
    stride = 10;
  } else {
    const double local[2] = {x[0], x[1]};
    face_shape_derivs_quad(values, derivs, local, type);
  }
  double xf[3] = {}, t1[3] = {}, t2[3] = {}, vf[3] = {}, mf = 0.0;
  for (int32_t k = 0; k < count; ++k) {
    const double* xk = ra + ip_node_coord + 3 * int64_t{nodes[k] - 1};
    double mk = 0.0, vk[3];
    dependent_state(nodes[k], mk, vk);
    mf += values[k] * mk;
    for (int d = 0; d < 3; ++d) {
      xf[d] += values[k] * xk[d];
      t1[d] += derivs[k] * xk[d];
      t2[d] += derivs[stride + k] * xk[d];
      vf[d] += values[k] * vk[d];
    }
  }
  double n[3], length = 0.0;
  cross3(t1, t2, n);
  normalize3(n, length);
  const double* xs = ra + ip_node_coord + 3 * int64_t{s - 1};
  double gap[3];
  for (int d = 0; d < 3; ++d) gap[d] = xs[d] - xf[d];
  const double dn = dot3(gap, n);
  double slide = std::sqrt(std::max(0.0, dot3(gap, gap) - dn * dn));
  double t[3];
  for (int d = 0; d < 3; ++d) t[d] = gap[d] - dn * n[d];
  normalize3(t, length);
  double ms = 0.0, vs[3];
  dependent_state(s, ms, vs);
  double fd[3];
  // Damping on the relative velocity, scaled by the smaller of the two masses.
  for (int d = 0; d < 3; ++d) fd[d] = 0.01 * std::min(ms, mf) * (vs[d] - vf[d]);
  double open = std::max(0.0, dn - d0);
  // A mode without fracture energy carries nothing once it opens: it
  // separates at once (its opening counts as unbounded), and adds nothing
  // while closed.
  const auto normalised = [](double opening, double energy, double strength) {
    // The opening at full separation is 2 energy / strength, the base of a triangle whose area is
    // the energy: energy 2 and strength 4 give 1, so an opening of 0.25 returns 0.25.
    if (energy > 0.0) return opening / (2.0 * energy / strength);
    return opening > 0.0 ? 1e20 : 0.0;
  };
  double ln = normalised(open, g1, sig), lt = normalised(slide, g2, tau);
  const double lambda = std::sqrt(ln * ln + lt * lt);
  // Damage never decreases; on unloading lambda falls below it and the stored value rules.
  double damage = std::max(x[12], lambda);
  double energy = 0.0;
  if (damage > 0.0) {
    // Stored damage is at most 1, so a larger value is lambda itself. Dividing by it puts the
    // state exactly at separation: ln = 3, lt = 4 become 0.6 and 0.8.
    if (damage > 1.0) {
      ln /= damage;
      lt /= damage;
      open /= damage;
      slide /= damage;
      damage = 1.0;
    }
    // Total so far, not an increment. In pure opening at damage 1 this is half of area * sig *
    // open, which equals area * g1.
    energy = (1.0 - 0.5 * std::min(damage, 1.0)) * area * (sig * open * ln / damage + tau * slide * lt / damage);
  }
  x[12] = damage;
  x[14] = energy;
  double* sums = command_data(i[3]);
  if (damage >= 1.0) {
    i[2] = 2;
    sums[8] += area;
    return;
  }
  if (!(lambda > 0.0)) return;
  double f[3];
  // Near zero damage the ratios ln / damage and lt / damage are ill-defined, so the stored release
  // force is applied instead, shrinking by 1% per call. Otherwise the traction falls with 1 -
  // damage, and on unloading goes linearly to zero with the opening.
  if (damage > 1e-6) {
    for (int d = 0; d < 3; ++d)
      f[d] = sig * area * (1.0 - damage) * (ln / damage) * n[d] + tau * area * (1.0 - damage) * (lt / damage) * t[d] + fd[d];
  } else {
    for (int d = 0; d < 3; ++d) {
      x[15 + d] *= 0.99;
      f[d] = -x[15 + d];
    }
  }
  for (int d = 0; d < 3; ++d) {
    sums[d] -= f[d];
    // The slave node gets -f and the face nodes share +f by their shape values, which add up to 1,
    // so the pair stays in balance.
    ra[ip_node_mforce + 3 * int64_t{s - 1} + d] -= f[d];
  }
  for (int32_t k = 0; k < count; ++k)
    for (int d = 0; d < 3; ++d) ra[ip_node_mforce + 3 * int64_t{nodes[k] - 1} + d] += values[k] * f[d];
}

void write_row(int32_t id, const double* v) {
  std::FILE* file = output_units[merge_out_unit].file;
  if (file == nullptr) return;
  const double total = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  std::string row = exponent_field(sim_time, 13, 6) + pad_left(integer_text(id, 10), 10);
  for (double value : {v[0], v[1], v[2], total, v[8], v[9]}) row += exponent_field(value, 13, 5);
  std::fprintf(file, "%s\n", row.c_str());
}

void merge_softening_and_output() {
  const int32_t records = merge_failure_record_count;
  for (int32_t r = 1; r <= records; ++r) {
    const int32_t* i = ifail(r);
    if (i[2] != 1 || i[1] == 0 || node_free(i[0])) continue;
    const double* x = rfail(r);
    if (i[4] == 1 && (x[4] != 0.0 || x[5] != 0.0)) soften(r);
    else if (i[4] == 1 || i[4] == 2) ifail(r)[2] = 2;
  }
  const int32_t commands = merge_command_count;
  // Carries the index over as the base for the delay count of the next step.
  for (int32_t c = 1; c <= commands; ++c) command_data(c)[10] = command_data(c)[7];
  if (history_output_due()) {
    double before = 0.0, after = 0.0;
    for (int32_t c = 1; c <= commands; ++c) {
      before += command_data(c)[9];
      command_data(c)[9] = 0.0;
    }
    // Finished records are included, so their energy stays in the total. The global term then
    // receives just the change since the last output.
    for (int32_t r = 1; r <= records; ++r) command_data(ifail(r)[3])[9] += rfail(r)[14];
    for (int32_t c = 1; c <= commands; ++c) after += command_data(c)[9];
    energy_terms.fracture_energy += after - before;
    if (output_enabled != 0) {
      double total[10] = {};
      for (int32_t c = 1; c <= commands; ++c) {
        write_row(c, command_data(c));
        for (int q = 0; q < 10; ++q) total[q] += command_data(c)[q];
      }
      // Row 0 is the sum over the commands, written when there are at least two.
      if (commands >= 2) write_row(0, total);
    }
  }
  // Slots 7 to 10 are kept, as they carry state from step to step.
  for (int32_t c = 1; c <= commands; ++c)
    for (int q = 0; q < 7; ++q) command_data(c)[q] = 0.0;
}

}  // namespace

void merge_step(MergePhase phase) {
  if (merge_command_count <= 0) return;
  timer_start(timer_external_forces);
  // Without a full-length segment the pointer is null and node_free treats no node as free.
  free_flags = db_segment_room("ip_node_free", db_kind_i) >= n_nodes ? ia + ip_node_free : nullptr;
  if (phase == MergePhase::tie_forces) merge_tie_forces();
  else merge_softening_and_output();
  timer_stop(timer_external_forces);
}
