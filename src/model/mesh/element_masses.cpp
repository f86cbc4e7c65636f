#include "model/mesh/element_masses.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "database/element_families.h"
#include "database/history_tables.h"
#include "database/identifier_maps.h"
#include "database/element_relations.h"
#include "database/face_queries.h"
#include "database/history_access.h"
#include "database/integration_point_state.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "maths/ip_volume_scales.h"
#include "model/mesh/element_keywords.h"
#include "model/mesh/element_layout.h"
#include "model/mesh/lumping_weights.h"
#include "model/parts/part_tables.h"
#include "numerics/curves/curve_table.h"
#include "state/expression_state.h"
#include "state/material_type_codes.h"
#include "state/setup_counts.h"
#include "report/attention.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"

namespace {

constexpr int32_t warning_bad_aspect_ratio = 5;
// 3 / (4 pi): the radius of a sphere of volume v is cbrt(this x v).
constexpr double sphere_radius_factor = 0.238732414637843;
constexpr double radius_scale = 0.7;

// IDs shown on the screen at most; the attention file lists them all.
constexpr size_t inverted_ids_shown = 80;

// Families whose elements of no volume stop the run rather than being listed.
constexpr bool volume_is_fatal(int32_t f) {
  return f == family_tetq || f == family_priq || f == family_pric;
}

// Reports message 145 against the element's keyword and entry (its file and
// line); fatal 1 ends the run.
void report_jacobian(int32_t user_id, int32_t fatal) {
  const int64_t u2k = element_u2k_record(element_slot(user_id));
  const int32_t keyword = ia[u2k + 1];
  const int32_t code = keyword == family_shell ? shell_keyword_code : family_keyword_code[keyword];
  input_error(code, ia[u2k], 0, 0, message_negative_jacobian, fatal);
}

void stop_on_jacobian(int32_t user_id) { report_jacobian(user_id, 1); }

// Solid elements found with a point volume or a volume of zero or less (not
// a number included): the deformable ones, failed from the start, and those
// of rigid parts, whose mass and inertia they would falsify.
struct InvertedElements {
  std::vector<int32_t> failed;
  std::vector<int32_t> rigid;
};

void add_to_node(int32_t node, double mass, double volume) {
  ra[ip_node_mass + node - 1] += mass;
  ra[ip_node_rad + 3 * (static_cast<int64_t>(node) - 1)] += volume;
}

void solid_masses(int32_t f, std::vector<uint8_t>& flagged, InvertedElements& inverted) {
  const FamilySegments& seg = family_segments[f];
  const int32_t points = points_per_element[f];
  const FamilyWeights& w = lumping_weights(f);
  // The point volumes carry the rule's stored four- or five-digit weights
  // and points; the mass takes the full-precision ones, so that it is
  // density times volume to round-off.
  double to_full[max_element_points];
  for (int32_t p = 0; p < points; ++p) to_full[p] = ip_exact_volume_scale(f, p + 1);
  for (int32_t k = 1; k <= element_count[f]; ++k) {
    const int32_t u = ia[*seg.i2u + k - 1];
    const auto slot = static_cast<size_t>(element_slot(u));
    const double rho = element_density(k, f);
    double volume = 0.0;
    bool point_inverted = false;
    for (int32_t p = 0; p < points; ++p) {
      const double v = ra[*seg.volume + static_cast<int64_t>(k - 1) * points + p];
      if (!(v > 0.0)) {
        flagged[slot] = 1;
        element_fail_set_guarded(k, f, 1);
        point_inverted = true;
      }
      volume += v * to_full[p];
    }
    // A volume that is not a number counts as none.
    if (!(volume > 0.0)) {
      if (volume_is_fatal(f)) stop_on_jacobian(u);
      flagged[slot] = 1;
      // An inverted element carries no mass: a negative one would take
      // mass (and nodal volume) from its neighbours' nodes.
      volume = 0.0;
    }
    if (point_inverted || volume == 0.0)
      (element_material_type(k, f) == material_type_rigid ? inverted.rigid : inverted.failed).push_back(u);
    const double mass = volume * rho;
    ra[*seg.mass + k - 1] = mass;
    for (int32_t j = 1; j <= family_faces[f]; ++j) {
      const double area = ra[ip_face_area + element_face(j, k, f) - 1];
      if (0.001 * volume > area * std::sqrt(area)) flagged[slot] = 1;
    }
    // The nodal volume is the weight times the element volume; taken from
    // the volume itself, not from mass over density, so that a massless
    // material gives no 0 / 0.
    const int64_t nodes = element_node_slot(k, f);
    for (int32_t i = 0; i < nodes_per_element[f]; ++i) {
      const int32_t node = ia[nodes + i];
      if (node > 0) add_to_node(node, w[static_cast<size_t>(i)] * mass, w[static_cast<size_t>(i)] * volume);
    }
  }
}

void shell_masses() {
  for (int32_t s = 1; s <= n_shells; ++s) {
    const int64_t nodes = ip_shell_node + 4 * (static_cast<int64_t>(s) - 1);
    double x[4][3];
    for (int32_t i = 0; i < 4; ++i) {
      for (int32_t c = 0; c < 3; ++c) x[i][c] = ra[ip_node_coord + 3 * (static_cast<int64_t>(ia[nodes + i]) - 1) + c];
    }
    double a[3], b[3];
    for (int32_t c = 0; c < 3; ++c) a[c] = x[2][c] - x[0][c], b[c] = x[3][c] - x[1][c];
    const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const double area = 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const int32_t part = ia[ip_shell_pid + s - 1];
    const double thickness = ra[ip_part_rdata + int64_t{part_rdata_width} * (part - 1) + part_slot_thickness - 1];
    const double volume = thickness * area;
    const int32_t material = part_material(part);
    const double rho = material > 0 ? ra[ip_mat_parm + 100 * (static_cast<int64_t>(material) - 1)] : 0.0;
    ra[ip_shell_volume + s - 1] = volume;
    const double mass = rho * volume;
    ra[ip_shell_mass + s - 1] = mass;
    if (ra[ip_face_area + element_face(1, s, family_shell) - 1] <= 0.0) {
      stop_on_jacobian(ia[ip_shell_i2u + s - 1]);
    }
    const bool triangle = ia[nodes + 2] == ia[nodes + 3];
    for (int32_t i = 0; i < (triangle ? 3 : 4); ++i) {
      ra[ip_node_mass + ia[nodes + i] - 1] += triangle ? mass / 3.0 : 0.25 * mass;
    }
  }
}

void list_flagged(const std::vector<uint8_t>& flagged) {
  std::vector<int32_t> ids;
  for (size_t u = 1; u < flagged.size(); ++u) {
    if (flagged[u] != 0) ids.push_back(element_slot_user_id(static_cast<int64_t>(u)));
  }
  if (ids.empty() || output_enabled == 0) return;
  const std::string title = "List of elements with bad aspect ratio or negative volume:";
  attention_int(title, 0, static_cast<int32_t>(title.size()), 0);
  attention_blank_line();
  for (size_t at = 0; at < ids.size(); at += 8) {
    std::string line;
    for (size_t i = at; i < std::min(at + 8, ids.size()); ++i) line += pad_left(std::to_string(ids[i]), 10);
    attention_text(line, "", static_cast<int32_t>(line.size()), 0);
  }
  attention_blank_line();
  warning_flags[warning_bad_aspect_ratio] = 1;
}

}  // namespace

// The elements of rigid parts with no volume stop the run, each reported at
// its card; the failed deformable ones are listed on the screen and in the
// run report and counted for the closing lines.
void report_inverted(InvertedElements& inverted) {
  std::sort(inverted.rigid.begin(), inverted.rigid.end());
  for (size_t i = 0; i < inverted.rigid.size(); ++i)
    report_jacobian(inverted.rigid[i], i + 1 == inverted.rigid.size() ? 1 : 0);
  std::vector<int32_t>& ids = inverted.failed;
  elements_inverted_at_setup = static_cast<int32_t>(ids.size());
  if (ids.empty()) return;
  std::sort(ids.begin(), ids.end());
  std::vector<std::string> lines;
  lines.push_back(std::to_string(ids.size()) +
                  (ids.size() == 1 ? " element has" : " elements have") +
                  " a volume of zero or less (inverted) and fails from the start:");
  const size_t shown = std::min(ids.size(), inverted_ids_shown);
  for (size_t at = 0; at < shown; at += 8) {
    std::string line;
    for (size_t i = at; i < std::min(at + 8, shown); ++i) line += pad_left(std::to_string(ids[i]), 10);
    lines.push_back(line);
  }
  if (shown < ids.size())
    lines.push_back("... and " + std::to_string(ids.size() - shown) + " more (all in the attention file)");
  lines.push_back("");
  write_screen_lines(lines, true);
}

void element_masses_and_quality_check() {
  std::vector<uint8_t> flagged(static_cast<size_t>(element_map_slots()) + 1, 0);
  for (int32_t f = 1; f <= 9; ++f) {
    for (int32_t k = 1; k <= element_count[f]; ++k) element_density_init(k, f);
  }
  InvertedElements inverted;
  for (int32_t f = 1; f <= 9; ++f) solid_masses(f, flagged, inverted);
  report_inverted(inverted);
  shell_masses();
  double largest = 0.0;
  for (int32_t n = 1; n <= n_nodes; ++n) largest = std::max(largest, ra[ip_node_mass + n - 1]);
  const double least = least_nodal_mass_ratio * largest;
  for (int32_t n = 1; n <= n_nodes; ++n) {
    double& mass = ra[ip_node_mass + n - 1];
    mass = std::max(mass, least);
    double& rad = ra[ip_node_rad + 3 * (static_cast<int64_t>(n) - 1)];
    rad = radius_scale * std::cbrt(sphere_radius_factor * rad);
  }
  list_flagged(flagged);
}

void element_density_init(int32_t e, int32_t f) {
  if (!is_solid_family(f) && f != family_shell) return;
  const int32_t material = element_material(e, f);
  if (material_type_of(material) != material_type_jc_field) return;

  const int64_t nodes = is_solid_family(f)
                            ? *family_segments[f].node + static_cast<int64_t>(e - 1) * nodes_per_element[f]
                            : ip_shell_node + static_cast<int64_t>(e - 1) * shell_nodes;
  const int32_t c = element_corner_count(f);
  double centre[3] = {0.0, 0.0, 0.0};
  for (int32_t k = 0; k < c; ++k) {
    const int32_t node = ia[nodes + k];
    if (node == 0) continue;  // still counts in the divisor
    for (int d = 0; d < 3; ++d) centre[d] += ra[ip_node_coord + 3 * static_cast<int64_t>(node - 1) + d];
  }
  for (int d = 0; d < 3; ++d) {
    centre[d] /= static_cast<double>(c);
    // Both coordinate triples of the function evaluator: (x, y, z), (X, Y, Z).
    evaluation_context().cell[cell_x + d] = centre[d];
    evaluation_context().cell[cell_X + d] = centre[d];
  }

  double value = 0.0;
  const int32_t reference = ia[ip_mat_fcn + static_cast<int64_t>(material - 1) * 100];
  if (reference != 0) {
    load_curve(reference, 0.0, value);
  } else {
    value = ra[ip_mat_parm + static_cast<int64_t>(material - 1) * 100];
  }
  element_density_store(e, f, value);
}
