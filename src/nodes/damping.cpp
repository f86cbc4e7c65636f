/*
 * Turns damping definitions into node lists and element data during set-up, then applies them in
 * each step as nodal forces and integration point stresses. Set-up walks the definitions twice:
 * the first pass sizes the node list, the second fills it and the element data once their segments
 * exist. The mass part follows the node lists and subtracts from the damping force rows. The
 * stiffness part keeps a decaying stress per integration point, driven by the beta and tau stored
 * for its element. Lists and data sit in the shared arrays ia, ra and sa, and the entries in the
 * lists are 1-based.
 */
#include "nodes/damping.h"

#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "database/element_families.h"
#include "database/element_queries.h"
#include "database/element_relations.h"
#include "database/integration_point_state.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "elements/element_phases.h"
#include "input/usage.h"
#include "model/geometry/entity_selection.h"
#include "model/parts/part_tables.h"
#include "model/setup_support.h"
#include "state/energy_terms.h"
#include "state/family_codes.h"
#include "state/nodal_state.h"
#include "numerics/curves/curve_table.h"
#include "platform/thread_teams.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/run_control.h"
#include "state/timers.h"

namespace {

constexpr int32_t damp_data_width = 10;
constexpr int32_t label_width = 30;
constexpr int32_t title_width = 80;

// Indexed by family code, in the same order as the three tables of segment starts below. Set-up
// builds segment names from these stems, so index 2 has to mean hexl in each table; a new family
// needs an entry at the same index in all four.
const char* const family_stems[10] = {"", "tetl", "hexl", "tetq", "hexq", "tetc", "hexc", "pril", "priq", "pric"};

// Cached starts of the damping segments of each family.
int64_t* const damp_data_start[10] = {nullptr, &ip_tetl_damp_data, &ip_hexl_damp_data,
                                       &ip_tetq_damp_data, &ip_hexq_damp_data, &ip_tetc_damp_data,
                                       &ip_hexc_damp_data, &ip_pril_damp_data, &ip_priq_damp_data,
                                       &ip_pric_damp_data};
int64_t* const damp_stress_start[10] = {nullptr, &ip_tetl_damp_stress, &ip_hexl_damp_stress,
                                         &ip_tetq_damp_stress, &ip_hexq_damp_stress, &ip_tetc_damp_stress,
                                         &ip_hexc_damp_stress, &ip_pril_damp_stress, &ip_priq_damp_stress,
                                         &ip_pric_damp_stress};
int64_t* const deps_start[10] = {nullptr, &ip_tetl_deps, &ip_hexl_deps, &ip_tetq_deps, &ip_hexq_deps,
                                  &ip_tetc_deps, &ip_hexc_deps, &ip_pril_deps, &ip_priq_deps, &ip_pric_deps};

// Per-element damping work of a step, summed in element order afterwards.
std::vector<double> element_work;

// Tests the same value, beta, that decides whether damp_elements runs. The element segments
// therefore exist before pass 2 writes into them.
bool any_stiffness_damping() {
  for (int32_t m = 1; m <= mass_damping_count; ++m)
    if (entry_real(command_load_damping, m, 1) != 0.0) return true;
  return false;
}

void report_definition(int32_t m, std::string_view title, int32_t type, int32_t id, int32_t curve_id,
                       double beta, double tau) {
  report_int("  DAMPING ID                  ", m, label_width, 10);
  report_text("  TITLE                       ", title, label_width);
  report_text("  Entity type                 ", entity_type_name(type), label_width);
  report_int("  Entity ID                   ", id, label_width, 10);
  report_int("  Mass damping curve ID       ", curve_id, label_width, 10);
  report_real("  Stiffness damping parameter ", beta, label_width);
  report_real("  Stiffness decay parameter   ", tau, label_width);
  report_blank_line();
}

// Step 7: elements whose corner nodes are all flagged.
void damp_elements(int32_t pass, const int32_t* flags, double beta, double tau) {
  for (int32_t family = first_solid_family; family <= last_solid_family; ++family) {
    const FamilySegments& s = family_segments[family];
    const int32_t nodes = nodes_per_element[family], corners = corner_node_count[family];
    for (int32_t e = 0; e < element_count[family]; ++e) {
      const int32_t* list = ia + *s.node + int64_t{nodes} * e;
      bool all = true;
      // An entry of 0 or below counts as not flagged, which also keeps it from being used as an
      // index. One such corner leaves the whole element undamped.
      for (int32_t c = 0; c < corners && all; ++c) all = list[c] > 0 && flags[list[c] - 1] == 1;
      if (!all) continue;
      // Raised in both passes, and only when an element really qualifies. Without it the per-step
      // stiffness routines return at once.
      stiffness_damping_on = 1;
      // The element segments are created between the passes, so pass 1 must stop here. It also
      // means the addition to w[4] below happens once per definition.
      if (pass != 2) continue;
      const int32_t material = ia[ip_part_matid + ia[*s.pid + e] - 1];
      const double density = ra[ip_mat_parm + int64_t{mat_parm_width} * (material - 1)];
      double* w = ra + *s.stiffness + 6 * int64_t{e};
      // Young's modulus from shear modulus w[0] and bulk modulus w[1], E = 9KG / (3K + G). With
      // w[0] = 3 and w[1] = 5 this is 135 / 18 = 7.5.
      const double young = 9.0 * w[0] * w[1] / (w[0] + 3.0 * w[1]);
      float* data = sa + *damp_data_start[family] + 2 * int64_t{e};
      // Where definitions overlap, the last one sets beta and tau, while the additions to w[4]
      // accumulate.
      data[0] = static_cast<float>(beta);
      data[1] = static_cast<float>(tau);
      // Words 5 and 6 are the damping's own: the material models write words
      // 3 and 4 every step, and the critical time step adds both pairs.
      w[4] += beta / std::sqrt(2.0 * density * young);
    }
  }
}

}  // namespace

// Pass 1 must come first and pass 2 must follow exactly once, because pass 2 consumes the end
// positions that pass 1 leaves in ip_damp_ptr. With 3 and 2 listed nodes, pass 1 stores 3, 5 and a
// closing 5. Filling downwards turns them into 0, 3, 5, and the final increment gives 1, 4, 6: the
// 1-based start of each list, with the next start as its exclusive end.
void print_damping(int32_t pass, int32_t& total_nodes) {
  std::vector<int32_t> flags(static_cast<size_t>(n_nodes));
  int32_t total = 0;
  for (int32_t m = 1; m <= mass_damping_count; ++m) {
    int32_t type = entry_int(command_load_damping, m, 1);
    int32_t id = entry_int(command_load_damping, m, 2);
    int32_t curve_id = entry_int(command_load_damping, m, 3);
    const double beta = entry_real(command_load_damping, m, 1);
    const double tau = entry_real(command_load_damping, m, 2);
    int32_t curve = 0;
    if (curve_id != 0) curve = CURVE_U2I(&curve_id, &command_load_damping);
    // A negative curve result is treated like no curve: the definition gets no mass damping, but
    // its stiffness damping still applies.
    if (curve < 0) curve = 0;
    ia[ip_damp_data + int64_t{damp_data_width} * (m - 1)] = curve;
    int32_t has_title = 0;
    // Every entry stores its 80-character title, blank when none was given.
    const std::string_view raw(ca + ip_ckey[command_load_damping] + int64_t{title_width} * (m - 1),
                               title_width);
    const std::string title = title_or_default(raw, title_width, has_title);
    // Rewritten before the report and the node marking, so both work with the same type and id.
    if (type == 100) {
      type = 7;
      id = -100;
    }
    if (pass == 2) {
      if (m == 1) {
        report_int("[ DAMPING ]", 0, 11, 0);
        report_blank_line();
      }
      report_definition(m, title, type, id, curve_id, beta, tau);
    }
    // The flags are shared by all definitions; without clearing, nodes of an earlier one would
    // leak into this one.
    std::fill(flags.begin(), flags.end(), 0);
    mark_entity_nodes(std::span<int32_t>(flags), type, id, command_load_damping);
    if (curve != 0) {
      int32_t& pointer = ia[ip_damp_ptr + m - 1];
      if (pass == 1) {
        for (int32_t f : flags) total += f == 1;
        pointer = total;
      } else {
        // From the definition's last position downwards: the list ends up
        // in descending node order, and the pointer at the entry before it.
        for (int32_t node = 1; node <= n_nodes; ++node)
          if (flags[node - 1] == 1) ia[ip_damp_list + pointer-- - 1] = node;
      }
    } else if (pass == 1) {
      // A definition without a curve stores the running total, which ends up equal to the next
      // start and so gives an empty list.
      ia[ip_damp_ptr + m - 1] = total;
    }
    if (beta != 0.0) damp_elements(pass, flags.data(), beta, tau);
  }
  if (pass == 1) {
    ia[ip_damp_ptr + mass_damping_count] = total;
    total_nodes = total;
  } else {
    for (int32_t m = 0; m <= mass_damping_count; ++m) ia[ip_damp_ptr + m] += 1;
  }
}

// The order matters: pass 1 needs the data and pointer segments, the list needs the total from
// pass 1, and pass 2 needs the list and the element segments.
void setup_damping() {
  mass_damping_count = entries_of(command_load_damping);
  if (mass_damping_count == 0) return;
  create_segment("ip_damp_data", "i", int64_t{damp_data_width} * mass_damping_count);
  create_segment("ip_damp_ptr", "i", int64_t{mass_damping_count} + 1);
  int32_t total = 0;
  print_damping(1, total);
  create_segment("ip_damp_list", "i", total);
  create_segment("ip_node_dforce", "r", 3 * int64_t{n_nodes});
  // One definition with a nonzero beta is enough to create the segments for every solid family
  // that has elements. The step routines rely on this, since they read them for each such family
  // once the switch is on.
  if (any_stiffness_damping())
    for (int32_t family = first_solid_family; family <= last_solid_family; ++family) {
      const int64_t count = element_count[family];
      if (count == 0) continue;
      const std::string stem = std::string("ip_") + family_stems[family];
      // Two values per element, beta and tau, and below six stress components per integration
      // point.
      create_segment(stem + "_damp_data", "s", 2 * count);
      create_segment(stem + "_damp_stress", "s", 6 * count * points_per_element[family]);
    }
  print_damping(2, total);
}

void mass_damping() {
  if (mass_damping_count == 0 || sim_time == 0.0) return;
  const double* velocity = ra + ip_node_velo;
  double* dforce = ra + ip_node_dforce;
  for (int32_t i = 1; i <= mass_damping_count; ++i) {
    const int32_t first = ia[ip_damp_ptr + i - 1], end = ia[ip_damp_ptr + i];
    // Also keeps definitions without a curve from reaching the curve evaluation with index 0.
    if (first >= end) continue;
    int32_t curve = ia[ip_damp_data + int64_t{damp_data_width} * (i - 1)];
    double f = 0.0;
    LOAD_CURVE(&curve, &sim_time, &f);
    // A node appears once per definition: its rows are its own.
    const int32_t team = team_size(end - first, 10);
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
    // Definitions run one after another and only the nodes within one are shared out, so a node
    // listed by two definitions is never written by two threads at once.
    for (int32_t p = first; p < end; ++p) {
      const int32_t node = ia[ip_damp_list + p - 1];
      double mean[3] = {0.0, 0.0, 0.0};
      for (int32_t k = ia[ip_icon1 + node - 1]; k < ia[ip_icon1 + node]; ++k) {
        const double weight = ra[ip_rcon2 + k - 1];
        const double* v = velocity + 3 * int64_t{ia[ip_icon2 + k - 1] - 1};
        for (int d = 0; d < 3; ++d) mean[d] += weight * v[d];
      }
      // The force opposes the interpolated velocity. Two weights of 0.5 on velocities 2 and 4 give
      // a mean of 3; with total mass 2, f = 10 and damping weight 1, c is 20 and the force changes
      // by -60.
      const double c = (ra[ip_node_mass + node - 1] + ra[ip_node_addmass + node - 1]) * f *
                       damping_weight(ia[ip_node_type2 + node - 1]);
      for (int d = 0; d < 3; ++d) dforce[3 * int64_t{node - 1} + d] -= c * mean[d];
    }
  }
}

// Mode 2 subtracts the stored stress that mode 1 added, so it must follow mode 1 before the next
// advance overwrites q. Only mode 1 contributes work to the damping energy.
void stiffness_damping_stress(int32_t mode) {
  if (sim_time == 0.0 || stiffness_damping_on != 1) return;
  timer_start(timer_external_forces);
  const double dt = time_step;
  double work = 0.0;
  const RigidParts rigid = rigid_parts();
  for (int32_t family = first_solid_family; family <= last_solid_family; ++family) {
    const int32_t count = element_count[family];
    if (count == 0) continue;
    const FamilySegments& s = family_segments[family];
    const int32_t points = points_per_element[family];
    const float* data = sa + *damp_data_start[family];
    float* q_all = sa + *damp_stress_start[family];
    double* stress_all = ra + *s.stress;
    const double* deps_all = ra + *deps_start[family];
    const double* volume = ra + *s.volume;
    if (element_work.size() < static_cast<size_t>(count)) element_work.resize(count);
    double* partial = element_work.data();
    const int32_t* pid = ia + *s.pid;
    const int32_t team = team_size(int64_t{count} * points, 10);
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
    for (int32_t e = 0; e < count; ++e) {
      // Cleared before any skip, because the buffer is reused by the families and would otherwise
      // bring old work into the sum.
      partial[e] = 0.0;
      const int32_t element = e + 1;
      if (element_fail_get_guarded(element, family) == 1) continue;
      if (rigid(pid[e])) continue;
      const double beta = data[2 * e], tau = data[2 * e + 1];
      if (mode == 1 && beta == 0.0) continue;
      // The stress decays by b and gains c times the strain increment. With beta = 2 and tau = dt
      // = 0.1, b is about 0.368 and c about 12.64. A tau of 0 means no memory: b = 0, and the
      // stress is beta times the strain rate.
      const double b = tau != 0.0 ? std::exp(-dt / tau) : 0.0;
      const double c = beta * (1.0 - b) / dt;
      for (int32_t p = 0; p < points; ++p) {
        const int64_t point = int64_t{e} * points + p;
        float* q = q_all + 6 * point;
        double* stress = stress_all + 6 * point;
        if (mode == 2) {
          for (int k = 0; k < 6; ++k) stress[k] -= q[k];
          continue;
        }
        const double* deps = deps_all + 6 * point;
        double sum = 0.0;
        for (int k = 0; k < 6; ++k) {
          // Shear components (k from 3) take half the increment, as suits engineering shear
          // strain, which is twice the tensor value.
          const double increment = k < 3 ? c * deps[k] : 0.5 * c * deps[k];
          q[k] = static_cast<float>(b * q[k] + increment);
          stress[k] += q[k];
          sum += q[k] * deps[k];
        }
        partial[e] += volume[point] * sum;
      }
    }
    if (mode == 1)
      for (int32_t e = 0; e < count; ++e) work += partial[e];
  }
  energy_terms.damping_energy += work;
  timer_stop(timer_external_forces);
}

// Refreshes the decay factor at index 5 of the stiffness record, which changes with the time step,
// unlike the term set-up adds at index 4. A tau of 0 leaves the word alone and avoids the
// division.
void stiffness_damping_update() {
  if (stiffness_damping_on != 1) return;
  const double dt = time_step;
  for (int32_t family = first_solid_family; family <= last_solid_family; ++family) {
    const int32_t count = element_count[family];
    if (count == 0) continue;
    const float* data = sa + *damp_data_start[family];
    double* stiffness = ra + *family_segments[family].stiffness;
    const int32_t team = team_size(count, 20);
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
    for (int32_t e = 0; e < count; ++e) {
      const double tau = data[2 * e + 1];
      if (tau != 0.0) stiffness[6 * int64_t{e} + 5] = std::exp(-dt / tau);
    }
  }
}
