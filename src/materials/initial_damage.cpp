/*
 * Sets the starting scatter of a model: damage drawn at random in a volume or on exterior faces,
 * damage from a user function, and random yield stress factors by part. The init routines read
 * their command entries from the work arrays, find the elements concerned and store values at
 * their points. The random ones can then smooth over a radius: centroids go into a bucket grid,
 * and a point takes the largest damage, or the smallest yield factor, found near it. Draws come
 * from one shared sequence, so the order of commands, elements and points decides the values.
 */
#include "materials/initial_damage.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "database/element_families.h"
#include "database/element_queries.h"
#include "database/element_relations.h"
#include "database/face_queries.h"
#include "database/history_access.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "state/split_counts.h"
#include "input/card_reader.h"
#include "input/usage.h"
#include "materials/material_common.h"
#include "model/geometry/entity_selection.h"
#include "model/sets/set_records.h"
#include "numerics/curves/curve_table.h"
#include "state/expression_state.h"
#include "numerics/expression/parameters.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/run_control.h"

namespace {

constexpr int32_t report_label_width = 30;

// Entries count from 1 and lie back to back; width word 0 of a command is its integer count, word
// 1 its real count.
const int32_t* entry_ints(int32_t code, int32_t entry) {
  return ia + ip_ikey[code] + (entry - 1) * entry_width[code][0];
}
const double* entry_reals(int32_t code, int32_t entry) {
  return ra + ip_rkey[code] + (entry - 1) * entry_width[code][1];
}

// Draw points of the random commands: the corner count of the shape.
constexpr int32_t draw_points[10] = {0, 1, 8, 4, 8, 4, 8, 6, 6, 6};

// An element as its number within its family and the family number, both counted from 1.
struct ElementRef {
  int32_t e, f;
};

std::string label(std::string_view text) {
  return pad_right(std::string("  ") + std::string(text), report_label_width);
}

// Input error codes of an entity a command names that does not exist.
constexpr int32_t message_unknown_entity(int32_t type) {
  switch (type) {
    case entity_part: return 1;
    case entity_part_set: return 2;
    case entity_geometry_set: return 89;
    default: return 5;  // geometry
  }
}

// The elements of a damage command's entity (material, part, part set,
// geometry set or geometry): the elements of families 1..9 whose every node
// is a node of the entity.
std::vector<ElementRef> select_elements(int32_t code, int32_t entry, int32_t type, int32_t id) {
  std::vector<ElementRef> selected;
  if (type != entity_material && type != entity_part && type != entity_part_set && type != entity_geometry_set &&
      type != entity_geometry)
    input_error(code, entry, 1, 1, message_invalid_entity_type, 1);
  std::vector<int32_t> marked(static_cast<size_t>(std::max(n_nodes, 0)), 0);
  // The call works on copies because an entity that does not exist comes back as -1, while the
  // message still needs the type as it was given.
  int32_t marked_type = type, entity = id;
  mark_entity_nodes(marked, marked_type, entity, 0);
  if (entity == -1) input_error(code, entry, 1, 2, message_unknown_entity(type), 1);
  int32_t nodes[max_element_nodes];
  for (int32_t f = 1; f <= 9; ++f)
    for (int32_t e = 1; e <= element_count[f]; ++e) {
      ELEMENT_NODES(&e, &f, nodes);
      bool all = true;
      // The range test protects the index into marked: an element with a node number of 0 or above
      // n_nodes is left out.
      for (int32_t k = 0; k < nodes_per_element[f] && all; ++k)
        all = nodes[k] >= 1 && nodes[k] <= n_nodes && marked[static_cast<size_t>(nodes[k] - 1)] != 0;
      if (all) selected.push_back({e, f});
    }
  return selected;
}

// The plain mean of the corner nodes; further nodes of a higher-order element do not count.
void centroid(const ElementRef& r, double c[3]) {
  int32_t nodes[max_element_nodes];
  ELEMENT_NODES(&r.e, &r.f, nodes);
  const int32_t n = corner_node_count[r.f];
  c[0] = c[1] = c[2] = 0.0;
  for (int32_t k = 0; k < n; ++k)
    for (int i = 0; i < 3; ++i) c[i] += ra[ip_node_coord + 3 * static_cast<int64_t>(nodes[k] - 1) + i];
  for (int i = 0; i < 3; ++i) c[i] /= n;
}

// The bucket grid of the radius filter over the centroids of the grid
// elements.
struct BucketGrid {
  double lo[3] = {}, width[3] = {};
  int32_t n[3] = {1, 1, 1};
  // members holds positions in the grid list, cell after cell. Those of cell c run from start[c]
  // to start[c + 1] - 1, so start has one entry more than there are cells.
  std::vector<int32_t> start, members;

  // Cell index (0-based) of a coordinate on axis i; a grid of no extent on
  // an axis has one cell there.
  int32_t index(int i, double x) const {
    if (!(width[i] > 0.0)) return 0;
    return std::clamp(static_cast<int32_t>((x - lo[i]) / width[i]), 0, n[i] - 1);
  }
  // Axis 0 runs fastest: with 4, 3 and 2 cells on the axes, cell (1, 2, 1) has the number 1 + 4 *
  // (2 + 3 * 1) = 21.
  int32_t cell(int32_t a, int32_t b, int32_t c) const { return a + n[0] * (b + n[1] * c); }

  // Needs at least one element, since the mean cell volume divides by m; the callers skip the
  // filter for an empty list.
  void build(const std::vector<ElementRef>& grid, double largest_r) {
    const size_t m = grid.size();
    std::vector<double> cx(3 * m);
    double hi[3] = {-1e300, -1e300, -1e300};
    for (int i = 0; i < 3; ++i) lo[i] = 1e300;
    for (size_t g = 0; g < m; ++g) {
      centroid(grid[g], &cx[3 * g]);
      for (int i = 0; i < 3; ++i) {
        lo[i] = std::min(lo[i], cx[3 * g + i]);
        hi[i] = std::max(hi[i], cx[3 * g + i]);
      }
    }
    double length[3], largest = 0.0;
    for (int i = 0; i < 3; ++i) largest = std::max(largest, hi[i] - lo[i]);
    for (int i = 0; i < 3; ++i) {
      // The margin gives a flat layer of elements a small thickness, so the box volume below does
      // not vanish. When all centroids coincide the margin is 0 too, the widths stay 0 and the
      // grid is a single cell.
      lo[i] -= 0.001 * largest;
      hi[i] += 0.001 * largest;
      length[i] = hi[i] - lo[i];
    }
    // The edge of a cube that holds one element on average, raised to the largest radius when that
    // is greater. The edge is then fitted to the box: a length of 10 with h = 3 gives 3 + 1 = 4
    // cells of 2.5.
    const double h = std::max(std::cbrt(length[0] * length[1] * length[2] / static_cast<double>(m)),
                              largest_r);
    for (int i = 0; i < 3; ++i) {
      n[i] = (h > 0.0 && length[i] > 0.0) ? static_cast<int32_t>(length[i] / h) + 1 : 1;
      width[i] = length[i] / n[i];
    }
    const int32_t cells = n[0] * n[1] * n[2];
    start.assign(static_cast<size_t>(cells) + 1, 0);
    std::vector<int32_t> of(m);
    for (size_t g = 0; g < m; ++g) {
      of[g] = cell(index(0, cx[3 * g]), index(1, cx[3 * g + 1]), index(2, cx[3 * g + 2]));
      // A counting sort: the counts are kept one slot up, so that the running sum turns them into
      // first positions. Three cells with 2, 0 and 1 elements end with start = 0, 2, 2, 3.
      ++start[static_cast<size_t>(of[g]) + 1];
    }
    for (int32_t c = 0; c < cells; ++c) start[static_cast<size_t>(c) + 1] += start[static_cast<size_t>(c)];
    members.assign(m, 0);
    // The filling advances a copy, because start must keep the first positions for the later
    // searches.
    std::vector<int32_t> fill(start.begin(), start.end() - 1);
    for (size_t g = 0; g < m; ++g) members[static_cast<size_t>(fill[static_cast<size_t>(of[g])]++)] = static_cast<int32_t>(g);
  }
};

double distance(const double a[3], const double b[3]) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

// The radius filter: for every target point (grid element, point) the
// extreme value (largest when take_max, else smallest) of the candidate
// points within its radius. value(g, k) reads a point's current value.
template <typename Value, typename Radius, typename Window, typename Allowed>
std::vector<double> radius_filter(const std::vector<ElementRef>& grid,
                                  const std::vector<std::pair<int32_t, int32_t>>& targets,
                                  double largest_r, bool take_max, Value value, Radius radius,
                                  Window window, Allowed allowed) {
  // Results are gathered apart from the values they are read from, and the callers write them back
  // after the return. Writing inside the loop would let later targets pick up filtered values and
  // spread an extreme beyond its radius.
  BucketGrid buckets;
  buckets.build(grid, largest_r);
  std::vector<double> result(targets.size());
  for (size_t t = 0; t < targets.size(); ++t) {
    // g counts from 0 in the grid list, k from 1 in the element.
    const auto [g, k] = targets[t];
    const ElementRef& target = grid[static_cast<size_t>(g)];
    double x[3];
    IP_COORD(&target.e, &target.f, &k, x);
    // Starting from the point's own value means a maximum never lowers it and a minimum never
    // raises it; a point without a more extreme neighbour keeps what it has.
    double best = value(g, k);
    int32_t lo[3], hi[3];
    window(buckets, g, x, lo, hi);
    const double r = radius(g);
    for (int32_t c = lo[2]; c <= hi[2]; ++c)
      for (int32_t b = lo[1]; b <= hi[1]; ++b)
        for (int32_t a = lo[0]; a <= hi[0]; ++a) {
          const int32_t cell = buckets.cell(a, b, c);
          for (int32_t m = buckets.start[static_cast<size_t>(cell)];
               m < buckets.start[static_cast<size_t>(cell) + 1]; ++m) {
            const int32_t cand = buckets.members[static_cast<size_t>(m)];
            if (!allowed(g, cand)) continue;
            const ElementRef& ce = grid[static_cast<size_t>(cand)];
            for (int32_t kk = 1; kk <= points_per_element[ce.f]; ++kk) {
              const double v = value(cand, kk);
              // The value is tested before the coordinates are fetched, as a candidate that cannot
              // improve on best needs no distance.
              if (take_max ? !(v > best) : !(v < best)) continue;
              double y[3];
              IP_COORD(&ce.e, &ce.f, &kk, y);
              if (distance(x, y) <= r) best = v;
            }
          }
        }
    result[t] = best;
  }
  return result;
}

// Cell windows: the damage command's k - 1 .. k + 4 per axis (cells counted
// from 1), the others the 3 x 3 x 3 block around the element's own cell.
void wide_window(const BucketGrid& b, const double x[3], int32_t lo[3], int32_t hi[3]) {
  // In cells counted from 0 the window is k - 2 to k + 3, cut to the grid: of 10 cells, k = 4
  // searches 2 to 7 and k = 0 searches 0 to 3. The clamps also take care of a point lying outside
  // the box of the centroids.
  for (int i = 0; i < 3; ++i) {
    const int32_t k = b.width[i] > 0.0 ? static_cast<int32_t>((x[i] - b.lo[i]) / b.width[i]) : 0;
    lo[i] = std::clamp(k - 1, 1, b.n[i]) - 1;
    hi[i] = std::clamp(k + 4, 1, b.n[i]) - 1;
  }
}
void block_window(const BucketGrid& b, const ElementRef& r, int32_t lo[3], int32_t hi[3]) {
  double c[3];
  // The block is centred on the element's centroid and not on the point, so all points of an
  // element search the same cells.
  centroid(r, c);
  for (int i = 0; i < 3; ++i) {
    const int32_t k = b.index(i, c[i]);
    lo[i] = std::max(0, k - 1);
    hi[i] = std::min(b.n[i] - 1, k + 1);
  }
}

// A curve ID of 0 means no curve and passes through as 0; an ID that is not found is an input
// error.
int32_t convert_curve(int32_t code, int32_t entry, int32_t id) {
  if (id == 0) return 0;
  const int32_t index = curve_u2i(id, 0);
  if (index == 0) input_error(code, entry, 1, 7, 10, 1);
  return index;
}

// Smooths the damage of the target points over radius r (window picks the
// grid cells searched around a point) and writes the filtered values back,
// with the yield stress of curve cid (0: none) at the new damage.
template <typename Window>
void filter_damage_points(const std::vector<ElementRef>& grid,
                          const std::vector<std::pair<int32_t, int32_t>>& targets, double r,
                          int32_t cid, Window window) {
  auto value = [&](int32_t g, int32_t k) {
    return element_ip_damage_get(grid[static_cast<size_t>(g)].e, grid[static_cast<size_t>(g)].f, k);
  };
  const std::vector<double> result = radius_filter(
      grid, targets, r, true, value, [&](int32_t) { return r; }, window,
      [](int32_t, int32_t) { return true; });
  for (size_t t = 0; t < targets.size(); ++t) {
    const ElementRef& el = grid[static_cast<size_t>(targets[t].first)];
    const int32_t k = targets[t].second;
    // The difference is added to bring the damage to the filtered value: a point at 0.2 with a
    // result of 0.5 receives 0.3.
    element_ip_damage_add(el.e, el.f, k, result[t] - element_ip_damage_get(el.e, el.f, k));
    if (cid != 0) element_ip_yield_stress_put(el.e, el.f, k, load_curve_value(cid, result[t]));
  }
}

}  // namespace

// The damage falls from d_max at x = 1 towards 0 as x gets smaller, and a larger volume v moves it
// towards d_max. With a * v = 1, b = 1, d_max = 1 and x = 0.9 the sum is 0.368 + 0.105 = 0.473 and
// the damage 0.748; at x = 0.5 the sum exceeds 1, the result is negative and is cut to 0. b must
// be above 0.
double random_damage_draw(double v, double a, double b, double d_max) {
  const float x = random_draw();
  // The logarithm of 0 is infinite; the cut value 0 is returned directly.
  if (x == 0.0f) return 0.0;
  const double log_x = std::log(x);  // single-precision logarithm
  return std::max(0.0, -std::log(std::exp(-b * d_max) + b * (-log_x) / (a * v)) / b);
}

// A Weibull draw whose factor drops as the point's volume grows. With a = 1, b = 2 and x = 0.5 a
// volume of 1 gives the square root of 0.693, 0.833, and a volume of 4 gives half of that, before
// the limits apply.
double yield_factor_draw(double v, double a, double b, double f_min, double f_max) {
  const float x = random_draw();
  // A draw of 0 would give a factor of 0 (no yield stress): it is clamped
  // like every other draw.
  const double raw = x == 0.0f ? 0.0 : a * std::pow(-std::log(1.0 - x) / v, 1.0 / b);
  // The lower limit is applied last, so f_min wins if the two limits cross.
  return std::max(f_min, std::min(f_max, raw));
}

void init_damage_random() {
  const int32_t code = command_initial_damage_random;
  bool titled = false;
  for (int32_t i = 1; i <= command_count[code]; ++i) {
    const int32_t* ints = entry_ints(code, i);
    const double* reals = entry_reals(code, i);
    // The curve is looked up before the test for an inactive command, so an unknown ID is reported
    // even when the command does nothing.
    const int32_t cid = convert_curve(code, i, ints[2]);
    const double a = reals[0], b = reals[1], d_max = reals[2], r = reals[3];
    // With A or D_max at 0 the command is skipped before anything is drawn, which leaves the
    // random sequence of the later commands unchanged.
    if (a == 0.0 || d_max == 0.0) continue;
    // B <= 0 divides by zero or takes the logarithm of a negative sum.
    if (!(b > 0.0)) input_error(code, i, 1, 4, 171, 1);
    random_seed_once();
    const std::vector<ElementRef> selected = select_elements(code, i, ints[0], ints[1]);
    std::vector<ElementRef> grid;
    for (const ElementRef& el : selected) {
      if (r != 0.0) grid.push_back(el);
      // The element's volume is split evenly over its draw points, whatever their real shares are.
      const double v = ELEMENT_VOLUME(&el.e, &el.f) / draw_points[el.f];
      for (int32_t k = 1; k <= draw_points[el.f]; ++k) {
        const double d = random_damage_draw(v, a, b, d_max);
        element_ip_damage_add(el.e, el.f, k, d);
        if (cid != 0) element_ip_yield_stress_put(el.e, el.f, k, load_curve_value(cid, d));
      }
    }
    // Smoothing waits until the whole selection has its draws, since the maximum around a point
    // may come from an element drawn later.
    if (r != 0.0 && !grid.empty()) {
      std::vector<std::pair<int32_t, int32_t>> targets;
      for (size_t g = 0; g < grid.size(); ++g)
        for (int32_t k = 1; k <= points_per_element[grid[g].f]; ++k)
          targets.emplace_back(static_cast<int32_t>(g), k);
      filter_damage_points(grid, targets, r, cid,
                           [](const BucketGrid& bg, int32_t, const double x[3], int32_t lo[3],
                              int32_t hi[3]) { wide_window(bg, x, lo, hi); });
    }
    if (!titled && i == 1) {
      report_int("[ INITIAL DAMAGE RANDOM ]", 0, 25, 0);
      report_blank_line();
      titled = true;
    }
    report_int(label("COMMAND ID"), i, report_label_width, 10);
    report_text(label("Entity type"), entity_type_name(ints[0]), report_label_width);
    report_int(label("Entity ID"), ints[1], report_label_width, 10);
    report_real(label("A"), a, report_label_width);
    report_real(label("B"), b, report_label_width);
    report_real(label("D_max"), d_max, report_label_width);
    report_real(label("R"), r, report_label_width);
    report_int(label("cid"), cid, report_label_width, 10);
    report_blank_line();
  }
}

void init_damage_surface_random() {
  const int32_t code = command_initial_damage_surface;
  for (int32_t i = 1; i <= command_count[code]; ++i) {
    const int32_t* ints = entry_ints(code, i);
    const double* reals = entry_reals(code, i);
    const int32_t cid = convert_curve(code, i, ints[2]);
    const double s = reals[0], m = reals[1], d_max = reals[2], r = reals[3];
    if (s == 0.0 || d_max == 0.0) continue;
    if (random_seeded == 0) {
      random_seed_once();
    }
    // Four numbers are drawn and dropped for each active command. This shifts the sequence, so
    // removing or moving it changes the damage of all draws that follow.
    for (int n = 0; n < 4; ++n) random_draw();
    const std::vector<ElementRef> selected = select_elements(code, i, ints[0], ints[1]);
    // Node numbers index this array directly from 1, hence the extra slot.
    std::vector<uint8_t> node_marked(static_cast<size_t>(n_nodes) + 1, 0);
    int32_t nodes[max_element_nodes];
    for (const ElementRef& el : selected) {
      ELEMENT_NODES(&el.e, &el.f, nodes);
      for (int32_t k = 0; k < nodes_per_element[el.f]; ++k) node_marked[static_cast<size_t>(nodes[k])] = 1;
    }
    // A face counts when it is exterior, has no partner in the split table and has all its corners
    // on nodes of the selection.
    auto face_marked = [&](int32_t face) {
      if (face < 1 || ia[ip_face_ext + face - 1] == 0) return false;
      if (n_split_groups != 0 && ia[ip_split_face_neigh + face - 1] != 0) return false;
      const int32_t* corners = ia + ip_face_1 + 6 * static_cast<int64_t>(face - 1);
      for (int c = 0; c < 4; ++c) {
        // A triangular face has 0 as its fourth corner; its third corner is tested again instead.
        const int32_t nd = corners[c] != 0 ? corners[c] : corners[2];
        if (nd < 1 || nd > n_nodes || node_marked[static_cast<size_t>(nd)] == 0) return false;
      }
      return true;
    };
    std::vector<ElementRef> grid;
    std::vector<std::pair<int32_t, int32_t>> targets;
    for (int32_t f = 1; f <= 9; ++f)
      for (int32_t e = 1; e <= element_count[f]; ++e) {
        // The loop visits all elements and not just the selected ones: what decides is whether a
        // point borders a marked face.
        bool borders = false;
        std::vector<int32_t> bordering;
        for (int32_t k = 1; k <= draw_points[f]; ++k) {
          int32_t faces[3] = {0, 0, 0};
          double areas[3] = {0, 0, 0};
          ip_external_face_area(e, f, k, faces, areas);
          double g = 0.0;
          bool any = false;
          for (int j = 0; j < 3; ++j) {
            if (!face_marked(faces[j])) continue;
            const float x = random_draw();
            // The damage is 1 minus a Weibull strength, so a larger face area gives more damage.
            // With s = 0.5, m = 2 and x = 0.5 an area of 1 gives 1 - 0.5 * 0.833 = 0.584 and an
            // area of 4 gives 0.792, before the limits 0 and d_max.
            double d = x == 1.0f ? 0.0 : 1.0 - s * std::pow(-std::log(1.0 - x) / areas[j], 1.0 / m);
            d = std::clamp(d, 0.0, d_max);
            // A point on an edge or corner of the body can border up to three marked faces; each
            // has its own draw and the largest damage counts.
            g = any ? std::max(g, d) : d;
            any = true;
          }
          if (!any) continue;
          borders = true;
          bordering.push_back(k);
          if (g != 0.0) element_ip_damage_add(e, f, k, g);
          // The yield stress is stored even for a damage of 0, so bordering points follow the
          // curve from its start.
          if (cid != 0) element_ip_yield_stress_put(e, f, k, load_curve_value(cid, g));
        }
        if (borders && r != 0.0) {
          // Only bordering points are targets, but the other points of these elements still serve
          // as candidates in the search.
          grid.push_back({e, f});
          for (int32_t k : bordering) targets.emplace_back(static_cast<int32_t>(grid.size()) - 1, k);
        }
      }
    if (r != 0.0 && !grid.empty()) {
      filter_damage_points(grid, targets, r, cid,
                           [&](const BucketGrid& bg, int32_t g, const double*, int32_t lo[3],
                               int32_t hi[3]) { block_window(bg, grid[static_cast<size_t>(g)], lo, hi); });
    }
  }
}

void init_damage_function() {
  const int32_t code = command_initial_damage_function;
  for (int32_t i = 1; i <= command_count[code]; ++i) {
    const int32_t* ints = entry_ints(code, i);
    // A function is required: 0 names none.
    const int32_t fid = curve_u2i(ints[2], 0);
    if (fid == 0) input_error(code, i, 1, 7, 10, 1);
    const std::vector<ElementRef> selected = select_elements(code, i, ints[0], ints[1]);
    EvaluationContext& context = evaluation_context();
    for (const ElementRef& el : selected)
      for (int32_t k = 1; k <= points_per_element[el.f]; ++k) {
        double x[3];
        IP_COORD(&el.e, &el.f, &k, x);
        // The function reads the position from the evaluation context, so the cells must be set
        // before the curve call below; its own argument is a constant 0. Both spellings of a
        // coordinate get the same value.
        context.cell[cell_x] = context.cell[cell_X] = x[0];
        context.cell[cell_y] = context.cell[cell_Y] = x[1];
        context.cell[cell_z] = context.cell[cell_Z] = x[2];
        element_ip_damage_add(el.e, el.f, k, load_curve_value(fid, 0.0));
      }
    if (i == 1) {
      report_int("[ INITIAL DAMAGE FUNCTION ]", 0, 27, 0);
      report_blank_line();
    }
    report_int(label("COMMAND ID"), i, report_label_width, 10);
    report_text(label("Entity type"), entity_type_name(ints[0]), report_label_width);
    report_int(label("Entity ID"), ints[1], report_label_width, 10);
    report_int(label("fid"), ints[2], report_label_width, 10);
    report_blank_line();
  }
}

void init_yield_stress_random() {
  const int32_t code = command_initial_yield_stress_random;
  const int32_t count = command_count[code];
  if (count == 0) return;
  // The entry of a part: the first whose part or part set holds it.
  std::vector<int32_t> set_parts(static_cast<size_t>(std::max(n_parts, 1)), 0);
  // Entries are tried in command order and the first match wins, so a part named twice follows the
  // earlier command. A return of 0 means that no command covers the part.
  auto entry_of = [&](int32_t part) {
    const int32_t part_id = part_i2u(part);
    for (int32_t i = 1; i <= count; ++i) {
      const int32_t* ints = entry_ints(code, i);
      if (ints[0] == entity_part) {
        if (part_u2i(ints[1], 0) == 0) input_error(code, i, 1, 2, message_unknown_entity(entity_part), 1);
        if (ints[1] == part_id) return i;
      } else if (ints[0] == entity_part_set) {
        int32_t members = 0, set_id = ints[1];
        // The set number is passed as a copy because it comes back as -1 for an unknown set; only
        // the first members words of set_parts are valid afterwards.
        part_set_parts(set_parts, members, set_id, 0);
        if (set_id == -1) input_error(code, i, 1, 2, message_unknown_entity(entity_part_set), 1);
        if (std::find(set_parts.begin(), set_parts.begin() + members, part_id) != set_parts.begin() + members)
          return i;
      } else {
        input_error(code, i, 1, 1, message_invalid_entity_type, 1);
      }
    }
    return 0;
  };
  // The search runs once per part (-1: not searched yet).
  std::vector<int32_t> entry_by_part(static_cast<size_t>(std::max(n_parts, 0)) + 1, -1);
  std::vector<ElementRef> grid;
  std::vector<double> radii;
  std::vector<int32_t> parts;
  for (int32_t f = 1; f <= 9; ++f)
    for (int32_t e = 1; e <= element_count[f]; ++e) {
      const int32_t part = element_part(e, f);
      int32_t& known = entry_by_part[static_cast<size_t>(part)];
      if (known < 0) known = entry_of(part);
      const int32_t i = known;
      if (i == 0) continue;
      const double* reals = entry_reals(code, i);
      const double a = reals[0], b = reals[1], f_min = reals[2];
      // An upper limit of 0 means none and is replaced by a value too large to act.
      const double f_max = reals[3] == 0.0 ? 1e20 : reals[3], r = reals[4];
      // An element joins the smoothing even when a is 0; its stored factors are then filtered
      // without a new draw.
      if (r != 0.0) {
        grid.push_back({e, f});
        radii.push_back(r);
        parts.push_back(part);
      }
      if (a != 0.0) {
        random_seed_once();
        for (int32_t k = 1; k <= points_per_element[f]; ++k)
          element_ip_yield_stress_put(e, f, k, yield_factor_draw(IP_VOLUME(&e, &f, &k), a, b, f_min, f_max));
      }
    }
  if (grid.empty()) return;
  std::vector<std::pair<int32_t, int32_t>> targets;
  double largest_r = 0.0;
  for (size_t g = 0; g < grid.size(); ++g) {
    // The largest radius sizes the cells of the one grid that all commands share, while the
    // distance test uses the radius of the target's own command.
    largest_r = std::max(largest_r, radii[g]);
    for (int32_t k = 1; k <= points_per_element[grid[g].f]; ++k)
      targets.emplace_back(static_cast<int32_t>(g), k);
  }
  auto value = [&](int32_t g, int32_t k) {
    return element_ip_yield_stress_get(grid[static_cast<size_t>(g)].e, grid[static_cast<size_t>(g)].f, k);
  };
  auto window = [&](const BucketGrid& bg, int32_t g, const double*, int32_t lo[3], int32_t hi[3]) {
    block_window(bg, grid[static_cast<size_t>(g)], lo, hi);
  };
  // Takes the smallest factor within the radius, so weak points spread. Candidates of another part
  // are refused, which keeps the scatter of one part out of its neighbour even where they touch.
  const std::vector<double> result = radius_filter(
      grid, targets, largest_r, false, value, [&](int32_t g) { return radii[static_cast<size_t>(g)]; },
      window, [&](int32_t g, int32_t c) { return parts[static_cast<size_t>(g)] == parts[static_cast<size_t>(c)]; });
  for (size_t t = 0; t < targets.size(); ++t) {
    const ElementRef& el = grid[static_cast<size_t>(targets[t].first)];
    element_ip_yield_stress_put(el.e, el.f, targets[t].second, result[t]);
  }
}
