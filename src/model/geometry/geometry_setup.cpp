/*
 * Prepares the geometry objects for the run: it transforms and checks their records, then files
 * the faces each object selects into cells. Work goes through geometry_echo twice, because the
 * list arrays can only be sized once the first pass has counted the faces and fixed each part's
 * grid. For each object the arrays hold the number of cells before it, and for each cell a start
 * position in one shared face list; a cell ends where the next begins. The second pass also writes
 * the report, after the cells are closed.
 */
#include "model/geometry/geometry_setup.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "database/command_codes.h"
#include "database/element_relations.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/segment_resize.h"
#include "database/work_arrays.h"
#include "input/transforms.h"
#include "model/geometry/entity_selection.h"
#include "model/geometry/face_access.h"
#include "model/geometry/geometry_objects.h"
#include "model/geometry/geometry_selection.h"
#include "model/geometry/point_in_geometry.h"
#include "model/sets/set_lists.h"
#include "numerics/curves/record_text.h"
#include "numerics/curves/surface_builtins.h"
#include "state/mesh_counts.h"
#include "maths/vector_routines.h"
#include "report/input_errors.h"
#include "report/report_writers.h"

namespace {

int32_t rounded(double value) { return static_cast<int32_t>(std::lround(value)); }

// Stored parameters k..k+2 of entry w as a point, moved by the transform.
void move_point(int32_t w, int32_t k, int32_t t, bool as_direction = false) {
  double p[3] = {geometry_stored_parameter(w, k), geometry_stored_parameter(w, k + 1),
                 geometry_stored_parameter(w, k + 2)};
  if (as_direction) {
    transform_apply_vector(p, t);
  } else {
    transform_apply_point(p, t);
  }
  for (int d = 0; d < 3; ++d) geometry_stored_parameter(w, k + d) = p[d];
}

void scale_lengths(int32_t w, int32_t first, int32_t last, int32_t t) {
  for (int32_t k = first; k <= last; ++k) transform_scale_length(geometry_stored_parameter(w, k), t);
}

// An ID offset added to a stored ID that is not 0, in single precision.
void offset_id(int32_t w, int32_t k, int32_t offset) {
  double& value = geometry_stored_parameter(w, k);
  // A stored 0 stands for no ID and must stay 0, or an unused second seed would turn into a node
  // number. With an offset of 1000, 25 becomes 1025 and 0 stays 0.
  if (value != 0.0) value = static_cast<float>(value) + static_cast<float>(offset);
}

// The entry's *TRANSFORM applied to its record, once.
void apply_transform(int32_t w) {
  // The results overwrite the stored parameters, so a second call would move the object again;
  // geometry_echo therefore calls this in pass 1 only.
  const int32_t t = geometry_entry_int(w, 4);
  if (t == 0) return;
  int32_t node_offset = 0, element_offset = 0, part_offset = 0;
  transform_get_idata(node_offset, element_offset, part_offset, t);
  switch (geometry_entry_int(w, 3)) {
    case geometry_box:
      move_point(w, 1, t);
      move_point(w, 4, t);
      break;
    case geometry_sphere:
      move_point(w, 1, t);
      scale_lengths(w, 4, 4, t);
      break;
    case geometry_pipe:
    case geometry_efp:
    case geometry_specimen: {
      // Two points and the radii: four of a pipe, three of an EFP, two of
      // a specimen.
      const int32_t type = geometry_entry_int(w, 3);
      move_point(w, 1, t);
      move_point(w, 4, t);
      scale_lengths(w, 7, type == geometry_pipe ? 10 : (type == geometry_efp ? 9 : 8), t);
      break;
    }
    case geometry_seed_node:
      offset_id(w, 1, node_offset);
      offset_id(w, 2, node_offset);
      break;
    case geometry_part: offset_id(w, 1, part_offset); break;
    case geometry_seed_coordinate: move_point(w, 1, t); break;
    case geometry_plane:
      move_point(w, 1, t);
      // Parameters 4 to 6 are a direction, so they go through the vector transform instead of the
      // point transform.
      move_point(w, 4, t, true);
      break;
    default: break;
  }
}

// Objects along an axis between two points need two distinct points; an
// EFP's dish must fit its rim and its axis.
void check_axis(int32_t w) {
  const int32_t type = geometry_entry_int(w, 3);
  if (type != geometry_pipe && type != geometry_specimen && type != geometry_efp) return;
  double a[3];
  for (int d = 0; d < 3; ++d) a[d] = geometry_stored_parameter(w, 4 + d) - geometry_stored_parameter(w, 1 + d);
  const double length = std::sqrt(dot3(a, a));
  const int32_t code = geometry_error_code(type);
  if (length == 0.0) input_error(code, w, 2, 1, message_invalid_definition, 1);
  if (type != geometry_efp) return;
  const double r1 = geometry_stored_parameter(w, 7), r2 = geometry_stored_parameter(w, 8);
  // An r2 below the rim radius r1 would make the square root's argument negative, so this test
  // comes first. Otherwise the dish depth is r2 - sqrt(r2 * r2 - r1 * r1) and must not exceed the
  // axis length: r1 = 3 and r2 = 5 give a depth of 5 - 4 = 1.
  if (r1 > r2) {
    input_error(code, w, 2, 8, message_r2_below_r1, 1);
  } else if (r2 - std::sqrt(r2 * r2 - r1 * r1) > length) {
    input_error(code, w, 2, 8, message_r2_too_small, 1);
  }
}

// The exterior faces of which exactly one owner belongs to the part.
std::vector<int32_t> part_surface_faces(int32_t part) {
  std::vector<int32_t> faces;
  for (int32_t f = 1; f <= n_faces; ++f) {
    if (ia[ip_face_ext + f - 1] == 0) continue;
    // Two owners in the part mean the face lies between its own elements, none that it belongs to
    // others. A face shared with a different part counts once and is kept.
    int32_t owners = 0;
    for (int32_t p = ia[ip_face_2 + f - 1]; p < ia[ip_face_2 + f]; ++p) {
      owners += element_part(ia[ip_face_3 + 2 * int64_t{p - 1}], ia[ip_face_3 + 2 * int64_t{p - 1} + 1]) == part;
    }
    if (owners == 1) faces.push_back(f);
  }
  // The faces are in ascending number, which file_part_faces relies on.
  return faces;
}

// The part object's part index; an unknown part stops the run.
int32_t object_part(int32_t w) {
  const int32_t part = part_u2i(rounded(geometry_stored_parameter(w, 1)), 0);
  if (part == 0) input_error(geometry_error_code(geometry_part), w, 2, 1, message_invalid_part, 1);
  return part;
}

double* grid_box(int32_t w) { return &ra[ip_geo_list_bbuk + 6 * int64_t{w - 1}]; }
int32_t* grid_counts(int32_t w) { return &ia[ip_geo_list_nbuk + 3 * int64_t{w - 1}]; }

// Sizes the part object's grid: cells of about the box volume per face,
// never smaller than the largest face, never more cells than faces.
void size_part_grid(int32_t w, const std::vector<int32_t>& faces) {
  double* box = grid_box(w);
  int32_t* counts = grid_counts(w);
  const int32_t nf = static_cast<int32_t>(faces.size());
  // A part without surface faces gets zero cells, so its first cell number lies past its last and
  // a loop over its cells does nothing.
  if (nf == 0) {
    std::fill(box, box + 6, 0.0);
    std::fill(counts, counts + 3, 0);
    return;
  }
  double lo[3] = {1e20, 1e20, 1e20}, hi[3] = {-1e20, -1e20, -1e20}, smax = 0.0;
  for (const int32_t f : faces) {
    smax = std::max(smax, ra[ip_face_size + f - 1]);
    for (int32_t k = 1; k <= 4; ++k) {
      const int32_t node = face_field(f, k);
      if (node == 0) continue;
      for (int d = 0; d < 3; ++d) {
        lo[d] = std::min(lo[d], ra[ip_node_coord + 3 * int64_t{node - 1} + d]);
        hi[d] = std::max(hi[d], ra[ip_node_coord + 3 * int64_t{node - 1} + d]);
      }
    }
  }
  // The margin is a thousandth of the largest extent on each side. It gives a flat part, whose
  // extent is 0 along one axis, a cell width above 0 there, which file_part_faces divides by.
  const double e = 0.001 * std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  double extent[3];
  for (int d = 0; d < 3; ++d) {
    box[d] = lo[d] - e;
    box[d + 3] = hi[d] + e;
    extent[d] = box[d + 3] - box[d];
  }
  // h is the edge of a cube with the box volume divided by the face count. For extents of 10 and
  // 1000 faces h = 1, so each axis starts at 10 + 1 = 11 cells; a largest face of 2 caps that at
  // 5. The clamp keeps one cell where the largest face exceeds the extent.
  const double h = std::cbrt(extent[0] * extent[1] * extent[2] / static_cast<float>(nf));
  for (int d = 0; d < 3; ++d) {
    double n = h > 0.0 ? std::trunc(extent[d] / h) + 1.0 : 1.0;
    if (smax > 0.0) n = std::min(n, std::trunc(extent[d] / smax));
    counts[d] = static_cast<int32_t>(std::clamp(n, 1.0, static_cast<double>(nf)));
  }
  // Only the axes tied for the largest count shrink: 11 x 11 x 11 = 1331 cells for 1000 faces
  // become 10 x 10 x 10 = 1000 in one step. The product is formed in 64 bits because it can pass
  // the 32-bit range before the counts are reduced. The size of ip_geo_list_ptr relies on this
  // limit.
  while (int64_t{counts[0]} * counts[1] * counts[2] > nf) {
    const int32_t largest = std::max({counts[0], counts[1], counts[2]});
    for (int d = 0; d < 3; ++d) {
      if (counts[d] == largest) --counts[d];
    }
  }
}

// Files the part's faces into the cells of its centre, each cell's faces
// in decreasing face number, from list position `position`.
void file_part_faces(int32_t w, const std::vector<int32_t>& faces, int32_t& position) {
  const double* box = grid_box(w);
  const int32_t* n = grid_counts(w);
  const int32_t cells = n[0] * n[1] * n[2];
  // Cells are numbered from 1 across all objects; ip_geo_buk0 holds how many precede this one.
  const int32_t first_cell = ia[ip_geo_buk0 + w - 1] + 1;
  std::vector<int32_t> cell_of(faces.size()), start(static_cast<size_t>(cells) + 1, 0);
  for (size_t i = 0; i < faces.size(); ++i) {
    int32_t c[3];
    for (int d = 0; d < 3; ++d) {
      const double size = (box[d + 3] - box[d]) / static_cast<float>(n[d]);
      const double centre = ra[ip_face_center + 3 * int64_t{faces[i] - 1} + d];
      // The clamp keeps a centre at the box edge within the outer cells, since the result indexes
      // start without a further check.
      c[d] = std::clamp(static_cast<int32_t>(std::trunc((centre - box[d]) / size)), 0, n[d] - 1);
    }
    // The first axis runs fastest: with counts 2, 3, 4 the cell (1, 2, 3) becomes 1 + 2 * (2 + 3 *
    // 3) = 23, the last of 24.
    cell_of[i] = c[0] + n[0] * (c[1] + n[1] * c[2]);
    // Counted one place higher so that the running sum below yields start offsets: counts 2, 0, 3
    // are stored as 0, 2, 0, 3 and become 0, 2, 2, 5.
    ++start[static_cast<size_t>(cell_of[i]) + 1];
  }
  for (int32_t c = 0; c < cells; ++c) {
    start[static_cast<size_t>(c) + 1] += start[static_cast<size_t>(c)];
    ia[ip_geo_list_ptr + first_cell + c - 1] = position + start[static_cast<size_t>(c)];
  }
  std::vector<int32_t> fill(start.begin(), start.end() - 1);
  // Walking the ascending list backwards gives the decreasing order within each cell; fill holds
  // the next free offset of each cell.
  for (size_t i = faces.size(); i-- > 0;) {
    const size_t c = static_cast<size_t>(cell_of[i]);
    ia[ip_geo_list + position + fill[c] - 1] = faces[i];
    ++fill[c];
  }
  position += static_cast<int32_t>(faces.size());
}

// The faces an object other than a part selects, in face order.
std::vector<int32_t> selected_faces(int32_t id) {
  std::vector<int32_t> flags(static_cast<size_t>(n_faces), 0);
  if (n_faces > 0) entity_faces(flags, 9, id, 0);
  std::vector<int32_t> faces;
  for (int32_t f = 1; f <= n_faces; ++f) {
    if (flags[static_cast<size_t>(f - 1)] != 0) faces.push_back(f);
  }
  return faces;
}

void report_real_line(std::string_view name, double value) { report_real(label_text(name), value, label_width); }

void report_coordinate_system(int32_t w) {
  const int32_t id = geometry_entry_int(w, 2);
  if (id == 0) {
    report_text(label_text("Coordinate system ID"), "global", label_width);
  } else {
    report_int(label_text("Coordinate system ID"), id, label_width, 10);
  }
}

void report_values(int32_t w, std::initializer_list<const char*> names) {
  int32_t k = 1;
  // Names are matched to stored parameters by position, so their order must follow the record: the
  // fourth name of a sphere, R, prints parameter 4.
  for (const char* name : names) report_real_line(name, geometry_stored_parameter(w, k++));
}

void report_type_lines(int32_t w) {
  const auto type_line = [](const char* text) { report_text(label_text("Type"), text, label_width); };
  switch (geometry_entry_int(w, 3)) {
    case geometry_box:
      type_line("box");
      report_coordinate_system(w);
      report_values(w, {"x1", "y1", "z1", "x2", "y2", "z2"});
      break;
    case geometry_sphere:
      type_line("sphere");
      report_coordinate_system(w);
      report_values(w, {"x1", "y1", "z1", "R"});
      break;
    case geometry_pipe:
    case geometry_efp:
      type_line(geometry_entry_int(w, 3) == geometry_pipe ? "pipe" : "efp");
      report_coordinate_system(w);
      report_values(w, {"x1", "y1", "z1", "x2", "y2", "z2", "R1", "R2", "R3"});
      break;
    case geometry_seed_node:
      type_line("seed_node");
      report_int(label_text("nid1"), rounded(geometry_stored_parameter(w, 1)), label_width, 10);
      report_int(label_text("nid2"), rounded(geometry_stored_parameter(w, 2)), label_width, 10);
      report_real_line("ang", geometry_stored_parameter(w, 3));
      break;
    case geometry_part:
      type_line("part");
      report_int(label_text("Part ID"), rounded(geometry_stored_parameter(w, 1)), label_width, 10);
      break;
    case geometry_seed_coordinate:
      type_line("seed_coordinate");
      report_values(w, {"x", "y", "z", "ang"});
      report_blank_line();
      break;
    case geometry_plane:
      type_line("plane");
      report_coordinate_system(w);
      report_values(w, {"x0", "y0", "z0", "xn", "yn", "zn"});
      break;
    default: break;
  }
}

// The nodes and exterior faces the object selects: counts in the report,
// lists in the binary report.
void report_selection(int32_t w) {
  int32_t id = geometry_entry_int(w, 1);
  std::vector<int32_t> node_flags(static_cast<size_t>(std::max(n_nodes, n_faces) + n_faces), 0);
  geometry_select_nodes(id, node_flags, command_bc_motion);
  std::vector<int32_t> nodes, faces;
  for (int32_t i = 1; i <= n_nodes; ++i) {
    if (node_flags[static_cast<size_t>(i - 1)] != 0) nodes.push_back(node_i2u(i));
  }
  for (int32_t f = 1; f <= n_faces; ++f) {
    if (ia[ip_face_ext + f - 1] == 0) continue;
    bool all = true;
    for (int32_t k = 1; k <= 4 && all; ++k) {
      // face_corner has to give a node for each of the four places, because the result is used as
      // an index unchecked, whereas size_part_grid skips a 0 from face_field.
      const int32_t node = face_corner(f, k);
      all = node_flags[static_cast<size_t>(node - 1)] != 0;
    }
    if (all) faces.push_back(f);
  }
  report_int(label_text("Number of nodes"), static_cast<int32_t>(nodes.size()), label_width, 10);
  report_int(label_text("Number of faces"), static_cast<int32_t>(faces.size()), label_width, 10);
  report_blank_line();
  const int32_t geometry_id = geometry_entry_int(w, 1);
  if (!nodes.empty()) report_bin_ints(3001, geometry_id, nodes);
  if (!faces.empty()) report_bin_ints(3002, geometry_id, faces);
}

}  // namespace

void geometry_echo(int32_t& list_length, int32_t pass) {
  const int32_t n = geometry_count;
  list_length = 0;
  // cells counts those of the objects already passed; position is the next free 1-based place in
  // the shared face list.
  int32_t cells = 0, position = 1;
  if (pass == 2) {
    report_int("[ GEOMETRIES ]", 0, 14, 0);
    report_blank_line();
  }
  // Pass 2 files every object's faces first, then reports the objects.
  for (int32_t w = 1; w <= n; ++w) {
    const int32_t type = geometry_entry_int(w, 3);
    if (pass == 1) {
      ia[ip_geo_idata + 10 * int64_t{w - 1}] = geometry_entry_int(w, 1);
      apply_transform(w);
      // Checked after the transform, so the lengths and radii compared are the final ones.
      check_axis(w);
    }
    ia[ip_geo_buk0 + w - 1] = cells;
    if (type == geometry_part) {
      const std::vector<int32_t> faces = part_surface_faces(object_part(w));
      // The object's own number goes into parameter 2, where the box and volume routines find it
      // to reach this grid and its cells.
      geometry_stored_parameter(w, 2) = w;
      if (pass == 1) size_part_grid(w, faces);
      const int32_t* counts = grid_counts(w);
      if (pass == 2) file_part_faces(w, faces, position);
      list_length += static_cast<int32_t>(faces.size());
      cells += counts[0] * counts[1] * counts[2];
    } else {
      const std::vector<int32_t> faces = selected_faces(geometry_entry_int(w, 1));
      if (pass == 2) {
        // An object of this kind has one cell even when it selects no face; its start then equals
        // the next start.
        ia[ip_geo_list_ptr + cells] = position;
        for (size_t i = faces.size(); i-- > 0;) ia[ip_geo_list + position++ - 1] = faces[i];
      }
      list_length += static_cast<int32_t>(faces.size());
      cells += 1;
    }
  }
  ia[ip_geo_buk0 + n] = cells;
  // The list arrays are sized between the passes from the length counted here, so pass 1 must not
  // write to them.
  if (pass == 1) return;
  ia[ip_geo_list_ptr + cells] = position;
  // Each object is reported once every object's cells are filed and closed:
  // a part object's test reads its last cell up to the next start, and a
  // combination reads the objects it names.
  for (int32_t w = 1; w <= n; ++w) {
    int32_t has_text = 0;
    report_int(label_text("GEOMETRY ID"), geometry_entry_int(w, 1), label_width, 10);
    report_text(label_text("TITLE"), title_or_default(geometry_title(w).substr(0, 40), has_text), label_width);
    report_type_lines(w);
    report_selection(w);
  }
}

void install_part_set_geometry() {
  part_set_geometry.find = [](int32_t id) {
    int32_t type = 0, entry = 0;
    double params[16];
    geometry_find(id, type, params, 0, &entry);
    return entry;
  };
  part_set_geometry.inside = [](int32_t entry, const double point[3]) {
    // The callback receives an entry number while geometry_find works by ID, so the ID is read
    // back from the record first.
    int32_t id = geometry_entry_int(entry, 1), type = 0, inside = 0;
    double params[16];
    geometry_find(id, type, params, 0);
    point_in_geometry(point, params, type, inside, 0.0);
    return inside == 1;
  };
}

void setup_geometry_objects() {
  geometry_count = command_count[command_geometry];
  // Part sets defined by a geometry object test element nodes against it
  // once the objects are set up.
  install_part_set_geometry();
  const int32_t g = geometry_count;
  // The callbacks are already installed at this point, so part sets can call them in a model
  // without objects too.
  if (g == 0) return;
  db_resize_by("ip_geo_buk0", 1, g + 1, "i");
  db_resize_by("ip_geo_list_nbuk", 1, 3 * int64_t{g}, "i");
  db_resize_by("ip_geo_list_bbuk", 1, 6 * int64_t{g}, "r");
  db_resize_by("ip_geo_idata", 1, 10 * int64_t{g}, "i");
  db_resize_by("ip_geo_rdata", 1, 10 * int64_t{g}, "r");
  int32_t list_length = 0;
  geometry_echo(list_length, 1);
  // One start per cell plus the end: at most one cell per filed face and
  // one per object without faces.
  db_resize_by("ip_geo_list", 1, list_length, "i");
  // A part with 100 faces and two boxes that select nothing need at most 102 cells and 103 starts,
  // within the 100 + 3 + 1 = 104 reserved.
  db_resize_by("ip_geo_list_ptr", 1, int64_t{list_length} + g + 1, "i");
  geometry_echo(list_length, 2);
}
