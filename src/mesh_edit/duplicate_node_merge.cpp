#include "mesh_edit/duplicate_node_merge.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/command_codes.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/segment_resize.h"
#include "database/work_arrays.h"
#include "model/parts/node_marking.h"
#include "model/sets/set_records.h"
#include "model/setup_support.h"
#include "database/identifier_maps.h"
#include "numerics/transform_entries.h"
#include "report/input_errors.h"
#include "state/setup_counts.h"

namespace {

constexpr int32_t field_tolerance = 5;
constexpr int32_t entity_part = 6;
constexpr int32_t entity_part_set = 7;
constexpr int32_t entity_all_parts = 100;
// The part-set ID that stands for every part.
constexpr int32_t all_parts_set = -100;

// The user node IDs of the *NODE entries at entry, ascending and each once
// (IDs of 0 and below left out: the node checks report them later). Every
// per-node array below is indexed by position in this list, which keeps
// ID order without a table over the whole ID range.
class NodeIds {
 public:
  NodeIds() {
    const int32_t entries = entries_of(command_node);
    ids_.reserve(static_cast<size_t>(entries));
    for (int32_t i = 1; i <= entries; ++i) {
      const int32_t id = entry_int(command_node, i, 1);
      if (id > 0) ids_.push_back(id);
    }
    std::sort(ids_.begin(), ids_.end());
    ids_.erase(std::unique(ids_.begin(), ids_.end()), ids_.end());
  }
  int32_t size() const { return static_cast<int32_t>(ids_.size()); }
  int32_t id(int32_t index) const { return ids_[static_cast<size_t>(index)]; }
  // Position of a user ID in the list; -1 for an ID no entry defines.
  int32_t index(int32_t id) const {
    const auto at = std::lower_bound(ids_.begin(), ids_.end(), id);
    return at != ids_.end() && *at == id ? static_cast<int32_t>(at - ids_.begin()) : -1;
  }

 private:
  std::vector<int32_t> ids_;
};

// Work data of the command, sized once from the node count at entry.
struct MergeWork {
  std::vector<int32_t> entry_index;   // per entry (0-based): ID position or -1
  std::vector<int32_t> entry_of;      // per ID position: entry (1-based), 0 none
  std::vector<int32_t> target;        // per ID position: survivor position + 1, 0 kept
  std::vector<char> first, second;    // per ID position: entity flags
  std::vector<int32_t> cell_first;    // start of each cell's group, one past the last
  std::vector<int32_t> cell_list;     // entries (1-based), grouped by cell
  std::vector<int32_t> part_list;     // parts of a part set
};

double node_coordinate(int32_t entry, int32_t c) { return entry_real(command_node, entry, 1 + c); }

// The search grid over the padded box of the entries.
struct Grid {
  double low[3] = {0.0, 0.0, 0.0};
  double extent[3] = {0.0, 0.0, 0.0};
  int64_t cells[3] = {1, 1, 1};

  int64_t cell_of(int32_t entry, int c) const {
    const auto k = static_cast<int64_t>((node_coordinate(entry, c) - low[c]) * static_cast<double>(cells[c]) / extent[c]);
    return std::clamp<int64_t>(k, 0, cells[c] - 1);
  }
  int64_t number(int64_t ix, int64_t iy, int64_t iz) const { return ix + cells[0] * (iy + cells[1] * iz); }
};

// Padded bounding box of the n entries and the cell size of a grid of
// about n cells over it.
double box_and_cell_size(int32_t n, Grid& grid) {
  double high[3];
  for (int c = 0; c < 3; ++c) grid.low[c] = high[c] = node_coordinate(1, c);
  for (int32_t i = 2; i <= n; ++i) {
    for (int c = 0; c < 3; ++c) {
      grid.low[c] = std::min(grid.low[c], node_coordinate(i, c));
      high[c] = std::max(high[c], node_coordinate(i, c));
    }
  }
  const double pad = 1.0e-4 * std::max({high[0] - grid.low[0], high[1] - grid.low[1], high[2] - grid.low[2]});
  for (int c = 0; c < 3; ++c) {
    grid.low[c] -= pad;
    grid.extent[c] = high[c] + pad - grid.low[c];
  }
  return std::cbrt(grid.extent[0] * grid.extent[1] * grid.extent[2] / static_cast<double>(static_cast<float>(n)));
}

// Cells per direction: the extent over the cell size, at least 1; while
// there are more cells than entries, each count drops by 2 (not below 1).
void size_grid(int32_t n, double h, Grid& grid) {
  for (int c = 0; c < 3; ++c) {
    const double cells = grid.extent[c] / h;
    grid.cells[c] = cells >= 1.0 ? static_cast<int64_t>(std::min(cells, 2.0e9)) : 1;
  }
  const auto total = [&grid] {
    return static_cast<double>(grid.cells[0]) * static_cast<double>(grid.cells[1]) * static_cast<double>(grid.cells[2]);
  };
  while (total() > n) {
    for (int64_t& m : grid.cells) m = std::max<int64_t>(1, m - 2);
  }
}

// Counting sort of the entries into their cells: each group lists its
// entries in decreasing entry position.
void bin_entries(int32_t n, const Grid& grid, MergeWork& w) {
  const int64_t total = grid.cells[0] * grid.cells[1] * grid.cells[2];
  std::fill(w.cell_first.begin(), w.cell_first.begin() + total + 1, 0);
  const auto cell = [&grid](int32_t entry) {
    return grid.number(grid.cell_of(entry, 0), grid.cell_of(entry, 1), grid.cell_of(entry, 2));
  };
  for (int32_t i = 1; i <= n; ++i) ++w.cell_first[static_cast<size_t>(cell(i) + 1)];
  for (int64_t c = 1; c <= total; ++c) w.cell_first[static_cast<size_t>(c)] += w.cell_first[static_cast<size_t>(c - 1)];
  // Each cell fills from its end down, so later entries come first.
  std::vector<int32_t>& cursor = w.part_list;
  cursor.assign(w.cell_first.begin() + 1, w.cell_first.begin() + total + 1);
  for (int32_t i = 1; i <= n; ++i) w.cell_list[static_cast<size_t>(--cursor[static_cast<size_t>(cell(i))])] = i;
}

// Flags the nodes of the entity (type and ID in integer fields type_field
// and type_field + 1 of entry e) in flags.
void flag_entity(int32_t e, int32_t type_field, const NodeIds& ids, MergeWork& w, std::vector<char>& flags) {
  int32_t type = entry_int(command_merge_duplicated_nodes, e, type_field);
  int32_t id = entry_int(command_merge_duplicated_nodes, e, type_field + 1);
  if (type == entity_all_parts) {
    type = entity_part_set;
    id = all_parts_set;
  }
  std::vector<int32_t>& parts = w.part_list;
  int32_t count = 0;
  if (type == entity_part_set) {
    parts.assign(static_cast<size_t>(std::max(n_parts, 1)), 0);
    int32_t set_id = id;
    part_set_parts(parts, count, set_id, 0);
    if (set_id == -1) input_error(command_merge_duplicated_nodes, e, 1, type_field + 1, message_invalid_part_set, 1);
  } else if (type == entity_part) {
    int32_t node_offset = 0, element_offset = 0, part_offset = 0;
    const int32_t t = entry_int(command_merge_duplicated_nodes, e, 5);
    if (t != 0) transform_get_idata(node_offset, element_offset, part_offset, t);
    parts.assign(1, id + part_offset);
    count = 1;
    if (part_u2i(parts[0], 0) == 0) input_error(command_merge_duplicated_nodes, e, 1, type_field + 1, message_invalid_part, 1);
  } else {
    input_error(command_merge_duplicated_nodes, e, 1, type_field, message_invalid_entity_type, 1);
    return;
  }
  // One walk over the element records flags the nodes of every listed part.
  parts.resize(static_cast<size_t>(std::max(count, 0)));
  std::sort(parts.begin(), parts.end());
  for_each_input_element_node([&](int32_t part, int32_t& node) {
    if (!std::binary_search(parts.begin(), parts.end(), part)) return;
    const int32_t at = ids.index(node);
    if (at >= 0) flags[static_cast<size_t>(at)] = 1;
  });
}

// Sets the merge targets of the first entity's nodes: for each, in ID
// order, the candidates of the 27 cells around it in visiting order; the
// last candidate taken decides.
void search_pairs(const Grid& grid, double tolerance, const NodeIds& ids, MergeWork& w) {
  for (int32_t k = 0; k < ids.size(); ++k) {
    const int32_t p = w.entry_of[static_cast<size_t>(k)];
    if (!w.first[static_cast<size_t>(k)] || p == 0) continue;
    const int64_t home[3] = {grid.cell_of(p, 0), grid.cell_of(p, 1), grid.cell_of(p, 2)};
    int64_t lo[3], hi[3];
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::max<int64_t>(home[c] - 1, 0);
      hi[c] = std::min<int64_t>(home[c] + 1, grid.cells[c] - 1);
    }
    for (int64_t ix = lo[0]; ix <= hi[0]; ++ix) {
      for (int64_t iy = lo[1]; iy <= hi[1]; ++iy) {
        for (int64_t iz = lo[2]; iz <= hi[2]; ++iz) {
          const auto cell = static_cast<size_t>(grid.number(ix, iy, iz));
          for (int32_t j = w.cell_first[cell]; j < w.cell_first[cell + 1]; ++j) {
            const int32_t q = w.cell_list[static_cast<size_t>(j)];
            const int32_t c = w.entry_index[static_cast<size_t>(q - 1)];
            if (q == p || c < 0 || !w.second[static_cast<size_t>(c)]) continue;
            // A pair inside both entities is taken from its larger ID only.
            if (w.first[static_cast<size_t>(c)] && w.second[static_cast<size_t>(k)] && c > k) continue;
            double d = 0.0;
            for (int a = 0; a < 3; ++a) {
              const double x = node_coordinate(q, a) - node_coordinate(p, a);
              d += x * x;
            }
            if (!(std::sqrt(d) < tolerance)) continue;
            // Positions follow ID order, so the larger position is the larger ID.
            const int32_t z = std::max(w.target[static_cast<size_t>(c)], c + 1);
            if (z != k + 1) w.target[static_cast<size_t>(k)] = z;
            if (z != c + 1) w.target[static_cast<size_t>(c)] = z;
          }
        }
      }
    }
  }
}

// Every target becomes the end of its chain. A chain that closes on itself
// (which the pairing rule should not make) ends at its smallest ID.
void resolve_chains(MergeWork& w) {
  const auto n = static_cast<int32_t>(w.target.size());
  for (int32_t k = 0; k < n; ++k) {
    int32_t at = w.target[static_cast<size_t>(k)];
    if (at == 0) continue;
    int32_t steps = 0, smallest = at;
    while (w.target[static_cast<size_t>(at - 1)] != 0 && steps <= n) {
      at = w.target[static_cast<size_t>(at - 1)];
      smallest = std::min(smallest, at);
      ++steps;
    }
    if (steps > n) {
      w.target[static_cast<size_t>(smallest - 1)] = 0;
      at = smallest;
    }
    w.target[static_cast<size_t>(k)] = at == k + 1 ? 0 : at;
  }
}

// The user ID that replaces a node ID, or the ID itself.
int32_t merged_id(int32_t id, const NodeIds& ids, const MergeWork& w) {
  const int32_t at = ids.index(id);
  if (at < 0 || w.target[static_cast<size_t>(at)] == 0) return id;
  return ids.id(w.target[static_cast<size_t>(at)] - 1);
}

// Drops the entries of merged nodes, moving the kept ones up; returns the
// number kept. Kept entries get their boundary code and transformation
// entry rounded; max_node_uid becomes the largest kept ID.
int32_t compact_nodes(int32_t n, const MergeWork& w) {
  const int64_t width = entry_width[command_node][db_kind_r];
  const int64_t ints = ip_ikey[command_node];
  const int64_t reals = ip_rkey[command_node];
  int32_t kept = 0;
  int32_t largest = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t id = ia[ints + i - 1];
    const int32_t at = w.entry_index[static_cast<size_t>(i - 1)];
    if (at >= 0 && w.target[static_cast<size_t>(at)] != 0) continue;
    ++kept;
    largest = std::max(largest, id);
    ia[ints + kept - 1] = id;
    for (int64_t c = 0; c < width; ++c) ra[reals + (kept - 1) * width + c] = ra[reals + (i - 1) * width + c];
    for (int64_t c = 3; c < std::min<int64_t>(width, 5); ++c) {
      double& v = ra[reals + (kept - 1) * width + c];
      v = round_half_away(v);
    }
  }
  max_node_uid = largest;
  return kept;
}

void merge_entry(int32_t e, const NodeIds& ids, MergeWork& w, std::span<int32_t> interface_faces) {
  const int32_t n = entries_of(command_node);
  std::fill(w.entry_of.begin(), w.entry_of.end(), 0);
  std::fill(w.target.begin(), w.target.end(), 0);
  std::fill(w.first.begin(), w.first.end(), 0);
  std::fill(w.second.begin(), w.second.end(), 0);

  Grid grid;
  const double h = box_and_cell_size(n, grid);
  const double tolerance = entry_real(command_merge_duplicated_nodes, e, 1);
  if (tolerance > h) input_error(command_merge_duplicated_nodes, e, 1, field_tolerance, message_tolerance_too_large, 1);
  if (!(tolerance > 0.0)) input_error(command_merge_duplicated_nodes, e, 1, field_tolerance, message_tolerance_too_small, 1);
  size_grid(n, h, grid);
  bin_entries(n, grid, w);
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t at = ids.index(entry_int(command_node, i, 1));
    w.entry_index[static_cast<size_t>(i - 1)] = at;
    if (at >= 0) w.entry_of[static_cast<size_t>(at)] = i;
  }
  flag_entity(e, 1, ids, w, w.first);
  flag_entity(e, 3, ids, w, w.second);

  search_pairs(grid, tolerance, ids, w);
  resolve_chains(w);
  for (int32_t& node : interface_faces)
    if (node != 0) node = merged_id(node, ids, w);
  const int32_t kept = compact_nodes(n, w);
  n_nodes = kept;
  command_count[command_node] = kept;
  for_each_input_element_node([&ids, &w](int32_t, int32_t& node) { node = merged_id(node, ids, w); });
}

}  // namespace

void merge_duplicated_nodes(std::span<int32_t> interface_faces) {
  const int32_t entries = entries_of(command_node);
  if (entries == 0) return;
  const NodeIds ids;
  max_node_uid = ids.size() > 0 ? ids.id(ids.size() - 1) : 0;
  MergeWork w;
  const auto count = static_cast<size_t>(ids.size());
  w.entry_index.assign(static_cast<size_t>(entries), -1);
  w.entry_of.assign(count, 0);
  w.target.assign(count, 0);
  w.first.assign(count, 0);
  w.second.assign(count, 0);
  w.cell_first.assign(static_cast<size_t>(entries) + 1, 0);
  w.cell_list.assign(static_cast<size_t>(entries), 0);
  for (int32_t e = 1; e <= entries_of(command_merge_duplicated_nodes); ++e) {
    set_error_context(command_merge_duplicated_nodes, e, 1, -1);
    merge_entry(e, ids, w, interface_faces);
  }
  // The dropped entries leave the stored records, so that rows appended
  // later follow the kept ones.
  const int64_t removed = entries - entries_of(command_node);
  db_drop_stored(db_slot("ip_ikey", command_node, "i"), removed);
  db_drop_stored(db_slot("ip_rkey", command_node, "r"), removed * entry_width[command_node][db_kind_r]);
}
