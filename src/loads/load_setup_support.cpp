/*
 * Gives load set-ups their common steps: cutting an entry's title out of the stored text, warning
 * of a curve that ends too early, heading a history file, and turning a face set into face and
 * node flags. A selection goes in two steps, flag_face_set_faces first and flag_nodes_of_faces on
 * its result. Both index arrays the caller has sized to the mesh, and they set flags to 1 without
 * clearing others, so repeated calls add up.
 */
#include "loads/load_setup_support.h"

#include <string>

#include "database/face_queries.h"
#include "database/model_counts.h"
#include "database/segment_room.h"
#include "database/work_arrays.h"
#include "input/card_reader.h"
#include "model/geometry/entity_selection.h"
#include "model/setup_support.h"
#include "numerics/curves/curve_utilities.h"
#include "numerics/curves/surface_builtins.h"
#include "state/mesh_counts.h"
#include "state/expression_state.h"
#include "report/output_file_names.h"
#include "report/output_units.h"
#include "report/attention.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"

namespace {

// Attention flag of a curve read beyond its data.
constexpr int32_t warning_curve_beyond_data = 15;

void write_line(std::FILE* file, const std::string& text) {
  std::fputs(text.c_str(), file);
  std::fputc('\n', file);
}

}  // namespace

int32_t missing_entity_message(int32_t entity_type) {
  switch (entity_type) {
    case entity_node: return 16;
    case entity_node_set: return 7;
    case entity_part: return 1;
    case entity_part_set: return 2;
    case entity_geometry: return 5;
    case entity_geometry_set: return 89;
    default: return 0;
  }
}

// The stored text is cut into equal slices, one per entry: 160 characters for 2 entries give 80
// each, so entry 2 starts at offset 80. The test for zero entries must come first because it
// guards the division. The result is a view into ca, not a copy, and must not outlive that
// storage.
std::string_view load_entry_title(int32_t command_code, int32_t entry, int32_t width) {
  const int32_t entries = command_count[command_code];
  const int64_t stored = stored_entries("ip_ckey", command_code, "c");
  if (entries <= 0 || stored / entries < width) return {};
  return std::string_view(&ca[ip_ckey[command_code] + (entry - 1) * (stored / entries)],
                          static_cast<size_t>(width));
}

void warn_curve_range(std::string_view keyword, int32_t curve_id, double limit) {
  if (!(curve_last_abscissa(curve_id) < limit)) return;
  const std::string note = "Curve is being used beyond its last data point in " + std::string(keyword);
  attention_text(note, "", static_cast<int32_t>(note.size()), 0);
  const std::string id = "  Curve ID = " + std::to_string(curve_id);
  attention_text(id, "", static_cast<int32_t>(id.size()), 0);
  attention_blank_line();
  warning_flags[warning_curve_beyond_data] = 1;
}

void write_load_title_block(std::FILE* file,
                            const std::vector<std::pair<std::string, int32_t>>& entries) {
  if (file == nullptr) return;
  const std::string rule =
      "#----------------------------------------------------------------------------------|--------|";
  write_line(file, rule);
  write_line(file, "#                                      title                                       |   id   |");
  write_line(file, rule);
  for (const auto& [title, id] : entries)
    write_line(file, "#%" + pad_right(std::string_view(title).substr(0, 80), 80) +
                         pad_left(integer_text(id, 10), 10));
  write_line(file, "#");
}

void open_load_history_file(int32_t unit, int32_t table_entry) {
  const std::string& path = output_file_path(table_entry);
  if (!open_output_unit(unit, path, "w"))
    report_run_time_failure("Error: Can not open the time-history file " + path);
}

// The cells hold one point at a time, so a point must be published before an expression is
// evaluated for it. The normal velocity is the dot product of v and normal: (3, 0, 4) on (0, 0, 1)
// gives 4.
void publish_point_state(const double x[3], const double x0[3], const double v[3],
                         const double normal[3]) {
  EvaluationContext& context = evaluation_context();
  double vn = 0.0;
  for (int c = 0; c < 3; ++c) {
    context.cell[cell_x + c] = x[c];
    context.cell[cell_X + c] = x0[c];
    context.cell[cell_vx + c] = v[c];
    context.cell[cell_xnorm + c] = normal[c];
    vn += v[c] * normal[c];
  }
  context.cell[cell_vnorm] = vn;
}

bool flag_face_set_faces(int32_t id, std::vector<int32_t>& face_flags) {
  for (int32_t s = 1; s <= face_set_count; ++s) {
    if (ia[ip_face_set_id + s - 1] != id) continue;
    // The pointers are 1-based and half open: the set's list runs from its own pointer up to, but
    // not including, the next set's.
    for (int32_t p = ia[ip_face_set_ptr + s - 1]; p < ia[ip_face_set_ptr + s]; ++p) {
      const int32_t face = ia[ip_face_set_list + p - 1];
      if (face >= 1 && face <= n_faces) face_flags[static_cast<size_t>(face - 1)] = 1;
    }
    return true;
  }
  return false;
}

void flag_nodes_of_faces(const std::vector<int32_t>& face_flags, std::vector<int32_t>& node_flags) {
  for (int32_t face = 1; face <= n_faces; ++face) {
    if (face_flags[static_cast<size_t>(face - 1)] == 0) continue;
    int32_t nodes[max_face_nodes];
    face_nodes(face, nodes);
    for (const int32_t node : nodes) {
      // An entry of zero or below names no node and would index before the start of the array.
      if (node > 0) node_flags[static_cast<size_t>(node - 1)] = 1;
    }
  }
}

std::string load_echo_title(std::string_view title) {
  if (title.empty() || title[0] == ' ') return "not defined";
  return std::string(trim_right(title.substr(0, 31)));
}
