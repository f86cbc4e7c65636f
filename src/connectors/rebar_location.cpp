// Location of the rebar nodes in their host solid elements through a
// uniform grid of element boxes, and the bending set-up of the rebar nodes
// (neighbours along a bending bar and the reference kink angle).
#include "connectors/rebar_location.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "connectors/rebar_records.h"
#include "database/element_families.h"
#include "database/element_queries.h"
#include "database/element_relations.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "model/geometry/entity_selection.h"
#include "model/run_controls.h"
#include "model/split_groups.h"
#include "numerics/curves/curve_table.h"
#include "state/family_codes.h"
#include "state/nodal_state.h"

namespace {

// Share of a cell by which a point outside the box still counts as inside:
// a node on (or a rounding error beyond) the box's faces takes the last cell
// rather than none.
constexpr double box_margin = 1e-3;

// Element numbers restart in each family, so only the pair identifies an element.
struct Candidate {
  int32_t element, family;
};

// Uniform grid in compressed form: the elements of all cells stand in one array, and start gives
// each cell's slice. An element is entered in every cell its box touches, so looking up a point
// needs one cell only.
struct LocationGrid {
  double origin[3] = {}, length[3] = {}, cell[3] = {};
  int32_t count[3] = {1, 1, 1};
  std::vector<int32_t> start;  // cell b's entries: start[b - 1] .. start[b] - 1 (0-based)
  std::vector<Candidate> entries;

  // Numbers run from 1 with the first axis fastest: counts 5 and 4 with idx {3, 2, 2} give 3 + 5 +
  // 20 = 28. All three indices must be in range; a 0 from index_of must be caught before.
  int64_t cell_number(const int32_t idx[3]) const {
    return idx[0] + int64_t{count[0]} * (idx[1] - 1) + int64_t{count[0]} * count[1] * (idx[2] - 1);
  }
  // Cell index (1-based) of a coordinate that lies in the box, clamped to
  // 1..count; 0 when it lies outside.
  int32_t index_of(int axis, double x) const {
    const double u = (x - origin[axis]) / cell[axis];
    // With 10 cells, u = 10.0005 passes and is clamped to cell 10, while u = 10.01 gives 0. The
    // negated form also turns away a NaN.
    if (!(u >= -box_margin && u <= count[axis] + box_margin)) return 0;
    return std::clamp(static_cast<int32_t>(std::floor(u)) + 1, 1, count[axis]);
  }
  // For element boxes, which lie within the grid: a coordinate on the upper face would give count
  // + 1 and is brought back to the last cell. Unlike index_of it has no result for "outside".
  int32_t range_index(int axis, double x) const {
    const double u = std::floor((x - origin[axis]) / cell[axis]) + 1.0;
    return static_cast<int32_t>(std::clamp(u, 1.0, static_cast<double>(count[axis])));
  }
};

const double* node_x(int32_t n) { return ra + ip_node_coord + 3 * int64_t{n - 1}; }

// Relies on ELEMENT_NODES listing the corner nodes first. The opposite starting values make the
// first corner set both limits.
void corner_box(int32_t e, int32_t f, double low[3], double high[3]) {
  int32_t nodes[64];
  ELEMENT_NODES(&e, &f, nodes);
  for (int d = 0; d < 3; ++d) {
    low[d] = 1e300;
    high[d] = -1e300;
  }
  for (int32_t k = 0; k < corner_node_count[f]; ++k) {
    const double* x = node_x(nodes[k]);
    for (int d = 0; d < 3; ++d) {
      low[d] = std::min(low[d], x[d]);
      high[d] = std::max(high[d], x[d]);
    }
  }
}

// Solid elements of families 1 to 9 whose corner nodes are all flagged by mark_entity_nodes; one
// unflagged corner excludes the element.
std::vector<Candidate> candidates() {
  std::vector<int32_t> marks(static_cast<size_t>(n_nodes), 0);
  int32_t type = entity_all_parts, id = all_parts_set;
  mark_entity_nodes(marks, type, id, 0);
  std::vector<Candidate> list;
  for (int32_t f = 1; f <= 9; ++f)
    for (int32_t e = 1; e <= element_count[f]; ++e) {
      int32_t nodes[64];
      ELEMENT_NODES(&e, &f, nodes);
      bool all = true;
      for (int32_t k = 0; k < corner_node_count[f] && all; ++k) all = marks[static_cast<size_t>(nodes[k] - 1)] != 0;
      if (all) list.push_back({e, f});
    }
  return list;
}

// The grid over the candidates' nodes: at most n_nodes cells and 5 n_nodes
// entries, the cell counts scaled down by 0.9 until the entries fit.
LocationGrid build_grid(const std::vector<Candidate>& list) {
  LocationGrid g;
  double low[3] = {1e300, 1e300, 1e300}, high[3] = {-1e300, -1e300, -1e300};
  // Six values per element, low corner then high corner, kept because the counting and filling
  // passes below both need them.
  std::vector<double> boxes(6 * list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    double* b = boxes.data() + 6 * i;
    corner_box(list[i].element, list[i].family, b, b + 3);
    for (int d = 0; d < 3; ++d) {
      low[d] = std::min(low[d], b[d]);
      high[d] = std::max(high[d], b[3 + d]);
    }
  }
  const double N = std::max(n_nodes, 1);
  int32_t first[3];
  for (int d = 0; d < 3; ++d) {
    g.origin[d] = low[d];
    g.length[d] = high[d] - low[d];
  }
  const double volume = g.length[0] * g.length[1] * g.length[2];
  // Edge of a cube that would cut the box into about N cells. A box of 10 x 10 x 10 with N = 1000
  // gives c = 1 and 11 cells per axis; 1331 is too many, so the loop below lowers all three equal
  // counts to 10. A flat box has no volume and gets a single cell.
  const double c = volume > 0.0 ? std::cbrt(volume / N) : 0.0;
  for (int d = 0; d < 3; ++d) first[d] = c > 0.0 ? static_cast<int32_t>(std::floor(g.length[d] / c)) + 1 : 1;
  while (double(first[0]) * first[1] * first[2] > N) {
    const int32_t largest = std::max({first[0], first[1], first[2]});
    for (int d = 0; d < 3; ++d)
      if (first[d] == largest) first[d] = std::max(1, first[d] - 1);
    if (largest == 1) break;
  }
  // Elements much larger than a cell are entered many times, so the entries can exceed their limit
  // although the cells do not. Each round coarsens the grid and counts again; a single cell is
  // accepted whatever its total, which ends the loop.
  for (double s = 1.0;; s *= 0.9) {
    for (int d = 0; d < 3; ++d) {
      g.count[d] = std::max(1, static_cast<int32_t>(std::floor(first[d] * s)));
      // A box without extent along an axis has one cell of any size there.
      g.cell[d] = g.length[d] > 0.0 ? g.length[d] / g.count[d] : 1.0;
    }
    const int64_t cells = int64_t{g.count[0]} * g.count[1] * g.count[2];
    std::vector<int32_t> counts(static_cast<size_t>(cells) + 1, 0);
    int64_t total = 0;
    // Counting and filling both go through this visitor, so they meet exactly the same cells; if
    // they differed, the filling would run into a neighbouring cell's slice.
    auto each_cell = [&](size_t i, auto&& visit) {
      const double* b = boxes.data() + 6 * i;
      int32_t lo[3], hi[3];
      for (int d = 0; d < 3; ++d) {
        lo[d] = g.range_index(d, b[d]);
        hi[d] = g.range_index(d, b[3 + d]);
      }
      int32_t idx[3];
      for (idx[2] = lo[2]; idx[2] <= hi[2]; ++idx[2])
        for (idx[1] = lo[1]; idx[1] <= hi[1]; ++idx[1])
          for (idx[0] = lo[0]; idx[0] <= hi[0]; ++idx[0]) visit(g.cell_number(idx));
    };
    for (size_t i = 0; i < list.size(); ++i)
      each_cell(i, [&](int64_t b) {
        ++counts[static_cast<size_t>(b)];
        ++total;
      });
    if (total > 5 * int64_t{n_nodes} && cells > 1) continue;
    // Running sum of the counts: cells with 2, 0 and 3 entries give start = 0, 2, 2, 5. Slot 0 of
    // counts stays unused because cell numbers begin at 1.
    g.start.assign(static_cast<size_t>(cells) + 1, 0);
    for (int64_t b = 1; b <= cells; ++b)
      g.start[static_cast<size_t>(b)] = g.start[static_cast<size_t>(b - 1)] + counts[static_cast<size_t>(b)];
    // Each cell is filled from its end, so the element entered last is
    // tried first.
    std::vector<int32_t> fill(g.start.begin() + 1, g.start.end());
    g.entries.assign(static_cast<size_t>(total), Candidate{0, 0});
    for (size_t i = 0; i < list.size(); ++i)
      each_cell(i, [&](int64_t b) { g.entries[static_cast<size_t>(--fill[static_cast<size_t>(b - 1)])] = list[i]; });
    return g;
  }
}

}  // namespace

// The order of an element does not matter, only its shape. Prisms keep three area coordinates in
// local[0] to local[2] and zeta in local[3]; hexahedra leave local[3] out of the test. A family
// not listed contains nothing.
bool rebar_host_contains(int32_t family, const double local[4]) {
  switch (family) {
    case family_hexl:
    case family_hexq:
    case family_hexc:
      return std::max({std::abs(local[0]), std::abs(local[1]), std::abs(local[2])}) <= 1.00001;
    case family_tetl:
    case family_tetq:
    case family_tetc:
      return std::min({local[0], local[1], local[2], local[3]}) >= -1e-5;
    case family_pril:
    case family_priq:
    case family_pric:
      return std::min({local[0], local[1], local[2]}) >= -1e-5 && std::abs(local[3]) <= 1.00001;
    default:
      return false;
  }
}

// Looks up the cell of each rebar node and takes the first element there that contains it. A node
// on a face shared by two elements thus goes to the one tried first, which is the later one in the
// candidate list.
void couple_rebar_to_solids() {
  const std::vector<Candidate> list = candidates();
  // Without candidates the box limits in build_grid would keep their 1e300 starting values, and no
  // meaningful grid could be made.
  if (list.empty()) return;
  const LocationGrid g = build_grid(list);
  for (int32_t r = 1; r <= rebar_node_count; ++r) {
    const double* p = node_x(rebar_model_node(r));
    int32_t idx[3];
    bool inside = true;
    for (int d = 0; d < 3 && inside; ++d) inside = (idx[d] = g.index_of(d, p[d])) != 0;
    if (!inside) continue;
    const int64_t b = g.cell_number(idx);
    for (int32_t k = g.start[static_cast<size_t>(b - 1)]; k < g.start[static_cast<size_t>(b)]; ++k) {
      const Candidate c = g.entries[static_cast<size_t>(k)];
      double local[4] = {0.0, 0.0, 0.0, 0.0};
      locate_in_element(p, c.element, c.family, local);
      if (!rebar_host_contains(c.family, local)) continue;
      // Host and found element, and both sets of local coordinates, start out equal;
      // rebar_node_slip reports no slip as long as the coordinates agree.
      rebar_node_int(r, rebar_node_iword::host_element) =
          rebar_node_int(r, rebar_node_iword::found_element) = c.element;
      rebar_node_int(r, rebar_node_iword::host_family) =
          rebar_node_int(r, rebar_node_iword::found_family) = c.family;
      rebar_node_int(r, rebar_node_iword::host_part) = element_part(c.element, c.family);
      for (int32_t w = 0; w < 4; ++w)
        rebar_node_real(r, rebar_node_rword::local + w) =
            rebar_node_real(r, rebar_node_rword::found_local + w) = local[w];
      break;
    }
  }
}

// The sine alone cannot tell an angle from its supplement, so the dot product decides. Directions
// 60 degrees apart give asin = 60 and a positive dot product, hence a kink of 120 degrees; 135
// degrees apart gives 45. A neighbour at the same position has a zero direction and gives 0.
double rebar_kink_angle(const double u_in[3], const double w_in[3]) {
  double u[3], w[3];
  auto unit = [](const double* a, double* b) {
    const double l = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    for (int d = 0; d < 3; ++d) b[d] = l > 0.0 ? a[d] / l : 0.0;
  };
  unit(u_in, u);
  unit(w_in, w);
  const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
  // Rounding can lift the sine of a right angle slightly above 1, for which asin would return NaN.
  const double s = std::clamp(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), -1.0, 1.0);
  double theta = std::asin(s);
  if (u[0] * w[0] + u[1] * w[1] + u[2] * w[2] > 0.0) theta = 3.141592653589793 - theta;
  return theta;
}

double rebar_yield_at(int32_t curve, double strain) {
  // A bar without a yield curve stays elastic.
  return curve > 0 ? load_curve_value(curve, strain) : 1e20;
}

// Three passes in fixed order: collect neighbours and bar data from the trusses, clear the nodes
// that do not have exactly two neighbours, then measure the angle at those left.
void init_rebar_bending() {
  // Enters b in a's first free slot. A third bar finds both slots taken and sets the first to -1;
  // further bars leave it there, since -1 is not free either.
  auto link = [](int32_t a, int32_t b) {
    if (rebar_node_int(a, rebar_node_iword::bend_neighbour_1) == 0) {
      rebar_node_int(a, rebar_node_iword::bend_neighbour_1) = b;
    } else if (rebar_node_int(a, rebar_node_iword::bend_neighbour_2) == 0) {
      rebar_node_int(a, rebar_node_iword::bend_neighbour_2) = b;
    } else {
      rebar_node_int(a, rebar_node_iword::bend_neighbour_1) = -1;
    }
  };
  // Indexed by rebar node number, slot 0 unused; it limits the clean-up to nodes that a bending
  // truss has reached.
  std::vector<char> touched(static_cast<size_t>(rebar_node_count) + 1, 0);
  for (int32_t t = 1; t <= rebar_truss_count; ++t) {
    if (truss_int(t, truss_iword::bending) == 0) continue;
    const int32_t a = truss_int(t, truss_iword::end_node_1),
                  b = truss_int(t, truss_iword::end_node_2);
    const double y = rebar_yield_at(truss_int(t, truss_iword::curve), 0.0);
    // Where two bars meet, the truss with the higher number overwrites the other's values.
    for (int32_t r : {a, b}) {
      rebar_node_real(r, rebar_node_rword::bend_young) = truss_real(t, truss_rword::young);
      rebar_node_real(r, rebar_node_rword::bend_yield) = y;
      rebar_node_real(r, rebar_node_rword::bend_diameter) = truss_real(t, truss_rword::diameter);
      touched[static_cast<size_t>(r)] = 1;
    }
    link(a, b);
    link(b, a);
  }
  for (int32_t r = 1; r <= rebar_node_count; ++r) {
    if (touched[static_cast<size_t>(r)] == 0) continue;
    // In a chain a-b-c the ends have one neighbour each and are cleared, while b keeps a and c. A
    // node where three or more bars meet carries -1 and is cleared too.
    if (rebar_node_int(r, rebar_node_iword::bend_neighbour_1) == -1 ||
        rebar_node_int(r, rebar_node_iword::bend_neighbour_2) == 0)
      rebar_node_int(r, rebar_node_iword::bend_neighbour_1) =
          rebar_node_int(r, rebar_node_iword::bend_neighbour_2) = 0;
  }
  // Must follow the clean-up: a leftover -1 would pass the test for 0 and be used as a rebar node
  // number.
  for (int32_t r = 1; r <= rebar_node_count; ++r) {
    const int32_t p = rebar_node_int(r, rebar_node_iword::bend_neighbour_1),
                  q = rebar_node_int(r, rebar_node_iword::bend_neighbour_2);
    if (p == 0 || q == 0) continue;
    const double* x = node_x(rebar_model_node(r));
    const double* xp = node_x(rebar_model_node(p));
    const double* xq = node_x(rebar_model_node(q));
    const double u[3] = {xp[0] - x[0], xp[1] - x[1], xp[2] - x[2]};
    const double w[3] = {xq[0] - x[0], xq[1] - x[1], xq[2] - x[2]};
    rebar_node_real(r, rebar_node_rword::kink_angle) = rebar_kink_angle(u, w);
  }
}
