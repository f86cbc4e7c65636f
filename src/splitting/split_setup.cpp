/*
 * Turns the split groups of the input into internal records and derives the tables that run-time
 * crack growth reads. setup_split_records drives the first stage: init_split_list comes first
 * because it writes the node-to-group map that the later steps look up, then coincident
 * higher-order nodes are grouped, faces paired, element IDs resolved and edges matched. The
 * element fields change meaning on the way, from user ID to index, so the order of these steps is
 * fixed. setup_split_surface_flags follows once face normals and exterior flags exist. All results
 * live in the shared arrays ia and ra, with numbering from 1.
 */
#include "splitting/split_setup.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/element_relations.h"
#include "database/element_topology.h"
#include "database/face_queries.h"
#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/point_accessors.h"
#include "database/work_arrays.h"
#include "model/set_phase_support.h"
#include "materials/mat_concrete_cap.h"
#include "materials/mat_hjc_concrete.h"
#include "materials/material_state.h"
#include "model/setup_support.h"
#include "state/family_codes.h"
#include "state/material_slots.h"
#include "state/material_type_codes.h"
#include "state/run_control.h"
#include "state/mesh_counts.h"
#include "state/setup_counts.h"
#include "state/split_counts.h"

namespace {

// A node of the linear families has at most 6 faces around one element
// corner; a node shared by the 8 copies' elements stays far below this.
constexpr int32_t face_room = 64;

// Records and fields both count from 1: record 2, field 4 lies at offset 12 * 1 + 3 = 15 from the
// start of the list.
int32_t& record_field(int64_t record, int32_t k) { return ia[ip_split_list + 12 * (record - 1) + k - 1]; }
// Gives 0 for node 0 as well as for a node in no group, so an empty corner slot can be passed in
// directly.
int32_t group_of(int32_t node) { return node > 0 ? ia[ip_split_n2g + 2 * int64_t{node - 1} + 1] : 0; }
int64_t first_record(int32_t g) { return ia[ip_split_ptr + g - 1]; }
// The pointer table has one entry more than there are groups, so a group's end is the next group's
// start minus one.
int64_t last_record(int32_t g) { return int64_t{ia[ip_split_ptr + g]} - 1; }
int64_t record_count() { return int64_t{ia[ip_split_ptr + n_split_groups]} - 1; }

// First element (index, family) of the node's element list; 0, 0 for none.
void first_element(int32_t node, int32_t& element, int32_t& family) {
  element = family = 0;
  const int32_t p = ia[ip_node_ccon1 + node - 1];
  // Equal starts of this node and the next mean an empty list; element 0 then tells
  // build_split_edge_neighbors to skip the copy.
  if (p >= ia[ip_node_ccon1 + node]) return;
  element = ia[ip_node_ccon2 + 2 * int64_t{p - 1}];
  family = ia[ip_node_ccon2 + 2 * int64_t{p - 1} + 1];
}

// Whether every nonzero corner of face a has, among the corners of face b,
// the same node or a node of the same group.
bool faces_lie_together(int32_t a, int32_t b) {
  // The test runs one way: each corner of a must be found in b, while b may have further corners.
  // The underscore keeps the local name apart from the global array ra.
  const int64_t ra_ = face_record(a), rb = face_record(b);
  for (int32_t c = 0; c < 4; ++c) {
    const int32_t node = ia[ra_ + c];
    if (node == 0) continue;
    const int32_t g = group_of(node);
    bool found = false;
    for (int32_t d = 0; d < 4 && !found; ++d) {
      const int32_t other = ia[rb + d];
      // Without the test g != 0, two nodes that are both in no group would match through the
      // shared value 0.
      found = other != 0 && (other == node || (g != 0 && group_of(other) == g));
    }
    if (!found) return false;
  }
  return true;
}

// The face's further (mid-side, face) nodes, in face order.
int32_t face_extra_count(int32_t face) { return ia[ip_face_4 + face] - ia[ip_face_4 + face - 1]; }
// The stored start and k both count from 1, hence the 2: with a start of 5, k = 1 reads offset 4,
// the fifth entry.
int32_t face_extra(int32_t face, int32_t k) { return ia[ip_face_5 + ia[ip_face_4 + face - 1] + k - 2]; }

// Whether every owner of the face has a material that splits.
bool face_owners_split(int32_t face) {
  // One owner that is no valid solid element, or whose material does not split, rules out the
  // whole face.
  for (int32_t q = ia[ip_face_2 + face - 1]; q < ia[ip_face_2 + face]; ++q) {
    const int32_t element = ia[ip_face_3 + 2 * int64_t{q - 1}];
    const int32_t family = ia[ip_face_3 + 2 * int64_t{q - 1} + 1];
    if (element <= 0 || !is_solid_family(family)) return false;
    // The flag is stored as a real, so it is rounded before the comparison; 1.9999 counts as 2.
    if (round_half_away(material_parameter(element_material(element, family), slot_erosion_flag)) < 2) return false;
  }
  return true;
}

// Element indices restart at 1 in each family, so index and family together identify an element.
struct OwnedElement {
  int32_t element, family;
  bool operator==(const OwnedElement&) const = default;
};

// Appends the elements around every copy of the node's group (none when the
// node is in no group), without duplicates.
void collect_group_elements(int32_t node, std::vector<OwnedElement>& around) {
  const int32_t g = group_of(node);
  if (g == 0) return;
  // Each copy has an element list of its own, so one copy shows just its own side of a possible
  // crack. Walking all copies collects both sides. The vector is not cleared here, which lets the
  // caller gather over several corners.
  for (int64_t r = first_record(g); r <= last_record(g); ++r) {
    const int32_t copy = record_field(r, 1);
    for (int32_t p = ia[ip_node_ccon1 + copy - 1]; p < ia[ip_node_ccon1 + copy]; ++p) {
      const OwnedElement e{ia[ip_node_ccon2 + 2 * int64_t{p - 1}], ia[ip_node_ccon2 + 2 * int64_t{p - 1} + 1]};
      if (std::find(around.begin(), around.end(), e) == around.end()) around.push_back(e);
    }
  }
}

// Left squared to spare a root; limits compared with it have to be squared too.
double squared_distance(int32_t a, int32_t b) {
  const double* x = ra + ip_node_coord + 3 * int64_t{a - 1};
  const double* y = ra + ip_node_coord + 3 * int64_t{b - 1};
  return (x[0] - y[0]) * (x[0] - y[0]) + (x[1] - y[1]) * (x[1] - y[1]) + (x[2] - y[2]) * (x[2] - y[2]);
}

// Tie weights of a higher-order face node whose face is paired with a
// lower-order face: the node follows its face's corners (linear edge, flat
// face). Entries follow the node's interpolation list: self, then the edge
// ends for an edge node; self, then corners for a face centre; corners, then
// the other face nodes for an inner node of a bicubic face.
struct TieWeights {
  // The length that the node's interpolation list must have for the weights to apply. Entries of w
  // not written out are zero, so quad_centre also clears the weights of the last four entries of
  // its nine.
  int32_t count;
  double w[16];
};

// The weights of each set sum to 1, so a common translation of the corners carries the node along
// unchanged. The leading 0 is the node's own entry: it no longer follows itself.
constexpr TieWeights half_edge{3, {0.0, 0.5, 0.5}};
constexpr TieWeights quad_centre{9, {0.0, 0.25, 0.25, 0.25, 0.25}};
constexpr TieWeights triangle_centre{10, {0.0, 1.0 / 3, 1.0 / 3, 1.0 / 3}};
constexpr TieWeights third_near_first{4, {0.0, 2.0 / 3, 1.0 / 3, 0.0}};
constexpr TieWeights third_near_second{4, {0.0, 1.0 / 3, 2.0 / 3, 0.0}};
// Bilinear weights one third of the way in from a corner: 2/3 * 2/3 = 4/9 for that corner, 2/3 *
// 1/3 = 2/9 for its two neighbours and 1/3 * 1/3 = 1/9 for the opposite one. Row k belongs to the
// node nearest corner k.
constexpr TieWeights bicubic_inner[4] = {{16, {4.0 / 9, 2.0 / 9, 1.0 / 9, 2.0 / 9}},
                                         {16, {2.0 / 9, 4.0 / 9, 2.0 / 9, 1.0 / 9}},
                                         {16, {1.0 / 9, 2.0 / 9, 4.0 / 9, 2.0 / 9}},
                                         {16, {2.0 / 9, 1.0 / 9, 2.0 / 9, 4.0 / 9}}};

// The weights of extra node k (1-based, face order) of a face of the type;
// null for a node that keeps its list.
const TieWeights* face_tie_weights(int32_t type, int32_t k) {
  // Edge nodes come first in the face order, then the inner ones. On cubic edges odd k means the
  // third near the edge's first end, a first guess that build_split_face_constraints corrects by
  // distance. For type 6, k = 10 reads bicubic_inner[1].
  switch (type) {
    case 3: return k <= 3 ? &half_edge : nullptr;
    case 4: return k <= 4 ? &half_edge : (k == 5 ? &quad_centre : nullptr);
    case 5: return k <= 6 ? (k % 2 == 1 ? &third_near_first : &third_near_second) : (k == 7 ? &triangle_centre : nullptr);
    case 6: return k <= 8 ? (k % 2 == 1 ? &third_near_first : &third_near_second) : (k <= 12 ? &bicubic_inner[k - 9] : nullptr);
    default: return nullptr;
  }
}

}  // namespace

// Each ungrouped higher-order node h of a splitting face seeds a search through the elements
// around the face's corner groups for nodes at the same place. Both passes have to take the same
// decisions, because the tables that pass 2 fills are sized from the counts of pass 1.
int32_t init_element_splitting(int32_t pass, int32_t& new_records) {
  const int32_t first_group = n_split_groups;
  int64_t next_record = record_count() + 1;
  int32_t groups = 0;
  new_records = 0;
  // Indexed by node number, which starts at 1, hence the extra entry.
  std::vector<char> visited(static_cast<size_t>(n_nodes) + 1, 0);
  std::vector<OwnedElement> around;
  struct Partner {
    int32_t node, element_uid;
  };
  std::vector<Partner> partners;
  for (int32_t face = 1; face <= n_faces; ++face) {
    const int32_t extras = face_extra_count(face);
    if (extras == 0 || !face_owners_split(face)) continue;
    around.clear();
    const int64_t corners = face_record(face);
    for (int32_t c = 0; c < 4; ++c) {
      // A triangle has 0 as its fourth corner, so corner 3 is taken again; the repeat adds nothing
      // because duplicates are dropped.
      const int32_t node = ia[corners + c] != 0 ? ia[corners + c] : ia[corners + 2];
      collect_group_elements(node, around);
    }
    if (around.empty()) continue;
    for (int32_t k = 1; k <= extras; ++k) {
      const int32_t h = face_extra(face, k);
      if (h <= 0 || group_of(h) != 0 || visited[static_cast<size_t>(h)]) continue;
      // Marked even when no partner turns up later, so another face holding h does not repeat the
      // search.
      visited[static_cast<size_t>(h)] = 1;
      partners.clear();
      int32_t own_element = 0;
      for (const OwnedElement& e : around) {
        // The user ID is stored, not the index, because fill_split_face_records resolves field 4
        // of old and new records alike.
        const int32_t uid = solid_element_i2u(e.element, e.family);
        for (int32_t q = 1; q <= family_node_count(e.family); ++q) {
          const int32_t m = element_node(e.element, e.family, q);
          if (m == h) own_element = uid;
          if (m <= 0 || m == h || visited[static_cast<size_t>(m)]) continue;
          // The limit is on the squared distance: 1e-20 stands for a distance of 1e-10.
          if (ia[ip_node_type + m - 1] != ia[ip_node_type + h - 1] || squared_distance(h, m) >= 1e-20) continue;
          visited[static_cast<size_t>(m)] = 1;
          partners.push_back({m, uid});
        }
      }
      // A node without a coincident partner has nothing to separate from and stays outside the
      // groups.
      if (partners.empty()) continue;
      ++groups;
      new_records += 1 + static_cast<int32_t>(partners.size());
      if (pass != 2) continue;
      const int32_t g = first_group + groups;
      // n_split_groups still has its old value here, so new group numbers continue from
      // first_group; the caller raises it after both passes.
      ia[ip_split_ptr + g - 1] = static_cast<int32_t>(next_record);
      ia[ip_split_idata + 10 * int64_t{g - 1}] = 1;
      // Fields 5 to 9 are left to fill_split_face_records and locate_split_face_nodes, which run
      // over all records afterwards.
      auto add = [&](int32_t node, int32_t element_uid) {
        record_field(next_record, 1) = node;
        record_field(next_record, 2) = 1;
        record_field(next_record, 3) = 0;
        record_field(next_record, 4) = element_uid;
        ia[ip_split_n2g + 2 * int64_t{node - 1}] = static_cast<int32_t>(next_record);
        ia[ip_split_n2g + 2 * int64_t{node - 1} + 1] = g;
        ++next_record;
      };
      add(h, own_element);
      for (const Partner& p : partners) add(p.node, p.element_uid);
      // Writing the next group's start closes this group; last_record(g) depends on it.
      ia[ip_split_ptr + g] = static_cast<int32_t>(next_record);
    }
  }
  return groups;
}

void build_split_face_constraints() {
  if (splitting_active == 0) return;
  for (int32_t face = 1; face <= n_faces; ++face) {
    const int32_t partner = ia[ip_split_face_neigh + face - 1];
    const int32_t type = face_type(face);
    // Of each pair just the face with the higher type code is changed. Faces of equal type keep
    // their lists.
    if (partner == 0 || face_type(partner) >= type) continue;
    for (int32_t k = 1; k <= face_extra_count(face); ++k) {
      const TieWeights* weights = face_tie_weights(type, k);
      const int32_t node = face_extra(face, k);
      if (weights == nullptr || node <= 0) continue;
      const int32_t start = ia[ip_icon1 + node - 1];
      // A list of another length was not made for this node's place: left
      // alone rather than spilled into the next node's list.
      if (ia[ip_icon1 + node] - start != weights->count) continue;
      double* w = ra + ip_rcon2 + start - 1;
      for (int32_t i = 0; i < weights->count; ++i) w[i] = weights->w[i];
      // The two thirds of a cubic edge node go to the end it lies nearest,
      // which its own list weights more (the face may run along the edge
      // against the edge's direction).
      if (weights->count == 4 && type >= 5) {
        // start counts from 1, so offset start is the list's second entry, the first edge end,
        // after the node itself. On an edge of length 3 with the node at distance 1 from that end,
        // 1 <= 4 holds and the end gets 2/3. An entry of 0 is tested first, so no coordinates are
        // read for node 0.
        const bool near_first = ia[ip_icon2 + start] != 0 && squared_distance(node, ia[ip_icon2 + start]) <=
                                                               squared_distance(node, ia[ip_icon2 + start + 1]);
        w[1] = near_first ? 2.0 / 3 : 1.0 / 3;
        w[2] = near_first ? 1.0 / 3 : 2.0 / 3;
      }
    }
  }
}

void init_split_list() {
  for (int32_t g = 1; g <= n_split_groups; ++g) {
    for (int64_t r = first_record(g); r <= last_record(g); ++r) {
      // Field 1 is replaced in place, so this may run once only: a second run would look up an
      // index as if it were a user ID.
      const int32_t node = node_u2i(record_field(r, 1), 107);
      record_field(r, 1) = node;
      record_field(r, 2) = 1;
      record_field(r, 3) = 0;
      ia[ip_split_n2g + 2 * int64_t{node - 1}] = static_cast<int32_t>(r);
      ia[ip_split_n2g + 2 * int64_t{node - 1} + 1] = g;
    }
    // One copy until the group first splits.
    ia[ip_split_idata + 10 * int64_t{g - 1}] = 1;
  }
}

// Starts from every grouped corner node of every solid element and compares the faces at that node
// with the faces at each other copy in the group. Elements sharing the node repeat the comparison
// and store the same pairs again.
void build_split_node_groups() {
  int32_t faces[face_room], others[face_room];
  for (int32_t family = first_solid_family; family <= last_solid_family; ++family) {
    const int32_t corners = family_corner_count(family);
    for (int32_t e = 1; e <= family_element_count(family); ++e) {
      for (int32_t k = 1; k <= corners; ++k) {
        const int32_t node = element_node(e, family, k);
        const int32_t g = group_of(node);
        if (g == 0) continue;
        int32_t count = 0;
        node_faces(node, faces, count);
        for (int64_t r = first_record(g); r <= last_record(g); ++r) {
          const int32_t copy = record_field(r, 1);
          if (copy == node) continue;
          int32_t other_count = 0;
          node_faces(copy, others, other_count);
          for (int32_t i = 0; i < count; ++i) {
            for (int32_t j = 0; j < other_count; ++j) {
              // A face that holds two copies of one group appears in both lists and must not be
              // paired with itself.
              if (faces[i] == others[j] || !faces_lie_together(faces[i], others[j])) continue;
              // Stored in both directions, because the run-time code looks up the partner from
              // either side.
              ia[ip_split_face_neigh + faces[i] - 1] = others[j];
              ia[ip_split_face_neigh + others[j] - 1] = faces[i];
            }
          }
        }
      }
    }
  }
}

void fill_split_face_records() {
  const int64_t records = record_count();
  for (int64_t r = 1; r <= records; ++r) {
    const int32_t user_id = record_field(r, 4);
    int32_t faces[face_room], count = 0;
    // Needs the user ID, so it has to come before field 4 is overwritten with the index.
    element_faces_with_node(record_field(r, 1), user_id, faces, count);
    int32_t element = 0, family = 0;
    element_u2i(user_id, element, family);
    record_field(r, 4) = element;
    record_field(r, 5) = family;
    // There is room for three faces; unused slots become 0, which later loops over fields 7 to 9
    // skip.
    for (int32_t k = 0; k < 3; ++k) record_field(r, 7 + k) = k < count ? faces[k] : 0;
  }
}

// For an edge whose two ends are both in groups, looks for the edge that joins other copies of the
// same two ends within one element.
int32_t build_split_edge_neighbors(int32_t pass) {
  int32_t count = 0;
  if (pass == 2) ia[ip_split_edge_ptr] = 1;
  for (int32_t edge = 1; edge <= n_edges; ++edge) {
    const int32_t a = ia[edge_record(edge)], b = ia[edge_record(edge) + 1];
    const int32_t ga = group_of(a), gb = group_of(b);
    if (ga != 0 && gb != 0) {
      for (int64_t ra_ = first_record(ga); ra_ <= last_record(ga); ++ra_) {
        const int32_t a2 = record_field(ra_, 1);
        if (a2 == a) continue;
        int32_t ea = 0, fa = 0;
        first_element(a2, ea, fa);
        for (int64_t rb = first_record(gb); rb <= last_record(gb); ++rb) {
          const int32_t b2 = record_field(rb, 1);
          if (b2 == b) continue;
          int32_t eb = 0, fb = 0;
          first_element(b2, eb, fb);
          // Both copies must belong to the same element, and the family is compared because
          // indices repeat between families.
          if (ea == 0 || ea != eb || fa != fb) continue;
          for (int32_t k = 1; k <= family_edge_count(fa); ++k) {
            const int32_t other = element_edge(k, ea, fa);
            if (other == 0) continue;
            const int32_t p = ia[edge_record(other)], q = ia[edge_record(other) + 1];
            // The other edge may run in the opposite direction, so both orders of its ends count.
            if (!((p == a2 && q == b2) || (p == b2 && q == a2))) continue;
            ++count;
            if (pass == 2) ia[ip_split_edge_neigh + count - 1] = other;
          }
        }
      }
    }
    // An edge without neighbours gets the same pointer as the next one: two entries for edge 1 and
    // none for edge 2 give 1, 3, 3.
    if (pass == 2) ia[ip_split_edge_ptr + edge] = count + 1;
  }
  return count;
}

void locate_split_face_nodes() {
  for (int32_t g = 1; g <= n_split_groups; ++g) {
    int32_t& type = ia[ip_split_idata + 10 * int64_t{g - 1} + 1];
    if (type == 7) type = 2;
    for (int64_t r = first_record(g); r <= last_record(g); ++r) {
      const int32_t node = record_field(r, 1), element = record_field(r, 4), family = record_field(r, 5);
      int32_t position = 0;
      if (family == family_tetl) {  // linear tetrahedron
        position = 1;
      } else {
        for (int32_t k = 1; k <= family_corner_count(family) && position == 0; ++k)
          if (element_node(element, family, k) == node) position = k;
      }
      // Stays 0 when the node is no corner of its element, as for higher-order nodes; the stress
      // and strain readers in the step code raise it to 1.
      record_field(r, 6) = position;
    }
  }
}

void find_opposing_split_faces() {
  for (int32_t g = 1; g <= n_split_groups; ++g) {
    const int64_t first = first_record(g), last = last_record(g);
    if (last - first < 1) continue;
    bool opposing = false;
    for (int64_t r = first; r < last && !opposing; ++r) {
      for (int64_t s = r + 1; s <= last && !opposing; ++s) {
        for (int32_t i = 7; i <= 9 && !opposing; ++i) {
          const int32_t a = record_field(r, i);
          if (a == 0 || ia[ip_face_ext + a - 1] == 0) continue;
          const double* na = ra + ip_face_norm + 3 * int64_t{a - 1};
          for (int32_t j = 7; j <= 9 && !opposing; ++j) {
            const int32_t b = record_field(s, j);
            if (b == 0 || ia[ip_face_ext + b - 1] == 0) continue;
            const double* nb = ra + ip_face_norm + 3 * int64_t{b - 1};
            // For unit normals, below -0.9 means more than about 154 degrees apart, so the two
            // faces look in nearly opposite directions.
            opposing = na[0] * nb[0] + na[1] * nb[1] + na[2] * nb[2] < -0.9;
          }
        }
      }
    }
    // The flag goes to every record of the group, not just to the two whose faces matched.
    for (int64_t r = first; r <= last; ++r) record_field(r, 10) = opposing ? 1 : 0;
  }
}

void init_split_cohesive_data() {
  for (int32_t face = 1; face <= n_faces; ++face) {
    if (ia[ip_split_face_neigh + face - 1] == 0) continue;
    const int32_t q = ia[ip_face_2 + face - 1];
    // A face with two owners lies inside one body and one without owners has no material to read;
    // both are skipped.
    if (ia[ip_face_2 + face] - q != 1) continue;
    const int32_t element = ia[ip_face_3 + 2 * int64_t{q - 1}];
    const int32_t family = ia[ip_face_3 + 2 * int64_t{q - 1} + 1];
    const int32_t type = element_material_type(element, family);
    if (type != material_type_hjc_concrete && type != material_type_concrete) continue;
    const int32_t material = element_material(element, family);
    // Five reals are kept per face, of which the first two are filled here.
    double* data = ra + ip_split_csoft + 5 * int64_t{face - 1};
    // The softening's fracture energy is the damage property's second
    // parameter; the tensile strength is the material's own.
    data[0] = material_parameter(material, slot_damage_parameters + 1);
    data[1] = material_parameter(material, type == material_type_hjc_concrete ? hjc::t : concrete::f_t);
    cohesive_active = 1;
    // The pairs' dissipation has its column in "energy.out".
    fracture_energy_tracked = 1;
  }
}

void setup_split_records() {
  if (n_split_groups == 0 || check_mode_flags[9] != 0) return;
  splitting_active = 1;
  const int64_t n = n_nodes;
  begin_segment_batch();
  create_segment("ip_split_list", "i", 12 * (n - base_node_count));
  create_segment("ip_split_n2g", "i", 2 * n);
  create_segment("ip_split_dmg", "r", 2 * n);
  create_segment("ip_split_ndmg", "r", n);
  create_segment("ip_node_cdir", "s", 4 * n);
  create_segment("ip_split_face_neigh", "i", n_faces);
  create_segment("ip_split_edge_ptr", "i", int64_t{n_edges} + 1);
  end_segment_batch();
  init_split_list();
  // Coincident higher-order nodes of split elements: counted, the group
  // tables grown, then stored. Their records fit the list: every node has
  // a slot and lies in one group at most.
  int32_t added_groups = 0, added_records = 0;
  run_two_pass([&](int32_t pass) { added_groups = init_element_splitting(pass, added_records); },
               [&] {
                 begin_segment_batch();
                 create_segment("ip_split_ptr", "i", added_groups);
                 create_segment("ip_split_idata", "i", 10 * int64_t{added_groups});
                 create_segment("ip_split_rdata", "r", 15 * int64_t{added_groups});
                 end_segment_batch();
               });
  // Raised after both passes, since init_element_splitting takes the old count as its base each
  // time, and before the steps below, which loop up to the new count.
  n_split_groups += added_groups;
  build_split_node_groups();
  // Has to precede locate_split_face_nodes, which reads fields 4 and 5 as element index and
  // family.
  fill_split_face_records();
  int32_t entries = 0;
  run_two_pass([&](int32_t pass) { entries = build_split_edge_neighbors(pass); },
               [&] { create_segment("ip_split_edge_neigh", "i", entries); });
  locate_split_face_nodes();
}

void setup_split_surface_flags() {
  if (n_split_groups == 0 || check_mode_flags[9] != 0) return;
  // Relies on the face fields that setup_split_records filled and on the face normals computed
  // since.
  find_opposing_split_faces();
  create_segment("ip_split_csoft", "r", 5 * int64_t{n_faces});
  init_split_cohesive_data();
}
