// Rebar records and set-up: the sizing pass over *ELEMENT_REBAR and
// *COMPONENT_REBAR, the build pass that numbers the rebar parts and nodes,
// makes the trusses (element rebars, then the grids) and gives their mass
// to the end nodes, and the merging of coincident rebar nodes.
#include "connectors/rebar_setup.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "connectors/rebar_records.h"
#include "database/command_codes.h"
#include "database/element_relations.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "materials/mat_rebar.h"
#include "materials/material_common.h"
#include "materials/material_fields.h"
#include "model/parts/part_tables.h"
#include "model/run_controls.h"
#include "model/sets/set_records.h"
#include "model/setup_support.h"
#include "numerics/curves/curve_table.h"
#include "numerics/transform_entries.h"
#include "report/entity_label.h"
#include "report/input_errors.h"
#include "report/output_file_names.h"
#include "report/output_units.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/coordinate_system_record.h"
#include "state/material_type_codes.h"
#include "state/nodal_state.h"
#include "state/run_control.h"

namespace {

constexpr int32_t rebar_out_unit = 124;
constexpr int32_t rebar_out_entry = 42;

constexpr int32_t warning_rebar_uncoupled = 43;

// One *COMPONENT_REBAR grid: interval counts, extents, target length,
// intermediate nodes per interval and which directions carry bars.
struct Grid {
  // The sign is a switch. A positive value makes bars along the direction, while a negative one
  // still divides the grid but carries no bars. N1 = -3 gives three intervals and four grid points
  // along x, with no x trusses.
  int32_t n[3] = {};   // N1, N2, N3 as given
  int32_t c[3] = {};   // |N|
  double x1[3] = {};   // first corner (local)
  double x2[3] = {};   // second corner (local)
  double e[3] = {};    // extents
  // Zero on input is replaced by the largest extent in read_grid.
  double h = 0.0;
  // Filled from c and h alone, so it can be nonzero for a direction without bars. Test bars before
  // using it.
  int32_t m[3] = {};   // intermediate nodes per interval
  bool bars[3] = {};
  int32_t card = 1;    // the data card in error reports
  std::string title;

  // The product is taken in 64 bits so that three large interval counts cannot overflow it.
  int64_t grid_points() const { return int64_t{c[0] + 1} * (c[1] + 1) * (c[2] + 1); }
  // Intermediate nodes along direction d (0 without bars along it).
  int64_t intermediates(int d) const {
    // Without this test a direction with a negative N would add nodes that no truss uses, because
    // m is set for it too.
    if (!bars[d]) return 0;
    const int a = (d + 1) % 3, b = (d + 2) % 3;
    // m nodes in each of the c intervals of a line, times the number of lines, which is the number
    // of grid points in the plane of the other two directions.
    return int64_t{m[d]} * c[d] * (c[a] + 1) * (c[b] + 1);
  }
  // Must equal the number of add_node calls in build_grid. With extents 4, 1, 0, N = 2, 1, 0 and h
  // = 1, m is 1, 0, 0. That gives 3 * 2 * 1 = 6 grid points and 1 * 2 * 2 * 1 = 4 intermediates
  // along x, so 10 nodes.
  int64_t node_count() const { return grid_points() + intermediates(0) + intermediates(1) + intermediates(2); }
  int64_t truss_count() const {
    int64_t total = 0;
    for (int d = 0; d < 3; ++d) {
      if (!bars[d]) continue;
      const int a = (d + 1) % 3, b = (d + 2) % 3;
      // m intermediate nodes cut an interval into m + 1 trusses. The grid of 10 nodes above has 2
      // * 2 * 1 * 2 = 8 trusses along x and 1 * 1 * 3 * 1 = 3 along y, 11 in all.
      total += int64_t{c[d]} * (c[a] + 1) * (c[b] + 1) * (m[d] + 1);
    }
    return total;
  }
};

// Reads an entry and checks its discretisation (message 94 at the field of
// the offending direction; a negative target length at field 7 of the
// second card).
Grid read_grid(int32_t k) {
  Grid g;
  int32_t has_title = 0;
  g.title = title_or_default(entry_text(command_component_rebar, k, 1, 80), 80, has_title);
  // A title card pushes the data cards down by one, so error reports have to count from here.
  g.card = has_title != 0 ? 2 : 1;
  for (int d = 0; d < 3; ++d) {
    // Integer and real fields are numbered separately: integers 3 to 5 are the interval counts,
    // reals 1 to 6 the two corners and real 7 the target length.
    g.n[d] = entry_int(command_component_rebar, k, 3 + d);
    g.c[d] = std::abs(g.n[d]);
    g.x1[d] = entry_real(command_component_rebar, k, 1 + d);
    g.x2[d] = entry_real(command_component_rebar, k, 4 + d);
    g.e[d] = std::abs(g.x2[d] - g.x1[d]);
    g.bars[d] = g.n[d] > 0;
  }
  // Extent and interval count must be both zero or both nonzero in each direction. This loop
  // reports intervals on a zero extent, the next one an extent without intervals.
  for (int d = 0; d < 3; ++d)
    if (g.e[d] == 0.0 && g.c[d] != 0)
      input_error(command_component_rebar, k, g.card, 3 + d, message_component_discretization, 1);
  for (int d = 0; d < 3; ++d)
    if (g.e[d] > 0.0 && g.c[d] == 0)
      input_error(command_component_rebar, k, g.card, 3 + d, message_component_discretization, 1);
  g.h = entry_real(command_component_rebar, k, 7);
  // A negative target length would give negative node counts.
  if (g.h < 0.0)
    input_error(command_component_rebar, k, g.card + 1, 7, message_component_discretization, 1);
  // With the largest extent as target, the ratio below is at most 1 and is cut to 0, so no
  // interval gets intermediate nodes.
  if (g.h == 0.0) g.h = std::max({g.e[0], g.e[1], g.e[2]});
  // The small subtraction keeps an exact multiple from gaining an extra node. Extent 10, 2
  // intervals and h = 1 give 5 - 1e-6, cut to 4 nodes and so 5 trusses of length 1. With h = 1.5
  // the ratio 3.33 gives 3 nodes and 4 trusses of 1.25. The test on c also avoids a division by
  // zero.
  for (int d = 0; d < 3; ++d)
    g.m[d] = g.c[d] > 0 ? static_cast<int32_t>(std::trunc(g.e[d] / (g.c[d] * g.h) - 1e-6)) : 0;
  return g;
}

// The material values of a rebar part, with its diameter.
struct RebarMaterial {
  // A tauf of 0 means that none was given; init_rebar_truss then puts the field default in its
  // place.
  double rho = 0.0, young = 0.0, c = 0.0, eps0 = 0.0, wc = 0.0, tauf = 0.0, d = 0.0;
  int32_t lcid = 0, bend = 0;
};

// The values of part p for the entry (command, entry, card) that names it:
// " Invalid material type" against the entry, " Please specify rebar
// diameter" against the *PART entry.
RebarMaterial rebar_material(int32_t p, int32_t command, int32_t entry, int32_t card) {
  if (part_material_type(p) != material_type_rebar)
    input_error(command, entry, card, 2, message_invalid_material_type, 1);
  RebarMaterial m;
  const int32_t part_entry = part_command_search(part_i2u(p));
  // The diameter comes from the *PART entry, not from the material. A part without such an entry
  // gets 0 and falls under the same message as a missing diameter.
  m.d = part_entry > 0 ? entry_real(command_part, part_entry, 1) : 0.0;
  if (m.d == 0.0) input_error(command_part, part_entry, 1, 4, message_rebar_diameter_missing, 1);
  const double* prm = ra + ip_mat_parm + mat_parm_width * int64_t{part_material(p) - 1};
  m.rho = slot(prm, slot_density);
  m.young = slot(prm, slot_youngs_modulus);
  // The parameter table holds reals, so the curve number and the bending flag are rounded back to
  // integers.
  m.lcid = round_half_away(slot(prm, rebar::curve));
  m.c = slot(prm, rebar::c);
  m.eps0 = slot(prm, rebar::eps0);
  m.wc = slot(prm, rebar::wc);
  m.tauf = slot(prm, rebar::tauf);
  m.bend = round_half_away(slot(prm, rebar::bend));
  return m;
}

// Takes model node indices counted from 1, not rebar node numbers. Translate those with
// rebar_model_node first.
double node_distance(int32_t a, int32_t b) {
  const double* xa = ra + ip_node_coord + 3 * int64_t{a - 1};
  const double* xb = ra + ip_node_coord + 3 * int64_t{b - 1};
  return std::sqrt((xb[0] - xa[0]) * (xb[0] - xa[0]) + (xb[1] - xa[1]) * (xb[1] - xa[1]) +
                   (xb[2] - xa[2]) * (xb[2] - xa[2]));
}

// Truss t between rebar nodes r1 and r2 of rebar part g.
void make_truss(int32_t t, int32_t r1, int32_t r2, int32_t g, int32_t user_part, const RebarMaterial& m) {
  truss_int(t, truss_iword::end_node_1) = r1;
  truss_int(t, truss_iword::end_node_2) = r2;
  truss_int(t, truss_iword::part) = g;
  // Read from the rebar node records, so both nodes must have been numbered before any truss that
  // uses them is made.
  truss_int(t, truss_iword::end_model_node_1) = rebar_model_node(r1);
  truss_int(t, truss_iword::end_model_node_2) = rebar_model_node(r2);
  truss_int(t, truss_iword::user_part) = user_part;
  // init_rebar_truss writes the default back through its reference argument. The copy keeps the
  // shared material values unchanged.
  double tauf = m.tauf;
  init_rebar_truss(rebar_model_node(r1), rebar_model_node(r2), m.rho, m.young, m.d, m.lcid, m.c, m.eps0, m.wc,
                   tauf, m.bend, t);
}

// Position of the local grid point in the model.
void global_point(int32_t system, int32_t transform, const double local[3], double x[3]) {
  if (system == 0) {
    for (int d = 0; d < 3; ++d) x[d] = local[d];
  } else {
    const double* frame =
        ra + ip_csys_rdat + int64_t{csys_record_width} * (system - 1) - 1;  // frame[k] is word k
    // Starts at the origin of the system and adds each local coordinate times its axis. The axes
    // are stored one after another, so word x_axis + 3 * j + i is component i of axis j.
    for (int i = 0; i < 3; ++i) {
      x[i] = frame[csys_rword::origin + i];
      for (int j = 0; j < 3; ++j) x[i] += local[j] * frame[csys_rword::x_axis + 3 * j + i];
    }
  }
  // The transform acts on the model position, so it has to follow the change out of the local
  // system.
  if (transform != 0) transform_apply_point(x, transform);
}

// Generated nodes and trusses of one grid. `generated` counts the generated
// nodes of the earlier grids; the element-rebar nodes come before them.
struct GridBuild {
  // Generated node G gets model index index_base + G, user ID uid_base + G and rebar node
  // element_rebar_nodes + G. With bases 1000 and 5000 and 20 element-rebar nodes, the third one is
  // model node 1003, user ID 5003 and rebar node 23. The one counter keeps the three numberings in
  // step across all grids.
  int32_t index_base = 0, uid_base = 0, element_rebar_nodes = 0, generated = 0;
};

void build_grid(int32_t k, const Grid& g, int32_t p, int32_t ordinal, GridBuild& b) {
  const int32_t user_part = entry_int(command_component_rebar, k, 2);
  const RebarMaterial material = rebar_material(p, command_component_rebar, k, g.card);
  int32_t system = entry_int(command_component_rebar, k, 6);
  if (system != 0) {
    const int32_t user = system;
    // From here on system is an internal index. An input of 0 skips the lookup and keeps the local
    // coordinates as model coordinates.
    system = csys_u2i(user, 0);
    if (system == 0) input_error(command_component_rebar, k, g.card, 6, message_invalid_csys, 1);
  }
  const int32_t transform = entry_int(command_component_rebar, k, 8);
  // Has to be taken before the first add_node call, which advances the counter. The truss loops
  // below rebuild every node number from it.
  const int32_t first = b.element_rebar_nodes + b.generated;  // rebar node before the grid's first
  auto add_node = [&](const double local[3]) {
    const int32_t G = ++b.generated;
    const int32_t n = b.index_base + G, u = b.uid_base + G, r = b.element_rebar_nodes + G;
    global_point(system, transform, local, ra + ip_node_coord + 3 * int64_t{n - 1});
    ia[ip_node_i2u + n - 1] = u;
    // The table indexed by user ID is filled only when the node map is in its direct form.
    if (node_map_direct()) ia[ip_node_u2i + u - 1] = n;
    rebar_node_int(r, rebar_node_iword::model_node) = n;
    rebar_node_int(r, rebar_node_iword::part) = ordinal;
    rebar_node_count = r;
  };
  const int32_t* c = g.c;
  double step[3];
  // A direction without intervals has a zero extent, so dividing by 1 gives step 0 and avoids 0 /
  // 0.
  for (int d = 0; d < 3; ++d) step[d] = g.e[d] / std::max(1, c[d]);
  // Grid points, i fastest.
  for (int32_t kk = 0; kk <= c[2]; ++kk)
    for (int32_t j = 0; j <= c[1]; ++j)
      for (int32_t i = 0; i <= c[0]; ++i) {
        const double local[3] = {g.x1[0] + i * step[0], g.x1[1] + j * step[1], g.x1[2] + kk * step[2]};
        add_node(local);
      }
  // Intermediate nodes along direction d, on the line (a, b) of the two
  // other directions, outermost first as the numbering gives them.
  int64_t offset[3] = {g.grid_points(), g.grid_points() + g.intermediates(0),
                       g.grid_points() + g.intermediates(0) + g.intermediates(1)};
  // The loop nesting fixes the node numbers, and the truss loops below recompute them by formula.
  // Change the order here and the trusses join the wrong nodes.
  for (int d = 0; d < 3; ++d) {
    if (!g.bars[d]) continue;
    const int a = (d + 1) % 3, bb = (d + 2) % 3;  // x: (y, z); y: (z, x); z: (x, y)
    for (int32_t ob = 0; ob <= c[bb]; ++ob)
      for (int32_t oa = 0; oa <= c[a]; ++oa)
        for (int32_t s = 0; s < c[d]; ++s)
          for (int32_t q = 1; q <= g.m[d]; ++q) {
            int32_t idx[3];
            idx[a] = oa;
            idx[bb] = ob;
            // Only a placeholder that keeps the index defined; the coordinate along d is set
            // separately below.
            idx[d] = 0;
            double local[3];
            for (int e = 0; e < 3; ++e) local[e] = g.x1[e] + idx[e] * step[e];
            // Node q lies q / (m + 1) of the way through interval s. With extent 4, two intervals
            // and m = 1, the node in the second interval is at (1 + 0.5) * 4 / 2 = 2 above the...
            // 3 from the first corner.
            local[d] = g.x1[d] + (s + static_cast<double>(q) / (g.m[d] + 1)) * g.e[d] / c[d];
            add_node(local);
          }
  }
  // Inverse of the grid point loop above: i runs fastest, then j, then kk. It returns a rebar node
  // number, not a model node.
  auto grid_node = [&](int32_t i, int32_t j, int32_t kk) {
    return first + 1 + i + (c[0] + 1) * (j + (c[1] + 1) * kk);
  };
  // Trusses: x bars (k, j, s), y bars (i, k, s), z bars (j, i, s).
  for (int d = 0; d < 3; ++d) {
    if (!g.bars[d]) continue;
    const int a = (d + 1) % 3, bb = (d + 2) % 3;
    for (int32_t ob = 0; ob <= c[bb]; ++ob)
      for (int32_t oa = 0; oa <= c[a]; ++oa)
        for (int32_t s = 0; s < c[d]; ++s) {
          int32_t from[3], to[3];
          from[a] = to[a] = oa;
          from[bb] = to[bb] = ob;
          from[d] = s;
          to[d] = s + 1;
          int32_t previous = grid_node(from[0], from[1], from[2]);
          // Number of intervals generated before this one along d, in the nesting order of the
          // node loop. Each of them took m nodes.
          const int64_t line = int64_t{s} + int64_t{c[d]} * (oa + int64_t{c[a] + 1} * ob);
          for (int32_t q = 1; q <= g.m[d] + 1; ++q) {
            // The last step closes the interval on its far grid point; with m = 0 it is the only
            // step. In the 10-node grid, with first = 0, the x bar at j = 1 and s = 0 has line =
            // 2, so its middle node is 6 + 1 + 2 = 9 and the trusses are 4-9 and 9-5.
            const int32_t next = q <= g.m[d]
                                     ? static_cast<int32_t>(first + offset[d] + q + int64_t{g.m[d]} * line)
                                     : grid_node(to[0], to[1], to[2]);
            make_truss(++rebar_truss_count, previous, next, ordinal, user_part, material);
            previous = next;
          }
        }
  }
  // The echo shows at most 30 characters of the title.
  report_text("  TITLE                       ", std::string_view(g.title).substr(0, 30), 30);
  report_int("  Component ID                ", entry_int(command_component_rebar, k, 1), 30, 10);
  report_int("  Part ID                     ", user_part, 30, 10);
  // Prints the user ID from the input again, since the local variable now holds the internal
  // index.
  report_int("  Coordinate system ID        ", entry_int(command_component_rebar, k, 6), 30, 10);
  // The counts are printed without their sign, so a direction without bars shows the same number
  // as one with bars.
  report_int("  N1                          ", c[0], 30, 10);
  report_int("  N2                          ", c[1], 30, 10);
  report_int("  N3                          ", c[2], 30, 10);
  report_real("  x1                          ", g.x1[0], 30);
  report_real("  y1                          ", g.x1[1], 30);
  report_real("  z1                          ", g.x1[2], 30);
  report_real("  x2                          ", g.x2[0], 30);
  report_real("  y2                          ", g.x2[1], 30);
  report_real("  z2                          ", g.x2[2], 30);
  report_real("  h                           ", g.h, 30);
  report_blank_line();
}

// The part table at the head of "rebar.out": parts in user-ID order.
void write_rebar_part_table(const std::vector<int32_t>& part_marks) {
  if (output_enabled != 1) return;
  if (!open_output_unit(rebar_out_unit, output_file_path(rebar_out_entry), "w")) return;
  std::vector<std::pair<int32_t, int32_t>> by_id;  // (user ID, part index)
  // Only tests for nonzero, because the marks already hold part ordinals when this is called.
  for (int32_t p = 1; p <= n_parts; ++p)
    if (part_marks[static_cast<size_t>(p)] != 0) by_id.emplace_back(part_i2u(p), p);
  // Pairs compare by their first member, so this orders by user ID. The part index goes along to
  // find the title.
  std::sort(by_id.begin(), by_id.end());
  std::vector<std::pair<std::string, int32_t>> titles;
  for (const auto& [id, p] : by_id) {
    // Titles lie in one character array as fixed-width fields, so the view is cut by width and not
    // by a terminator.
    const std::string_view title(ca + ip_part_title + int64_t{part_title_width} * (p - 1), part_title_width);
    titles.emplace_back(entity_label(title, id), id);
  }
  write_title_block(output_units[rebar_out_unit].file, 40, titles);
}

// Selection of *MERGE_DUPLICATED_NODES as a mark per rebar part ordinal.
std::vector<char> merge_selection(int32_t k, int32_t type_field, int32_t id_field) {
  int32_t type = entry_int(command_merge_duplicated_nodes, k, type_field);
  int32_t id = entry_int(command_merge_duplicated_nodes, k, id_field);
  // Type 100 is turned into a part set selection with set -100, whatever the ID field holds.
  if (type == 100) {
    type = 7;
    id = -100;
  }
  int32_t node_offset = 0, element_offset = 0, part_offset = 0;
  const int32_t transform = entry_int(command_merge_duplicated_nodes, k, 5);
  if (transform != 0) transform_get_idata(node_offset, element_offset, part_offset, transform);
  std::vector<int32_t> users;
  if (type == 7) {
    std::vector<int32_t> list(static_cast<size_t>(std::max(n_parts, 1)));
    // The lookup reports an unknown set by changing its set argument to -1, so it works on a copy
    // of id.
    int32_t count = 0, set = id;
    part_set_parts(list, count, set, 0);
    if (set == -1)
      input_error(command_merge_duplicated_nodes, k, 1, id_field, message_invalid_part_set, 1);
    users.assign(list.begin(), list.begin() + count);
  } else if (type == 6) {
    if (part_u2i(id + part_offset, 0) == 0)
      input_error(command_merge_duplicated_nodes, k, 1, id_field, message_invalid_part, 1);
    // The part offset of the transform is added to the ID here just as in the check above, so both
    // refer to the same part.
    users.push_back(id + part_offset);
  } else {
    input_error(command_merge_duplicated_nodes, k, 1, type_field, message_invalid_entity_type, 1);
  }
  // Indexed by rebar part ordinal with slot 0 unused. Selected parts that hold no rebar match no
  // ordinal and drop out.
  std::vector<char> selected(static_cast<size_t>(rebar_part_count) + 1, 0);
  for (int32_t g = 1; g <= rebar_part_count; ++g) {
    const int32_t user = rebar_part_int(g, rebar_part_word::user_part);
    selected[static_cast<size_t>(g)] = std::find(users.begin(), users.end(), user) != users.end();
  }
  return selected;
}

}  // namespace

// Sizing pass: counts rebar nodes, trusses and parts without writing a record, and returns only
// the number of nodes the grids will generate. generate_component_rebar counts again while it
// builds, so both passes must apply the same rules. Without rebar input all three counts are left
// at 0.
int32_t init_rebar_elements() {
  rebar_node_count = rebar_part_count = 0;
  rebar_truss_count = entries_of(command_element_rebar);
  const int32_t grids = entries_of(command_component_rebar);
  if (rebar_truss_count == 0 && grids == 0) return 0;
  std::vector<char> part_mark(static_cast<size_t>(n_parts) + 1, 0), node_mark(static_cast<size_t>(n_nodes) + 1, 0);
  for (int32_t e = 1; e <= rebar_truss_count; ++e) {
    const int32_t part = entry_int(command_element_rebar, e, 2);
    const int32_t p = part_u2i(part, 0);
    if (p == 0) input_error_value(command_element_rebar, e, 1, 2, message_invalid_part, 1, part);
    // Marks rather than counters, so a part or node named by several bars counts once. Bars 1-2
    // and 2-3 need three rebar nodes, not four.
    part_mark[static_cast<size_t>(p)] = 1;
    for (int32_t field = 3; field <= 4; ++field) {
      const int32_t user = entry_int(command_element_rebar, e, field);
      const int32_t n = node_u2i(user, 0);
      if (n == 0)
        input_error_value(command_element_rebar, e, 1, field, message_invalid_node, 1, user);
      node_mark[static_cast<size_t>(n)] = 1;
    }
  }
  rebar_node_count = static_cast<int32_t>(std::count(node_mark.begin(), node_mark.end(), 1));
  // The sums run in 64 bits and go back to the 32-bit counts after the loop.
  int64_t generated = 0, nodes = rebar_node_count, trusses = rebar_truss_count;
  for (int32_t k = 1; k <= grids; ++k) {
    const int32_t p = part_u2i(entry_int(command_component_rebar, k, 2), 0);
    // An unknown part is passed over here and reported by the build pass.
    if (p > 0) part_mark[static_cast<size_t>(p)] = 1;
    const Grid g = read_grid(k);
    // Nodes of element rebars already exist in the model, so they are left out of this sum but
    // included in the next.
    generated += g.node_count();
    nodes += g.node_count();
    trusses += g.truss_count();
  }
  rebar_node_count = static_cast<int32_t>(nodes);
  rebar_truss_count = static_cast<int32_t>(trusses);
  rebar_part_count = static_cast<int32_t>(std::count(part_mark.begin(), part_mark.end(), 1));
  return static_cast<int32_t>(generated);
}

// Fills the record of truss t and also changes shared state: it lowers the connector time step
// limit and adds mass to the model nodes a and b. Calling it twice for one truss would count its
// mass twice. Node coordinates must be final, as the initial length is measured here.
void init_rebar_truss(int32_t a, int32_t b, double rho, double young, double d, int32_t lcid, double c,
                      double eps0, double wc, double& tauf, int32_t bend, int32_t t) {
  const double length = node_distance(a, b);
  if (tauf == 0.0) tauf = field_default(*field_of_slot(rebar::fields, rebar::tauf), 1.0);
  truss_int(t, truss_iword::curve) = lcid;
  truss_int(t, truss_iword::bending) = bend;
  // The constant is pi / 4 to six digits, so a diameter of 10 gives an area of 78.54.
  const double area = 0.785398 * d * d;
  const double mass = rho * area * length;
  truss_real(t, truss_rword::mass) = mass;
  truss_real(t, truss_rword::young) = young;
  truss_real(t, truss_rword::initial_area) = area;
  truss_real(t, truss_rword::diameter) = d;
  truss_real(t, truss_rword::initial_length) = length;
  truss_real(t, truss_rword::length) = length;
  truss_real(t, truss_rword::wc) = wc;
  truss_real(t, truss_rword::bond_strength) = tauf;
  truss_real(t, truss_rword::initial_diameter) = d;
  truss_real(t, truss_rword::c) = c;
  truss_real(t, truss_rword::eps0) = eps0;
  // Inverse of the elastic wave speed sqrt(E / rho). Times the length it gives the time a wave
  // needs to run through the bar, the axial limit on the step.
  const double slowness = std::sqrt(rho / young);
  const double axial = length * slowness;
  // Large enough to drop out of the minimum below when the bar has no bending.
  double bending = 1e20;
  if (bend == 1) {
    const double s = 1.3 * length;
    // Grows with the square of the length, so it governs short, thick bars. With d = 10 and in
    // units of slowness, a length of 10 gives 11.1 against 10 for the axial limit, while a length
    // of 5 gives 3.4 against 5.
    bending = (s * s / d) * std::sqrt((12.0 * d * d + 16.0 * s * s) / (48.0 * s * s + 9.0 * d * d)) * slowness;
  }
  // A running minimum over all trusses; it can only go down here.
  connector_time_step_limit = std::min({connector_time_step_limit, axial, bending});
  // Half the mass goes to each end, added to what the node already carries, so nodes shared by
  // several bars collect a share from each.
  ra[ip_node_mass + a - 1] += 0.5 * mass;
  ra[ip_node_mass + b - 1] += 0.5 * mass;
}

// Build pass. The order matters: part ordinals come first, then the nodes of element rebars, then
// their trusses, then the grids, and the part masses last. Each step reads numbers the one before
// it has stored. index_base and uid_base are the model index and user ID just before the first
// generated node.
void generate_component_rebar(int32_t index_base, int32_t uid_base) {
  const int32_t element_rebars = entries_of(command_element_rebar);
  const int32_t grids = entries_of(command_component_rebar);
  // Restarted because both serve as running numbers while the records are filled.
  rebar_node_count = rebar_truss_count = 0;
  std::vector<int32_t> part_mark(static_cast<size_t>(n_parts) + 1, 0);
  std::vector<int32_t> node_mark(static_cast<size_t>(n_nodes) + 1, 0), node_part(static_cast<size_t>(n_nodes) + 1, 0);
  for (int32_t e = 1; e <= element_rebars; ++e) {
    const int32_t p = part_u2i(entry_int(command_element_rebar, e, 2), 0);
    if (p == 0) input_error(command_element_rebar, e, 1, 2, message_invalid_part, 1);
    part_mark[static_cast<size_t>(p)] = 1;
    for (int32_t field = 3; field <= 4; ++field) {
      const int32_t n = node_u2i(entry_int(command_element_rebar, e, field), 0);
      if (n == 0) input_error(command_element_rebar, e, 1, field, message_invalid_node, 1);
      node_mark[static_cast<size_t>(n)] = 1;
      // A node shared by bars of different parts belongs to the part of the last bar that names
      // it.
      node_part[static_cast<size_t>(n)] = p;
    }
  }
  for (int32_t k = 1; k <= grids; ++k) {
    const int32_t p = part_u2i(entry_int(command_component_rebar, k, 2), 0);
    if (p > 0) part_mark[static_cast<size_t>(p)] = 1;
  }
  rebar_part_count = 0;
  for (int32_t p = 1; p <= n_parts; ++p) {
    if (part_mark[static_cast<size_t>(p)] == 0) continue;
    // The mark changes from a flag to the part's ordinal. If only parts 2 and 5 carry rebar, they
    // become ordinals 1 and 2. Later code reads the ordinal straight from this array.
    part_mark[static_cast<size_t>(p)] = ++rebar_part_count;
    rebar_part_int(rebar_part_count, rebar_part_word::user_part) = part_i2u(p);
  }
  write_rebar_part_table(part_mark);
  for (int32_t n = 1; n <= n_nodes; ++n) {
    if (node_mark[static_cast<size_t>(n)] == 0) continue;
    const int32_t r = ++rebar_node_count;
    // Likewise the node mark now holds the rebar node number, which the truss loop below looks up
    // by model node.
    node_mark[static_cast<size_t>(n)] = r;
    rebar_node_int(r, rebar_node_iword::model_node) = n;
    rebar_node_int(r, rebar_node_iword::part) =
        part_mark[static_cast<size_t>(node_part[static_cast<size_t>(n)])];
  }
  for (int32_t e = 1; e <= element_rebars; ++e) {
    const int32_t user_part = entry_int(command_element_rebar, e, 2);
    const int32_t p = part_u2i(user_part, 0);
    if (p == 0) input_error(command_element_rebar, e, 1, 2, message_invalid_part, 1);
    const RebarMaterial m = rebar_material(p, command_element_rebar, e, 1);
    const int32_t a = node_u2i(entry_int(command_element_rebar, e, 3), 0);
    const int32_t b = node_u2i(entry_int(command_element_rebar, e, 4), 0);
    const int32_t t = ++rebar_truss_count;
    make_truss(t, node_mark[static_cast<size_t>(a)], node_mark[static_cast<size_t>(b)],
               part_mark[static_cast<size_t>(p)], user_part, m);
    // A bar of no length has no strain, no mass and no stable step.
    if (truss_real(t, truss_rword::initial_length) == 0.0)
      input_error(command_element_rebar, e, 1, 4, message_invalid_value, 1);
  }
  report_int("[ COMPONENT REBAR ]", 0, 19, 0);
  report_blank_line();
  GridBuild build;
  build.index_base = index_base;
  build.uid_base = uid_base;
  // Fixed after the element-rebar nodes are numbered and before any grid is built, so generated
  // nodes follow them without a gap.
  build.element_rebar_nodes = rebar_node_count;
  for (int32_t k = 1; k <= grids; ++k) {
    const Grid g = read_grid(k);
    const int32_t p = part_u2i(entry_int(command_component_rebar, k, 2), 0);
    if (p == 0) input_error(command_component_rebar, k, g.card, 2, message_invalid_part, 1);
    build_grid(k, g, p, part_mark[static_cast<size_t>(p)], build);
  }
  for (int32_t t = 1; t <= rebar_truss_count; ++t) {
    // Needs all trusses in place. The same mass goes to the rebar part record and to the model
    // part's own total.
    rebar_part_real(truss_int(t, truss_iword::part), rebar_part_word::mass) +=
        truss_real(t, truss_rword::mass);
    const int32_t p = part_u2i(truss_int(t, truss_iword::user_part), 0);
    if (p > 0)
      ra[ip_part_rdata + int64_t{part_rdata_width} * (p - 1) + part_slot_mass - 1] +=
          truss_real(t, truss_rword::mass);
  }
}

// Reads the host words of the rebar nodes, so it belongs after the coupling search. One coupled
// node is enough to keep its whole part out of the warning.
void warn_uncoupled_rebar() {
  std::vector<char> coupled(static_cast<size_t>(rebar_part_count) + 1, 0);
  for (int32_t r = 1; r <= rebar_node_count; ++r)
    if (rebar_node_int(r, rebar_node_iword::host_element) != 0)
      coupled[static_cast<size_t>(rebar_node_int(r, rebar_node_iword::part))] = 1;
  for (int32_t g = 1; g <= rebar_part_count; ++g) {
    if (coupled[static_cast<size_t>(g)] != 0) continue;
    const int32_t user_part = rebar_part_int(g, rebar_part_word::user_part);
    // Shared by both loops, so a part is reported once, at the first element rebar that names it
    // or, failing that, at its first grid.
    bool named = false;
    for (int32_t e = 1; e <= entries_of(command_element_rebar) && !named; ++e) {
      if (entry_int(command_element_rebar, e, 2) != user_part) continue;
      input_attention(command_element_rebar, e, 1, 2, message_rebar_uncoupled,
                      warning_rebar_uncoupled);
      named = true;
    }
    for (int32_t k = 1; k <= entries_of(command_component_rebar) && !named; ++k) {
      if (entry_int(command_component_rebar, k, 2) != user_part) continue;
      // The grid is read again only to learn whether a title card shifts the data card.
      input_attention(command_component_rebar, k, read_grid(k).card, 2, message_rebar_uncoupled,
                      warning_rebar_uncoupled);
      named = true;
    }
  }
}

// Redirects truss ends from nodes of the first selection to nearby nodes of the second. Rebar
// nodes are not removed or renumbered: a merged node keeps its record and loses its mass. Commands
// run in input order, each on the trusses as the previous one left them.
void merge_duplicated_rebar_nodes() {
  const int32_t commands = entries_of(command_merge_duplicated_nodes);
  const auto R = static_cast<size_t>(rebar_node_count);
  for (int32_t k = 1; k <= commands; ++k) {
    const double tolerance = entry_real(command_merge_duplicated_nodes, k, 1);
    const std::vector<char> first = merge_selection(k, 1, 2);
    const std::vector<char> second = merge_selection(k, 3, 4);
    // In target, 0 means outside the first selection, the node's own number means it stays, and
    // another number is the node it merges into. in2 is nonzero for members of the second
    // selection.
    std::vector<int32_t> target(R + 1, 0), in2(R + 1, 0);
    for (int32_t r = 1; r <= rebar_node_count; ++r) {
      const auto g = static_cast<size_t>(rebar_node_int(r, rebar_node_iword::part));
      if (first[g] != 0) target[static_cast<size_t>(r)] = r;
      if (second[g] != 0) in2[static_cast<size_t>(r)] = r;
    }
    for (int32_t i = 1; i <= rebar_node_count; ++i) {
      if (target[static_cast<size_t>(i)] == 0) continue;
      for (int32_t j = 1; j <= rebar_node_count; ++j) {
        if (j == i || in2[static_cast<size_t>(j)] == 0) continue;
        // Nodes in both selections go from the higher number to the lower.
        if (!(in2[static_cast<size_t>(i)] == 0 || target[static_cast<size_t>(j)] == 0 || j < i)) continue;
        const int32_t ni = rebar_model_node(i), nj = rebar_model_node(j);
        // The comparison is strict, so a tolerance of 0 merges nothing, not even nodes at the same
        // point.
        if (!(node_distance(ni, nj) < tolerance)) continue;
        target[static_cast<size_t>(i)] = j;
        // The mass is moved, not copied, so the sum over the two nodes stays the same.
        ra[ip_node_mass + nj - 1] += ra[ip_node_mass + ni - 1];
        ra[ip_node_mass + ni - 1] = 0.0;
      }
    }
    // Gives nodes outside the first selection themselves as target, so that a chain reaching one
    // of them ends there.
    for (int32_t r = 1; r <= rebar_node_count; ++r)
      if (target[static_cast<size_t>(r)] == 0) target[static_cast<size_t>(r)] = r;
    for (int32_t t = 1; t <= rebar_truss_count; ++t) {
      for (int32_t end = 1; end <= 2; ++end) {
        const int32_t node_word = truss_iword::end_node_1 + end - 1;
        // Targets can point to nodes that were merged themselves. For coincident nodes 1, 2 and 3
        // in both selections, target is 1 for node 2 and 2 for node 3, so an end at 3 goes through
        // 2 to 1.
        int32_t r = truss_int(t, node_word);
        // A chain ends at a node that is its own target: every link goes to
        // a lower number or out of the first selection, so it has no cycle;
        // the bound only guards the loop.
        for (int32_t steps = 0; target[static_cast<size_t>(r)] != r && steps <= rebar_node_count; ++steps)
          r = target[static_cast<size_t>(r)];
        // The rebar node and the model node of an end are stored separately and have to change
        // together.
        truss_int(t, node_word) = r;
        truss_int(t, truss_iword::end_model_node_1 + end - 1) = rebar_model_node(r);
      }
      // A truss whose two ends were merged into one node has no length.
      if (truss_int(t, truss_iword::end_node_1) == truss_int(t, truss_iword::end_node_2))
        input_error(command_merge_duplicated_nodes, k, 1, 5, message_invalid_value, 1);
    }
  }
}
