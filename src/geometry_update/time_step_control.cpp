#include "geometry_update/time_step_control.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "database/element_families.h"
#include "database/element_queries.h"
#include "database/history_access.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "geometry_update/element_sizes.h"
#include "geometry_update/geometry_state.h"
#include "materials/eroded_elements.h"
#include "maths/default_bulk_viscosity.h"
#include "database/history_tables.h"
#include "model/mesh/lumping_weights.h"
#include "model/parts/part_tables.h"
#include "model/run_controls.h"
#include "state/contact_state.h"
#include "state/family_codes.h"
#include "state/material_type_codes.h"
#include "state/setup_counts.h"
#include "state/nodal_state.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/curve_utilities.h"
#include "report/exponent_field.h"
#include "report/output_units.h"
#include "platform/thread_teams.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/run_control.h"
#include "state/step_state.h"
#include "state/timers.h"
#include "sms/sms_updates.h"

namespace {


double& part_slot(int32_t part, int32_t slot) {
  return ra[ip_part_rdata + int64_t{part_rdata_width} * (part - 1) + slot - 1];
}

// Raw element steps of a family, formed in parallel before the serial pass
// that applies them; grown once to the largest family.
std::vector<double> raw_steps;

int32_t element_user_id(int32_t element, int32_t family) { return ELEMENT_I2U(&element, &family); }

// Steps 1 to 3 of the rule: the contact limit.
double contact_limit() {
  double c = 1e20;
  for (int32_t i = 0; i < legacy_contact_count; ++i)
    c = std::min(
        c, ra[ip_cont_rdata + int64_t{legacy_record_width} * i + legacy_rword::time_step - 1]);
  if (contact_count > 0)
    for (int32_t i = 0; i < contact_count; ++i)
      c = std::min(c, ra[ip_csup_rdat + int64_t{contact_record_words} * i + contact_rword::time_step - 1]);
  if (n_particle_domains != 0) c = std::min(c, particle_contact_time_step);
  if (contact_count > 0 && sim_time == 0.0) c = std::min(c, contact_start_step_bound);
  return c;
}

void write_dropping_warning(double smallest, int32_t element, int32_t family) {
  const std::vector<std::string> lines = {
      "Warning: Rapidly dropping time step",
      "         time         = " + free_format(sim_time),
      "         dt_min       = " + free_format(smallest),
      "         element id   = " + std::to_string(element > 0 ? element_user_id(element, family) : 0),
      "         element type = " + std::to_string(family),
      ""};
  write_screen_lines(lines, output_enabled == 1);
}

// Steps 13 to 15: the "dt.out" row on the change test.
void write_dt_history(double step, double smallest, double contact, int32_t element, int32_t family) {
  auto shown = [](double limit) { return limit == 1e20 ? 0.0 : limit; };
  const double values[9] = {sim_time,
                            step,
                            shown(smallest),
                            shown(sph_time_step),
                            shown(particle_time_step_limit),
                            shown(contact),
                            shown(connector_time_step_limit),
                            shown(thermal_time_step),
                            shown(joint_time_step)};
  const double* last = dt_history_last;
  double change = std::fabs(step - last[0]) / last[0];
  change = std::max(change, (values[3] - last[1]) / last[1]);
  change = std::max(change, (values[4] - last[2]) / last[2]);
  change = std::max(change, (values[5] - last[3]) / last[3]);
  const bool due = history_elapsed >= history_interval ||
                   (sim_time >= end_time && springback_active == 0) || change > 0.001;
  if (due) {
    if (sim_time == 0.0) {
      report_int("[ SIMULATION OUTPUT ]", 0, 21, 0);
      report_blank_line();
    }
    if (output_enabled == 1 && dt_history_file != nullptr) {
      const int32_t id = smallest != 1e20 && element > 0 ? element_user_id(element, family) : 0;
      const std::string row = dt_history_row(values, id, time_step_calls, timing_totals[timer_total]);
      write_output_line(dt_history_file, row);
    }
  }
  dt_history_last[0] = std::max(1e-20, step);
  dt_history_last[1] = std::max(1e-20, values[3]);
  dt_history_last[2] = std::max(1e-20, values[4]);
  dt_history_last[3] = std::max(1e-20, values[5]);
}

}  // namespace

void reset_time_step_control() {
  critical_time_step = 1e20;
  thermal_time_step = 1e20;
  joint_time_step = 1e20;
  time_step_envelope = 0.0;
  dropping_step_reference = 0.0;
  dropping_step_warnings = 0;
  time_step_calls = 0;
  for (double& w : dt_history_last) w = 1e-20;
  smallest_time_steps = SmallestTimeSteps{};
}

double element_wave_speed(double shear, double bulk, double density) {
  return element_wave_speed_of(shear, bulk, density);
}

double element_critical_step(double h, double shear, double bulk, double density, double beta) {
  const double c = element_wave_speed(shear, bulk, density);
  return std::sqrt(1.0 + 0.9 * beta) / c * h;
}

double element_step_of(double h, const double* w, double density, double beta) {
  double step = element_critical_step(h, w[0], w[1], density, beta);
  // Viscous terms of the material (words 3, 4) and of stiffness damping
  // (words 5, 6), each with its own relaxation factor.
  if (w[2] != 0.0 || w[4] != 0.0) {
    const double xi = ((1.0 - w[3]) * w[2] + (1.0 - w[5]) * w[4]) / h;
    step *= std::sqrt(xi * xi + 1.0) - xi;
  }
  return step;
}

double element_stable_step(int32_t element, int32_t family) {
  const FamilySegments& s = family_segments[family];
  const int64_t k = element - 1;
  if (ia[*s.fail + k] == 1) return 1e20;
  const int32_t material = ia[ip_part_matid + ia[*s.pid + k] - 1];
  if (ia[ip_mat_type + material - 1] == material_type_rigid) return 1e20;
  const double beta = sms_active != 0 ? static_cast<double>(sa[*s.sms + k]) : 0.0;
  // Before the first refresh of the sizes the rule gives the size.
  const double h = ra[*s.esize + k] > 0.0 ? ra[*s.esize + k] : element_size_of(element, family);
  const double* w = ra + *s.stiffness + 6 * k;
  if (w[0] == 0.0 && w[1] == 0.0) {
    // Before the first stress update: the material's shear and bulk moduli
    // (parameters 43 and 44).
    const double* parm = ra + ip_mat_parm + int64_t{mat_parm_width} * (material - 1);
    const double moduli[6] = {parm[42], parm[43], 0.0, 0.0, 0.0, 0.0};
    return element_step_of(h, moduli, element_density(element, family), beta);
  }
  return element_step_of(h, w, element_density(element, family), beta);
}

// The nodal mass set-up's lumping weights: added mass goes where the mass is.
double mass_scaling_weight(int32_t family, int32_t k) {
  return lumping_weights(family)[static_cast<size_t>(k - 1)];
}

namespace {

// Per part, what the smallest-step pass reads of its material: whether it
// is rigid, and its density, or that the density is kept per element (the
// field Johnson-Cook). Refreshed by every family call, before its loops,
// so that they look up neither the material nor its type per element.
struct PartStep {
  double density;
  bool rigid;
  bool density_per_element;
};
std::vector<PartStep> part_steps;

const PartStep* refresh_part_steps() {
  const size_t size = static_cast<size_t>(std::max(n_parts, 0)) + 1;
  if (part_steps.size() < size) part_steps.resize(size);
  part_steps[0] = PartStep{0.0, false, false};
  for (int32_t part = 1; part <= n_parts; ++part) {
    const int32_t material = ia[ip_part_matid + part - 1];
    const int32_t type = material > 0 ? ia[ip_mat_type + material - 1] : 0;
    part_steps[part] = PartStep{part_density(part), type == material_type_rigid,
                                type == material_type_jc_field};
  }
  return part_steps.data();
}

// Single-core nanoseconds per element of the two passes, for the team.
constexpr int64_t step_ns_per_element = 40;

// The elements of a family are taken in fixed chunks. Each chunk's record
// is formed in element order and the records are combined in chunk order,
// with the comparisons of the pass in element order (a strictly smaller
// step, a strictly larger factor), so the outcome is that pass's on any
// team: the first element of the smallest step wins a tie.
constexpr int32_t step_chunk = 2048;

struct StepChunk {
  double smallest;          // smallest kept step (before mass scaling)
  double critical;          // smallest step after mass scaling
  double largest_factor;    // largest mass factor applied
  int32_t smallest_element; // first element of that step, 0 none
  int32_t factor_element;   // first element of that factor, 0 none
  int32_t part;             // the part of every kept element, 0 none, -1 several
  int32_t eroded;           // elements whose step fell below their erosion step
  bool scaled;              // a live element whose mass factor exceeds 1
};
std::vector<StepChunk> step_chunks;

// Conventional mass scaling of one element towards the target step: below
// it the factor m1 = (target / step)^2, at most the largest factor allowed
// (m2 keeps the largest earlier factor), and the step the scaled element
// allows; at or above it m1 = 0 and the step as it is.
double scale_element_mass(double step, double target, double* m) {
  if (!(step < target)) {
    m[0] = 0.0;
    return step;
  }
  m[1] = std::max(m[0], m[1]);
  const double ratio = (target / step) * (target / step);
  if (ratio > max_mass_scaling) {
    m[0] = max_mass_scaling;
    return target * std::sqrt(max_mass_scaling / ratio);
  }
  m[0] = ratio;
  return target;
}
// 1 for an element to erode; cleared as it is reported.
std::vector<uint8_t> erosion_marks;

// Per family: false when the step's pass found no live element whose mass
// factor exceeds 1, so that the added masses need no pass over the
// elements on the calling thread alone (some 0.2 ms a step of a 45^3 block,
// while the team waits). Taken by apply_mass_scaling and set back to true,
// so that without a pass before it every element is visited.
bool mass_scaling_may_add[10] = {true, true, true, true, true, true, true, true, true, true};

}  // namespace

void family_time_step(int32_t family, double& smallest, int32_t& smallest_element,
                      int32_t& smallest_family) {
  double target = std::min(std::max(min_time_step, 0.0), particle_time_step_limit);
  if (time_step != 1e-20) target = std::min(target, 1.1 * time_step / time_step_scale);
  const int32_t count = element_count[family];
  if (count == 0) return;
  const FamilySegments& s = family_segments[family];
  const int32_t* fail = ia + *s.fail;
  const int32_t* pid = ia + *s.pid;
  const double* esize = ra + *s.esize;
  const double* stiffness = ra + *s.stiffness;
  const double* tstiff = ra + *s.tstiff;
  double* mscale = ra + *s.mscale;
  // The selective mass scaling factor beta of each element (0 when off).
  const float* beta = sms_active != 0 ? sa + *s.sms : nullptr;
  const PartStep* parts = refresh_part_steps();
  if (raw_steps.size() < static_cast<size_t>(count)) raw_steps.resize(count);
  double* raw = raw_steps.data();
  const int32_t chunks = (count + step_chunk - 1) / step_chunk;
  if (step_chunks.size() < static_cast<size_t>(chunks)) step_chunks.resize(chunks);
  if (erosion_marks.size() < static_cast<size_t>(count)) erosion_marks.resize(count, 0);
  StepChunk* records = step_chunks.data();
  uint8_t* marks = erosion_marks.data();
  // After time zero and without thermal limits (which cap each step by the
  // smallest limit found before it) the elements are independent: the pass
  // that applies the steps is shared out by chunks as well.
  const bool after_start = sim_time > 0.0;
  int32_t thermal_elements = 0;

  const int32_t team = team_size(count, step_ns_per_element);
#pragma omp parallel num_threads(team) if (team > 1)
  {
    // The square roots: every live, non-rigid element on its own.
    int32_t thermal_here = 0;
#pragma omp for schedule(dynamic, 1024) nowait
    for (int32_t k = 0; k < count; ++k) {
      if (fail[k] == 1) continue;
      if (tstiff[k] != 0.0) ++thermal_here;
      const PartStep& part = parts[pid[k]];
      if (part.rigid) continue;
      const double* w = stiffness + 6 * int64_t{k};
      // The field Johnson-Cook keeps its density per element (a function of
      // the position); every other type has it in slot 1.
      const double density = part.density_per_element ? element_density(k + 1, family) : part.density;
      raw[k] = element_step_of(esize[k], w, density, beta != nullptr ? beta[k] : 0.0);
    }
    if (thermal_here != 0) {
#pragma omp atomic
      thermal_elements += thermal_here;
    }
#pragma omp barrier
    if (after_start && thermal_elements == 0) {
#pragma omp for schedule(dynamic, 1) nowait
      for (int32_t c = 0; c < chunks; ++c) {
        constexpr double none = std::numeric_limits<double>::infinity();
        StepChunk r{none, none, -none, 0, 0, 0, 0, false};
        const int32_t last = std::min(count, (c + 1) * step_chunk);
        for (int32_t k = c * step_chunk; k < last; ++k) {
          if (fail[k] == 1) continue;
          const int32_t part = pid[k];
          if (parts[part].rigid) continue;
          double step = raw[k];
          if (step < part_slot(part, part_slot_erosion_step)) {
            marks[k] = 1;
            ++r.eroded;
            continue;
          }
          r.part = r.part == 0 || r.part == part ? part : -1;
          if (step < r.smallest) {
            r.smallest = step;
            r.smallest_element = k + 1;
          }
          double* m = mscale + 2 * int64_t{k};
          const bool scaled = step < target;
          step = scale_element_mass(step, target, m);
          if (scaled && m[0] > r.largest_factor) {
            r.largest_factor = m[0];
            r.factor_element = k + 1;
          }
          r.critical = std::min(r.critical, step);
        }
        // The factors as the added masses will read them (the chunk's
        // values are in the cache).
        for (int32_t k = c * step_chunk; k < last && !r.scaled; ++k)
          r.scaled = fail[k] != 1 && mscale[2 * int64_t{k}] > 1.0;
        records[c] = r;
      }
    }
  }

  mass_scaling_may_add[family] = true;
  if (after_start && thermal_elements == 0) {
    bool scaled = false;
    for (int32_t c = 0; c < chunks; ++c) scaled = scaled || records[c].scaled;
    mass_scaling_may_add[family] = scaled;
    for (int32_t c = 0; c < chunks; ++c) {
      const StepChunk& r = records[c];
      if (r.smallest_element > 0 && r.smallest < smallest) {
        smallest = r.smallest;
        smallest_element = r.smallest_element;
        smallest_family = family;
      }
      critical_time_step = std::min(critical_time_step, r.critical);
      if (r.part > 0) {
        if (r.smallest_element > 0 && r.smallest < part_slot(r.part, part_slot_smallest_step)) {
          // User IDs are kept exact (a double holds every 32-bit ID).
          part_slot(r.part, part_slot_smallest_step_element) = element_user_id(r.smallest_element, family);
          part_slot(r.part, part_slot_smallest_step) = r.smallest;
        }
        if (r.factor_element > 0 && r.largest_factor > part_slot(r.part, part_slot_largest_mass_factor)) {
          part_slot(r.part, part_slot_largest_mass_factor) = r.largest_factor;
          part_slot(r.part, part_slot_largest_factor_element) = element_user_id(r.factor_element, family);
        }
      } else if (r.part < 0) {
        // Elements of several parts: their records in element order.
        const int32_t last = std::min(count, (c + 1) * step_chunk);
        for (int32_t k = c * step_chunk; k < last; ++k) {
          if (fail[k] == 1 || marks[k] == 1 || parts[pid[k]].rigid) continue;
          const int32_t part = pid[k];
          if (raw[k] < part_slot(part, part_slot_smallest_step)) {
            part_slot(part, part_slot_smallest_step_element) = element_user_id(k + 1, family);
            part_slot(part, part_slot_smallest_step) = raw[k];
          }
          const double factor = mscale[2 * int64_t{k}];
          if (raw[k] < target && factor > part_slot(part, part_slot_largest_mass_factor)) {
            part_slot(part, part_slot_largest_mass_factor) = factor;
            part_slot(part, part_slot_largest_factor_element) = element_user_id(k + 1, family);
          }
        }
      }
    }
    // Erosions are reported in element order.
    for (int32_t c = 0; c < chunks; ++c) {
      if (records[c].eroded == 0) continue;
      const int32_t last = std::min(count, (c + 1) * step_chunk);
      for (int32_t k = c * step_chunk; k < last; ++k) {
        if (marks[k] == 0) continue;
        marks[k] = 0;
        if (sms_active == 1 && beta[k] != 0.0)
          sms_remove_element_coupling(k + 1, family, beta[k], mscale + 2 * int64_t{k});
        report_eroded_element(k + 1, family, erosion_small_time_step);
      }
    }
    return;
  }

  // At time zero (the list of the smallest steps) and with thermal limits,
  // the rest in element order: the running thermal limit, the smallest-step
  // list, erosion and the part records depend on it, and ties keep the
  // first element.
  for (int32_t k = 0; k < count; ++k) {
    if (fail[k] == 1) continue;
    const int32_t element = k + 1;
    const int32_t part = pid[k];
    const double h = esize[k];
    const double tau = tstiff[k];
    if (parts[part].rigid) {
      if (thermal_analysis_on != 1 || tau == 0.0) continue;
      thermal_time_step = std::min(thermal_time_step, 0.3 * tau * h * h);
      if (smallest > thermal_time_step) {
        smallest = thermal_time_step;
        smallest_element = element;
        smallest_family = family;
      }
      if (part_slot(part, part_slot_smallest_step) > thermal_time_step) {
        part_slot(part, part_slot_smallest_step_element) = element_user_id(element, family);
        part_slot(part, part_slot_smallest_step) = thermal_time_step;
      }
      critical_time_step = std::max(std::min(critical_time_step, thermal_time_step), target);
      continue;
    }
    double step = raw[k];
    if (sim_time == 0.0) track_smallest_time_steps(element, family, step);
    if (tau != 0.0) {
      thermal_time_step = std::min(thermal_time_step, 0.3 * tau * h * h);
      step = std::min(step, thermal_time_step);
    }
    if (sim_time > 0.0 && step < part_slot(part, part_slot_erosion_step)) {
      if (sms_active == 1 && beta[k] != 0.0) sms_remove_element_coupling(element, family, beta[k], mscale + 2 * int64_t{k});
      report_eroded_element(element, family, erosion_small_time_step);
      continue;
    }
    if (step < smallest) {
      smallest = step;
      smallest_element = element;
      smallest_family = family;
    }
    if (step < part_slot(part, part_slot_smallest_step)) {
      // User IDs are kept exact (a double holds every 32-bit ID).
      part_slot(part, part_slot_smallest_step_element) = element_user_id(element, family);
      part_slot(part, part_slot_smallest_step) = step;
    }
    double* m = mscale + 2 * int64_t{k};
    const bool scaled = step < target;
    step = scale_element_mass(step, target, m);
    if (scaled && m[0] > part_slot(part, part_slot_largest_mass_factor)) {
      part_slot(part, part_slot_largest_mass_factor) = m[0];
      part_slot(part, part_slot_largest_factor_element) = element_user_id(element, family);
    }
    critical_time_step = std::min(critical_time_step, step);
  }
}

void apply_mass_scaling() {
  const int32_t n = n_nodes;
  double* added = ra + ip_node_addmass;
  const double* fixed = ra + ip_node_addstat;
  const int32_t team = team_size(n, 2);
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
  for (int32_t i = 0; i < n; ++i) added[i] = fixed[i];
  if (sms_active == 1) {
    sms_apply_mass_scaling();
    return;
  }
  // Added masses scatter into shared nodes: serial, families and elements in order.
  for (int32_t family = first_solid_family; family <= last_solid_family; ++family) {
    const int32_t count = element_count[family];
    const bool may_add = mass_scaling_may_add[family];
    mass_scaling_may_add[family] = true;
    if (count == 0 || !may_add) continue;
    const FamilySegments& s = family_segments[family];
    const int32_t nodes = nodes_per_element[family];
    for (int32_t k = 0; k < count; ++k) {
      if (ia[*s.fail + k] == 1) continue;
      const double factor = ra[*s.mscale + 2 * int64_t{k}];
      if (!(factor > 1.0)) continue;
      const double extra = (factor - 1.0) * ra[*s.mass + k];
      const int32_t* list = ia + *s.node + int64_t{nodes} * k;
      for (int32_t a = 0; a < nodes; ++a)
        if (list[a] > 0) added[list[a] - 1] += extra * mass_scaling_weight(family, a + 1);
    }
  }
}

void track_smallest_time_steps(int32_t element, int32_t family, double step) {
  SmallestTimeSteps& list = smallest_time_steps;
  const int32_t n = std::min(list.count + 1, smallest_step_capacity);
  list.count = n;
  if (!(step < list.step[n - 1])) return;
  int32_t i = 0;
  while (i < n && !(list.step[i] > step)) ++i;
  for (int32_t j = n - 1; j > i; --j) {
    list.step[j] = list.step[j - 1];
    list.id[j] = list.id[j - 1];
  }
  list.step[i] = step;
  list.id[i] = element_user_id(element, family);
}

std::string smallest_time_step_line(int32_t id, double step) {
  // An ID of more than eight digits widens its line rather than losing digits.
  std::string text = std::to_string(id);
  if (text.size() < 8) text.resize(8, ' ');
  return "  " + text + "    " + exponent_field(step, 12, 4) + "    ";
}

void smallest_time_steps_report() {
  const SmallestTimeSteps& list = smallest_time_steps;
  if (list.count == 0 || output_enabled == 0) return;
  report_int("[ ELEMENTS WITH SMALLEST CRITICAL TIME STEPS ]", 0, 46, 0);
  report_blank_line();
  report_int("  Element ID    Time step size", 0, 30, 0);
  for (int32_t i = 0; i < list.count; ++i) {
    const std::string line = smallest_time_step_line(list.id[i], list.step[i]);
    report_int(line, 0, static_cast<int32_t>(line.size()), 0);
  }
  report_blank_line();
}

std::string dt_history_row(const double values[9], int32_t element_id, int32_t calls, double clock) {
  std::string row = " ";
  for (int k = 0; k < 9; ++k) row += exponent_field(values[k], 15, 7);
  row += pad_left(std::to_string(element_id), 10) + pad_left(std::to_string(calls), 10) +
         exponent_field(clock, 13, 5);
  return row;
}

double compute_time_step() {
  for (int32_t part = 1; part <= n_parts; ++part) {
    part_slot(part, part_slot_smallest_step_element) = 0.0;
    part_slot(part, part_slot_smallest_step) = 1e20;
  }
  sms_matrix_changed = 0;
  if (min_time_step_curve != 0) LOAD_CURVE(&min_time_step_curve, &sim_time, &min_time_step);
  const double contact = contact_limit();
  critical_time_step = std::min({std::max(min_time_step, contact), joint_time_step, sph_time_step,
                                 connector_time_step_limit, particle_time_step_limit});
  double smallest = 1e20;
  int32_t smallest_element = 0, smallest_family = 0;
  thermal_time_step = 1e20;
  for (int32_t family = first_solid_family; family <= last_solid_family; ++family)
    family_time_step(family, smallest, smallest_element, smallest_family);
  apply_mass_scaling();
  if (analysis_type != analysis_eigenmodes && sim_time == 0.0) smallest_time_steps_report();

  const double old = time_step;
  // The remaining time bounds the step, except while springback relaxation
  // carries the run past the end time (the bound would be 0 or negative).
  const double remaining =
      springback_active == 1 && sim_time >= end_time ? 1e20 : 1.00001 * (end_time - sim_time);
  double step = std::min({time_step_scale * critical_time_step, max_time_step, remaining});
  if (old != 1e-20) step = std::min(step, 1.1 * old);
  // The particle-structure contact's own limit (1e20 without one).
  step = std::min(step, particle_dt_limit);
  time_step_envelope = sim_time == 0.0 ? step : std::max(0.99 * time_step_envelope, step);
  if (time_step_curve != 0) step = std::min(step, curve_lookup(time_step_curve, sim_time));

  if (smallest < 0.5 * dropping_step_reference && dropping_step_warnings < 10) {
    ++dropping_step_warnings;
    output_request = 1;
    write_dropping_warning(smallest, smallest_element, smallest_family);
  }
  dropping_step_reference = smallest;
  ++time_step_calls;
  write_dt_history(step, smallest, contact, smallest_element, smallest_family);
  timer_stop(timer_time_step);
  return step;
}
