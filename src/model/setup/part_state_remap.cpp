/*
 * Carries the state of one part's solid elements over to another part, as each *REMAP entry asks.
 * init_remap turns an entry into part numbers and four switches and hands them to remap_state,
 * which gathers the source elements, averages their history values at corner nodes and sorts the
 * elements into a BucketGrid. Target integration points then take stresses, history and
 * deformation gradients from the nearest source point in their bucket, with smoothed history
 * positions interpolated instead, and target nodes take interpolated velocities. Results go
 * straight into the model database, so a later entry sees those of an earlier one.
 */
#include "model/setup/part_state_remap.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "database/command_codes.h"
#include "database/element_families.h"
#include "database/element_geometry.h"
#include "database/element_queries.h"
#include "database/element_relations.h"
#include "database/history_access.h"
#include "database/identifier_maps.h"
#include "database/integration_point_state.h"
#include "database/model_counts.h"
#include "model/split_groups.h"
#include "database/work_arrays.h"
#include "database/history_tables.h"
#include "model/setup_support.h"
#include "maths/solid_shape.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "state/family_codes.h"
#include "state/material_type_codes.h"
#include "state/run_control.h"

namespace {

// Highest history position that is remapped; target positions above it keep their values.
constexpr int32_t max_history = 200;

// Element numbers restart in each family, so an element is identified by the pair. Element 0
// stands for none found.
struct SourceElement {
  int32_t element;
  int32_t family;
};

bool is_hexahedron(int32_t f) {
  return f == family_hexl || f == family_hexq || f == family_hexc;
}
bool is_tetrahedron(int32_t f) {
  return f == family_tetl || f == family_tetq || f == family_tetc;
}

// Nodes count from 1 with three reals each: node 5 starts at offset 12.
const double* node_x(int32_t node) { return &ra[ip_node_coord + 3 * int64_t{node - 1}]; }

// Outside measure (0 inside) and the local coordinates clamped into the
// element.
double clamp_local(int32_t f, double c[4]) {
  double m = 0.0;
  if (is_hexahedron(f)) {
    for (int k = 0; k < 3; ++k) {
      // The excess is measured before the clamp destroys it: (1.2, 0, -1.05) gives m = 0.2 and
      // becomes (1, 0, -1).
      m = std::max(m, std::fabs(c[k]) - 1.0);
      c[k] = std::clamp(c[k], -1.0, 1.0);
    }
  } else if (is_tetrahedron(f)) {
    for (int k = 0; k < 4; ++k) m = std::max(m, std::max(c[k] - 1.0, -c[k]));
    for (int k = 0; k < 3; ++k) c[k] = std::clamp(c[k], 0.0, 1.0);
    // The fourth coordinate is derived again so that the four still sum to 1: (-0.1, 0.4, 0.3,
    // 0.4) gives m = 0.1 and becomes (0, 0.4, 0.3, 0.3).
    c[3] = 1.0 - c[0] - c[1] - c[2];
  } else {
    for (int k = 0; k < 3; ++k) m = std::max(m, std::max(c[k] - 1.0, -c[k]));
    // Pentahedra mix two ranges: c[0] to c[2] run from 0 to 1 over the triangle and c[3] from -1
    // to 1 along the axis.
    m = std::max(m, std::fabs(c[3]) - 1.0);
    for (int k = 0; k < 2; ++k) c[k] = std::clamp(c[k], 0.0, 1.0);
    c[2] = 1.0 - c[0] - c[1];
    c[3] = std::clamp(c[3], -1.0, 1.0);
  }
  return m;
}

int32_t linear_family(int32_t f) {
  return is_tetrahedron(f) ? family_tetl : is_hexahedron(f) ? family_hexl : family_pril;
}

// The elements of bucket b are contents[start[b]] up to, but not including, contents[start[b +
// 1]]; the extra entry of start closes the last bucket.
struct BucketGrid {
  double lo[3] = {}, length[3] = {};
  int32_t n[3] = {1, 1, 1};
  std::vector<int32_t> start;               // buckets + 1
  std::vector<SourceElement> contents;

  int32_t index_along(int axis, double x) const {
    const int32_t i = static_cast<int32_t>(std::floor(n[axis] * (x - lo[axis]) / length[axis]));
    // Positions outside the box fall into the border bucket, so the index is usable for points
    // beyond the grid too.
    return std::clamp(i, 0, n[axis] - 1);
  }
  int32_t bucket_of(const double x[3]) const {
    // The first axis runs fastest: with n = (4, 3, 2), indices (1, 2, 1) give 1 + 4 * (2 + 3 * 1)
    // = 21. build_grid must number buckets the same way.
    return index_along(0, x[0]) + n[0] * (index_along(1, x[1]) + n[1] * index_along(2, x[2]));
  }
};

BucketGrid build_grid(const std::vector<SourceElement>& sources) {
  BucketGrid grid;
  double lo[3] = {1e20, 1e20, 1e20}, hi[3] = {-1e20, -1e20, -1e20};
  // The box spans all nodes of the model, not just those of the source part, because target points
  // are looked up in it as well.
  for (int32_t node = 1; node <= n_nodes; ++node)
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], node_x(node)[k]), hi[k] = std::max(hi[k], node_x(node)[k]);
  const double longest = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  double volume = 1.0;
  for (int k = 0; k < 3; ++k) {
    // The margin is 0.001 of the longest side at both ends. Extents 100, 50 and 0 become 100.2,
    // 50.2 and 0.2, so a flat model still has a volume to divide by.
    grid.lo[k] = lo[k] - 0.001 * longest;
    grid.length[k] = hi[k] - lo[k] + 0.002 * longest;
    if (!(grid.length[k] > 0.0)) grid.length[k] = 1.0;
    volume *= grid.length[k];
  }
  const int32_t s = static_cast<int32_t>(sources.size());
  // Aims at about one bucket per source element with roughly cubic buckets: 1000 elements in 20 x
  // 10 x 5 give c = 1 and 20, 10 and 5 buckets.
  const double c = std::cbrt(s / volume);
  for (int k = 0; k < 3; ++k) grid.n[k] = std::max(1, round_half_away(grid.length[k] * c));
  // Raising thin axes to 1 can overshoot. Eight elements in 10 x 10 x 0.1 start at 9 x 9 x 1, and
  // the largest counts shrink together until 2 x 2 x 1 fits.
  while (int64_t{grid.n[0]} * grid.n[1] * grid.n[2] > s) {
    const int32_t largest = std::max({grid.n[0], grid.n[1], grid.n[2]});
    for (int32_t& count : grid.n)
      if (count == largest) count = std::max(1, count - 1);
    if (grid.n[0] == 1 && grid.n[1] == 1 && grid.n[2] == 1) break;
  }
  const int32_t buckets = grid.n[0] * grid.n[1] * grid.n[2];
  // Two sweeps: count the entries of every bucket, then place them.
  std::vector<int32_t> count(static_cast<size_t>(buckets), 0);
  for (int pass = 1; pass <= 2; ++pass) {
    std::vector<int32_t> fill;
    if (pass == 2) {
      grid.start.assign(static_cast<size_t>(buckets) + 1, 0);
      // Running sums turn counts into offsets: counts 2, 0, 3 give start 0, 2, 2, 5. fill then
      // holds the next free place of each bucket.
      for (int32_t b = 0; b < buckets; ++b) grid.start[static_cast<size_t>(b) + 1] = grid.start[static_cast<size_t>(b)] + count[static_cast<size_t>(b)];
      grid.contents.resize(static_cast<size_t>(grid.start.back()));
      fill.assign(grid.start.begin(), grid.start.end() - 1);
    }
    for (const SourceElement& el : sources) {
      double box[6];
      element_bounding_box(el.element, el.family, box);
      int32_t from[3], to[3];
      // box holds the three lower bounds, then the three upper ones. An element is entered in
      // every bucket its box touches, so contents can be longer than sources.
      for (int k = 0; k < 3; ++k) from[k] = grid.index_along(k, box[k]), to[k] = grid.index_along(k, box[3 + k]);
      for (int32_t iz = from[2]; iz <= to[2]; ++iz)
        for (int32_t iy = from[1]; iy <= to[1]; ++iy)
          for (int32_t ix = from[0]; ix <= to[0]; ++ix) {
            const size_t b = static_cast<size_t>(ix + grid.n[0] * (iy + grid.n[1] * iz));
            if (pass == 1)
              count[b] += 1;
            else
              grid.contents[static_cast<size_t>(fill[b]++)] = el;
          }
    }
  }
  return grid;
}

[[noreturn]] void stop_entry(int32_t entry, const std::string& message) {
  write_screen_lines(std::vector<std::string>{"", "Error in command *REMAP", message, ""}, true);
  set_error_context(command_remap, entry, 2, 1);
  append_input_error_record(command_remap, message);
  exit_program(1);
}

}  // namespace

// Entries run in deck order, and a switch is on only when its field is exactly 1.
void init_remap() {
  for (int32_t entry = 1; entry <= entries_of(command_remap); ++entry) {
    RemapEntry r;
    const int32_t source_id = entry_int(command_remap, entry, 2), target_id = entry_int(command_remap, entry, 3);
    r.source_part = part_u2i(source_id, 0);
    if (r.source_part == 0) input_error(command_remap, entry, 2, 1, message_invalid_part, 1);
    r.target_part = part_u2i(target_id, 0);
    if (r.target_part == 0) input_error(command_remap, entry, 2, 2, message_invalid_part, 1);
    r.velocities = entry_int(command_remap, entry, 4) == 1;
    r.stresses = entry_int(command_remap, entry, 5) == 1;
    r.history = entry_int(command_remap, entry, 6) == 1;
    r.gradients = entry_int(command_remap, entry, 7) == 1;
    // remap_state would return silently without source elements; here the run stops with a message
    // instead.
    if (part_element_count(r.source_part) == 0)
      stop_entry(entry, "The source part " + std::to_string(source_id) + " has no solid elements to map from");
    remap_state(r);
  }
}

// Works in three stages: nodal averages of the source history, the bucket grid, then a sweep over
// the target elements that writes points first and nodes second.
void remap_state(const RemapEntry& r) {
  const int32_t source_type = part_material_type(r.source_part);
  const int32_t source_length = std::max(1, his_length[source_type]);
  // Marks the history positions that are interpolated from nodal averages instead of copied from
  // the nearest point. Positions count from 1, and 0 in his_pos_plastic_strain means there is none
  // to mark.
  std::vector<char> smoothed(max_history + 1, 0);
  if (his_pos_plastic_strain[source_type] != 0) smoothed[static_cast<size_t>(his_pos_plastic_strain[source_type])] = 1;
  if (source_type == material_type_creep) smoothed[2] = 1;

  std::vector<SourceElement> sources;
  for (int32_t f = 1; f <= 9; ++f)
    for (int32_t e = 1; e <= element_count[f]; ++e)
      if (element_part(e, f) == r.source_part) sources.push_back({e, f});
  // Must precede build_grid, which needs at least one element for a sensible bucket size.
  if (sources.empty()) return;

  // Nodal averages of the history values: each corner node takes the value
  // of the integration point nearest to it (the single point of a linear
  // tetrahedron for all four).
  std::vector<double> table(static_cast<size_t>(source_length) * static_cast<size_t>(n_nodes), 0.0);
  std::vector<int32_t> contributions(static_cast<size_t>(n_nodes), 0);
  for (const SourceElement& el : sources) {
    int32_t e = el.element, f = el.family;
    int32_t nodes[max_element_nodes] = {};
    ELEMENT_NODES(&e, &f, nodes);
    for (int32_t k = 0; k < corner_node_count[f]; ++k) {
      int32_t point = 1;
      if (f != family_tetl) {
        double best = 1e300;
        for (int32_t ip = 1; ip <= points_per_element[f]; ++ip) {
          double y[3];
          IP_COORD(&e, &f, &ip, y);
          const double* x = node_x(nodes[k]);
          const double d = (y[0] - x[0]) * (y[0] - x[0]) + (y[1] - x[1]) * (y[1] - x[1]) + (y[2] - x[2]) * (y[2] - x[2]);
          if (d < best) best = d, point = ip;
        }
      }
      const size_t node = static_cast<size_t>(nodes[k] - 1);
      for (int32_t j = 1; j <= source_length; ++j) {
        double value = 0.0;
        element_ip_history_get(e, f, point, j, value);
        // One block of n_nodes values per history position: with 1000 nodes, position 3 at node 25
        // is entry 2 * 1000 + 24 = 2024.
        table[static_cast<size_t>(j - 1) * static_cast<size_t>(n_nodes) + node] += value;
      }
      contributions[node] += 1;
    }
  }
  // Sums become means. Nodes no source element touches have a count of 0; the divisor 1 leaves
  // them at 0.
  for (int32_t j = 1; j <= source_length; ++j)
    for (size_t node = 0; node < static_cast<size_t>(n_nodes); ++node)
      table[static_cast<size_t>(j - 1) * static_cast<size_t>(n_nodes) + node] /= std::max(1, contributions[node]);

  const BucketGrid grid = build_grid(sources);
  for (int32_t tf = 1; tf <= 9; ++tf) {
    for (int32_t te = 1; te <= element_count[tf]; ++te) {
      if (element_part(te, tf) != r.target_part) continue;
      const int32_t target_length = his_length[element_material_type(te, tf)];
      for (int32_t p = 1; p <= points_per_element[tf]; ++p) {
        double x[3];
        IP_COORD(&te, &tf, &p, x);
        const int32_t b = grid.bucket_of(x);
        double best = 1e20, local[4] = {};
        SourceElement near{0, 0};
        int32_t near_point = 0;
        // Searches the elements listed in this one bucket. On equal distances the first point
        // found stays, and local always belongs to the element in near.
        for (int32_t q = grid.start[static_cast<size_t>(b)]; q < grid.start[static_cast<size_t>(b) + 1]; ++q) {
          SourceElement el = grid.contents[static_cast<size_t>(q)];
          for (int32_t ip = 1; ip <= points_per_element[el.family]; ++ip) {
            double y[3];
            IP_COORD(&el.element, &el.family, &ip, y);
            const double d = (y[0] - x[0]) * (y[0] - x[0]) + (y[1] - x[1]) * (y[1] - x[1]) + (y[2] - x[2]) * (y[2] - x[2]);
            if (d < best) {
              best = d;
              near = el;
              near_point = ip;
              locate_in_element(x, el.element, el.family, local);
            }
          }
        }
        // An empty bucket leaves this target point with the state it had; the element's nodes are
        // still handled below.
        if (near.element == 0) continue;
        if (r.stresses) {
          double s[6];
          element_ip_stress_get(near.element, near.family, near_point, s);
          element_ip_stress_set(te, tf, p, s);
        }
        if (r.history) {
          double c[4] = {local[0], local[1], local[2], local[3]};
          clamp_local(near.family, c);
          double shape[8] = {};
          // Interpolation uses corner nodes alone, so a hexq source is evaluated with the eight
          // hexl shape functions.
          element_shape_eval(linear_family(near.family), c, shape);
          int32_t nodes[max_element_nodes] = {};
          ELEMENT_NODES(&near.element, &near.family, nodes);
          // The history positions both materials keep.
          const int32_t common = std::min(target_length, his_length[part_material_type(r.source_part)]);
          // With 5 history values in the target and 12 in the source, positions 1 to 5 are
          // written.
          for (int32_t j = 1; j <= std::min(common, max_history); ++j) {
            double value = 0.0;
            if (smoothed[static_cast<size_t>(j)] != 0 && near.family != family_tetl) {
              for (int32_t k = 0; k < corner_node_count[near.family]; ++k)
                value += shape[k] * table[static_cast<size_t>(j - 1) * static_cast<size_t>(n_nodes) +
                                          static_cast<size_t>(nodes[k] - 1)];
            } else {
              element_ip_history_get(near.element, near.family, near_point, j, value);
            }
            element_ip_history_set(te, tf, p, j, value);
          }
        }
        if (r.gradients) {
          double fd[9];
          element_ip_deformation_gradient(near.element, near.family, near_point, fd);
          element_ip_initial_f_set(te, tf, p, fd);
        }
      }
      if (!r.velocities) continue;
      int32_t target_nodes[max_element_nodes] = {};
      ELEMENT_NODES(&te, &tf, target_nodes);
      for (int32_t k = 0; k < nodes_per_element[tf]; ++k) {
        const int32_t node = target_nodes[k];
        const double* x = node_x(node);
        const int32_t b = grid.bucket_of(x);
        // Candidates must lie less than 10 outside in local coordinates; a node without one keeps
        // its velocity.
        double best = 10.0;
        for (int32_t q = grid.start[static_cast<size_t>(b)]; q < grid.start[static_cast<size_t>(b) + 1]; ++q) {
          SourceElement el = grid.contents[static_cast<size_t>(q)];
          double c[4] = {};
          locate_in_element(x, el.element, el.family, c);
          const double m = clamp_local(el.family, c);
          if (m < best) {
            double shape[max_element_nodes];
            element_shape(c, el.family, shape);
            int32_t nodes[max_element_nodes] = {};
            ELEMENT_NODES(&el.element, &el.family, nodes);
            double v[3] = {};
            // Unlike the history, velocities use all nodes of the source element, mid-side and
            // interior ones included.
            for (int32_t n = 0; n < nodes_per_element[el.family]; ++n)
              for (int i = 0; i < 3; ++i) v[i] += shape[n] * ra[ip_node_velo + 3 * int64_t{nodes[n] - 1} + i];
            for (int i = 0; i < 3; ++i) ra[ip_node_velo + 3 * int64_t{node - 1} + i] = v[i];
            best = m;
          }
          // A measure of exactly 0 means the node lies inside this element, so no other candidate
          // can be better.
          if (best == 0.0) break;
        }
      }
    }
  }
}
