#include "model/initial/initial_velocities.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "database/element_families.h"
#include "database/element_relations.h"
#include "database/identifier_maps.h"
#include "database/integration_point_state.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/segment_room.h"
#include "database/work_arrays.h"
#include "state/split_counts.h"
#include "input/usage.h"
#include "model/geometry/entity_selection.h"
#include "model/geometry/geometry_objects.h"
#include "model/geometry/geometry_selection.h"
#include "model/geometry/point_in_geometry.h"
#include "model/mesh/nodal_masses.h"
#include "model/parts/node_marking.h"
#include "model/sets/set_records.h"
#include "state/setup_counts.h"
#include "model/set_phase_support.h"
#include "model/setup_support.h"
#include "numerics/curves/curve_table.h"
#include "state/energy_terms.h"
#include "state/expression_state.h"
#include "state/particle_counts.h"
#include "numerics/expression/logical_expressions.h"
#include "numerics/transform_entries.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"

namespace {

constexpr int32_t entity_particle_part = -7;

constexpr int32_t label_width = 30;
// Field of the entity ID on the entry's card: the position errors point at.
constexpr int32_t field_entity_type = 1;
constexpr int32_t field_entity_id = 2;

std::string label(std::string_view text) { return pad_right(std::string("  ") + std::string(text), label_width); }

// One entry as stored, with its function records looked up.
struct VelocityEntry {
  int32_t type = 0;
  int32_t id = 0;
  int32_t transform = 0;
  double u[3] = {};
  double spin[3] = {};
  double origin[3] = {};
  double stretch[3] = {};
  int32_t function_id[3] = {};      // user IDs, 0 none
  int32_t function_record[3] = {};  // record indices
  // Under a transformation the stretch is the tensor R diag(g) R^T of the
  // placed frame (row by row), no longer diagonal.
  double stretch_tensor[9] = {};
  bool any_function() const { return function_id[0] != 0 || function_id[1] != 0 || function_id[2] != 0; }
};

// An entry read under a transformation describes the field of the body where
// the transformation places it: the spin axis turns with the body, the origin
// moves with it, and the stretch rates hold along the turned axes. Rates are
// not scaled: a body placed larger spins and stretches at the same rates.
void place_entry(VelocityEntry& entry) {
  transform_apply_vector(entry.spin, entry.transform);
  transform_apply_point(entry.origin, entry.transform);
  double turned[3][3];  // turned[i]: the turned axis i
  for (int32_t i = 0; i < 3; ++i) {
    for (int32_t c = 0; c < 3; ++c) turned[i][c] = i == c ? 1.0 : 0.0;
    transform_apply_vector(turned[i], entry.transform);
  }
  for (int32_t j = 0; j < 3; ++j)
    for (int32_t k = 0; k < 3; ++k) {
      double sum = 0.0;
      for (int32_t i = 0; i < 3; ++i) sum += turned[i][j] * entry.stretch[i] * turned[i][k];
      entry.stretch_tensor[3 * j + k] = sum;
    }
}

VelocityEntry read_entry(int32_t e) {
  VelocityEntry entry;
  entry.type = entry_int(command_initial_velocity, e, 1);
  entry.id = entry_int(command_initial_velocity, e, 2);
  entry.transform = entry_int(command_initial_velocity, e, 3);
  for (int32_t c = 0; c < 3; ++c) {
    entry.u[c] = entry_real(command_initial_velocity, e, 1 + c);
    entry.spin[c] = entry_real(command_initial_velocity, e, 4 + c);
    entry.origin[c] = entry_real(command_initial_velocity, e, 7 + c);
    entry.stretch[c] = entry_real(command_initial_velocity, e, 10 + c);
    entry.function_id[c] = entry_curve(command_initial_velocity, e, 1 + c);
    if (entry.function_id[c] == 0) continue;
    entry.function_record[c] = curve_u2i(entry.function_id[c], 0);
    if (entry.function_record[c] == 0) input_error(command_initial_velocity, e, 1, 3 + c, message_invalid_curve, 1);
  }
  if (entry.transform != 0) place_entry(entry);
  return entry;
}

const double* node_xyz(int32_t k) { return &ra[ip_node_coord + 3 * (static_cast<int64_t>(k) - 1)]; }

// The translation at a point: stored numbers, function values where the
// entry names functions (evaluated at the point), rotated by the transform.
void translation_at(const VelocityEntry& entry, const double x[3], double u[3]) {
  for (int32_t c = 0; c < 3; ++c) u[c] = entry.u[c];
  if (entry.any_function()) {
    EvaluationContext& context = evaluation_context();
    context.cell[cell_x] = context.cell[cell_X] = x[0];
    context.cell[cell_y] = context.cell[cell_Y] = x[1];
    context.cell[cell_z] = context.cell[cell_Z] = x[2];
    for (int32_t c = 0; c < 3; ++c)
      if (entry.function_record[c] != 0) load_curve(entry.function_record[c], 0.0, u[c]);
  }
  if (entry.transform != 0) transform_apply_vector(u, entry.transform);
}

// u + w x (x - c) + g * (x - c) at the point.
void field_at(const VelocityEntry& entry, const double x[3], double v[3]) {
  double u[3];
  translation_at(entry, x, u);
  const double r[3] = {x[0] - entry.origin[0], x[1] - entry.origin[1], x[2] - entry.origin[2]};
  const double* w = entry.spin;
  const double spin[3] = {w[1] * r[2] - w[2] * r[1], w[2] * r[0] - w[0] * r[2], w[0] * r[1] - w[1] * r[0]};
  if (entry.transform == 0) {
    for (int32_t c = 0; c < 3; ++c) v[c] = u[c] + spin[c] + entry.stretch[c] * r[c];
    return;
  }
  const double* g = entry.stretch_tensor;
  for (int32_t c = 0; c < 3; ++c) v[c] = u[c] + spin[c] + (g[3 * c] * r[0] + g[3 * c + 1] * r[1] + g[3 * c + 2] * r[2]);
}

void add_velocity(int32_t k, const double v[3], double weight) {
  double* velocity = &ra[ip_node_velo + 3 * (static_cast<int64_t>(k) - 1)];
  for (int32_t c = 0; c < 3; ++c) velocity[c] += weight * v[c];
}

// Adds the element's lumped nodal masses to its nodes (node entries 0 skipped).
void add_element_masses(int32_t e, int32_t f, std::span<double> mass) {
  double nodal[max_element_nodes], added[max_element_nodes];
  element_nodal_masses(e, f, nodal, added);
  const int64_t slot = element_node_slot(e, f);
  for (int32_t i = 0; i < element_node_count(f); ++i) {
    const int32_t node = ia[slot + i];
    if (node > 0) mass[static_cast<size_t>(node - 1)] += nodal[i];
  }
}

// The elements of every part (solids in family-code order, then shells,
// element order kept), so that part masses are summed part by part without
// a pass over all elements per part.
struct PartElements {
  struct Ref {
    int32_t e, f;
  };
  std::vector<int64_t> start;  // part p: order[start[p] .. start[p + 1])
  std::vector<Ref> order;

  void add_masses(int32_t part, std::span<double> mass) const {
    for (int64_t i = start[static_cast<size_t>(part)]; i < start[static_cast<size_t>(part) + 1]; ++i)
      add_element_masses(order[static_cast<size_t>(i)].e, order[static_cast<size_t>(i)].f, mass);
  }
};

PartElements elements_by_part() {
  PartElements parts;
  // Slot 0 gathers elements without a valid part, which no part walks.
  parts.start.assign(static_cast<size_t>(n_parts) + 2, 0);
  const auto part_of = [](int32_t e, int32_t f) {
    const int32_t p = element_part(e, f);
    return static_cast<size_t>(p >= 1 && p <= n_parts ? p : 0);
  };
  const auto each_element = [](auto&& visit) {
    for (int32_t f = 1; f <= 9; ++f)
      for (int32_t e = 1; e <= element_count[f]; ++e) visit(e, f);
    for (int32_t s = 1; s <= n_shells; ++s) visit(s, family_shell);
  };
  each_element([&](int32_t e, int32_t f) { ++parts.start[part_of(e, f) + 1]; });
  for (size_t p = 1; p < parts.start.size(); ++p) parts.start[p] += parts.start[p - 1];
  parts.order.resize(static_cast<size_t>(parts.start.back()));
  std::vector<int64_t> next(parts.start.begin(), parts.start.end() - 1);
  each_element([&](int32_t e, int32_t f) { parts.order[static_cast<size_t>(next[part_of(e, f)]++)] = {e, f}; });
  return parts;
}

[[noreturn]] void entry_error(int32_t e, int32_t field, int32_t message) {
  input_error(command_initial_velocity, e, 1, field, message, 1);
  exit_program(1);  // not reached: the report is fatal
}

// The nodes one entry selects, and the lumped masses that the parts of a
// part or part-set entry give them. Flags and masses are node-sized and kept
// cleared between entries: an entry clears only what it touched, so that an
// entry costs what it selects, not the size of the model (a geometry or a
// logical expression still tests every node).
struct Selection {
  std::vector<int32_t> flags;
  std::vector<double> part_mass;
  std::vector<int32_t> nodes;        // flagged nodes, in the order flagged
  std::vector<int32_t> mass_nodes;   // nodes whose part mass was written
  bool higher_order = false;         // the model has edge, face or interior nodes

  void flag(int32_t k) {
    int32_t& f = flags[static_cast<size_t>(k - 1)];
    if (f != 0) return;
    f = 1;
    nodes.push_back(k);
  }
  // Takes the flags a whole-model selection routine left set.
  void gather_flags() {
    nodes.clear();
    for (int32_t k = 1; k <= n_nodes; ++k)
      if (flags[static_cast<size_t>(k - 1)] != 0) nodes.push_back(k);
  }
  void clear() {
    for (const int32_t k : nodes) flags[static_cast<size_t>(k - 1)] = 0;
    for (const int32_t k : mass_nodes) part_mass[static_cast<size_t>(k - 1)] = 0.0;
    nodes.clear();
    mass_nodes.clear();
  }
};

// Only quadratic and cubic elements have nodes between their corners.
bool model_has_higher_order_nodes() {
  for (const int32_t f : {3, 4, 5, 6, 8, 9})
    if (element_count[f] > 0) return true;
  return false;
}

// Flags the nodes of a part's live elements and adds the lumped masses of
// all its elements.
void select_part(int32_t e, int32_t part_id, const PartElements& elements, Selection& selection) {
  const int32_t part = part_u2i(part_id, 0);
  if (part == 0) {
    input_error_value(command_initial_velocity, e, 1, field_entity_id, message_invalid_part, 1, part_id);
    exit_program(1);
  }
  for (int64_t i = elements.start[static_cast<size_t>(part)]; i < elements.start[static_cast<size_t>(part) + 1]; ++i) {
    const PartElements::Ref ref = elements.order[static_cast<size_t>(i)];
    double nodal[max_element_nodes], added[max_element_nodes];
    element_nodal_masses(ref.e, ref.f, nodal, added);
    const int64_t slot = element_node_slot(ref.e, ref.f);
    const bool live = element_fail_get(ref.e, ref.f) == 0;
    for (int32_t j = 0; j < element_node_count(ref.f); ++j) {
      const int32_t node = ia[slot + j];
      if (node <= 0) continue;
      if (live) selection.flag(node);
      double& mass = selection.part_mass[static_cast<size_t>(node - 1)];
      if (mass == 0.0) selection.mass_nodes.push_back(node);
      mass += nodal[j];
    }
  }
}

bool logical_expression_exists(int32_t id) {
  return std::any_of(logical_expression_entries.begin(), logical_expression_entries.end(),
                     [id](const LogicalExpressionEntry& x) { return x.id == id; });
}

// The members of a node set, through the set's own record (the member
// checks of the set look-up included).
void select_node_set(int32_t e, int32_t id, Selection& selection) {
  int32_t found = id, status = 0;
  int64_t first = 0, last = 0, block = 0;
  set_entry_range(found, command_set_node, first, last, block, status, 0);
  if (found == -1) entry_error(e, field_entity_id, message_invalid_node_set);
  for (int64_t p = first; last != 0 && p <= last; ++p) {
    const int32_t member = set_word(command_set_node, p);
    if (member != 0) selection.flag(node_u2i(member, 0));
  }
}

// Selects the nodes of an entry of a type other than 0 (and fills the part
// masses of part and part-set entries).
void select_nodes(int32_t e, int32_t type, int32_t id, const PartElements& elements, Selection& selection) {
  int32_t found = id;
  switch (type) {
    case entity_part: select_part(e, id, elements, selection); return;
    case entity_part_set: {
      std::vector<int32_t> parts(static_cast<size_t>(std::max(n_parts, 1)), 0);
      int32_t count = 0;
      part_set_parts(parts, count, found, 0);
      if (found == -1) entry_error(e, field_entity_id, message_invalid_part_set);
      for (int32_t m = 0; m < count; ++m)
        if (parts[static_cast<size_t>(m)] != 0) select_part(e, parts[static_cast<size_t>(m)], elements, selection);
      return;
    }
    case entity_node_set: select_node_set(e, id, selection); break;
    case entity_geometry:
      geometry_select_nodes(found, selection.flags, 0);
      if (found == -1) entry_error(e, field_entity_id, message_invalid_geometry);
      selection.gather_flags();
      break;
    case entity_logical:
      if (!logical_expression_exists(id)) entry_error(e, field_entity_id, message_invalid_logical);
      logical_expression_nodes(id, selection.flags, command_initial_velocity);
      set_error_context(command_initial_velocity, e, 1, field_entity_id);
      selection.gather_flags();
      break;
    default: entry_error(e, field_entity_type, message_invalid_entity_type);
  }
  // A node set, geometry or expression names corners: the higher-order
  // nodes between selected corners move with them.
  if (selection.higher_order) {
    mark_higher_order_nodes(selection.flags);
    selection.gather_flags();
  }
}

// Extremes of the velocities added by a run of single-node entries.
struct NodeGroup {
  int32_t first_entry = 0;
  int32_t nodes = 0;
  double low[3] = {1e20, 1e20, 1e20};
  double high[3] = {-1e20, -1e20, -1e20};
  void add(int32_t e, const double v[3]) {
    if (nodes == 0) first_entry = e;
    ++nodes;
    for (int32_t c = 0; c < 3; ++c) low[c] = std::min(low[c], v[c]), high[c] = std::max(high[c], v[c]);
  }
};

void report_group(const NodeGroup& group) {
  report_int(label("COMMAND ID"), group.first_entry, label_width, 10);
  report_text(label("Entity type"), entity_type_name(entity_node), label_width);
  report_int(label("Number of nodes"), group.nodes, label_width, 10);
  const char* names[6] = {"min vx", "min vy", "min vz", "max vx", "max vy", "max vz"};
  for (int32_t c = 0; c < 3; ++c) report_real(label(names[c]), group.low[c], label_width);
  for (int32_t c = 0; c < 3; ++c) report_real(label(names[3 + c]), group.high[c], label_width);
  report_blank_line();
}

void report_entry(int32_t e, const VelocityEntry& entry) {
  const bool all = entry.type == entity_all_parts;
  report_int(label("COMMAND ID"), e, label_width, 10);
  report_text(label("Entity type"), entity_type_name(entry.type), label_width);
  report_int(label("Entity ID"), all ? 0 : entry.id, label_width, 10);
  const char* components[3] = {"vx0", "vy0", "vz0"};
  for (int32_t c = 0; c < 3; ++c) {
    if (entry.function_id[c] != 0) {
      report_int(label(std::string(components[c]) + " (function ID)"), entry.function_id[c], label_width, 10);
    } else {
      report_real(label(components[c]), entry.u[c], label_width);
    }
  }
  const char* rest[9] = {"spin_x", "spin_y", "spin_z", "x0", "y0", "z0", "dvx/dx", "dvy/dy", "dvz/dz"};
  const double* values[3] = {entry.spin, entry.origin, entry.stretch};
  for (int32_t i = 0; i < 9; ++i) report_real(label(rest[i]), values[i / 3][i % 3], label_width);
  report_blank_line();
}

void node_pass() {
  const auto n = static_cast<size_t>(n_nodes);
  std::vector<double> total_mass(n, 0.0);
  const PartElements elements = elements_by_part();
  for (int32_t p = 1; p <= n_parts; ++p) elements.add_masses(p, total_mass);
  Selection selection;
  selection.flags.assign(n, 0);
  selection.part_mass.assign(n, 0.0);
  selection.higher_order = model_has_higher_order_nodes();
  report_int("[ INITIAL VELOCITIES ]", 0, 22, 0);
  report_blank_line();

  const int32_t count = entries_of(command_initial_velocity);
  NodeGroup group;
  for (int32_t e = 1; e <= count; ++e) {
    set_error_context(command_initial_velocity, e, 1, field_entity_id);
    VelocityEntry entry = read_entry(e);
    int32_t type = entry.type, id = entry.id;
    if (type == entity_all_parts) type = entity_part_set, id = all_parts_set;

    if (type == entity_node) {
      const int32_t k = node_u2i(id, 0);
      if (k == 0) entry_error(e, field_entity_id, message_invalid_node);
      double v[3];
      field_at(entry, node_xyz(k), v);
      add_velocity(k, v, 1.0);
      group.add(e, v);
    } else if (type == entity_particle_part) {
      // The particle pass, once the particles exist, gives particle parts
      // their velocity (and refuses an ID that names none).
    } else {
      select_nodes(e, type, id, elements, selection);
      // In node order, as a pass over the flags would visit them.
      std::sort(selection.nodes.begin(), selection.nodes.end());
      for (const int32_t k : selection.nodes) {
        const auto i = static_cast<size_t>(k - 1);
        const double part = selection.part_mass[i];
        const double weight = part != 0.0 && total_mass[i] != 0.0 ? part / total_mass[i] : 1.0;
        double v[3];
        field_at(entry, node_xyz(k), v);
        add_velocity(k, v, weight);
      }
      selection.clear();
    }

    const bool joins_next = entry.type == entity_node && e < count &&
                            entry_int(command_initial_velocity, e + 1, 1) == entity_node;
    if (joins_next) continue;
    if (entry.type == entity_node && group.nodes >= 2) {
      report_group(group);
    } else {
      report_entry(e, entry);
    }
    group = NodeGroup{};
  }
}

int32_t node_type(int32_t k, bool typed) { return typed ? ia[ip_node_type + k - 1] : 0; }

// The particles of a particle part: the slots of the sub-domain record whose
// first word is the ID, the records lying in particle order one after the
// other. first is 0 when no record carries the ID or its range is empty
// (always in a model without particles).
void particle_part_range(int32_t id, int32_t& first, int32_t& count) {
  first = count = 0;
  int32_t before = 0;
  for (int32_t r = 0; r < particle_subdomain_count; ++r) {
    const int32_t* record = ia + ip_pdomain_ipart + 10 * static_cast<int64_t>(r);
    if (record[0] == id && record[2] > 0) {
      first = before + 1;
      count = record[2];
      return;
    }
    before += record[2];
  }
}

// Particle pass: every particle in use of a particle part, or inside the
// geometry of a geometry entry, takes the field at its position, weight 1. Its kinetic energy changes by
// m (|v + u|^2 - |v|^2) / 2, booked as the particles' kinetic energy; for
// air, whose thermal velocities sum to almost nothing, that is the bulk
// motion's m |u|^2 / 2. Empty and reserved slots hold no particle yet.
void particle_pass() {
  double added = 0.0;
  for (int32_t e = 1; e <= entries_of(command_initial_velocity); ++e) {
    const int32_t type = entry_int(command_initial_velocity, e, 1);
    if (type != entity_particle_part && type != entity_geometry) continue;
    if (type == entity_geometry && n_domain_particles == 0) continue;
    set_error_context(command_initial_velocity, e, 1, field_entity_id);
    const VelocityEntry entry = read_entry(e);
    int32_t first = 1, count = n_domain_particles, shape = 0;
    double params[16] = {};
    if (type == entity_geometry) {
      int32_t found = entry.id;
      geometry_find(found, shape, params, command_initial_velocity);
    } else {
      particle_part_range(entry.id, first, count);
      if (first == 0) {
        input_error_value(command_initial_velocity, e, 1, field_entity_id, message_invalid_entity, 1, entry.id);
        exit_program(1);
      }
    }
    for (int32_t p = first; p < first + count; ++p) {
      if (ia[ip_pdomain_leak + p - 1] != 0) continue;
      const float* at = sa + ip_pdomain_coord + 4 * static_cast<int64_t>(p - 1);
      const double x[3] = {at[0], at[1], at[2]};
      if (type == entity_geometry) {
        int32_t inside = 0;
        point_in_geometry(x, params, shape, inside, 0.0);
        if (inside == 0) continue;
      }
      double u[3];
      field_at(entry, x, u);
      float* v = sa + ip_pdomain_velo + 4 * static_cast<int64_t>(p - 1);
      double before = 0.0, after = 0.0;
      for (int32_t c = 0; c < 3; ++c) {
        before += double{v[c]} * v[c];
        v[c] = static_cast<float>(double{v[c]} + u[c]);
        after += double{v[c]} * v[c];
      }
      added += double{sa[ip_pdomain_mass + p - 1]} * (after - before) / 2.0;
    }
  }
  energy_terms.particle_kinetic_energy += added;
}

}  // namespace

void sum_part_nodal_masses(int32_t part_index, std::span<double> mass) {
  if (part_index == 0) {
    sum_nodal_masses(mass);
    return;
  }
  for (int32_t f = 1; f <= 9; ++f)
    for (int32_t e = 1; e <= element_count[f]; ++e)
      if (element_part(e, f) == part_index) add_element_masses(e, f, mass);
  for (int32_t s = 1; s <= n_shells; ++s)
    if (element_part(s, family_shell) == part_index) add_element_masses(s, family_shell, mass);
}

void sum_nodal_masses(std::span<double> mass) {
  const PartElements elements = elements_by_part();
  for (int32_t p = 1; p <= n_parts; ++p) elements.add_masses(p, mass);
}

void fit_constrained_velocities(std::span<double> v) {
  const int32_t n = n_nodes;
  // Without interpolation lists every node stands for itself.
  if (n == 0 || db_segment_room("ip_icon1", db_kind_i) < int64_t{n} + 1) return;
  const bool typed = db_segment_room("ip_node_type", db_kind_i) >= n;
  const auto size = static_cast<size_t>(3 * int64_t{n});
  std::vector<double> p(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(size)), q(size, 0.0);
  double largest = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    const double* vj = &v[3 * static_cast<size_t>(j)];
    largest = std::max(largest, vj[0] * vj[0] + vj[1] * vj[1] + vj[2] * vj[2]);
  }
  // Weighted sum over node j's list of p, the own entry apart.
  const auto list_sums = [&](int32_t j, double& self, double others[3]) {
    self = 1.0;
    others[0] = others[1] = others[2] = 0.0;
    for (int32_t at = ia[ip_icon1 + j - 1]; at < ia[ip_icon1 + j]; ++at) {
      const int32_t m = ia[ip_icon2 + at - 1];
      const double w = ra[ip_rcon2 + at - 1];
      if (m == j) {
        self = w;
        continue;
      }
      for (int32_t c = 0; c < 3; ++c) others[c] += w * p[3 * static_cast<size_t>(m - 1) + c];
    }
  };
  constexpr double tolerance = 9.999999974752427e-7;  // 1e-6 in single precision
  for (int32_t sweep = 1; sweep <= 100; ++sweep) {
    for (int32_t j = 1; j <= n; ++j) {
      const size_t at = 3 * static_cast<size_t>(j - 1);
      if (node_type(j, typed) == 1) {
        for (int32_t c = 0; c < 3; ++c) q[at + c] = v[at + c];
        continue;
      }
      double self, others[3];
      list_sums(j, self, others);
      for (int32_t c = 0; c < 3; ++c) q[at + c] = self > 1e-6 ? (v[at + c] - others[c]) / self : v[at + c];
    }
    for (size_t i = 0; i < size; ++i) p[i] = 0.5 * q[i] + 0.5 * p[i];
    double residual = 0.0;
    for (int32_t j = 1; j <= n; ++j) {
      if (node_type(j, typed) == 1) continue;
      const size_t at = 3 * static_cast<size_t>(j - 1);
      double self, others[3], r2 = 0.0;
      list_sums(j, self, others);
      for (int32_t c = 0; c < 3; ++c) {
        const double r = v[at + c] - (others[c] + self * p[at + c]);
        r2 += r * r;
      }
      residual = std::max(residual, r2);
    }
    const double measure = largest == 0.0 ? 0.0 : std::sqrt(residual / largest);
    if (measure <= tolerance) break;
  }
  std::copy(p.begin(), p.end(), v.begin());
}

void initial_velocity_setup(int32_t pass) {
  if (entries_of(command_initial_velocity) == 0) return;
  if (pass == 2) {
    particle_pass();
    return;
  }
  node_pass();
  const auto n = static_cast<size_t>(n_nodes);
  std::span<double> velocities(&ra[ip_node_velo], 3 * n);
  // The copies of a split node take their representative's velocity before
  // the fit too: the lists of a higher-order node name its own element's
  // corner copies, which must carry the velocity the input node was given.
  const auto copy_split_velocities = [&] {
    if (n_split_groups == 0) return;
    for (int32_t k = 1; k <= n_nodes; ++k) {
      const int32_t m = ia[ip_split_n2m + k - 1];
      if (m == 0) continue;
      for (int32_t c = 0; c < 3; ++c) velocities[3 * static_cast<size_t>(k - 1) + c] = velocities[3 * static_cast<size_t>(m - 1) + c];
    }
  };
  copy_split_velocities();
  fit_constrained_velocities(velocities);
  copy_split_velocities();
  for (int32_t k = 1; k <= n_nodes; ++k) {
    const double* v = &velocities[3 * static_cast<size_t>(k - 1)];
    ra[ip_node_vabs + k - 1] = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  }
}
