#include "mesh_edit/mesh_smoothing.h"

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "database/command_codes.h"
#include "database/element_families.h"
#include "database/element_relations.h"
#include "database/face_queries.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/split_copies.h"
#include "state/family_codes.h"
#include "state/split_counts.h"
#include "input/usage.h"
#include "mesh_edit/face_distribution.h"
#include "mesh_edit/smoothing_settings.h"
#include "mesh_edit/surface_curving.h"
#include "mesh_edit/surface_geometry.h"
#include "model/geometry/entity_selection.h"
#include "model/geometry/geometry_selection.h"
#include "model/parts/part_tables.h"
#include "model/setup_support.h"
#include "numerics/coordinate_systems.h"
#include "numerics/curves/record_text.h"
#include "state/mesh_counts.h"
#include "database/element_topology.h"
#include "maths/vector_routines.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"

namespace {

constexpr int32_t title_length = 160;
constexpr int32_t entity_all = 100, entity_part_set = 7, all_parts = -100;
constexpr double degrees_to_radians = 3.141592653589793 / 180.0;
// 180 / 3.141592, the factor of the reported edge sharpness.
constexpr double radians_to_degrees = 57.29579143313326;

// Whether the node lies on the external surface; a node of a split group
// does when any node of the group's records does.
bool on_surface(int32_t node) {
  if (n_split_groups > 0) {
    const int32_t group = ia[ip_split_n2g + 2 * int64_t{node - 1} + 1];
    if (group != 0) {
      int32_t largest = 0;
      for (int32_t r = ia[ip_split_ptr + group - 1]; r < ia[ip_split_ptr + group]; ++r)
        largest = std::max(largest, ia[ip_node_ext + ia[ip_split_list + 12 * int64_t{r - 1}] - 1]);
      return largest == 1;
    }
  }
  return ia[ip_node_ext + node - 1] == 1;
}

void report_entry(int32_t k, int32_t type, int32_t id, double alpha_max, int32_t interior,
                  int32_t geometry_id) {
  int32_t has_title = 0;
  const std::string title(trim_right(
      title_or_default(entry_text(command_smooth_mesh, k, 1, title_length), title_length, has_title)));
  report_int(label_text("COMMAND ID"), k, label_width, 10);
  report_text(label_text("TITLE"), title, label_width);
  report_text(label_text("Entity type"), trim_right(entity_type_name(type)), label_width);
  report_int(label_text("Entity ID"), id, label_width, 10);
  report_real(label_text("alpha_max"), alpha_max, label_width);
  report_int(label_text("Interior"), interior, label_width, 10);
  report_int(label_text("Geometry ID"), geometry_id, label_width, 10);
  report_blank_line();
}

// Makes an empty per-node table, every node at the default.
template <typename T>
void make_table(std::vector<T>& table, size_t size, T value) {
  if (table.empty()) table.assign(size, value);
}

// Step 1: the settings of the nodes each entry selects. The tables an entry
// sets are made when the first entry sets them.
void read_entries(SmoothingSettings& settings) {
  const int32_t entries = entries_of(command_smooth_mesh);
  if (entries == 0) return;
  const size_t nodes = static_cast<size_t>(n_nodes);
  std::vector<int32_t> selection(nodes), inside;
  for (int32_t k = 1; k <= entries; ++k) {
    int32_t type = entry_int(command_smooth_mesh, k, 1);
    int32_t id = entry_int(command_smooth_mesh, k, 2);
    const double alpha_max = entry_real(command_smooth_mesh, k, 1);
    const int32_t interior = entry_int(command_smooth_mesh, k, 3);
    int32_t geometry_id = entry_int(command_smooth_mesh, k, 4);
    const int32_t balancing = entry_int(command_smooth_mesh, k, 5);
    double max_edge_length = entry_real(command_smooth_mesh, k, 2);
    const int32_t csys_id = entry_int(command_smooth_mesh, k, 7);
    if (k == 1) {
      report_int("[ SMOOTH MESH ]", 0, 15, 0);
      report_blank_line();
    }
    if (id == all_parts) id = 0;
    report_entry(k, type, id, alpha_max, interior, geometry_id);
    set_error_context(command_smooth_mesh, k, 1, 0);

    double axis[3] = {0, 0, 0};
    if (csys_id != 0) {
      int32_t csys_type = 0;
      double origin[3], y_axis[3], z_axis[3], velocity[3];
      get_coordinate_system(csys_id, 1, command_smooth_mesh, csys_type, origin, axis, y_axis, z_axis,
                            velocity);
    }
    const double alpha = alpha_max * degrees_to_radians;
    if (max_edge_length == 0.0) max_edge_length = 1e20;
    // The deck reader has already offset the entity ID of an entry read
    // under a *TRANSFORM (by the class of its entity type): no second offset.
    if (type == entity_all) {
      type = entity_part_set;
      id = all_parts;
    }
    std::fill(selection.begin(), selection.end(), 0);
    mark_entity_nodes(std::span<int32_t>(selection), type, id, command_smooth_mesh);
    if (geometry_id != 0) {
      inside.assign(nodes, 0);
      geometry_select_nodes(geometry_id, std::span<int32_t>(inside), 0);
      if (geometry_id == -1) input_error(command_smooth_mesh, k, 1, 5, message_invalid_geometry, 1);
      for (size_t n = 0; n < selection.size(); ++n)
        if (inside[n] == 0) selection[n] = 0;
    }

    make_table(settings.angle_limit, nodes, SmoothingSettings::default_angle_limit);
    make_table(settings.max_edge_length, nodes, SmoothingSettings::default_max_edge_length);
    make_table(settings.balancing, nodes, SmoothingSettings::default_balancing);
    if (interior == 1) make_table(settings.interior_mark, nodes, SmoothingSettings::default_interior_mark);
    if (csys_id != 0) make_table(settings.axis, 3 * nodes, 0.0);
    for (int32_t node = 1; node <= n_nodes; ++node) {
      const size_t i = static_cast<size_t>(node - 1);
      if (selection[i] == 0) continue;
      if (interior == 1) settings.interior_mark[i] = 1;
      settings.max_edge_length[i] = std::min(settings.max_edge_length[i], max_edge_length);
      settings.balancing[i] = std::min(settings.balancing[i], balancing);
      settings.angle_limit[i] = interior == 1 || on_surface(node) ? alpha : 0.0;
      if (csys_id != 0) std::copy(axis, axis + 3, settings.axis.begin() + 3 * static_cast<long>(i));
    }
  }
}

// Steps 2 and 3: the smallest part smoothing angle at each node (100 at a
// node of no element), taken by the nodes that no entry gave an angle.
void apply_part_angles(SmoothingSettings& settings) {
  std::vector<double> part_angle(static_cast<size_t>(n_nodes), 100.0);
  for (int32_t family = first_solid_family; family <= last_solid_family; ++family) {
    for (int32_t e = 1; e <= element_count[family]; ++e) {
      const int32_t part = element_part(e, family);
      const double angle =
          ra[ip_part_rdata + int64_t{part - 1} * part_rdata_width + part_slot_smoothing_angle - 1];
      const int64_t nodes = element_node_slot(e, family);
      for (int32_t k = 0; k < nodes_per_element[family]; ++k) {
        double& limit = part_angle[static_cast<size_t>(ia[nodes + k] - 1)];
        limit = std::min(limit, angle);
      }
    }
  }
  // Without entries every node takes its part angle.
  if (settings.angle_limit.empty()) {
    settings.angle_limit = std::move(part_angle);
    return;
  }
  for (size_t i = 0; i < settings.angle_limit.size(); ++i)
    if (settings.angle_limit[i] == 0.0) settings.angle_limit[i] = part_angle[i];
}

// Step 4: node normals and areas, and the corner normals of the external
// faces in the slots that count_node_faces counted.
void surface_normals_and_areas() {
  for (int64_t i = 0; i < 3 * int64_t{n_nodes}; ++i) ra[ip_node_norm + i] = 0.0;
  for (int32_t i = 0; i < n_nodes; ++i) ra[ip_node_area + i] = 0.0;
  for (int32_t f = 1; f <= n_faces; ++f) {
    if (ia[ip_face_ext + f - 1] != 1) continue;
    const int64_t record = face_record(f);
    const int32_t corners[4] = {ia[record], ia[record + 1], ia[record + 2], ia[record + 3]};
    double n[3];
    // A face without area adds nothing and leaves zero normals in its slots.
    const double twice_area = corner_face_normal(corners, ip_node_coord, n);
    distribute_face_value_to_nodes(f, twice_area / 2, &ra[ip_node_area]);
    auto add_normal = [&](int32_t node) {
      for (int32_t i = 0; i < 3; ++i) ra[ip_node_norm + 3 * int64_t{node - 1} + i] += n[i];
    };
    const int32_t count = corners[3] != 0 ? 4 : 3;
    for (int32_t c = 0; c < count; ++c) add_normal(corners[c]);
    for (int32_t p = ia[ip_face_4 + f - 1]; p < ia[ip_face_4 + f]; ++p) add_normal(ia[ip_face_5 + p - 1]);
    for (int32_t c = 0; c < count; ++c) {
      int32_t& slot = ia[ip_cnorm_ptr + corners[c] - 1];
      for (int32_t i = 0; i < 3; ++i) ra[ip_cnorm_val + 3 * int64_t{slot - 1} + i] = n[i];
      --slot;
    }
  }
  for (int32_t i = 0; i <= n_nodes; ++i) ++ia[ip_cnorm_ptr + i];
  for (int32_t k = 0; k < n_nodes; ++k) {
    double length = 0.0;
    normalize3(&ra[ip_node_norm + 3 * int64_t{k}], length);
  }
}

// Step 6: the angle between the two boundary faces at each edge whose end
// nodes have normals, from the initial coordinates.
void edge_sharpness() {
  for (int32_t e = 1; e <= n_edges; ++e) {
    const int64_t record = edge_record(e);
    const int32_t a = ia[record], b = ia[record + 1];
    const double* na = &ra[ip_node_norm + 3 * int64_t{a - 1}];
    const double* nb = &ra[ip_node_norm + 3 * int64_t{b - 1}];
    if (dot3(na, na) == 0.0 || dot3(nb, nb) == 0.0) continue;
    double normals[2][3];
    int32_t found = 0;
    for (int32_t p = ia[ip_edge_2 + e - 1]; p < ia[ip_edge_2 + e] && found < 2; ++p) {
      const int32_t element = ia[ip_edge_3 + 2 * int64_t{p - 1}];
      const int32_t family = ia[ip_edge_3 + 2 * int64_t{p - 1} + 1];
      for (int32_t k = 1; k <= family_face_count(family) && found < 2; ++k) {
        const int32_t f = element_face(k, element, family);
        if (f == 0 || ia[ip_face_2 + f] - ia[ip_face_2 + f - 1] != 1) continue;
        const int64_t face = face_record(f);
        int32_t corners[4] = {ia[face], ia[face + 1], ia[face + 2], ia[face + 3]};
        if (corners[3] == corners[2]) corners[3] = 0;
        const bool has_a = std::find(corners, corners + 4, a) != corners + 4;
        const bool has_b = std::find(corners, corners + 4, b) != corners + 4;
        if (has_a && has_b) corner_face_normal(corners, ip_node_ini_coord, normals[found++]);
      }
    }
    if (found == 2) ra[ip_edge_sharp + e - 1] = clamped_acos(dot3(normals[0], normals[1])) * radians_to_degrees;
  }
}

}  // namespace

void smooth_mesh(int32_t input_node_count) {
  SmoothingSettings settings;
  read_entries(settings);
  // The angle limits are read only for generated nodes, the ones curved;
  // a table the entries began is completed in any case.
  if (n_nodes > input_node_count || !settings.angle_limit.empty()) apply_part_angles(settings);
  surface_normals_and_areas();
  // The copies of a split node share one normal and one representative.
  if (n_split_groups > 0) split_average_node_normals();
  curve_surface_nodes(settings, input_node_count);
  edge_sharpness();
  for (int64_t i = 0; i < 3 * int64_t{n_nodes}; ++i) ra[ip_node_ini_coord + i] = ra[ip_node_coord + i];
}
