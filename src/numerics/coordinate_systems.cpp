/*
 * Turns the stored coordinate-system entries into frames, kept as integer and real records, and
 * moves those tied to nodes. Set-up passes through read_coordinate_systems in phases 1, 2 and 3:
 * directions or points become a frame in frame_from_directions, node IDs in frame_from_nodes, and
 * phase 3 records the internal node indices. update_coordinate_systems reads those indices, so it
 * has to run after phase 3; it rebuilds each node-based frame from the current node coordinates.
 * get_coordinate_system copies whatever the records hold at that moment.
 */
#include "numerics/coordinate_systems.h"

#include <cmath>
#include <string>
#include <string_view>

#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/work_arrays.h"
#include "report/entity_label.h"
#include "numerics/transform_entries.h"
#include "maths/vector_routines.h"
#include "report/exponent_field.h"
#include "report/output_file_names.h"
#include "report/input_errors.h"
#include "report/output_units.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/run_control.h"
#include "state/timers.h"

namespace {

// Error context of the per-type checks: 4001 + type.
constexpr int32_t command_fixed_system = 4001;

constexpr std::string_view header_ruler =
    "#----------------------------------------------------------------------------------|--------|";
constexpr std::string_view header_heading =
    "#                                      title                                       |   id   |";

// One frame being built.
struct Frame {
  double origin[3] = {0, 0, 0};
  double x[3] = {0, 0, 0};
  double y[3] = {0, 0, 0};
  double z[3] = {0, 0, 0};
  // Distance from node 1 to node 2, taken when the x axis is normalized; it stays 0 for a frame
  // not built from two nodes.
  double node_distance = 0.0;  // word 13
  double directions = 0.0;     // word 14
};

// The stored entry i of command 38.
struct Entry {
  int32_t user_id = 0;
  int32_t type = 0;
  int32_t transform = 0;
  double reals[9] = {};
  std::string_view title;
};

// i is 1-based. The title is a view into ca, not a copy, so an Entry must not outlive a move of
// that array.
Entry stored_entry(int32_t i) {
  const int64_t* width = entry_width[command_coordinate_system];
  const int64_t ints = ip_ikey[command_coordinate_system] + (i - 1) * width[0];
  const int64_t reals = ip_rkey[command_coordinate_system] + (i - 1) * width[1];
  const int64_t chars = ip_ckey[command_coordinate_system] + (i - 1) * width[3];
  Entry entry;
  entry.user_id = ia[ints];
  entry.type = ia[ints + 1];
  entry.transform = ia[ints + 2];
  for (int k = 0; k < 9; ++k) entry.reals[k] = ra[reals + k];
  entry.title = std::string_view(&ca[chars], 160);
  return entry;
}

int32_t system_count() { return command_count[command_coordinate_system]; }

// Both i and word are 1-based: word 1 of system 2 lies csys_record_width places after the start of
// the segment. rdat follows the same rule for the reals.
int64_t idat(int32_t i, int32_t word) {
  return ip_csys_idat + static_cast<int64_t>(i - 1) * csys_record_width + word - 1;
}
int64_t rdat(int32_t i, int32_t word) {
  return ip_csys_rdat + static_cast<int64_t>(i - 1) * csys_record_width + word - 1;
}

void copy3(const double* from, double* to) {
  for (int d = 0; d < 3; ++d) to[d] = from[d];
}

double length3(const double v[3]) { return std::sqrt(dot3(v, v)); }

// Nearest integer, halves away from zero.
int32_t nearest_integer(double value) {
  // The cast drops the fraction, so a half with the value's own sign is added first: 6.9999
  // becomes 7.4999 and gives 7, -2.6 becomes -3.1 and gives -3.
  return static_cast<int32_t>(value + std::copysign(0.5, value));
}

// Frame of a fixed, cylindrical or point system (types 0, 2, 3).
Frame frame_from_directions(const Entry& entry, int32_t i) {
  Frame frame;
  double a[3];
  double b[3];
  copy3(&entry.reals[0], frame.origin);
  copy3(&entry.reals[3], a);
  copy3(&entry.reals[6], b);
  if (entry.type == csys_type_points) {
    // Points become directions by subtracting the origin. This has to come before the transform
    // below, which overwrites the origin.
    for (int d = 0; d < 3; ++d) {
      a[d] -= frame.origin[d];
      b[d] -= frame.origin[d];
    }
  }
  transform_apply_point(frame.origin, entry.transform);
  // A zero vector means the direction was not given. It skips the transform so that it is still
  // exactly zero in the tests of la and lb.
  if (length3(a) != 0.0) transform_apply_vector(a, entry.transform);
  if (length3(b) != 0.0) transform_apply_vector(b, entry.transform);
  const double la = length3(a);
  const double lb = length3(b);
  if (la != 0.0 && lb != 0.0) {
    for (int d = 0; d < 3; ++d) {
      a[d] /= la;
      b[d] /= lb;
    }
    frame.directions = 2.0;
  } else if (la != 0.0) {
    for (double& v : a) v /= la;
    frame.directions = 1.0;
    // b perpendicular to a, from a's largest component (the first on ties).
    const double ax = std::fabs(a[0]), ay = std::fabs(a[1]), az = std::fabs(a[2]);
    // Dividing the cases by the largest component keeps b from being zero. For a = (0.6, 0.8, 0)
    // the second case gives b = (0, 0, 0.8), whose dot product with a is 0.
    if (ax >= ay && ax >= az) {
      b[0] = -a[1]; b[1] = a[0]; b[2] = 0.0;
    } else if (ay >= az) {
      b[0] = 0.0; b[1] = -a[2]; b[2] = a[1];
    } else {
      b[0] = a[2]; b[1] = 0.0; b[2] = -a[0];
    }
  } else {
    // With neither direction given, a = (1, 0, 0) and b = (0, 1, 0) yield the global axes.
    a[0] = 1.0; a[1] = 0.0; a[2] = 0.0;
    b[1] = 1.0;
    frame.directions = 0.0;
  }
  // b need not be perpendicular to a, it only fixes the xy plane: z is normal to both, and y = z x
  // a completes a right-handed set. For a = (1, 0, 0) and b = (0.707, 0.707, 0), z is (0, 0,
  // 0.707) and y is (0, 0.707, 0) before they are normalized.
  cross3(a, b, frame.z);
  cross3(frame.z, a, frame.y);
  double length = 0.0;
  normalize3(a, length);
  normalize3(frame.y, length);
  double z_length = 0.0;
  normalize3(frame.z, z_length);
  copy3(a, frame.x);
  // Parallel directions, and collinear points, leave no frame.
  if (z_length == 0.0) {
    input_error(command_fixed_system + entry.type, i, 2, 1, message_invalid_directions, 1);
  }
  return frame;
}

// The three node IDs of a node-based system with the transform's node
// offset (added to node 1 always, to nodes 2 and 3 when given).
void system_node_ids(const Entry& entry, int32_t ids[3]) {
  int32_t node_offset = 0, element_offset = 0, part_offset = 0;
  transform_get_idata(node_offset, element_offset, part_offset, entry.transform);
  for (int k = 0; k < 3; ++k) {
    ids[k] = nearest_integer(entry.reals[k]);
    // A 0 for node 2 or 3 means not given and must stay 0. With an offset of 1000, the IDs 5, 0, 7
    // become 1005, 0, 1007.
    if (k == 0 || ids[k] != 0) ids[k] += node_offset;
  }
}

// Coordinates of a node given by its position among the stored *NODE
// entries (phase 1) or by its internal index (later phases).
void node_position(int32_t phase, int32_t node, double xyz[3]) {
  // node is 1-based in both cases and must not be 0. In phase 1 the coordinates are the first
  // three reals of the *NODE entry.
  const int64_t at = phase == 1
                         ? ip_rkey[command_node] + (node - 1) * entry_width[command_node][1]
                         : ip_node_coord + 3 * static_cast<int64_t>(node - 1);
  copy3(&ra[at], xyz);
}

// Frame of a node-based system in phases 1 and 2.
Frame frame_from_nodes(const Entry& entry, int32_t phase) {
  int32_t nodes[3];
  system_node_ids(entry, nodes);
  for (int32_t& node : nodes) {
    if (node == 0) continue;
    // A node that is not found is treated as not given.
    node = phase == 1 ? node_command_search(node) : node_u2i(node, 0);
  }
  Frame frame;
  frame.directions = nodes[2] != 0 ? 2.0 : (nodes[1] != 0 ? 1.0 : 0.0);
  if (nodes[0] != 0) node_position(phase, nodes[0], frame.origin);
  // Without node 2 the axes stay zero in these phases; update_coordinate_systems puts the global
  // axes in their place.
  if (nodes[1] == 0) return frame;
  double p[3];
  node_position(phase, nodes[1], p);
  for (int d = 0; d < 3; ++d) frame.x[d] = p[d] - frame.origin[d];
  normalize3(frame.x, frame.node_distance);
  if (nodes[2] == 0) return frame;
  double b[3];
  node_position(phase, nodes[2], p);
  for (int d = 0; d < 3; ++d) b[d] = p[d] - frame.origin[d];
  cross3(frame.x, b, frame.z);
  cross3(frame.z, frame.x, frame.y);
  double length = 0.0;
  normalize3(frame.y, length);
  normalize3(frame.z, length);
  return frame;
}

// Phase 3 of a node-based system: every given node must exist.
void store_system_nodes(const Entry& entry, int32_t i) {
  int32_t ids[3];
  system_node_ids(entry, ids);
  for (int k = 0; k < 3; ++k) {
    int32_t index = 0;
    if (k == 0 || ids[k] != 0) {
      index = node_u2i(ids[k], 0);
      if (index == 0)
        input_error(command_fixed_system + csys_type_node, i, 1, 2 + k, message_invalid_node, 1);
    }
    // The internal index is stored, not the user ID, so the update needs no search at each call. 0
    // marks a node 2 or 3 that was not given.
    ia[idat(i, csys_iword::nodes + k)] = index;
  }
}

// Both ends are included, and values[0] goes to word first.
void store_words(int32_t i, int32_t first, int32_t last, const double* values) {
  for (int32_t w = first; w <= last; ++w) ra[rdat(i, w)] = values[w - first];
}

void store_frame(int32_t i, const Frame& frame, int32_t last_word) {
  // The array follows the word order of the record from the origin on. A last_word of 12 leaves
  // the node distance in word 13 as it was.
  double words[13];
  copy3(frame.origin, &words[0]);
  copy3(frame.x, &words[3]);
  copy3(frame.y, &words[6]);
  copy3(frame.z, &words[9]);
  words[12] = frame.node_distance;
  store_words(i, csys_rword::origin, last_word, words);
}

void report_vector(std::string_view label, const double v[3]) {
  constexpr std::string_view blank_label = "                              ";
  report_real(label, v[0], 30);
  report_real(blank_label, v[1], 30);
  report_real(blank_label, v[2], 30);
}

void report_system(const Entry& entry, const Frame& frame) {
  static constexpr std::string_view type_text[4] = {"fixed cartesian", "node based cartesian",
                                                    "fixed cylindrical", "fixed cartesian"};
  report_int("  COORDINATE SYSTEM ID        ", entry.user_id, 30, 10);
  report_text("  TITLE                       ", trim_right(entry.title), 30);
  if (entry.type >= 0 && entry.type <= 3) {
    report_text("  System type                 ", type_text[entry.type], 30);
  }
  if (entry.type == csys_type_node) {
    report_int("  Node 1 (origin)             ", static_cast<int32_t>(entry.reals[0]), 30, 10);
    report_int("  Node 2                      ", static_cast<int32_t>(entry.reals[1]), 30, 10);
    report_int("  Node 3                      ", static_cast<int32_t>(entry.reals[2]), 30, 10);
  } else if (entry.type == csys_type_cylindrical) {
    report_vector("  Origin                      ", frame.origin);
    report_vector("  Central axis                ", frame.x);
    report_vector("  Radial axis                 ", frame.y);
  } else {
    report_vector("  Origin                      ", frame.origin);
    report_vector("  Local x-axis                ", frame.x);
    report_vector("  Local y-axis                ", frame.y);
    report_vector("  Local z-axis                ", frame.z);
  }
  report_blank_line();
}

void write_file_line(std::string_view line) {
  // The file pointer is null when output is off or the file could not be opened; the line is then
  // dropped.
  if (coordinate_system_file == nullptr) return;
  std::fwrite(line.data(), 1, line.size(), coordinate_system_file);
  std::fputc('\n', coordinate_system_file);
}

void write_header_line(const Entry& entry) {
  const std::string label = entity_label(entry.title, entry.user_id);
  write_file_line("#%" + pad_right(std::string_view(label).substr(0, 80), 80) +
                  pad_left(integer_text(entry.user_id, 10), 10));
}

// Fixed systems get a row too, so each output time has the same number of rows. Words 1 to 12 are
// the origin followed by the x, y and z axes.
void write_rows() {
  for (int32_t i = 1; i <= system_count(); ++i) {
    std::string row = exponent_field(sim_time, 13, 6);
    row += pad_left(integer_text(ia[idat(i, csys_iword::id)], 10), 10);
    row += pad_left(integer_text(ia[idat(i, csys_iword::type)], 10), 10);
    for (int32_t w = 1; w <= 12; ++w) row += exponent_field(ra[rdat(i, w)], 13, 5);
    write_file_line(row);
  }
}

}  // namespace

void read_coordinate_systems(int32_t phase) {
  // The null test keeps a repeated phase 1 from opening the file again and truncating it.
  if (phase == 1 && output_enabled != 0 && coordinate_system_file == nullptr) {
    const std::string path =
        output_file_names.folder + std::string(output_file_base_name(file_coordinate_system));
    coordinate_system_file = std::fopen(path.c_str(), "w");
  }
  const int32_t n = system_count();
  if (phase == 3 && n > 0) {
    report_int("[ LOCAL COORDINATE SYSTEMS ]", 0, 28, 0);
    report_blank_line();
  }
  if (n == 0) return;

  // Each entry is compared with all earlier ones, in every phase. The error is placed at the later
  // entry of the pair.
  for (int32_t j = 2; j <= n; ++j) {
    const int32_t id = stored_entry(j).user_id;
    for (int32_t i = 1; i < j; ++i) {
      if (stored_entry(i).user_id == id) {
        input_error(command_coordinate_system, j, 1, 1, message_duplicate_systems, 1);
      }
    }
  }

  const bool file_header = phase == 3 && output_enabled != 0;
  if (file_header) {
    write_file_line(header_ruler);
    write_file_line(header_heading);
    write_file_line(header_ruler);
  }
  for (int32_t i = 1; i <= n; ++i) {
    const Entry entry = stored_entry(i);
    if (file_header) write_header_line(entry);
    const bool by_nodes = entry.type == csys_type_node;
    // In phase 3 a node-based system keeps this empty frame. It is not stored, so the record still
    // holds the frame from phase 2, and the report prints the node IDs instead.
    Frame frame;
    if (!by_nodes) {
      frame = frame_from_directions(entry, i);
    } else if (phase != 3) {
      frame = frame_from_nodes(entry, phase);
    }
    ia[idat(i, csys_iword::id)] = entry.user_id;
    ia[idat(i, csys_iword::type)] = entry.type;
    if (phase != 3) {
      // Phases 1 and 2 only fill the records; the node check, the report and the header lines wait
      // for phase 3.
      store_frame(i, frame, 13);
      ra[rdat(i, csys_rword::directions)] = frame.directions;
      continue;
    }
    if (by_nodes) {
      store_system_nodes(entry, i);
    } else if (entry.type == csys_type_cylindrical) {
      // A cylindrical system ends set-up with just its central axis stored, in the x-axis words,
      // and zeros for y and z. The full frame is still passed to the report for the radial axis.
      Frame axis = frame;
      for (int d = 0; d < 3; ++d) axis.y[d] = axis.z[d] = 0.0;
      store_frame(i, axis, 12);
      ra[rdat(i, csys_rword::directions)] = frame.directions;
    } else {
      store_frame(i, frame, 12);
      ra[rdat(i, csys_rword::directions)] = frame.directions;
    }
    report_system(entry, frame);
  }
  if (file_header) {
    write_file_line("#");
    std::fflush(coordinate_system_file);
  }
}

void update_coordinate_systems(FrameUpdate update) {
  timer_start(timer_geometry_functions);
  for (int32_t i = 1; i <= system_count(); ++i) {
    // Frames of the other types do not depend on nodes and keep their set-up values.
    if (ia[idat(i, csys_iword::type)] != csys_type_node) continue;
    int32_t nodes[3];
    for (int k = 0; k < 3; ++k) nodes[k] = ia[idat(i, csys_iword::nodes + k)];
    Frame frame;
    node_position(2, nodes[0], frame.origin);
    if (nodes[1] == 0) {
      // With node 1 alone the frame moves with the node but does not rotate.
      frame.x[0] = frame.y[1] = frame.z[2] = 1.0;
    } else {
      double p[3];
      node_position(2, nodes[1], p);
      for (int d = 0; d < 3; ++d) frame.x[d] = p[d] - frame.origin[d];
      double length = 0.0;
      // Without node 3 there is no xy plane to define, and the y and z axes are stored as zero
      // vectors.
      if (nodes[2] != 0) {
        double b[3];
        node_position(2, nodes[2], p);
        for (int d = 0; d < 3; ++d) b[d] = p[d] - frame.origin[d];
        cross3(frame.x, b, frame.z);
        cross3(frame.z, frame.x, frame.y);
        normalize3(frame.y, length);
        normalize3(frame.z, length);
      }
      normalize3(frame.x, length);
    }
    store_words(i, csys_rword::origin, csys_rword::origin + 2, frame.origin);
    store_words(i, csys_rword::x_axis, csys_rword::x_axis + 2, frame.x);
    store_words(i, csys_rword::y_axis, csys_rword::y_axis + 2, frame.y);
    store_words(i, csys_rword::z_axis, csys_rword::z_axis + 2, frame.z);
    // The frame's origin is node 1, so its velocity is that node's entry in the velocity array.
    store_words(i, csys_rword::origin_velocity, csys_rword::origin_velocity + 2,
                &ra[ip_node_velo + 3 * static_cast<int64_t>(nodes[0] - 1)]);
  }
  if (update == FrameUpdate::move_and_write && output_enabled != 0 && history_output_due()) write_rows();
  timer_stop(timer_geometry_functions);
}

void get_coordinate_system(int32_t id_or_index, int32_t by_id, int32_t error_command,
                           int32_t& type, double origin[3], double x_axis[3], double y_axis[3],
                           double z_axis[3], double origin_velocity[3]) {
  // An index is used as it stands and must lie in 1 to system_count(). An ID is searched from the
  // first system on, and the first match is taken.
  int32_t i = id_or_index;
  if (by_id == 1) {
    i = 0;
    for (int32_t k = 1; k <= system_count() && i == 0; ++k) {
      if (ia[idat(k, csys_iword::id)] == id_or_index) i = k;
    }
    if (i == 0) {
      if (error_command != 0) input_error(error_command, 0, 0, 0, message_invalid_csys, 1);
      // Type 0 is also the type of a fixed system, so a caller that passes error_command 0 can
      // recognise an unknown ID by its zero x axis.
      type = 0;
      for (double* v : {origin, x_axis, y_axis, z_axis, origin_velocity}) v[0] = v[1] = v[2] = 0.0;
      return;
    }
  }
  type = ia[idat(i, csys_iword::type)];
  copy3(&ra[rdat(i, csys_rword::origin)], origin);
  copy3(&ra[rdat(i, csys_rword::x_axis)], x_axis);
  copy3(&ra[rdat(i, csys_rword::y_axis)], y_axis);
  copy3(&ra[rdat(i, csys_rword::z_axis)], z_axis);
  copy3(&ra[rdat(i, csys_rword::origin_velocity)], origin_velocity);
}
