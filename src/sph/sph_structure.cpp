/*
 * Links the SPH particles to the structural mesh through faces, triangles and part numbers. The
 * contact lists are built in two passes over the same part flags: the first yields the counts by
 * which the segments are sized, the second writes faces, nodes and counts into the shared work
 * arrays. The removal step reads those arrays back, so it must follow the second pass. It turns
 * the qualifying contact faces into a triangle surface, tests the particles against it and closes
 * the gaps in place.
 */
#include "sph/sph_structure.h"

#include <algorithm>
#include <vector>

#include "database/element_relations.h"
#include "database/face_queries.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/work_arrays.h"
#include "model/sets/set_records.h"
#include "report/input_errors.h"
#include "sph/sph_fluid_setup.h"
#include "state/mesh_counts.h"
#include "state/sph_counts.h"
#include "database/model_counts.h"

namespace {

constexpr int32_t entity_part = 6;
constexpr int32_t entity_part_set = 7;
constexpr int32_t shell_family = 100;

// Adds the triangles of face f to the surface.
void add_face(SphSurface& s, int32_t f) {
  const int64_t r = face_record(f);
  const int32_t n1 = ia[r], n2 = ia[r + 1], n3 = ia[r + 2], n4 = ia[r + 3];
  const std::array<double, 3> normal = {ra[ip_face_norm + 3 * int64_t{f - 1}], ra[ip_face_norm + 3 * int64_t{f - 1} + 1],
                                        ra[ip_face_norm + 3 * int64_t{f - 1} + 2]};
  s.nodes.push_back({n1, n2, n3});
  s.normals.push_back(normal);
  // The second triangle needs an even fifth record entry and a fourth corner; it shares the
  // diagonal n1-n3 and reuses the face normal.
  if (ia[r + 4] % 2 == 0 && n4 > 0) {
    s.nodes.push_back({n1, n3, n4});
    s.normals.push_back(normal);
  }
}

// The family code of a face's first owner.
int32_t first_owner_family(int32_t f) {
  // ip_face_2 holds where a face's owners start in ip_face_3, which stores pairs of element and
  // family. When the next face starts at the same place there is no owner, and the result is 0.
  const int32_t p = ia[ip_face_2 + f - 1];
  return p < ia[ip_face_2 + f] ? ia[ip_face_3 + 2 * int64_t{p - 1} + 1] : 0;
}

}  // namespace

std::span<const double> sph_node_coordinates() {
  return {ra + ip_node_coord, 3 * static_cast<size_t>(std::max(n_nodes, 0))};
}

SphSurface sph_part_geometry_surface(int32_t geometry_entry) {
  SphSurface s;
  const int32_t w = geometry_entry;
  // Two look-ups lead to the faces: the entry gives a position in the pointer list, the pointer
  // gives the first list item. The next entry's start less one ends the range, so starts of 5 and
  // 9 add items 5 to 8, and equal starts add none.
  const int32_t first = ia[ip_geo_list_ptr + ia[ip_geo_buk0 + w - 1]];
  const int32_t last = ia[ip_geo_list_ptr + ia[ip_geo_buk0 + w]] - 1;
  for (int32_t e = first; e <= last; ++e) add_face(s, ia[ip_geo_list + e - 1]);
  return s;
}

void sph_contact_lists(int32_t pass, int32_t& node_count, int32_t& face_count) {
  // The listed parts, by internal index; as many as the part set has.
  std::vector<char> listed(static_cast<size_t>(std::max(n_parts, 0)) + 1, 0);
  const int32_t type = sph_fluid_int(1);
  int32_t id = sph_fluid_int(2), parts = 0;
  if (type == entity_part_set) {
    std::vector<int32_t> ids(static_cast<size_t>(std::max(n_parts, 1)), 0);
    int32_t count = 0;
    part_set_parts(ids, count, id, command_sph_fluid);
    for (int32_t k = 0; k < count; ++k) {
      const int32_t p = part_u2i(ids[static_cast<size_t>(k)], command_sph_fluid);
      // A part that occurs twice in the set is counted once, so the count equals the number of
      // flags set.
      if (p > 0 && listed[static_cast<size_t>(p)] == 0) {
        listed[static_cast<size_t>(p)] = 1;
        ++parts;
      }
    }
  } else if (type == entity_part) {
    const int32_t p = part_u2i(id, command_sph_fluid);
    if (p > 0) {
      listed[static_cast<size_t>(p)] = 1;
      parts = 1;
    }
  } else if (type != 0 && pass == 1) {
    // Limited to the first pass so that the second does not report the same entry again. Type 0 is
    // no error: it leaves the part count at 0 and the lists empty.
    input_error_value(command_sph_fluid, 1, 1, 0, message_invalid_entity_type, 0, type);
  }
  sph_contact_lists_of_parts(pass, listed, parts, static_cast<float>(sph_fluid_real(4)), node_count, face_count);
}

// Both passes must get the same flags, because the second fills lists sized from the first one's
// counts.
void sph_contact_lists_of_parts(int32_t pass, const std::vector<char>& listed, int32_t parts, float time_scale,
                                int32_t& node_count, int32_t& face_count) {
  node_count = face_count = 0;
  if (pass == 2) sa[ip_sph_rdata + sph_rdata_contact_time_scale - 1] = time_scale;
  sph_contact_part_count = parts;
  if (parts == 0) {
    // Zero counts are stored even without parts, since the removal step reads the face count from
    // here.
    if (pass == 2) {
      ia[ip_sph_idata + sph_idata_contact_node_count - 1] = 0;
      ia[ip_sph_idata + sph_idata_contact_face_count - 1] = 0;
    }
    return;
  }
  // One flag per node, entry 0 unused: a node shared by several faces is listed once, and the scan
  // at the end lists nodes in ascending order.
  std::vector<char> node_flag(static_cast<size_t>(std::max(n_nodes, 0)) + 1, 0);
  for (int32_t f = 1; f <= n_faces; ++f) {
    bool takes_part = false;
    // One listed owner is enough, so a face between a listed and an unlisted part is taken; the
    // search ends at the first hit.
    for (int32_t p = ia[ip_face_2 + f - 1]; p < ia[ip_face_2 + f] && !takes_part; ++p) {
      const int32_t part = element_part(ia[ip_face_3 + 2 * int64_t{p - 1}], ia[ip_face_3 + 2 * int64_t{p - 1} + 1]);
      takes_part = part > 0 && part < static_cast<int32_t>(listed.size()) && listed[static_cast<size_t>(part)] != 0;
    }
    if (!takes_part) continue;
    ++face_count;
    if (pass == 2) ia[ip_sph_cont_face + face_count - 1] = f;
    const int64_t r = face_record(f);
    for (int k = 0; k < 4; ++k) {
      // A triangle has 0 as its fourth corner; its third corner is then flagged again instead.
      const int32_t node = k == 3 && ia[r + 3] == 0 ? ia[r + 2] : ia[r + k];
      if (node > 0) node_flag[static_cast<size_t>(node)] = 1;
    }
    for (int32_t p = ia[ip_face_4 + f - 1]; p < ia[ip_face_4 + f]; ++p) node_flag[static_cast<size_t>(ia[ip_face_5 + p - 1])] = 1;
  }
  for (int32_t k = 1; k <= n_nodes; ++k) {
    if (node_flag[static_cast<size_t>(k)] == 0) continue;
    ++node_count;
    if (pass == 2) ia[ip_sph_cont_node + node_count - 1] = k;
  }
  if (pass == 2) {
    ia[ip_sph_idata + sph_idata_contact_node_count - 1] = node_count;
    ia[ip_sph_idata + sph_idata_contact_face_count - 1] = face_count;
  }
}

void sph_remove_particles_inside_structure() {
  const int32_t n = n_sph_particles;
  const int32_t faces = ia[ip_sph_idata + sph_idata_contact_face_count - 1];
  if (n == 0 || faces == 0) return;
  SphSurface surface;
  for (int32_t k = 1; k <= faces; ++k) {
    const int32_t f = ia[ip_sph_cont_face + k - 1];
    // Faces with a zero ip_face_ext entry or a shell as first owner stay out. If that leaves no
    // triangle, no particle is dropped.
    if (ia[ip_face_ext + f - 1] == 0 || first_owner_family(f) == shell_family) continue;
    add_face(surface, f);
  }
  if (surface.nodes.empty()) return;
  std::vector<double> points(3 * static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k)
    for (int c = 0; c < 3; ++c) points[3 * static_cast<size_t>(k) + c] = sa[ip_sph_coord + 4 * int64_t{k} + c];
  const std::vector<int32_t> inside = inside_surface(surface, sph_node_coordinates(), n_nodes, points, false);
  // New index of every kept particle (0: dropped). A ghost goes with its
  // parent: kept alone it would mirror nothing.
  std::vector<int32_t> new_index(static_cast<size_t>(n) + 1, 0);
  int32_t kept = 0;
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t parent = ia[ip_sph_ghost + k - 1];
    // Particles are visited in ascending order, so a parent that precedes its ghost already has
    // its new index, or 0 if dropped. With five particles, the second inside and the fifth its
    // ghost, the new indices are 1 0 2 3 0.
    const bool dropped = inside[static_cast<size_t>(k - 1)] != 0 ||
                         (parent > 0 && parent < k && new_index[static_cast<size_t>(parent)] == 0);
    if (!dropped) new_index[static_cast<size_t>(k)] = ++kept;
  }
  // Copying in place works because a new index is never above the old one: the target slot has
  // already been moved or dropped when it is overwritten.
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t to = new_index[static_cast<size_t>(k)];
    if (to == 0 || to == k) continue;
    for (int c = 0; c < 4; ++c) {
      sa[ip_sph_coord + 4 * int64_t{to - 1} + c] = sa[ip_sph_coord + 4 * int64_t{k - 1} + c];
      sa[ip_sph_velo + 4 * int64_t{to - 1} + c] = sa[ip_sph_velo + 4 * int64_t{k - 1} + c];
    }
    sa[ip_sph_density + to - 1] = sa[ip_sph_density + k - 1];
    ia[ip_sph_part + to - 1] = ia[ip_sph_part + k - 1];
    ia[ip_sph_geo + to - 1] = ia[ip_sph_geo + k - 1];
    ia[ip_sph_fail + to - 1] = ia[ip_sph_fail + k - 1];
    ia[ip_sph_ghost + to - 1] = ia[ip_sph_ghost + k - 1];
  }
  // The moved ghost links still hold the parents' old indices, so they are translated in a loop of
  // their own; a ghost that stays is also set active.
  for (int32_t k = 1; k <= kept; ++k) {
    const int32_t parent = ia[ip_sph_ghost + k - 1];
    if (parent == 0) continue;
    ia[ip_sph_ghost + k - 1] = new_index[static_cast<size_t>(parent)];
    ia[ip_sph_fail + k - 1] = 0;
  }
  // The entries after the kept particles are left as they were; every
  // consumer loops over 1..n_sph_particles only.
  n_sph_particles = kept;
}

int32_t sph_particle_part_id(int32_t k) {
  const int32_t part = ia[ip_sph_part + k - 1];
  return part >= 1 && part <= n_parts ? part_i2u(part) : 0;
}

// Flags are set but never cleared here, and the span's length bounds the scan. A part_id of 0
// matches the particles whose part has no card.
void sph_flag_part_particles(int32_t part_id, std::span<int32_t> flags) {
  for (int32_t k = 1; k <= n_sph_particles && static_cast<size_t>(k) <= flags.size(); ++k)
    if (sph_particle_part_id(k) == part_id) flags[static_cast<size_t>(k - 1)] = 1;
}
