/*
 * Reads spring connectors, stores them as pairs of weighted node groups and applies their elastic
 * and damping forces in each step. init_springs fills the lists, the half masses at the nodes and
 * a first time step limit; springs_step then resets the limit and two energies and runs over the
 * input springs followed by the tied entries. Each entry has a nine-word data record and a failure
 * flag that ends its part in forces and energies once it is 1. The separate kinetic energy
 * function rebuilds group velocities with the same weights as the step.
 */
#include "connectors/connector_springs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_set>

#include "connectors/spring_lists.h"
#include "database/command_codes.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/segment_room.h"
#include "database/work_arrays.h"
#include "model/run_controls.h"
#include "model/setup_support.h"
#include "numerics/curves/curve_table.h"
#include "maths/vector_routines.h"
#include "report/exponent_field.h"
#include "state/run_control.h"
#include "report/output_units.h"
#include "state/energy_terms.h"
#include "report/input_errors.h"
#include "report/report_files.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/timers.h"

namespace {

constexpr int32_t spring_out_unit = 113;
constexpr int32_t label_width = 30;

// The stable step of a mass on a spring with damping ratio z; springs
// without a positive stiffness set no limit.
double spring_step_limit(double mass, double stiffness, double z) {
  // Written as negated comparisons so that NaN is caught as well. The value 1e20 has no effect
  // when the caller takes the minimum.
  if (!(stiffness > 0.0) || !(mass > 0.0)) return 1e20;
  // Damping shortens the step: mass 2 and stiffness 8 give 0.5 undamped, while a ratio of 0.75
  // multiplies this by 1.25 - 0.75 and gives 0.25.
  return std::sqrt(mass / stiffness) * (std::sqrt(z * z + 1.0) - z);
}

// A run-report label, padded to the label field.
std::string label(std::string_view text) { return pad_right(text, label_width); }

void write_row(int32_t e, double elongation, double total, double damping) {
  std::FILE* file = output_units[spring_out_unit].file;
  if (file == nullptr) return;
  const std::string row = exponent_field(sim_time, 13, 6) + pad_left(integer_text(ia[ip_spring_i2u + e - 1], 10), 10) +
                          exponent_field(elongation, 13, 5) + exponent_field(total, 13, 5) +
                          exponent_field(damping, 13, 5);
  std::fprintf(file, "%s\n", row.c_str());
}

void report_failure(int32_t e, double force) {
  std::FILE* file = report_files.run_report;
  if (output_enabled == 0 || file == nullptr) return;
  std::fprintf(file, "\n Spring failure at time %s\n    ID:   %d %d\n    force: %s\n",
               exponent_field(sim_time, 13, 5).c_str(), ia[ip_spring_i2u + e - 1], e,
               exponent_field(force, 13, 5).c_str());
  // Flushed at once, so the message is in the report even if the run stops soon after.
  std::fflush(file);
}

// Weighted position (w1) and velocity (w2) of a group.
void group_sums(int64_t ptr, int64_t members, int64_t factors, int32_t e, double x[3], double v[3],
                bool& touches_free, const int32_t* free_flag) {
  for (int d = 0; d < 3; ++d) x[d] = v[d] = 0.0;
  // The pointer list is 1-based: entry e owns the members from ptr[e-1] up to but not including
  // ptr[e]. Each member has two factors, the first for position and the second for velocity.
  for (int32_t p = ia[ptr + e - 1]; p < ia[ptr + e]; ++p) {
    const int64_t node = ia[members + p - 1];
    const double w1 = ra[factors + 2 * int64_t{p - 1}], w2 = ra[factors + 2 * int64_t{p - 1} + 1];
    for (int d = 0; d < 3; ++d) {
      x[d] += w1 * ra[ip_node_coord + 3 * (node - 1) + d];
      v[d] += w2 * ra[ip_node_velo + 3 * (node - 1) + d];
    }
    // Set but never cleared, so the caller can pass one flag through both groups and learn whether
    // either has a free node.
    if (free_flag != nullptr && free_flag[node - 1] == 1) touches_free = true;
  }
}

void spread_force(int64_t ptr, int64_t members, int64_t factors, int32_t e, const double f[3], double sign) {
  for (int32_t p = ia[ptr + e - 1]; p < ia[ptr + e]; ++p) {
    const int64_t node = ia[members + p - 1];
    // Uses the position weight, so a force is shared among the nodes in the same proportion as
    // they place the group's point.
    const double w1 = ra[factors + 2 * int64_t{p - 1}];
    for (int d = 0; d < 3; ++d) ra[ip_node_force + 3 * (node - 1) + d] += sign * w1 * f[d];
  }
}

// The forces of entries 1 .. total (timed by springs_step).
void spring_forces(int32_t total) {
  const double dt = time_step, t = sim_time;
  const bool due = output_enabled != 0 && history_output_due();
  // The flags are used only if the segment has room for each node; otherwise the free-node check
  // is off.
  const int32_t* free_flag = db_segment_room("ip_node_free", db_kind_i) >= n_nodes ? ia + ip_node_free : nullptr;
  for (int32_t e = 1; e <= total; ++e) {
    // Words in order: mass per end, rest length, stiffness word, damping ratio, failure force,
    // merge index, direction flag, stiffness curve and damping curve. The last four are whole
    // numbers kept as reals, hence the rounding.
    double* data = ra + ip_spring_data + spring_data_size * int64_t{e - 1};
    const double u = data[0], length0 = data[1], s3 = data[2];
    double z = data[3];
    const double failure = data[4];
    const int32_t merge_index = round_half_away(data[5]), flag = round_half_away(data[6]);
    const int32_t fk = round_half_away(data[7]), fc = round_half_away(data[8]);
    // Input springs come first in the lists. Later entries write no history rows, and they alone
    // are watched for free nodes.
    const bool connector = e <= spring_count;
    int32_t& failed = ia[ip_spring_fail + e - 1];
    if (failed == 1) {
      // A failed spring still gets a row of zeros, so its history has no gaps.
      if (due && connector) write_row(e, 0.0, 0.0, 0.0);
      continue;
    }
    double xs[3], vs[3], xm[3], vm[3];
    bool touches_free = false;
    const int32_t* watch = connector ? nullptr : free_flag;
    group_sums(ip_spring_ptr_sn, ip_spring_sn, ip_spring_ssf, e, xs, vs, touches_free, watch);
    group_sums(ip_spring_ptr_mn, ip_spring_mn, ip_spring_msf, e, xm, vm, touches_free, watch);
    if (touches_free) {
      // The entry is dropped before it adds any force or energy, and without a failure message.
      failed = 1;
      continue;
    }
    double n[3] = {xm[0] - xs[0], xm[1] - xs[1], xm[2] - xs[2]}, length = 0.0;
    normalize3(n, length);
    const double stretch = length - length0;
    // Flag 1 resists stretching only and flag 2 shortening only. With rest length 10 and length 9
    // the stretch is -1: flag 1 gives 0, flag 2 gives -1.
    const double elongation = flag == 1 ? std::max(stretch, 0.0) : (flag == 2 ? std::min(stretch, 0.0) : stretch);
    const double dv[3] = {vm[0] - vs[0], vm[1] - vs[1], vm[2] - vs[2]};
    const double rate = dot3(dv, n);
    double f[3], k = 0.0;
    if (fk != 0) {
      const double f0 = load_curve_value(fk, elongation), f1 = load_curve_value(fk, elongation + 1e-9);
      for (int d = 0; d < 3; ++d) f[d] = f0 * n[d];
      // The local slope of the curve stands in for a stiffness in the damping, time step and
      // energy terms below.
      k = (f1 - f0) / 1e-9;
    } else if (s3 >= 0.0 && fc == 0) {
      // Here the word holds the largest time step met so far instead of a stiffness. Since it
      // cannot shrink, a shorter step does not stiffen the entry: mass 2 and step 0.1 give 0.2 * 2
      // / 0.01 = 40. At time zero the stiffness is 0.
      const double h = std::max(s3, dt);
      data[2] = h;
      k = t != 0.0 ? 0.2 * u / (h * h) : 0.0;
      for (int d = 0; d < 3; ++d) f[d] = k * elongation * n[d];
    } else {
      // A negative word is a given stiffness with its sign turned, so -500 means 500.
      k = -s3;
      for (int d = 0; d < 3; ++d) f[d] = k * elongation * n[d];
    }
    double c = 0.0;
    if (fc != 0) {
      const double g = load_curve_value(fc, rate);
      // Guards the division by the rate; at zero rate the curve's force is not added either.
      if (rate != 0.0) {
        for (int d = 0; d < 3; ++d) f[d] += g * n[d];
        c = g / rate;
        // Converts the curve's secant damping into a ratio for the step limit: c = 4 with k * u =
        // 4 gives 4 / (2 * 2) = 1.
        z = k * u > 0.0 ? c / (2.0 * std::sqrt(k * u)) : 0.0;
      }
    } else {
      // The factor is 2 times the root of 2. Ratio 0.5 with k * u = 4 gives c = 2.83; the clamp
      // keeps a falling stiffness curve out of the root.
      c = s3 >= 0.0 ? 0.0 : 2.8284271247461903 * z * std::sqrt(std::max(k * u, 0.0));
      for (int d = 0; d < 3; ++d) f[d] += c * rate * n[d];
    }
    // Entries with a step-based stiffness are left out: k = 0.2u/h² makes the root of u/k about
    // 2.24h, already above the current step.
    if (s3 < 0.0) connector_time_step_limit = std::min(connector_time_step_limit, spring_step_limit(u, k, z));
    if (merge_index != 0)
      for (int d = 0; d < 3; ++d) ra[ip_merge_data + 20 * int64_t{merge_index - 1} + d] += f[d];
    const double total_force = dot3(f, n);
    if (due && connector) write_row(e, elongation, total_force, c * rate);
    // The comparison is signed and includes damping, so with a positive limit only tension breaks
    // the spring: -500 against a limit of 100 holds.
    if (total_force > failure) {
      data[4] = 0.0;
      failed = 1;
      // Prints the limit copied at the top of the loop, since the stored word has just been
      // cleared.
      report_failure(e, failure);
      continue;
    }
    energy_terms.spring_elastic_energy += 0.5 * k * elongation * elongation;
    energy_terms.spring_damping_energy += c * dt * rate * rate;
    energy_terms.spring_kinetic_energy += 0.5 * u * (dot3(vs, vs) + dot3(vm, vm));
    // The direction runs from the first group to the second, so in tension this pulls the first
    // towards the second, and the next call applies the opposite force.
    spread_force(ip_spring_ptr_sn, ip_spring_sn, ip_spring_ssf, e, f, 1.0);
    spread_force(ip_spring_ptr_mn, ip_spring_mn, ip_spring_msf, e, f, -1.0);
  }
}

}  // namespace

void init_springs() {
  const int32_t count = entries_of(command_spring);
  if (count == 0) return;
  spring_count = count;
  spring_lists_grow(count, count, count);
  report_int("[ SPRING CONNECTORS ]", 0, 21, 0);
  report_blank_line();
  // Repeated IDs: a set of the IDs met, so any ID is safe to look up.
  std::unordered_set<int32_t> seen;
  // IDs are checked in a pass of their own, so duplicates are reported before the other fields are
  // looked at.
  for (int32_t j = 1; j <= count; ++j) {
    const int32_t id = entry_int(command_spring, j, 1);
    if (id < 1) input_error_value(command_spring, j, 1, 1, message_invalid_value, 1, id);
    else if (!seen.insert(id).second) input_error_value(command_spring, j, 1, 1, message_duplicate_spring, 1, id);
  }
  for (int32_t j = 1; j <= count; ++j) {
    const int32_t id = entry_int(command_spring, j, 1);
    const int32_t user1 = entry_int(command_spring, j, 2), user2 = entry_int(command_spring, j, 3);
    const int32_t flag = entry_int(command_spring, j, 4);
    const int32_t n1 = node_u2i(user1, 0), n2 = node_u2i(user2, 0);
    if (n1 <= 0) input_error(command_spring, j, 1, 2, message_invalid_node, 1);
    if (n2 <= 0) input_error(command_spring, j, 1, 3, message_invalid_node, 1);
    const double m = entry_real(command_spring, j, 1);
    // Zero has its own message; the negated test after it catches negative values and NaN.
    if (m == 0.0) input_error(command_spring, j, 1, 4, message_zero_mass, 1);
    else if (!(m > 0.0)) input_error(command_spring, j, 1, 4, message_mass_positive, 1);
    double k = entry_real(command_spring, j, 2), z = entry_real(command_spring, j, 3);
    double failure = entry_real(command_spring, j, 4);
    // A zero entry means no practical limit.
    if (failure == 0.0) failure = 1e20;
    const int32_t stiffness_id = entry_curve(command_spring, j, 2), damping_id = entry_curve(command_spring, j, 3);
    const int32_t none = 0, own = command_spring;
    int32_t fk = 0, fc = 0;
    if (stiffness_id != 0) {
      fk = CURVE_U2I(&stiffness_id, &none);
      if (fk == 0) input_error_value(command_spring, j, 1, 5, message_invalid_function, 1, stiffness_id);
      else k = (load_curve_value(fk, 1e-9) - load_curve_value(fk, 0.0)) / 1e-9;
    }
    if (damping_id != 0) {
      fc = CURVE_U2I(&damping_id, &own);
      if (fc == 0) input_error_value(command_spring, j, 1, 6, message_invalid_function, 1, damping_id);
      // A damping curve replaces the ratio, which the step then derives from the curve.
      z = 0.0;
    }
    // Once an error is set, the remaining springs are still checked but no longer stored or
    // printed, so one run can report several faulty entries.
    if (input_error_state != 0) continue;
    // Each end carries half of the entered mass: mass 4, stiffness 8 and no damping give the root
    // of 2/8, which is 0.5.
    connector_time_step_limit = std::min(connector_time_step_limit, spring_step_limit(0.5 * m, k, z));
    report_int(label("  SPRING ID"), id, label_width, 10);
    report_int(label("  Node 1"), user1, label_width, 10);
    report_int(label("  Node 2"), user2, label_width, 10);
    report_real(label("  Mass"), m, label_width);
    if (fk != 0) report_int(label("  Stiffness function ID"), stiffness_id, label_width, 10);
    else report_real(label("  Stiffness"), k, label_width);
    if (fc != 0) report_int(label("  Damping function ID"), damping_id, label_width, 10);
    else report_real(label("  Damping"), z, label_width);
    report_real(label("  Failure force"), failure, label_width);
    report_int(label("  Force direction flag"), flag, label_width, 10);
    report_blank_line();
    const double one = 1.0;
    // An input spring is the simplest group pair: one node per side, with position and velocity
    // weights of 1.
    spring_write_groups(j, {&n1, &one, &one, 1}, {&n2, &one, &one, 1});
    ia[ip_spring_i2u + j - 1] = id;
    double* data = ra + ip_spring_data + spring_data_size * int64_t{j - 1};
    double d[3];
    for (int c = 0; c < 3; ++c) d[c] = ra[ip_node_coord + 3 * int64_t{n2 - 1} + c] - ra[ip_node_coord + 3 * int64_t{n1 - 1} + c];
    data[0] = 0.5 * m;
    // The rest length is the distance in the starting coordinates, so the spring begins without
    // elastic force.
    data[1] = std::sqrt(dot3(d, d));
    // The minus sign tells the step that this is a given stiffness.
    data[2] = -k;
    data[3] = z;
    data[4] = failure;
    data[6] = flag;
    // Whole numbers up to 16777216 pass through single precision unchanged, so the rounding in the
    // step recovers the index.
    data[7] = static_cast<double>(static_cast<float>(fk));
    data[8] = static_cast<double>(static_cast<float>(fc));
    // Added rather than assigned, because a node can have mass of its own or belong to several
    // springs.
    ra[ip_node_mass + n1 - 1] += 0.5 * m;
    ra[ip_node_mass + n2 - 1] += 0.5 * m;
  }
  report_blank_line();
}

void springs_initial_energy() { energy_terms.spring_kinetic_energy = spring_kinetic_energy_of(nullptr, nullptr); }

double spring_kinetic_energy_of(const double* a, const double* c) {
  const double* node_velocity = ra + ip_node_velo;
  const double* first = a != nullptr ? a : node_velocity;
  // With one field given, or none, both factors are the same and the result is the usual kinetic
  // energy. Two different fields give their mixed product.
  const double* second = c != nullptr ? c : first;
  // A group's velocity under one velocity field: the sum of w2 v over its
  // members, as the spring step forms it.
  const auto velocity = [](int64_t ptr, int64_t members, int64_t factors, int32_t e, const double* field,
                           double v[3]) {
    v[0] = v[1] = v[2] = 0.0;
    for (int32_t p = ia[ptr + e - 1]; p < ia[ptr + e]; ++p) {
      const int64_t node = ia[members + p - 1];
      const double w2 = ra[factors + 2 * int64_t{p - 1} + 1];
      for (int d = 0; d < 3; ++d) v[d] += w2 * field[3 * (node - 1) + d];
    }
  };
  double kinetic = 0.0;
  const int32_t total = spring_count + tied_spring_entry_count;
  for (int32_t e = 1; e <= total; ++e) {
    // A failed spring has left the energy sum in the step as well, so both count the same entries.
    if (ia[ip_spring_fail + e - 1] == 1) continue;
    const double u = ra[ip_spring_data + spring_data_size * int64_t{e - 1}];
    double s1[3], s2[3], m1[3], m2[3];
    velocity(ip_spring_ptr_sn, ip_spring_sn, ip_spring_ssf, e, first, s1);
    velocity(ip_spring_ptr_sn, ip_spring_sn, ip_spring_ssf, e, second, s2);
    velocity(ip_spring_ptr_mn, ip_spring_mn, ip_spring_msf, e, first, m1);
    velocity(ip_spring_ptr_mn, ip_spring_mn, ip_spring_msf, e, second, m2);
    // With mass 2 per end and first-group velocities (3,0,0) and (1,0,0), the first term adds 0.5
    // * 2 * 3 = 3.
    kinetic += 0.5 * u * (dot3(s1, s2) + dot3(m1, m2));
  }
  return kinetic;
}

void springs_step() {
  // Reset before the early return, so a model without springs sets no limit on the step.
  connector_time_step_limit = 1e20;
  // These two are formed anew in each step. The damping energy is left out because it accumulates
  // over the run.
  energy_terms.spring_elastic_energy = energy_terms.spring_kinetic_energy = 0.0;
  const int32_t total = spring_count + tied_spring_entry_count;
  if (total <= 0) return;
  timer_start(timer_external_forces);
  spring_forces(total);
  timer_stop(timer_external_forces);
}
