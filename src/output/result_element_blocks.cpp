#include "output/result_element_blocks.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>

#include "database/array_bytes.h"
#include "database/integration_point_state.h"
#include "database/element_families.h"
#include "database/element_relations.h"
#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "database/history_tables.h"
#include "materials/stress_invariants.h"
#include "state/material_type_codes.h"
#include "state/run_control.h"
#include "platform/thread_teams.h"

namespace {

constexpr int32_t reduced_points_per_element[10] = {0, 1, 8, 4, 8, 4, 8, 6, 6, 6};

// Strain increments per family code (entry 0 unused).
const int64_t* const deps_start[10] = {nullptr,       &ip_tetl_deps, &ip_hexl_deps, &ip_tetq_deps,
                                       &ip_hexq_deps, &ip_tetc_deps, &ip_hexc_deps, &ip_pril_deps,
                                       &ip_priq_deps, &ip_pric_deps};

constexpr int32_t code_strain = 4000;
constexpr int32_t code_stress = 4001;
constexpr int32_t code_strain_rate = 4002;
constexpr int32_t code_back_stress = 4003;
constexpr int32_t code_scalar = 3999;
constexpr int32_t quantity_damage = 4;

// What one class's writers share within a state.
struct ClassState {
  const ResultElementClass& element_class;
  int32_t family;
  int32_t state_index;
  int32_t count;
  int32_t active;
  int32_t points;         // integration points per element
  int32_t output_points;  // written per element
  int32_t slot_count;
};

// Minimum and maximum per slot, width values each.
struct Ranges {
  Ranges(int32_t slots, int32_t width)
      : width(width), min(size_t(slots) * width, range_start_min),
        max(size_t(slots) * width, range_start_max) {}
  void update(int32_t part, int32_t k, float value) {
    if (part < 1 || static_cast<size_t>(part) * width > min.size()) return;
    const size_t at = static_cast<size_t>(part - 1) * width + k;
    min[at] = std::min(min[at], value);
    max[at] = std::max(max[at], value);
  }
  void clear() {
    std::fill(min.begin(), min.end(), 0.0f);
    std::fill(max.begin(), max.end(), 0.0f);
  }
  // Takes the ranges of the elements after these ones.
  void merge(const Ranges& later) {
    for (size_t i = 0; i < min.size(); ++i) {
      min[i] = std::min(min[i], later.min[i]);
      max[i] = std::max(max[i], later.max[i]);
    }
  }
  int32_t width;
  std::vector<float> min, max;
};

// The ranges a block writer keeps: of its values and, for the stress, of
// the principal stresses and invariants.
struct BlockRanges {
  BlockRanges(int32_t slots, int32_t width, int32_t measure_width)
      : values(slots, width), measures(slots, measure_width) {}
  Ranges values, measures;
};

// Single-core nanoseconds per written point of a tensor (rotated, and for
// the stress its principal values) and of a scalar, for the teams.
constexpr int64_t tensor_ns_per_point = 300;
constexpr int64_t scalar_ns_per_point = 20;

// Elements a team member forms at a time within a piece: a piece is cut
// into this many runs per member (fewer for a piece of fewer elements),
// taken as members come free.
constexpr int64_t runs_per_member = 4;

// Runs fill(e, values, ranges) for the elements e = 1..count of the class
// and writes the block: its head, then each element's output_points x
// width values (little-endian single precision) in element order. The
// values go to the stream in pieces of about result_piece_bytes, so that
// a block is never whole in memory. On a team the pieces overlap: the
// first member hands the piece just formed to the file while the others
// form the next one in the second buffer, and joins them when done. A
// piece is formed in contiguous runs of elements, each run with its own
// copy of the ranges, merged in element order afterwards: a minimum or
// maximum then keeps the first of equal values, as one pass in element
// order does, on any team.
template <class Fill>
void write_element_values(ResultStream& stream, const byte_vector& head, const ClassState& c,
                          int32_t width, int64_t ns_per_point, BlockRanges& ranges, Fill fill) {
  const int64_t per_element = int64_t{c.output_points} * width;
  const int64_t count = std::max(c.count, 0);
  stream.begin_block(head.size() + 4 * static_cast<uint64_t>(per_element * count));
  stream.write_block_piece(head.data(), head.size());
  const int64_t element_bytes = std::max<int64_t>(4 * per_element, 1);
  const int64_t piece_elements =
      std::clamp<int64_t>(result_piece_bytes / element_bytes, 1, std::max<int64_t>(count, 1));
  const int64_t pieces = count > 0 ? (count + piece_elements - 1) / piece_elements : 0;
  const int32_t team = team_size(count * c.output_points, ns_per_point);
  const int64_t run_elements =
      team > 1 ? std::max<int64_t>(1, (piece_elements + runs_per_member * team - 1) / (runs_per_member * team))
               : piece_elements;
  const int64_t runs_per_piece = (piece_elements + run_elements - 1) / run_elements;
  const uint64_t piece_size = static_cast<uint64_t>(4 * per_element * std::min(piece_elements, count));
  uint8_t* const buffers[2] = {stream.piece_room(0, piece_size),
                               pieces > 1 ? stream.piece_room(1, piece_size) : nullptr};
  std::vector<BlockRanges> partial;
  const auto piece_first = [&](int64_t k) { return 1 + k * piece_elements; };
  const auto piece_last = [&](int64_t k) { return std::min(count, (k + 1) * piece_elements); };
  const auto piece_bytes = [&](int64_t k) {
    return static_cast<uint64_t>(4 * per_element) * static_cast<uint64_t>(piece_last(k) - piece_first(k) + 1);
  };
  // Round k forms piece k (while k < pieces) and writes piece k - 1.
#pragma omp parallel num_threads(team) if (team > 1)
  {
    std::vector<float> values(static_cast<size_t>(per_element));
    for (int64_t k = 0; k <= pieces; ++k) {
#pragma omp single
      {
        for (const BlockRanges& later : partial) {
          ranges.values.merge(later.values);
          ranges.measures.merge(later.measures);
        }
        partial.clear();
        if (k < pieces) {
          const int64_t runs = (piece_last(k) - piece_first(k) + run_elements) / run_elements;
          partial.assign(static_cast<size_t>(std::min(runs, runs_per_piece)), ranges);
        }
      }
#pragma omp master
      if (k > 0) stream.write_block_piece_on_team(buffers[(k - 1) % 2], piece_bytes(k - 1));
      if (k < pieces) {
        const int64_t first = piece_first(k);
        const int64_t last = piece_last(k);
        uint8_t* out = buffers[k % 2];
        const int64_t runs = static_cast<int64_t>(partial.size());
#pragma omp for schedule(dynamic, 1)
        for (int64_t r = 0; r < runs; ++r) {
          BlockRanges& mine = partial[static_cast<size_t>(r)];
          const int64_t run_last = std::min(last, first + (r + 1) * run_elements - 1);
          for (int64_t e = first + r * run_elements; e <= run_last; ++e) {
            fill(static_cast<int32_t>(e), values.data(), mine);
            uint8_t* at = out + 4 * per_element * (e - first);
            for (int64_t i = 0; i < per_element; ++i) {
              uint32_t bits;
              std::memcpy(&bits, &values[static_cast<size_t>(i)], 4);
              for (int b = 0; b < 4; ++b) at[4 * i + b] = static_cast<uint8_t>(bits >> (8 * b));
            }
          }
        }
      }
    }
  }
  stream.end_block();
}

int32_t slot_key(int32_t slot) { return slot < n_parts ? part_i2u(slot + 1) : 0; }

void add_records(ResultWriter& writer, RangeSlots& slots, const Ranges& ranges, int32_t k,
                 const std::string& name, int32_t component, int32_t location) {
  for (int32_t t = 0; t < static_cast<int32_t>(slots.size()); ++t) {
    const size_t at = static_cast<size_t>(t) * ranges.width + k;
    RangeRecord record{name, ranges.min[at], ranges.max[at], range_entity_element, component,
                       location, slot_key(t)};
    add_range_record(slots, t, record);
  }
  (void)writer;
}

int32_t element_type(int32_t e, int32_t family) {
  const int32_t part = element_part(e, family);
  const int32_t material = part > 0 ? part_material(part) : 0;
  return material > 0 ? material_type_of(material) : 0;
}

int32_t history_length(int32_t type) {
  return type >= 0 && type < history_table_size ? his_length[type] : 0;
}

// The history values of a class's elements as a state reads them. A value
// in a page of the table that the run never wrote is +0.0 (the table's room
// starts cleared), and is given without being read: on a machine without a
// shared zero page, reading would take a page of memory for each page of
// zeros. A material that keeps nothing in its history (an elastic point
// without viscosity, damage, expansion or a thermal field) so leaves the
// table out of memory through the whole run; values in written pages,
// whoever wrote them (the update, the initial state, the heat flow, a
// continued run), are read as before. The pages are taken when the block
// starts: nothing writes the history while a state is written.
class HistoryValues {
 public:
  explicit HistoryValues(const ClassState& c)
      : start_(*family_segments[c.family].history), pages_(ra + start_, span_bytes(c)) {}
  // The value at offset at of the family's history table.
  double operator[](int64_t at) const {
    const double* value = ra + start_ + at;
    return pages_.reads_as_zero(value, sizeof(double)) ? 0.0 : *value;
  }

 private:
  // From the table's start to the end of the last element's values (a
  // value beyond the range taken is simply read).
  static size_t span_bytes(const ClassState& c) {
    const FamilySegments& fs = family_segments[c.family];
    int64_t last = 0;
    for (int32_t e = 1; e <= c.count; ++e) last = std::max<int64_t>(last, ia[*fs.lochis + e - 1]);
    int32_t widest = 0;
    for (int32_t t = 0; t < history_table_size; ++t) widest = std::max(widest, his_length[t]);
    return static_cast<size_t>(last + int64_t{c.points} * widest) * sizeof(double);
  }
  int64_t start_;
  UnwrittenPages pages_;
};

bool element_failed(const ClassState& c, int32_t e) {
  return is_solid_family(c.family) && ia[*family_segments[c.family].fail + e - 1] == 1;
}

// The words in front of an element block's values.
byte_vector element_block_head(int32_t kind, const ClassState& c, int32_t code,
                               const std::string& name) {
  byte_vector head;
  append_int32(kind, head);
  append_int32(c.state_index, head);
  append_int32(c.element_class.result_type, head);
  append_int32(code, head);
  append_name(name, head);
  return head;
}

void write_element_tensor(ResultWriter& writer, RangeSlots& slots, const ClassState& c,
                          const std::string& name, int32_t code) {
  const FamilySegments& fs = family_segments[c.family];
  realize_identity_point_matrices();
  const byte_vector head = element_block_head(block_element_tensor, c, code, name);
  BlockRanges block(c.slot_count, 6, code == code_stress ? 12 : 0);
  std::optional<HistoryValues> history;
  if (code != code_stress && code != code_strain) history.emplace(c);
  write_element_values(writer.stream, head, c, 6, tensor_ns_per_point, block, [&](int32_t e, float* out, BlockRanges& r) {
    const int32_t type = element_type(e, c.family);
    const int32_t part = element_part(e, c.family);
    const bool active = !element_failed(c, e);
    for (int32_t p = 0; p < c.output_points; ++p) {
      float* t = out + 6 * p;
      for (int k = 0; k < 6; ++k) t[k] = 0.0f;
      if (type == material_type_rigid) continue;
      const int64_t point = int64_t{e - 1} * c.points + p;
      float s[6] = {0, 0, 0, 0, 0, 0};
      if (code == code_stress) {
        for (int k = 0; k < 6; ++k) s[k] = static_cast<float>(ra[*fs.stress + 6 * point + k]);
      } else if (code == code_strain) {
        for (int k = 0; k < 6; ++k) {
          s[k] = static_cast<float>(ra[*fs.strain + 6 * point + k] * (k < 3 ? 1.0 : 0.5));
        }
      } else {
        const int32_t slot = history_slot_map(20, type);
        if (slot >= 0) {
          const int64_t at = ia[*fs.lochis + e - 1] - 1 + slot + int64_t{p} * history_length(type);
          for (int k = 0; k < 6; ++k) s[k] = static_cast<float>((*history)[at + k]);
        }
      }
      rotate_ip_tensor(s, &ra[*fs.rmat + 9 * point], t);
      if (!active) continue;
      for (int k = 0; k < 6; ++k) r.values.update(part, k, t[k]);
      if (code == code_stress) {
        float values[12];
        principal_invariants_single(t, values);
        for (int k = 0; k < 12; ++k) r.measures.update(part, k, values[k]);
      }
    }
  });
  Ranges& ranges = block.values;
  Ranges& measures = block.measures;
  if (c.active == 0) {
    ranges.clear();
    measures.clear();
  }
  const int32_t first = code == code_stress ? 0 : (code == code_strain ? 6 : 12);
  std::lock_guard<std::mutex> lock(writer.stream.block_mutex());
  for (int k = 0; k < 6; ++k) {
    add_records(writer, slots, ranges, k, result_variable_name(first + k), first + k,
                range_location_solids);
  }
  if (code == code_stress) {
    for (int k = 0; k < 12; ++k) {
      add_records(writer, slots, measures, k, result_variable_name(41 + k), 41 + k,
                  range_location_solids);
    }
  }
}

// Slot of quantity code within the history values of type; user materials
// (types 10 to 19) number their 25 values from 25 * (type - 10).
int32_t history_scalar_slot(int32_t quantity, int32_t type) {
  if (is_user_material_type(type)) {
    const int32_t slot = quantity - 25 * (type - material_type_user_first);
    return slot >= 0 && slot < 25 ? slot : -1;
  }
  return history_slot_map(quantity, type);
}

void write_element_history_scalar(ResultWriter& writer, RangeSlots& slots, const ClassState& c,
                                  const std::string& name, int32_t quantity) {
  const FamilySegments& fs = family_segments[c.family];
  const byte_vector head = element_block_head(block_element_scalar, c, code_scalar, name);
  BlockRanges block(c.slot_count, 1, 0);
  const HistoryValues history(c);
  write_element_values(writer.stream, head, c, 1, scalar_ns_per_point, block, [&](int32_t e, float* out, BlockRanges& r) {
    const int32_t type = element_type(e, c.family);
    const int32_t part = element_part(e, c.family);
    const int32_t slot = history_scalar_slot(quantity, type);
    const bool counted = !element_failed(c, e) || quantity == quantity_damage;
    for (int32_t p = 0; p < c.output_points; ++p) {
      float value = 0.0f;
      if (slot >= 0) {
        value = static_cast<float>(
            history[ia[*fs.lochis + e - 1] - 1 + slot + int64_t{p} * history_length(type)]);
      }
      out[p] = value;
      if (counted) r.values.update(part, 0, value);
    }
  });
  Ranges& ranges = block.values;
  if (c.active == 0 && quantity != quantity_damage) ranges.clear();
  if (quantity == 4 || quantity == 41 || quantity == 42) {
    // Damage lies in [0, 1]; values beyond mark a failed point.
    for (float& v : ranges.min) v = v < 0.0f ? 0.0f : v;
    for (float& v : ranges.max) v = v > 1.0f ? 1.0f : v;
  }
  std::lock_guard<std::mutex> lock(writer.stream.block_mutex());
  add_records(writer, slots, ranges, 0, name, component_generic_scalar, range_location_solids);
}

void write_element_derived_scalar(ResultWriter& writer, RangeSlots& slots, const ClassState& c,
                                  const std::string& name, int32_t code, float time_step) {
  const FamilySegments& fs = family_segments[c.family];
  const byte_vector head = element_block_head(block_element_scalar, c, code_scalar, name);
  BlockRanges block(c.slot_count, 1, 0);
  const int64_t source = code == code_stress ? *fs.stress : *deps_start[c.family];
  write_element_values(writer.stream, head, c, 1, scalar_ns_per_point, block, [&](int32_t e, float* out, BlockRanges& r) {
    const int32_t type = element_type(e, c.family);
    const int32_t part = element_part(e, c.family);
    const bool active = !element_failed(c, e);
    for (int32_t p = 0; p < c.output_points; ++p) {
      float value = 0.0f;
      if (type != material_type_rigid) {
        const int64_t at = source + 6 * (int64_t{e - 1} * c.points + p);
        float v[6];
        for (int k = 0; k < 6; ++k) v[k] = static_cast<float>(ra[at + k]);
        const float mean = (v[0] + v[1] + v[2]) / 3.0f;
        const float h = 2.0f * (v[3] * v[3] + v[4] * v[4] + v[5] * v[5]) +
                        (v[0] - mean) * (v[0] - mean) + (v[1] - mean) * (v[1] - mean) +
                        (v[2] - mean) * (v[2] - mean);
        if (code == code_stress) {
          value = std::sqrt(1.5f * h);
        } else if (time_step != 0.0f) {
          // A state at time step 0 (the extra state 0 of a restart) has no
          // rate: 0 rather than an infinite value.
          value = std::sqrt(h * 2.0f / 3.0f) / time_step;
        }
        if (active) r.values.update(part, 0, value);
      }
      out[p] = value;
    }
  });
  Ranges& ranges = block.values;
  if (c.active == 0) ranges.clear();
  std::lock_guard<std::mutex> lock(writer.stream.block_mutex());
  add_records(writer, slots, ranges, 0, name, component_generic_scalar, range_location_solids);
}

// Single-core nanoseconds per element node of the nodal range passes.
constexpr int64_t range_ns_per_node = 8;

// Runs visit(e, ranges) for the elements e = 1..count on a team sized to
// their nodes, in one contiguous run of elements per member, each with its
// own copy of the ranges, merged in element order afterwards (the same
// minima and maxima as one pass in element order, see write_element_values).
template <class Visit>
void element_ranges_on_team(const ClassState& c, Ranges& ranges, Visit visit) {
  const int32_t count = std::max(c.count, 0);
  const int32_t team = team_size(int64_t{count} * c.element_class.nodes, range_ns_per_node);
  if (team <= 1) {
    for (int32_t e = 1; e <= count; ++e) visit(e, ranges);
    return;
  }
  std::vector<Ranges> partial(static_cast<size_t>(team), ranges);
#pragma omp parallel num_threads(team)
  {
    Ranges& mine = partial[static_cast<size_t>(omp_get_thread_num())];
#pragma omp for schedule(static)
    for (int32_t e = 1; e <= count; ++e) visit(e, mine);
  }
  for (const Ranges& later : partial) ranges.merge(later);
}

int32_t location_of(const ClassState& c) {
  return c.family == family_shell ? range_location_shell_nodes : range_location_solids;
}

void add_node_vector_ranges(ResultWriter& writer, RangeSlots& slots, const ClassState& c,
                            int64_t current, int64_t reference, bool has_reference, int32_t code) {
  Ranges ranges(c.slot_count, 4);
  element_ranges_on_team(c, ranges, [&](int32_t e, Ranges& r) {
    const int32_t part = element_part(e, c.family);
    const int64_t first = element_node_slot(e, c.family);
    for (int32_t k = 0; k < c.element_class.nodes; ++k) {
      const int32_t node = ia[first + k];
      if (node < 1 || ia[ip_node_free + node - 1] == 1) continue;
      float v[3];
      for (int d = 0; d < 3; ++d) {
        const int64_t at = 3 * int64_t{node - 1} + d;
        v[d] = static_cast<float>(ra[current + at]) -
               (has_reference ? static_cast<float>(ra[reference + at]) : 0.0f);
        r.update(part, d, v[d]);
      }
      r.update(part, 3, std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
    }
  });
  const int32_t first = code == node_vector_coordinates ? 18
                        : code == node_vector_velocities ? 25
                        : code == 2002                   ? 29
                                                         : 21;
  std::lock_guard<std::mutex> lock(writer.stream.block_mutex());
  if (code != node_vector_coordinates) {
    add_records(writer, slots, ranges, 3, result_variable_name(first + 3), first + 3, location_of(c));
  }
  for (int d = 0; d < 3; ++d) {
    add_records(writer, slots, ranges, d, result_variable_name(first + d), first + d, location_of(c));
  }
}

void add_node_scalar_ranges(ResultWriter& writer, RangeSlots& slots, const ClassState& c,
                            int64_t values, const std::string& name) {
  Ranges ranges(c.slot_count, 1);
  element_ranges_on_team(c, ranges, [&](int32_t e, Ranges& r) {
    if (element_failed(c, e)) return;
    const int32_t part = element_part(e, c.family);
    const int64_t first = element_node_slot(e, c.family);
    for (int32_t k = 0; k < c.element_class.nodes; ++k) {
      const int32_t node = ia[first + k];
      if (node < 1 || ia[ip_node_free + node - 1] == 1) continue;
      r.update(part, 0, sa[values + node - 1]);
    }
  });
  if (c.active == 0) ranges.clear();
  std::lock_guard<std::mutex> lock(writer.stream.block_mutex());
  add_records(writer, slots, ranges, 0, name, component_node_scalar, location_of(c));
}

struct HistoryRow {
  int32_t flag;
  int32_t quantity;
  const char* name;
};

// Full element result set after the tensors and the strain rate, in
// writing order.
const HistoryRow full_history_rows[] = {
    {1, 1, "Effective plastic strain"}, {2, 2, "Volumetric strain"}, {3, 45, "Densification"},
    {4, 3, "Temperature"}, {5, 4, "Damage"}, {6, 41, "Damage tensile"},
    {7, 42, "Damage spalling"}, {8, 43, "Damage crushing"}, {9, 44, "Damage initial"},
    {16, 52, "Damage viscous"}, {17, 53, "Damage Mullins"}, {18, 54, "Damage shear"},
    {19, 55, "Damage fiber direction 1"}, {20, 56, "Damage fiber direction 2"},
    {21, 57, "Damage fiber direction 3"}, {22, 58, "Damage fiber direction 4"},
    {10, 5, "Bulking pressure"}, {11, 6, "Creep strain"}, {14, 23, "Yield surface radius"},
    {13, 21, "Back stress magnitude"}, {15, 51, "Effective plastic strain rate"},
    {23, 59, "Burn fraction"}, {24, 60, "Flaw size"}, {25, 61, "Stress intensity factor"},
    {26, 62, "Martensite fraction"}, {27, 63, "Void ratio"},
    {28, 64, "Dynamic softening strain"}, {29, 65, "Dynamic softening"},
    {30, 66, "Viscous energy density"}, {31, 67, "Dislocation density (deformed)"},
    {32, 68, "Dislocation density (recrystallized)"},
    {33, 69, "Fraction of vacancies (deformed)"},
    {34, 70, "Fraction of vacancies (recrystallized)"}, {35, 71, "Grain size (deformed)"},
    {36, 72, "Grain size (recrystallized)"}, {37, 73, "Grain size (sub grain)"},
    {38, 74, "Fraction of recrystallized material"}, {39, 24, "JC Field density"},
    {40, 25, "JC Field shear modulus"}, {41, 26, "JC Field bulk modulus"},
    {42, 27, "JC Field A"}, {43, 28, "JC Field B"}, {44, 29, "JC Field n"},
    {45, 30, "JC Field C"}, {46, 31, "JC Field m"}, {47, 32, "JC Field T0"},
    {48, 33, "JC Field Tm"}, {49, 34, "JC Field eps0"}, {50, 35, "JC Field Cp"},
    {51, 36, "JC Field k"}, {52, 37, "JC Field Wc0"}, {53, 38, "JC Field c1"},
    {54, 39, "JC Field c2"}, {55, 40, "JC Field Wc"}, {56, 7, "Strength tensile A"},
    {57, 8, "Strength tensile B"}, {58, 9, "Strength compress A"},
    {59, 10, "Strength compress B"}, {60, 11, "Strength matrix A"},
    {61, 12, "Strength matrix B"}, {62, 13, "Delamination"}, {63, 14, "Damage A"},
    {64, 15, "Damage B"}, {65, 16, "Damage C"}, {66, 17, "Damage AB"}, {67, 18, "Damage BC"},
    {68, 19, "Damage CA"}, {69, 46, "Damage fiber tension"},
    {70, 47, "Damage fiber compression"}, {71, 48, "Damage matrix tension"},
    {72, 49, "Damage matrix compression"}};

}  // namespace

int32_t result_output_points(int32_t family, int32_t header_flags) {
  if (!is_solid_family(family)) return 0;
  return (header_flags & result_flag_reduced_points) != 0 ? reduced_points_per_element[family]
                                                          : points_per_element[family];
}

void rotate_ip_tensor(const float s[6], const double r[9], float t[6]) {
  float S[3][3] = {{s[0], s[3], s[5]}, {s[3], s[1], s[4]}, {s[5], s[4], s[2]}};
  float R[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) R[i][j] = static_cast<float>(r[i + 3 * j]);
  auto product = [&](int a, int b) {
    float sum = 0.0f;
    for (int k = 0; k < 3; ++k)
      for (int l = 0; l < 3; ++l) sum += R[a][k] * S[k][l] * R[b][l];
    return sum;
  };
  t[0] = product(0, 0);
  t[1] = product(1, 1);
  t[3] = product(1, 0);
  t[4] = product(2, 1);
  t[5] = product(0, 2);
  t[2] = s[0] + s[1] + s[2] - t[0] - t[1];
}

void write_element_class_results(ResultWriter& writer, RangeSlots& slots,
                                 const ResultElementClass& element_class, int32_t state_index,
                                 float time_step) {
  const int32_t family = element_class.family;
  const bool solid = is_solid_family(family);
  const int32_t count = result_class_element_count(element_class);
  ClassState c{element_class, family, state_index, count, count,
               solid ? points_per_element[family] : 0,
               result_output_points(family, writer.stream.flags()),
               static_cast<int32_t>(slots.size())};
  if (solid) {
    for (int32_t e = 1; e <= count; ++e) c.active -= ia[*family_segments[family].fail + e - 1] == 1;
  }
  const ResultWriterSettings& settings = writer.settings;
  if (settings.node_splitting_active != 0) {
    writer.stream.write_block(connectivity_block(element_class, state_index, true));
  }

  const int32_t level = settings.state_output_level;
  if (level >= 0 && level <= 2) {
    add_node_vector_ranges(writer, slots, c, ip_node_coord, 0, false, node_vector_coordinates);
    add_node_vector_ranges(writer, slots, c, ip_node_coord, ip_node_ini_coord, true, 2003);
  }
  if (level == 0 || level == 2) {
    add_node_vector_ranges(writer, slots, c, ip_node_velo, 0, false, node_vector_velocities);
    add_node_scalar_ranges(writer, slots, c, ip_node_pressure, "Surface pressure");
    if (settings.friction_output != 0) {
      add_node_scalar_ranges(writer, slots, c, ip_node_tfric, "Friction stress");
      add_node_scalar_ranges(writer, slots, c, ip_node_nfric, "Normalized friction");
      add_node_scalar_ranges(writer, slots, c, ip_node_fricenrg, "Friction energy");
    }
    if (settings.contact_wear != 0) {
      add_node_scalar_ranges(writer, slots, c, ip_node_wear, "Contact wear");
    }
    if (settings.thickness_output != 0) {
      add_node_scalar_ranges(writer, slots, c, forming_thinning_start(), "Thickness reduction");
      add_node_scalar_ranges(writer, slots, c, ip_forming_thick, "Thickness");
    }
    if (settings.impulse_output != 0) {
      add_node_scalar_ranges(writer, slots, c, ip_node_impulse, impulse_intensity_name(0, 0));
    }
  }

  if (solid) {
    const ElementOutputFlags& flags = writer.element_flags[family];
    if (settings.element_result_set == 0) {
      if (flags[12]) write_element_tensor(writer, slots, c, "Back Stress", code_back_stress);
      if (flags[0]) {
        write_element_tensor(writer, slots, c, "Stress", code_stress);
        write_element_tensor(writer, slots, c, "Strain", code_strain);
        write_element_derived_scalar(writer, slots, c, "Effective strain rate", code_strain_rate,
                                     time_step);
      }
      for (const HistoryRow& row : full_history_rows) {
        if (flags[row.flag]) write_element_history_scalar(writer, slots, c, row.name, row.quantity);
      }
      for (int32_t i = 0; i < user_material_table_size; ++i) {
        if (mat_user_name_flags[i] != 1) continue;
        write_element_history_scalar(writer, slots, c,
                                     std::string(mat_user_history_names + 40 * i, 40), i);
      }
    } else if (settings.element_result_set == 1) {
      write_element_derived_scalar(writer, slots, c, "Effective stress", code_stress, time_step);
      write_element_derived_scalar(writer, slots, c, "Effective strain rate", code_strain_rate,
                                   time_step);
      if (flags[1]) write_element_history_scalar(writer, slots, c, "Effective plastic strain", 1);
      if (flags[5]) write_element_history_scalar(writer, slots, c, "Damage", 4);
    }
    if (c.active < count) writer.stream.write_block(failed_elements_block(element_class, state_index));
  }
}
