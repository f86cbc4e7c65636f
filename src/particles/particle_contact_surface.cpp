/*
 * Collects the faces and nodes of the solid elements in the contact parts and, when the input asks
 * for a grid, works out its dimensions and fills it with signed distances to those faces. The
 * chosen parts are first marked in a list by internal part number, the faces are tested against
 * those marks, and the nodes are gathered from the faces kept. Pass 2 repeats the count of pass 1
 * and also stores the numbers, so the shared arrays must already have room for the counts and the
 * input must not change in between.
 */
#include "particles/particle_contact_surface.h"

#include <cmath>
#include <string>
#include <vector>

#include "database/element_relations.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "geometry_update/geometry_state.h"
#include "model/geometry/nearest_face.h"
#include "model/parts/part_tables.h"
#include "model/sets/set_records.h"
#include "model/setup_support.h"
#include "particles/particle_domain.h"
#include "particles/particle_domain_record.h"
#include "report/entity_label.h"
#include "report/input_errors.h"
#include "report/output_file_names.h"
#include "report/output_units.h"
#include "report/text_fields.h"
#include "state/family_codes.h"
#include "state/mesh_counts.h"
#include "state/run_control.h"

namespace {

constexpr int32_t particle_contact_unit = 131;
constexpr int32_t particle_contact_entry = 54;

std::string part_title(int32_t p) {
  return std::string(ca + ip_part_title + static_cast<int64_t>(p - 1) * part_title_width, part_title_width);
}

// The contact parts (plist) and, in pass 1, the part table of the file.
void mark_contact_parts(int32_t pass) {
  // Type 7 names a part set, type 6 a single part and type 0 no part; other values are reported as
  // errors. Type 100 is turned into set -100 so that it takes the same path as a set.
  int32_t type = entry_int(command_particle_domain, 1, 1);
  int32_t id = entry_int(command_particle_domain, 1, 2);
  if (type == 100) {
    type = 7;
    id = -100;
  }
  std::vector<int32_t> listed;
  if (type == 7) {
    std::vector<int32_t> list(static_cast<size_t>(std::max(1, n_parts)));
    int32_t count = 0, set = id;
    part_set_parts(list, count, set, 0);
    if (set == -1) input_error(command_particle_domain, 1, 1, 2, message_invalid_part_set, 1);
    // Members of the set without an internal part number are dropped here without a message.
    for (int32_t k = 0; k < count; ++k)
      if (part_u2i(list[static_cast<size_t>(k)], 0) > 0) listed.push_back(list[static_cast<size_t>(k)]);
  } else if (type == 6) {
    if (part_u2i(id, 0) <= 0) input_error(command_particle_domain, 1, 1, 2, message_invalid_part, 1);
    listed.push_back(id);
  } else if (type != 0) {
    input_error(command_particle_domain, 1, 1, 1, message_invalid_entity_type, 1);
  }
  // The list is indexed by internal part number and holds the user number, so nonzero means
  // marked. The test on p keeps an id that was reported above from writing ahead of the list.
  for (int32_t user : listed) {
    const int32_t p = part_u2i(user, 0);
    if (p > 0) ia[ip_pdomain_plist + p - 1] = user;
  }
  // The marks are set in both passes, the table is written in the first one alone. If the file
  // can't be opened the marks still stand.
  if (pass != 1 || output_enabled != 1) return;
  if (!open_output_unit(particle_contact_unit, output_file_path(particle_contact_entry), "w")) return;
  std::FILE* file = output_units[particle_contact_unit].file;
  const std::string rule = "#" + std::string(102, '-') + "|" + std::string(8, '-') + "|";
  write_output_line(file, rule);
  write_output_line(file, "#" + std::string(48, ' ') + "title" + std::string(49, ' ') + "|   id   |");
  write_output_line(file, rule);
  for (int32_t user : listed) {
    const int32_t p = part_u2i(user, 0);
    write_output_line(file, "#%" + pad_right(entity_label(part_title(p), user), 100) + pad_left(std::to_string(user), 10));
  }
  write_output_line(file, "#%" + pad_right("TOTAL", 100) + pad_left("0", 10));
  write_output_line(file, "#");
}

// A face counts as soon as one solid element beside it belongs to a marked part. Entries k of face
// f run from face_2[f - 1] up to but not including face_2[f], numbered from 1, and each is a pair
// of element and family.
bool contact_face(int32_t f) {
  for (int32_t k = ia[ip_face_2 + f - 1]; k < ia[ip_face_2 + f]; ++k) {
    const int32_t e = ia[ip_face_3 + 2 * static_cast<int64_t>(k - 1)];
    const int32_t family = ia[ip_face_3 + 2 * static_cast<int64_t>(k - 1) + 1];
    if (!is_solid_family(family)) continue;
    const int32_t p = element_part(e, family);
    if (p > 0 && ia[ip_pdomain_plist + p - 1] != 0) return true;
  }
  return false;
}

}  // namespace

ContactSurfaceCounts particle_contact_surface(int32_t pass, int64_t particles) {
  ContactSurfaceCounts c;
  mark_contact_parts(pass);
  // One mark per node, so a node shared by several faces is counted once and the node list comes
  // out in ascending order.
  std::vector<unsigned char> marked(static_cast<size_t>(n_nodes) + 1, 0);
  for (int32_t f = 1; f <= n_faces; ++f) {
    if (!contact_face(f)) continue;
    ++c.faces;
    if (pass == 2) {
      // The two arrays are inverse to each other: contact number to face, and face to contact
      // number, both from 1.
      ia[ip_pdomain_face + c.faces - 1] = f;
      ia[ip_pdomain_face_g2c + f - 1] = c.faces;
    }
    const int32_t* corners = ia + ip_face_1 + 6 * static_cast<int64_t>(f - 1);
    for (int k = 0; k < 4; ++k) {
      // A zero corner stands for a triangle's missing fourth node; the third is marked again,
      // which does no harm.
      const int32_t node = corners[k] != 0 ? corners[k] : corners[2];
      if (node > 0) marked[static_cast<size_t>(node)] = 1;
    }
    for (int32_t k = ia[ip_face_4 + f - 1]; k < ia[ip_face_4 + f]; ++k) marked[static_cast<size_t>(ia[ip_face_5 + k - 1])] = 1;
  }
  for (int32_t node = 1; node <= n_nodes; ++node) {
    if (marked[static_cast<size_t>(node)] == 0) continue;
    ++c.nodes;
    if (pass == 2) ia[ip_pdomain_node + c.nodes - 1] = node;
  }
  if (pass == 2) {
    // One past the last entry, counted from 1: three faces give 4.
    ia[ip_pdomain_ptr_face + 1] = c.faces + 1;
    ia[ip_pdomain_ptr_node + 1] = c.nodes + 1;
  }
  if (entry_int(command_particle_domain, 1, 9) != 1) return c;
  double box[6];
  for (int k = 0; k < 6; ++k) box[k] = entry_real(command_particle_domain, 1, 7 + k);
  // The two corners of the box may be given in any order; sorting them keeps the extents from
  // being negative.
  for (int a = 0; a < 3; ++a) {
    const double lo = std::min(box[a], box[a + 3]), hi = std::max(box[a], box[a + 3]);
    box[a] = lo;
    box[a + 3] = hi;
  }
  const double extent[3] = {box[3] - box[0], box[4] - box[1], box[5] - box[2]};
  c.cell = entry_real(command_particle_domain, 1, 13);
  // Without a given cell size, the volume is shared among 20 cells per particle: 1000 particles in
  // a volume of 20 give the cube root of 20 / 20000, a cell of 0.1.
  if (c.cell == 0.0)
    c.cell = std::cbrt(extent[0] * extent[1] * extent[2] / double{static_cast<float>(20 * particles)});
  // At least two points a side, so that the spacing extent / (n - 1) of a
  // side shorter than the cell stays finite.
  for (int a = 0; a < 3; ++a) c.grid[a] = std::max(2, static_cast<int32_t>(extent[a] / c.cell) + 1);
  // With a cell of 0.4, a side of 2.2 gets 5 + 1 = 6 points and a side of 0.3 is raised to 2. The
  // product is taken in 64 bits, as three 32-bit counts can exceed that range.
  c.grid_points = int64_t{c.grid[0]} * c.grid[1] * c.grid[2];
  if (pass == 2) {
    for (int a = 0; a < 3; ++a) ia[ip_pdomain_idata + domain_iword::distance_points - 1 + a] = c.grid[a];
    sa[ip_pdomain_rdata + domain_rword::distance_cell - 1] = static_cast<float>(c.cell);
    particle_fixed_grid = 1;
    build_structure_distance_grid(box, c.grid, {ia + ip_pdomain_face, static_cast<size_t>(c.faces)},
                                  sa + ip_pdomain_vdist, 4.0 * c.cell);
  }
  return c;
}

// Every point starts at the cap and takes the distance of smallest magnitude among the faces in
// its bucket, positive on the side the face normal points to. Points that no face comes nearer to
// than the cap keep the positive cap. The values array needs n[0] * n[1] * n[2] entries.
void build_structure_distance_grid(const double box[6], const int32_t n[3], std::span<const int32_t> faces,
                                   float* values, double cap) {
  const int64_t points = int64_t{n[0]} * n[1] * n[2];
  for (int64_t p = 0; p < points; ++p) values[p] = static_cast<float>(cap);
  const double extent[3] = {box[3] - box[0], box[4] - box[1], box[5] - box[2]};
  const auto point_index = [&](int32_t i, int32_t j, int32_t k) {
    // Takes indices from 1, with the first running fastest: for n = 4, 3, 2 the point (2, 3, 1) is
    // 1 + 4 * 2 = 9.
    return (i - 1) + int64_t{n[0]} * ((j - 1) + int64_t{n[1]} * (k - 1));
  };
  // Buckets: each exterior face enters every grid point within half its
  // size plus the cap of its centre (compressed lists, descending list
  // position within a point).
  struct Range {
    int32_t lo[3], hi[3];
  };
  std::vector<Range> ranges(faces.size());
  std::vector<int64_t> first(static_cast<size_t>(points) + 1, 0), fill;
  std::vector<int32_t> members;
  // The first pass counts the faces of each point, the second stores them. Counts 2, 0, 3 become
  // starts 0, 2, 2, 5; fill begins at the ends 2, 2, 5 and steps down, so the last list reaches
  // slots 4, 3, 2. Both passes must skip the same faces and use the same ranges, or the lists
  // would overrun.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < faces.size(); ++i) {
      const int32_t f = faces[i];
      if (ia[ip_face_ext + f - 1] == 0) continue;
      Range& r = ranges[i];
      if (pass == 0) {
        const double w = 0.5 * ra[ip_face_size + f - 1] + cap;
        for (int a = 0; a < 3; ++a) {
          const double c = ra[ip_face_center + 3 * static_cast<int64_t>(f - 1) + a];
          const double scale = (n[a] - 1) / extent[a];
          // The range is widened outward to whole points: grid positions 2.6 to 4.3, counted from
          // 0, give points 3 to 6, counted from 1. A face well outside the box ends with lo above
          // hi and enters no list.
          r.lo[a] = std::max(static_cast<int32_t>(std::trunc((c - w - box[a]) * scale)) + 1, 1);
          r.hi[a] = std::min(static_cast<int32_t>(std::trunc((c + w - box[a]) * scale)) + 2, n[a]);
        }
      }
      for (int32_t k = r.lo[2]; k <= r.hi[2]; ++k)
        for (int32_t j = r.lo[1]; j <= r.hi[1]; ++j)
          for (int32_t ii = r.lo[0]; ii <= r.hi[0]; ++ii) {
            const int64_t p = point_index(ii, j, k);
            if (pass == 0) {
              ++first[static_cast<size_t>(p) + 1];
            } else {
              members[static_cast<size_t>(--fill[static_cast<size_t>(p)])] = static_cast<int32_t>(i);
            }
          }
    }
    if (pass == 0) {
      for (int64_t p = 0; p < points; ++p) first[static_cast<size_t>(p) + 1] += first[static_cast<size_t>(p)];
      members.assign(static_cast<size_t>(first.back()), 0);
      fill.assign(first.begin() + 1, first.end());
    }
  }
  // Distances, each grid point on its own: any thread count gives the
  // same grid.
#pragma omp parallel for schedule(dynamic, 16)
  for (int32_t i = 1; i <= n[0]; ++i)
    for (int32_t j = 1; j <= n[1]; ++j)
      for (int32_t k = 1; k <= n[2]; ++k) {
        const int64_t p = point_index(i, j, k);
        const int32_t index[3] = {i, j, k};
        double x[3];
        for (int a = 0; a < 3; ++a)
          x[a] = box[a] + (index[a] - 1) * extent[a] / static_cast<float>(n[a] - 1);
        for (int64_t m = first[static_cast<size_t>(p)]; m < first[static_cast<size_t>(p) + 1]; ++m) {
          const int32_t f = faces[static_cast<size_t>(members[static_cast<size_t>(m)])];
          double d = 1e20;
          // The large value is put back so that nothing a failed call left in d is used.
          if (!face_point_distance(f, x, d)) d = 1e20;
          // Stored values carry a sign, so magnitudes are compared. Faces sharing an edge can be
          // equally near yet give opposite signs; the fixed order of the list then settles the
          // result. A NaN distance is passed over as well.
          if (!(std::fabs(double{values[p]}) > std::fabs(d))) continue;
          double s = 0.0;
          for (int a = 0; a < 3; ++a)
            s += (x[a] - ra[ip_face_center + 3 * static_cast<int64_t>(f - 1) + a]) *
                 ra[ip_face_norm + 3 * static_cast<int64_t>(f - 1) + a];
          // The sign comes from the offset to the face centre along the normal; a point exactly in
          // that plane takes -d.
          values[p] = static_cast<float>(s > 0.0 ? d : -d);
        }
      }
}
