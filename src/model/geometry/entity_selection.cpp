/*
 * Turns an entity given by type code and ID into flags in arrays that the caller owns.
 * mark_entity_nodes is the base and dispatches on the type. Element selection reaches it through
 * mark_entity_nodes_midside and then accepts elements whose nodes are all marked, except for
 * element sets, whose members are read directly. Face selection marks nodes in a scratch array and
 * tests the face corners, or tests face centres against the geometry. Geometry-set members are
 * applied in stored order, so a later one overrides an earlier one. The tables come from the
 * shared work arrays, addressed with 1-based entity numbers.
 */
#include "model/geometry/entity_selection.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/element_families.h"
#include "database/element_relations.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "model/geometry/face_access.h"
#include "model/geometry/geometry_objects.h"
#include "model/geometry/geometry_selection.h"
#include "model/geometry/point_in_geometry.h"
#include "model/parts/node_marking.h"
#include "state/set_counts.h"
#include "state/setup_counts.h"
#include "model/sets/set_records.h"
#include "numerics/expression/logical_expressions.h"
#include "state/mesh_counts.h"
#include "report/input_errors.h"

namespace {

// Numbers outside 1..size are ignored, so callers can pass the zero of an empty node slot without
// testing it first.
void flag(std::span<int32_t> flags, int32_t k) {
  if (k >= 1 && static_cast<size_t>(k) <= flags.size()) flags[static_cast<size_t>(k - 1)] = 1;
}

// A triangle passes on its three corners, since face_corner repeats the third as the fourth. A
// missing corner makes the face fail before its number is used as an index.
bool face_nodes_flagged(int32_t face, std::span<const int32_t> node_flags) {
  for (int32_t k = 1; k <= 4; ++k) {
    const int32_t node = face_corner(face, k);
    if (node < 1 || node_flags[static_cast<size_t>(node - 1)] == 0) return false;
  }
  return true;
}

// Node entries of an element of family 1..9 or a shell.
int64_t element_node_start(int32_t e, int32_t family) {
  if (family == family_shell) return ip_shell_node + int64_t{shell_nodes} * (e - 1);
  return *family_segments[family].node + int64_t{nodes_per_element[family]} * (e - 1);
}

int32_t family_elements(int32_t family) {
  return family == family_shell ? n_shells : element_count[family];
}

// material_id is a user ID while elements store the internal number, hence the conversion for each
// element. The loop covers families 1 to 9 and the shells; flags are only added.
void mark_material_nodes(std::span<int32_t> flags, int32_t material_id) {
  for (const int32_t f : {1, 2, 3, 4, 5, 6, 7, 8, 9, family_shell}) {
    const int32_t count = element_node_count(f);
    for (int32_t e = 1; e <= family_elements(f); ++e) {
      if (mat_i2u(element_material(e, f)) != material_id) continue;
      const int64_t start = element_node_start(e, f);
      for (int32_t k = 0; k < count; ++k) flag(flags, ia[start + k]);
    }
  }
}

// The parts of a part set, each marked; an unknown set is ID -1 (or the
// fatal " Empty set" under the command code).
void mark_part_set_nodes(std::span<int32_t> flags, int32_t& id, int32_t command_code) {
  // The list has at least one slot even in a model without parts, and the loop below stops at its
  // size should the returned count be larger.
  std::vector<int32_t> parts(static_cast<size_t>(std::max(n_parts, 1)));
  int32_t count = 0;
  part_set_parts(parts, count, id, command_code);
  for (int32_t i = 0; i < count && static_cast<size_t>(i) < parts.size(); ++i) {
    mark_part_nodes(parts[static_cast<size_t>(i)], flags);
  }
}

// Members of the geometry set: its words after the set ID, zeros skipped;
// false when no set has the ID.
bool geometry_set_members(int32_t id, std::vector<int32_t>& members) {
  members.clear();
  SetRecord record;
  if (id == -1 || !find_set(command_set_geometry, id, record)) return false;
  for (int64_t p = record.first; p <= record.last; ++p) {
    const int32_t m = set_word(command_set_geometry, p);
    if (m != 0) members.push_back(m);
  }
  return true;
}

// A negative member removes the nodes inside its object from the flags.
void remove_geometry_nodes(std::span<int32_t> flags, int32_t geometry_id, int32_t command_code) {
  // Doubling tells old flags from new ones: a flagged node becomes 2, and the selection writes 1
  // over the nodes inside the object. What is still 2 was flagged and lies outside, so it returns
  // to 1; a node at 1 or 0 ends at 0. The flags must be 0 or 1 on entry, as a 2 would become 4 and
  // be lost.
  for (int32_t& f : flags) f *= 2;
  int32_t id = geometry_id;
  geometry_select_nodes(id, flags, command_code);
  for (int32_t& f : flags) f = f == 2 ? 1 : 0;
}

// Faces through their corner nodes.
void faces_through_nodes(std::span<int32_t> face_flags, std::span<const int32_t> node_flags,
                         int32_t value) {
  for (int32_t f = 1; f <= n_faces; ++f) {
    if (face_nodes_flagged(f, node_flags)) face_flags[static_cast<size_t>(f - 1)] = value;
  }
}

// Geometry-set members applied to the faces in order: seed objects through
// the corner nodes of their region, others through the face centres.
void faces_of_members(std::span<int32_t> face_flags, const std::vector<int32_t>& members,
                      std::span<int32_t> scratch, int32_t command_code) {
  for (const int32_t m : members) {
    int32_t id = std::abs(m), type = 0;
    double params[16];
    geometry_find(id, type, params, command_code);
    // An unknown object under command code 0 comes back as ID -1 and is skipped; the remaining
    // members still apply.
    if (id == -1) continue;
    const int32_t value = m > 0 ? 1 : 0;
    if (is_seed_geometry(type)) {
      // The scratch flags must be cleared for each seed object, or the nodes of an earlier member
      // would select faces for this one.
      std::fill(scratch.begin(), scratch.end(), 0);
      geometry_select_nodes(id, scratch, command_code);
      faces_through_nodes(face_flags, scratch, value);
      continue;
    }
    for (int32_t f = 1; f <= n_faces; ++f) {
      int32_t inside = 0;
      point_in_geometry(&ra[ip_face_center + 3 * int64_t{f - 1}], params, type, inside, 0.0);
      // The value is written only for faces inside the object, so members 4 and then -6 leave the
      // faces of 4 that lie outside 6.
      if (inside == 1) face_flags[static_cast<size_t>(f - 1)] = value;
    }
  }
}

}  // namespace

// Adds the entity's nodes to whatever the array already holds. Failure is reported through the
// reference arguments: id becomes -1 for an unknown node, part or geometry set, and type becomes
// -1 for a code without a case here.
void mark_entity_nodes(std::span<int32_t> node_flags, int32_t& type, int32_t& id,
                       int32_t command_code) {
  switch (type) {
    case entity_node: {
      const int32_t node = node_u2i(id, command_code);
      if (node == 0) {
        id = -1;
      } else {
        flag(node_flags, node);
      }
      break;
    }
    case entity_node_set: node_set_nodes(id, command_set_node, node_flags, command_code); break;
    case entity_material: mark_material_nodes(node_flags, id); break;
    case entity_element_set: element_set_nodes(id, node_flags); break;
    case entity_part:
      if (part_u2i(id, command_code) == 0) {
        id = -1;
      } else {
        mark_part_nodes(id, node_flags);
      }
      break;
    case entity_part_set: mark_part_set_nodes(node_flags, id, command_code); break;
    case entity_geometry_set: {
      std::vector<int32_t> members;
      if (!geometry_set_members(id, members)) {
        id = -1;
        break;
      }
      for (const int32_t m : members) {
        if (m > 0) {
          int32_t member = m;
          geometry_select_nodes(member, node_flags, command_code);
        } else {
          // This clears every node inside the object, including those the caller had flagged
          // before this call, not just those added by earlier members.
          remove_geometry_nodes(node_flags, -m, command_code);
        }
      }
      break;
    }
    case entity_geometry: geometry_select_nodes(id, node_flags, command_code); break;
    case entity_logical: {
      // The expression works in a flag array of its own, so that the flags
      // the caller gathered before stay.
      std::vector<int32_t> selected(static_cast<size_t>(n_nodes), 0);
      logical_expression_nodes(id, selected, command_code);
      for (int32_t k = 1; k <= n_nodes; ++k) {
        if (selected[static_cast<size_t>(k - 1)] != 0) flag(node_flags, k);
      }
      break;
    }
    case entity_all_parts:
      for (int32_t k = 1; k <= n_nodes; ++k) flag(node_flags, k);
      break;
    default:
      if (command_code != 0) input_error(command_code, 0, 0, 0, message_invalid_selection_type, 1);
      type = -1;
      break;
  }
}

void mark_entity_nodes_midside(int32_t type, int32_t& id, std::span<int32_t> node_flags,
                               int32_t command_code) {
  switch (type) {
    case entity_node_set: {
      // The set is completed in an array of its own. In the caller's array, an edge between a node
      // of this set and one flagged earlier would have its mid-side nodes flagged as well, though
      // the edge does not belong to the set.
      std::vector<int32_t> set_flags(static_cast<size_t>(n_nodes), 0);
      node_set_nodes(id, command_set_node, set_flags, command_code);
      mark_higher_order_nodes(set_flags);
      for (int32_t k = 1; k <= n_nodes; ++k) {
        if (set_flags[static_cast<size_t>(k - 1)] != 0) flag(node_flags, k);
      }
      break;
    }
    case entity_part:
      if (part_u2i(id, command_code) != 0) mark_part_nodes(id, node_flags);
      break;
    case entity_node:
    case entity_element_set:
    case entity_part_set: {
      // mark_entity_nodes may change its type argument; the copy absorbs that, while a changed id
      // does reach the caller.
      int32_t code = type;
      mark_entity_nodes(node_flags, code, id, command_code);
      break;
    }
    default: break;
  }
}

// Works from the flags already present, so the end and corner nodes must be marked before the
// call.
void mark_higher_order_nodes(std::span<int32_t> node_flags) {
  auto flagged = [&](int32_t node) {
    return node >= 1 && node_flags[static_cast<size_t>(node - 1)] != 0;
  };
  for (int32_t e = 1; e <= n_edges; ++e) {
    // An edge record has six integers; the first two are the end nodes and the next two the
    // mid-side nodes. An empty mid-side slot is dropped by flag.
    const int64_t record = ip_edge_1 + 6 * int64_t{e - 1};
    if (!flagged(ia[record]) || !flagged(ia[record + 1])) continue;
    flag(node_flags, ia[record + 2]);
    flag(node_flags, ia[record + 3]);
  }
  for (int32_t f = 1; f <= n_faces; ++f) {
    if (!face_nodes_flagged(f, node_flags)) continue;
    // The extra nodes of face f occupy 1-based list positions from its own pointer up to, but not
    // including, the next face's pointer. Pointers 5 and 9 give entries 5 to 8.
    for (int32_t p = ia[ip_face_4 + f - 1]; p < ia[ip_face_4 + f]; ++p) flag(node_flags, ia[ip_face_5 + p - 1]);
  }
}

// The result replaces the first count flags of the family instead of adding to them, unlike the
// node and face routines. id is passed by value, so a failed lookup is not visible to the caller
// through it.
void select_entity_elements(int32_t type, int32_t id, int32_t family,
                            std::span<int32_t> element_flags, int32_t command_code) {
  if (!is_solid_family(family) && family != family_shell) return;
  const int32_t count = family_elements(family);
  if (type == entity_element_set) {
    // The set's own members of this family.
    std::fill(element_flags.begin(), element_flags.begin() + count, 0);
    for (int32_t s = 1; s <= n_element_sets; ++s) {
      if (ia[ip_element_set_id + s - 1] != id) continue;
      for (int32_t p = ia[ip_element_set_ptr + s - 1]; p < ia[ip_element_set_ptr + s]; ++p) {
        // The member list holds pairs of element number and family code; pairs of another family
        // are passed over.
        if (ia[ip_element_set_list + 2 * int64_t{p - 1} + 1] == family)
          flag(element_flags, ia[ip_element_set_list + 2 * int64_t{p - 1}]);
      }
      break;
    }
    return;
  }
  // A type that marks no nodes leaves this array at zero, and every element with a non-zero node
  // then gets flag 0.
  std::vector<int32_t> marked(static_cast<size_t>(n_nodes), 0);
  mark_entity_nodes_midside(type, id, marked, command_code);
  const int32_t nodes = element_node_count(family);
  for (int32_t e = 1; e <= count; ++e) {
    const int64_t start = element_node_start(e, family);
    int32_t selected = 1;
    for (int32_t k = 0; k < nodes && selected == 1; ++k) {
      const int32_t node = ia[start + k];
      // Empty node slots are skipped, so an element without some of its optional nodes can still
      // be selected.
      if (node != 0 && marked[static_cast<size_t>(node - 1)] == 0) selected = 0;
    }
    element_flags[static_cast<size_t>(e - 1)] = selected;
  }
}

// Node flags go to the scratch array and face_flags is written only for faces that match, so faces
// gathered by earlier calls stay set unless a negative member clears them.
void entity_faces(std::span<int32_t> face_flags, int32_t type, int32_t& id, int32_t command_code) {
  std::vector<int32_t> scratch(2 * static_cast<size_t>(std::max(n_nodes, n_faces)), 0);
  switch (type) {
    case entity_node_set:
      node_set_nodes(id, command_set_node, scratch, command_code);
      faces_through_nodes(face_flags, scratch, 1);
      break;
    case entity_part:
      mark_part_nodes(id, scratch);
      faces_through_nodes(face_flags, scratch, 1);
      break;
    case entity_part_set:
      mark_part_set_nodes(scratch, id, command_code);
      faces_through_nodes(face_flags, scratch, 1);
      break;
    case entity_geometry: {
      int32_t geometry_type = 0;
      double params[16];
      geometry_find(id, geometry_type, params, command_code);
      if (id == -1) break;
      if (is_seed_geometry(geometry_type)) {
        geometry_select_nodes(id, scratch, command_code);
        faces_through_nodes(face_flags, scratch, 1);
      } else if (geometry_type == geometry_combination) {
        std::vector<int32_t> members;
        // A combination keeps up to eight signed object IDs in its first parameters, stored as
        // reals and rounded here. The first zero ends the list: 12, -7, 0, 5 gives the members 12
        // and -7.
        for (int i = 0; i < 8; ++i) {
          const int32_t m = static_cast<int32_t>(std::lround(params[i]));
          if (m == 0) break;
          members.push_back(m);
        }
        faces_of_members(face_flags, members, scratch, command_code);
      } else {
        // A single object goes through the member routine as a list of one.
        faces_of_members(face_flags, {id}, scratch, command_code);
      }
      break;
    }
    case entity_geometry_set: {
      std::vector<int32_t> members;
      if (!geometry_set_members(id, members)) {
        id = -1;
        break;
      }
      faces_of_members(face_flags, members, scratch, command_code);
      break;
    }
    default: break;
  }
}

// Applies the members straight to the caller's flags, in order: 3, -5 leaves the nodes of 3
// outside 5, whereas -5, 3 ends with all nodes of 3 flagged. Zero words are skipped.
void set_geometry_nodes(int32_t& set_id, std::span<int32_t> node_flags, int32_t command_code) {
  int64_t first = 0, last = 0, block = 0;
  int32_t status = 0;
  set_entry_range(set_id, command_set_geometry, first, last, block, status, command_code);
  if (set_id == -1) return;
  if (last == 0) {
    input_error(command_code, -1, -1, -1, message_invalid_geometry_set, 1);
    return;
  }
  // Nodes to remove are collected apart from the caller's flags, so any non-zero flag value
  // survives for the nodes outside the object. The array is cleared again before each negative
  // member.
  std::vector<int32_t> removed(node_flags.size(), 0);
  for (int64_t p = first; p <= last; ++p) {
    int32_t m = set_word(command_set_geometry, p);
    if (m > 0) {
      geometry_select_nodes(m, node_flags, command_code);
    } else if (m < 0) {
      std::fill(removed.begin(), removed.end(), 0);
      int32_t object = -m;
      geometry_select_nodes(object, removed, command_code);
      for (int32_t k = 1; k <= n_nodes; ++k) {
        if (removed[static_cast<size_t>(k - 1)] != 0) node_flags[static_cast<size_t>(k - 1)] = 0;
      }
    }
  }
}
