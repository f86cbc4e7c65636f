/*
 * Turns *BC_MOTION entries and rigid connector constraints into prescription records grouped by
 * degree of freedom and by node or rigid body. init_bc_motion walks the input twice through the
 * same code: phase 1 checks, reports and counts, phase 2 writes into storage sized from those
 * counts, so both passes must make the same add_record calls. Within an entry the cards are read
 * first, then select_entity marks nodes in the shared selection and adds rigid-body records
 * directly, and the nodes left at 1 get node records last. The pointer arrays carry the state
 * between steps: counts, then group ends, then group starts. Conflicts can be checked only once
 * the starts are in place.
 */
#include "boundary/bc_motion_setup.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "state/boundary_state.h"
#include "boundary/constraint_codes.h"
#include "boundary/rigid_constraint_flags.h"
#include "state/connector_counts.h"
#include "connectors/rigid_bodies.h"
#include "database/element_relations.h"
#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/segment_room.h"
#include "model/split_groups.h"
#include "database/work_arrays.h"
#include "state/material_type_codes.h"
#include "state/split_counts.h"
#include "report/entity_label.h"
#include "model/geometry/entity_selection.h"
#include "model/geometry/geometry_selection.h"
#include "model/parts/node_marking.h"
#include "model/sets/set_records.h"
#include "model/setup_support.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/curve_utilities.h"
#include "numerics/curves/record_text.h"
#include "numerics/curves/surface_builtins.h"
#include "numerics/expression/logical_expressions.h"
#include "state/mesh_counts.h"
#include "numerics/transform_entries.h"
#include "report/output_file_names.h"
#include "report/output_units.h"
#include "report/attention.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/run_control.h"

namespace {

// Entity type codes a *BC_MOTION entry may name.

// Curve-beyond-its-data warning flag of the attention summary.
constexpr int32_t warning_curve_beyond_data = 15;

// One motion card of an entry.
struct MotionCard {
  // 0 is an acceleration, 1 a velocity and 2 a displacement; on a rotational direction the same
  // codes mean the angular quantities (see report_entry).
  int32_t kind = 0;
  // 1 to 3 are translations along X, Y and Z, 4 to 6 rotations about them. With 0 the card yields
  // no record.
  int32_t direction = 0;
  int32_t curve_id = 0;
  int32_t curve = 0;  // internal index, 0 when no curve
  double scale = 1.0;
};

// The fields of one entry, read once.
struct MotionEntry {
  int32_t number = 0;
  int32_t id = 0;
  std::string title;  // title_or_default form
  int32_t has_title = 0;
  int32_t base = 0;  // line offset of the line before card 1
  int32_t entity_type = 0;
  int32_t entity_id = 0;
  // Both constraint codes index constraint_flags directly, so read_entry resets an invalid code to
  // 0 before anything uses it.
  int32_t translational = 0;
  int32_t rotational = 0;
  int32_t csys_translational_id = 0;
  int32_t csys_rotational_id = 0;  // as given (negative kept for the report)
  int32_t csys_translational = 0;  // indices
  int32_t csys_rotational = 0;
  // Taken from the sign of the rotational system ID: the sign is a switch, and the system itself
  // is looked up by absolute value.
  int32_t negative_rotation = 0;
  double activation = 0.0;
  double termination = 0.0;
  MotionCard cards[6];
  int32_t transform = 0;
};

// Integer positions of an entry's record: the ID, card 1 (six integers),
// then four integers per motion card (kind, direction, curve, unused) and
// the transformation number last. Reals: the two times, then the scales.
constexpr int32_t int_card1 = 2;
// Card 1 starts at 8, right after the ID and the six integers of card 1, and card 6 at 28. Its
// four integers end at 31, so the transformation number falls on 32.
constexpr int32_t int_motion(int32_t k) { return 8 + 4 * (k - 1); }
constexpr int32_t int_transform = 32;

// The selection of the entry being processed (boundary_state.h).
std::vector<int32_t>& selection = presc_node_selection;

void error_at(const MotionEntry& e, int32_t line, int32_t field, int32_t message) {
  input_error(command_bc_motion, e.number, line, field, message, 0);
}

// Owner and d count from 1, the result from 0: owner 2 with d = 3 gives 6 + 2 = 8. The product is
// formed in 64 bits so that a large node count cannot overflow it.
int64_t ptr_index(int32_t owner, int32_t d) { return 6 * int64_t{owner - 1} + d - 1; }

// The pointer of (owner, d) of the node store (rigid false) or the rigid store.
int32_t& pointer(bool rigid, int32_t owner, int32_t d) {
  // Returns a reference because the same slot is changed in place as a count, a group end and
  // finally a group start. Owner may be one past the last, since that extra row closes the last
  // group.
  return ia[(rigid ? ip_rigid_ptr_pre : ip_node_ptr_pre) + ptr_index(owner, d)];
}

// One record: counted in phase 1, written at its group's pointer in phase 2.
struct RecordValues {
  // Callers fill this struct by position, so integer members swapped here would still compile and
  // end up in the wrong record fields.
  int32_t curve = 0, kind = 0, third = 0, csys = 0, fifth = 0;
  double scale = 0.0, activation = 0.0, termination = 0.0;
  const double* target = nullptr;  // node records only
};

// Phase 1 only raises the group's count and ignores the values. Phase 2 must be called for exactly
// the same owners and directions, because a surplus record would be written into the neighbouring
// group.
void add_record(int32_t phase, bool rigid, int32_t owner, int32_t d, const RecordValues& v) {
  int32_t& p = pointer(rigid, owner, d);
  if (phase == 1) {
    ++p;
    return;
  }
  // p is a 1-based record position, hence p - 1 in both offsets.
  const int64_t i = (rigid ? ip_rigid_ipresc : ip_node_ipresc) + presc_record_width * int64_t{p - 1};
  const int64_t r = (rigid ? ip_rigid_rpresc : ip_node_rpresc) + presc_record_width * int64_t{p - 1};
  ia[i] = v.curve;
  ia[i + 1] = v.kind;
  ia[i + 2] = v.third;
  ia[i + 3] = v.csys;
  ia[i + 4] = v.fifth;
  ra[r] = v.scale;
  ra[r + 1] = v.activation;
  ra[r + 2] = v.termination;
  if (v.target != nullptr) {
    for (int c = 0; c < 3; ++c) ra[r + 3 + c] = v.target[c];
  }
  // Moving down after each write fills a group from its end to its start. This puts later entries
  // first in the list, an order check_conflicts depends on, and leaves the pointer one below the
  // group's first record.
  --p;
}

int32_t csys_of(const MotionEntry& e, int32_t d) {
  return d > 3 ? e.csys_rotational : e.csys_translational;
}

// Records of a rigid body: one per motion card with a curve, then one fixed
// record per flag.
void add_rigid_records(int32_t phase, const MotionEntry& e, int32_t body, const int32_t flags[6]) {
  for (const MotionCard& card : e.cards) {
    // A card needs both a curve and a direction. One with a direction alone still appears in the
    // report but prescribes nothing.
    if (card.curve == 0 || card.direction == 0) continue;
    add_record(phase, true, body, card.direction,
               {card.curve, card.kind, e.negative_rotation, csys_of(e, card.direction), e.number,
                card.scale, e.activation, e.termination, nullptr});
  }
  // An axis that is both driven by a card and fixed by a flag gets two records with the same
  // times, and check_conflicts reports that pair when the activation lies before the termination.
  for (int32_t d = 1; d <= 6; ++d) {
    if (flags[d - 1] == 0) continue;
    add_record(phase, true, body, d,
               {0, 0, e.negative_rotation, csys_of(e, d), e.number, 0.0, e.activation,
                e.termination, nullptr});
  }
}

int32_t node_rigid_body(int32_t node) {
  // ip_node_rigid is read only when the model has rigid bodies; without them every node counts as
  // free, with the result 0.
  return n_rigid_bodies > 0 ? ia[ip_node_rigid + node - 1] : 0;
}

// A node of a rigid body is driven through forces along translational axes
// only, so a rotation prescribed on such a node alone could not be held.
[[noreturn]] void stop_rotation_on_rigid_node(const MotionEntry& e, int32_t node) {
  // The message shows the user's node number, since the internal index would mean nothing to the
  // reader of the input deck.
  const std::string message = "Rotational motion can not be prescribed for the single node " +
                              std::to_string(node_i2u(node)) + " of a rigid body";
  write_screen_lines(std::vector<std::string>{"", "", "Error in command *BC_MOTION", message},
                     true);
  set_error_context(command_bc_motion, e.number, e.base + 1, 2);
  append_input_error_record(command_bc_motion, message);
  // Ends the run at once instead of collecting further errors. add_node_records runs in both
  // phases, so this already happens during the counting pass.
  exit_program(1);
}

void add_node_records(int32_t phase, const MotionEntry& e, int32_t node) {
  // The node's set-up coordinates go into each of its records as the starting target position;
  // phase 1 passes the pointer along but does not read through it.
  const double* target = &ra[ip_node_coord + 3 * int64_t{node - 1}];
  const auto& t = constraint_flags[static_cast<size_t>(e.translational)];
  const auto& r = constraint_flags[static_cast<size_t>(e.rotational)];
  // A rigid body's node can arrive here when named singly, when its mark survives
  // finish_set_selection, or through a deformable part. Rotation is tested in both forms: a fixed
  // rotational flag and a card with a curve and a direction above 3.
  if (node_rigid_body(node) != 0) {
    bool rotation = r[0] + r[1] + r[2] != 0;
    for (const MotionCard& card : e.cards) rotation |= card.curve != 0 && card.direction > 3;
    if (rotation) stop_rotation_on_rigid_node(e, node);
  }
  for (const MotionCard& card : e.cards) {
    if (card.curve == 0 || card.direction == 0) continue;
    add_record(phase, false, node, card.direction,
               {card.curve, card.kind, e.number, csys_of(e, card.direction), node, card.scale,
                e.activation, e.termination, target});
  }
  for (int32_t d = 1; d <= 6; ++d) {
    // Directions 4 to 6 map to elements 0 to 2 of the rotational flags, so d = 5 reads r[1].
    const int32_t flag = d <= 3 ? t[static_cast<size_t>(d - 1)] : r[static_cast<size_t>(d - 4)];
    if (flag == 0) continue;
    add_record(phase, false, node, d,
               {0, 0, e.number, csys_of(e, d), node, 0.0, e.activation, e.termination, target});
  }
}

// The lower bound lets callers pass the zero that stands for an absent node. Only a mark of
// exactly 1 counts as selected.
bool selected(int32_t node) { return node >= 1 && selection[static_cast<size_t>(node - 1)] == 1; }

// The nodes on an edge follow its two end nodes, the interior nodes of a
// face its corners: selected when they all are, deselected otherwise.
void complete_edges_and_faces() {
  for (int32_t edge = 1; edge <= n_edges; ++edge) {
    const int64_t rec = ip_edge_1 + 6 * int64_t{edge - 1};
    // The rule also clears marks: a node between two ends that was named in a set without both of
    // those ends loses its selection here.
    const int32_t mark = selected(ia[rec]) && selected(ia[rec + 1]) ? 1 : 0;
    for (int k = 2; k <= 3; ++k) {
      if (ia[rec + k] > 0) selection[static_cast<size_t>(ia[rec + k] - 1)] = mark;
    }
  }
  // Number of entries at the front of a face's node list that lie on its edges. They were settled
  // by the edge loop, so for type 5 the first six are skipped and only the interior nodes after
  // them take the face's mark.
  constexpr int32_t edge_nodes_of_type[7] = {0, 0, 0, 3, 4, 6, 8};
  for (int32_t face = 1; face <= n_faces; ++face) {
    const int64_t rec = ip_face_1 + 6 * int64_t{face - 1};
    // A triangle has 0 as its fourth corner; repeating the third lets one test serve both
    // triangles and quadrilaterals.
    const int32_t fourth = ia[rec + 3] != 0 ? ia[rec + 3] : ia[rec + 2];
    const int32_t mark =
        selected(ia[rec]) && selected(ia[rec + 1]) && selected(ia[rec + 2]) && selected(fourth);
    const int32_t type = ia[rec + 4];
    const int32_t skip = type >= 1 && type <= 6 ? edge_nodes_of_type[type] : 0;
    for (int32_t p = ia[ip_face_4 + face - 1] + skip; p < ia[ip_face_4 + face]; ++p) {
      const int32_t node = ia[ip_face_5 + p - 1];
      if (node > 0) selection[static_cast<size_t>(node - 1)] = mark;
    }
  }
}

// The corner nodes of the faces of a face set; false for an unknown set.
bool select_face_set(int32_t id) {
  for (int32_t s = 1; s <= face_set_count; ++s) {
    // The search stops at the first set with a matching ID. A set that exists but has no faces
    // still returns true, and the empty selection is reported later by report_entry.
    if (ia[ip_face_set_id + s - 1] != id) continue;
    for (int32_t p = ia[ip_face_set_ptr + s - 1]; p < ia[ip_face_set_ptr + s]; ++p) {
      const int32_t face = ia[ip_face_set_list + p - 1];
      if (face < 1 || face > n_faces) continue;
      for (int k = 0; k < 4; ++k) {
        const int32_t node = ia[ip_face_1 + 6 * int64_t{face - 1} + k];
        // Only corners are marked here. Nodes on edges and inside faces follow in
        // complete_edges_and_faces, which finish_set_selection calls after this.
        if (node > 0) selection[static_cast<size_t>(node - 1)] = 1;
      }
    }
    return true;
  }
  return false;
}

// Set-like selections: checks, split groups, rigid bodies, then the edge
// and face completion. Returns true when a rigid body got records.
bool finish_set_selection(int32_t phase, const MotionEntry& e) {
  if (n_split_groups > 0) {
    std::vector<int32_t> members;
    // Groups are expanded from a copy, so nodes added during the loop do not trigger an expansion
    // of their own when the loop reaches them.
    const std::vector<int32_t> before = selection;
    for (int32_t n = 1; n <= n_nodes; ++n) {
      if (before[static_cast<size_t>(n - 1)] != 1) continue;
      node_split_group(n, members);
      for (int32_t m : members) {
        if (m > 0) selection[static_cast<size_t>(m - 1)] = 1;
      }
    }
  }
  bool rigid = false;
  if (n_rigid_bodies > 0) {
    const std::span<const int32_t> ptr(&ia[ip_rigid_nptr], static_cast<size_t>(n_rigid_bodies) + 1);
    // The pointers count from 1, so the last one minus 1 is the length of the node list; the
    // maximum keeps that length from turning negative before the cast.
    const std::span<const int32_t> list(&ia[ip_rigid_node],
                                        static_cast<size_t>(std::max(ptr.back() - 1, 0)));
    const std::span<const double> coords(&ra[ip_node_coord], 3 * static_cast<size_t>(n_nodes));
    for (int32_t body = 1; body <= n_rigid_bodies; ++body) {
      int32_t flags[6];
      int32_t covered = 0;
      rigid_body_constraint_flags(ptr, list, coords, selection, e.translational, e.rotational,
                                  body, flags, covered);
      // A body that is not covered gets no records of its own, but its nodes still pass through
      // the mark clean-up below.
      if (covered == 0) continue;
      add_rigid_records(phase, e, body, flags);
      rigid = true;
    }
    // Runs after all bodies have been evaluated, because it rewrites the marks that evaluation
    // reads. A body node marked 2 goes back to 1 and gets node records; one still at 1 drops to 0
    // and gets none. A node must occur only once in the lists, as a second visit would turn its
    // restored 1 into 0.
    for (int32_t body = 1; body <= n_rigid_bodies; ++body) {
      for (int32_t p = ptr[static_cast<size_t>(body - 1)]; p < ptr[static_cast<size_t>(body)]; ++p) {
        int32_t& mark = selection[static_cast<size_t>(list[static_cast<size_t>(p - 1)] - 1)];
        mark = mark == 2 ? 1 : 0;
      }
    }
  }
  // Must come after the body clean-up, so that edge and face nodes follow the final marks of their
  // corners.
  complete_edges_and_faces();
  return rigid;
}

// Parts: rigid parts give their body records, deformable parts their nodes.
bool select_parts(int32_t phase, const MotionEntry& e) {
  // Sized for every part in the model, and at least one, so that the single-part branch can store
  // into ids[0].
  std::vector<int32_t> ids(static_cast<size_t>(std::max(n_parts, 1)), 0);
  int32_t count = 0;
  if (e.entity_type == entity_part) {
    if (part_u2i(e.entity_id, 0) == 0) {
      input_error_value(command_bc_motion, e.number, e.base + 1, 2, 1, 0, e.entity_id);
      return false;
    }
    ids[0] = e.entity_id;
    count = 1;
  } else {
    int32_t set_id = e.entity_id;
    part_set_parts(ids, count, set_id, 0);
    // part_set_parts signals an unknown set by changing set_id to -1, which is why a local copy of
    // the entity ID is passed.
    if (set_id == -1) {
      error_at(e, e.base + 1, 2, 2);
      return false;
    }
  }
  bool rigid = false;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t part = part_u2i(ids[static_cast<size_t>(k)], 0);
    if (part == 0) {
      input_error_value(command_bc_motion, e.number, e.base + 1, 2, 1, 0, ids[static_cast<size_t>(k)]);
      continue;
    }
    // A rigid part moves as one body, so it gets records for the body and leaves the node
    // selection untouched. Rotational constraints are allowed here but rejected for deformable
    // parts below.
    if (part_material_type(part) == material_type_rigid) {
      const int32_t body = n_rigid_bodies > 0 ? rigid_part_u2i(part) : 0;
      if (body == 0) {
        // An empty part has its own message, since there the missing body comes from the part
        // having no content.
        error_at(e, e.base + 1, 2, part_is_empty(part) ? 204 : 57);
        continue;
      }
      const auto& t = constraint_flags[static_cast<size_t>(e.translational)];
      const auto& r = constraint_flags[static_cast<size_t>(e.rotational)];
      const int32_t flags[6] = {t[0], t[1], t[2], r[0], r[1], r[2]};
      add_rigid_records(phase, e, body, flags);
      rigid = true;
      continue;
    }
    if (e.rotational != 0) error_at(e, e.base + 1, 4, 65);
    mark_part_nodes(ids[static_cast<size_t>(k)], selection);
    if (phase == 1 && output_enabled != 0) {
      const std::string note = "*BC_MOTION applied to a deformable part with id " +
                               std::to_string(ids[static_cast<size_t>(k)]);
      attention_text(note, "", static_cast<int32_t>(note.size()), 0);
      attention_blank_line();
    }
  }
  // One rigid part in a set is enough for true, even if deformable parts marked nodes as well.
  // Those nodes still get their records; only the node count is left out of the report.
  return rigid;
}

// Fills the selection of the entry; returns 1 when a rigid body got records
// from it, -1 when the entity could not be selected (reported), else 0.
int32_t select_entity(int32_t phase, const MotionEntry& e) {
  // The array is shared by all entries, so the marks of the previous entry must be cleared first.
  std::fill(selection.begin(), selection.end(), 0);
  const int32_t type = e.entity_type;
  const bool set_like = type == entity_node_set || type == entity_face_set ||
                        type == entity_geometry_set || type == entity_geometry ||
                        type == entity_logical;
  // The error does not stop the selection, so further errors in the same entry can still be found
  // in phase 1.
  if (set_like && e.rotational != 0) error_at(e, e.base + 1, 4, 65);
  int32_t id = e.entity_id;
  switch (type) {
    case entity_node: {
      int32_t offset = 0, unused_e = 0, unused_p = 0;
      if (e.transform > 0) transform_get_idata(offset, unused_e, unused_p, e.transform);
      // The transformation's offset is added to the user number before the lookup: entity 5 with
      // an offset of 1000 selects user node 1005.
      const int32_t node = node_u2i(e.entity_id + offset, 0);
      if (node == 0) {
        error_at(e, e.base + 1, 2, 16);
        return -1;
      }
      selection[static_cast<size_t>(node - 1)] = 1;
      // A single node skips finish_set_selection. It therefore keeps its own record even inside a
      // rigid body, brings in no split group, and a node on an edge stays selected without its end
      // nodes.
      return 0;
    }
    case entity_node_set:
      node_set_nodes(id, 12, selection, command_bc_motion);
      if (id == -1) {
        error_at(e, e.base + 1, 2, 7);
        return -1;
      }
      break;
    case entity_face_set:
      if (!select_face_set(id)) {
        error_at(e, e.base + 1, 2, 8);
        return -1;
      }
      break;
    case entity_geometry_set: {
      int32_t t = type;
      mark_entity_nodes(selection, t, id, 0);
      if (id == -1 || t == -1) {
        error_at(e, e.base + 1, 2, 89);
        return -1;
      }
      break;
    }
    case entity_geometry:
      geometry_select_nodes(id, selection, 0);
      // The selection helpers take the ID by reference and set it to -1 on failure, so the test
      // must follow the call and use the local copy.
      if (id == -1) {
        error_at(e, e.base + 1, 2, 5);
        return -1;
      }
      break;
    case entity_logical:
      set_error_context(command_bc_motion, e.number, e.base + 1, 2);
      logical_expression_nodes(id, selection, command_bc_motion);
      break;
    case entity_part:
    case entity_part_set:
      return select_parts(phase, e) ? 1 : 0;
    default:
      error_at(e, e.base + 1, 1, 11);
      return -1;
  }
  return finish_set_selection(phase, e) ? 1 : 0;
}

// The extra nodes of quadratic and cubic elements carry nodal coefficients:
// the point of such a node moves with the weighted sum of its
// interpolation list, so a motion prescribed node by node prescribes the
// coefficients. A constant motion moves the points with it, any other field
// moves them off it; the attention file names the entries that hold such
// nodes.
void warn_of_extra_nodes(const MotionEntry& e) {
  // The node type array may be missing or shorter than the node count, and reading it then would
  // run past its end.
  if (output_enabled == 0 || db_segment_room("ip_node_type", db_kind_i) < n_nodes) return;
  int32_t count = 0;
  for (int32_t n = 1; n <= n_nodes; ++n)
    if (selection[static_cast<size_t>(n - 1)] == 1 && ia[ip_node_type + n - 1] > 1) ++count;
  if (count == 0) return;
  const std::string entry =
      e.id != 0 ? "with id " + std::to_string(e.id) : "entry " + std::to_string(e.number);
  const std::string first = "*BC_MOTION " + entry + " prescribes " + std::to_string(count) +
                            " extra nodes of quadratic or cubic elements.";
  const std::string second =
      "  It prescribes their nodal coefficients: their points follow a uniform motion exactly, "
      "any other only approximately.";
  attention_text(first, "", static_cast<int32_t>(first.size()), 0);
  attention_text(second, "", static_cast<int32_t>(second.size()), 0);
  attention_blank_line();
}

void write_title_block_start() {
  // The unit has no file when it was not opened, and the title block is then skipped without an
  // error.
  std::FILE* file = output_units[prescribed_out_unit].file;
  if (file == nullptr) return;
  const char* rule =
      "#----------------------------------------------------------------------------------|--------|";
  std::fprintf(file, "%s\n", rule);
  std::fprintf(file, "%s\n",
               "#                                      title                                       |   id   |");
  std::fprintf(file, "%s\n", rule);
}

void write_title_line(const MotionEntry& e) {
  std::FILE* file = output_units[prescribed_out_unit].file;
  if (file == nullptr) return;
  const std::string label = pad_right(entity_label(e.title, e.number), 80);
  // The doubled percent sign prints one, so title lines start with "#%". The label is padded to 80
  // characters and the number right-aligned in 10, to keep the columns fixed.
  std::fprintf(file, "#%%%s%s\n", label.c_str(), pad_left(integer_text(e.number, 10), 10).c_str());
}

void report_entry(const MotionEntry& e, bool rigid) {
  if (e.number == 1) {
    report_int("[ BC MOTION ]", 0, 13, 0);
    report_blank_line();
  }
  report_int(label_text("DEFINITION"), e.number, label_width, 10);
  if (e.id != 0) {
    report_int(label_text("COMMAND ID"), e.id, label_width, 10);
  } else {
    report_text(label_text("COMMAND ID"), "not defined", label_width);
  }
  report_text(label_text("TITLE"), e.has_title != 0 ? std::string_view(e.title) : "not defined",
              label_width);
  switch (e.entity_type) {
    case entity_node: report_int(label_text("Node ID"), e.entity_id, label_width, 10); break;
    case entity_node_set: report_int(label_text("Node set ID"), e.entity_id, label_width, 10); break;
    case entity_part: report_int(label_text("Part ID"), e.entity_id, label_width, 10); break;
    case entity_part_set:
      // read_entry rewrites the "all parts" entity type as a part set with this ID, so both forms
      // of input print the same line.
      if (e.entity_id == all_parts_set) {
        const std::string_view all = "  All parts included";
        report_text(all, "", static_cast<int32_t>(all.size()));
      } else {
        report_int(label_text("Part set ID"), e.entity_id, label_width, 10);
      }
      break;
    case entity_geometry: report_int(label_text("Geometry ID"), e.entity_id, label_width, 10); break;
    default: break;
  }
  auto code_label = [](int32_t code) {
    return valid_constraint_code(code) ? constraint_labels[static_cast<size_t>(code)] : "";
  };
  report_text(label_text("Translational constraint"), code_label(e.translational), label_width);
  report_text(label_text("Rotational constraint"), code_label(e.rotational), label_width);
  if (e.csys_translational_id != 0) {
    report_int(label_text("Coord. system ID (transl)"), e.csys_translational_id, label_width, 10);
  } else {
    report_text(label_text("Coord. system ID (transl)"), "global", label_width);
  }
  if (e.csys_rotational_id != 0) {
    report_int(label_text("Coord. system ID (rot)"), e.csys_rotational_id, label_width, 10);
  } else {
    report_text(label_text("Coord. system ID (rot)"), "global", label_width);
  }
  // Counted straight after select_entity, while the marks still belong to this entry. An entry
  // that reached a rigid body may have no marked nodes and is still valid, so the count and its
  // error are skipped.
  if (!rigid) {
    const int32_t count =
        static_cast<int32_t>(std::count(selection.begin(), selection.end(), 1));
    report_int(label_text("Number of nodes"), count, label_width, 10);
    if (count == 0) error_at(e, e.base + 1, 2, 130);
  }
  report_blank_line();
  static constexpr const char* headings[2][3] = {
      {"  Prescribed acceleration:", "  Prescribed velocity:", "  Prescribed displacement:"},
      {"  Prescribed angular acceleration:", "  Prescribed spin:", "  Prescribed rotation:"}};
  static constexpr const char* axes[3] = {"X", "Y", "Z"};
  for (const MotionCard& card : e.cards) {
    if (card.direction == 0) continue;
    const bool rotation = card.direction > 3;
    // The clamp keeps an out-of-range kind from indexing past the headings; it affects the printed
    // text only, as the record stores the kind as read.
    const int32_t kind = std::clamp(card.kind, 0, 2);
    const std::string_view heading = headings[rotation ? 1 : 0][kind];
    report_int(heading, 0, static_cast<int32_t>(heading.size()), 0);
    report_text(label_text(rotation ? "Rotational axis" : "Direction"),
                axes[(card.direction - 1) % 3], label_width);
    report_int(label_text("Curve ID"), card.curve_id, label_width, 10);
    report_real(label_text("Curve scale factor"), card.scale, label_width);
    report_blank_line();
  }
}

// The 160 title characters of an entry. Its text record holds the title
// alone, so each entry's share is the stored length over the entries.
std::string_view entry_title(int32_t number) {
  const int32_t entries = command_count[command_bc_motion];
  // With 3 entries and 480 stored characters the width is 160, and entry 2 starts at offset 160. A
  // share below 160 holds no full title, so an empty one is returned and title_or_default takes
  // over.
  const int64_t width = stored_entries("ip_ckey", command_bc_motion, "c") / std::max(entries, 1);
  if (width < 160) return {};
  return std::string_view(&ca[ip_ckey[command_bc_motion] + (number - 1) * width], 160);
}

// Reads the entry and makes the checks that need no selection. The
// previous entries' ID state comes in through with_id / without_id.
MotionEntry read_entry(int32_t number, bool& with_id, bool& without_id) {
  MotionEntry e;
  e.number = number;
  e.id = entry_int(command_bc_motion, number, 1);
  e.title = title_or_default(entry_title(number), 160, e.has_title);
  // Must follow title_or_default, which sets has_title.
  e.base = (e.id != 0 ? 1 : 0) + (e.has_title != 0 ? 1 : 0);
  // Either all entries carry an ID or none does. Once both kinds have been seen, each further
  // entry is reported too.
  if ((e.id != 0 && without_id) || (e.id == 0 && with_id)) error_at(e, e.base, 0, 68);
  (e.id != 0 ? with_id : without_id) = true;
  e.entity_type = entry_int(command_bc_motion, number, int_card1);
  e.entity_id = entry_int(command_bc_motion, number, int_card1 + 1);
  e.translational = entry_int(command_bc_motion, number, int_card1 + 2);
  e.rotational = entry_int(command_bc_motion, number, int_card1 + 3);
  e.csys_translational_id = entry_int(command_bc_motion, number, int_card1 + 4);
  e.csys_rotational_id = entry_int(command_bc_motion, number, int_card1 + 5);
  e.activation = entry_real(command_bc_motion, number, 1);
  e.termination = entry_real(command_bc_motion, number, 2);
  e.transform = entry_int(command_bc_motion, number, int_transform);
  if (!valid_constraint_code(e.translational)) {
    error_at(e, e.base + 1, 3, 136);
    e.translational = 0;
  }
  if (!valid_constraint_code(e.rotational)) {
    error_at(e, e.base + 1, 4, 137);
    e.rotational = 0;
  }
  if (e.entity_type == entity_all_parts) {
    e.entity_type = entity_part_set;
    e.entity_id = all_parts_set;
  }
  return e;
}

void check_times_and_systems(MotionEntry& e) {
  e.negative_rotation = e.csys_rotational_id < 0 ? 1 : 0;
  // A termination of 0 means no end. It has to be replaced before the comparison below, and before
  // read_motion_cards compares it with the end of the run.
  if (e.termination == 0.0) e.termination = 1e20;
  if (e.activation > e.termination) error_at(e, e.base + 1, 8, 53);
  auto lookup = [&](int32_t id, int32_t field) {
    // 0 stands for the global system and is no error. An unknown ID also yields 0, but only after
    // it has been reported.
    if (id == 0) return 0;
    const int32_t index = csys_u2i(id, 0);
    if (index == 0) error_at(e, e.base + 1, field, 13);
    return index;
  };
  e.csys_translational = lookup(e.csys_translational_id, 5);
  e.csys_rotational = lookup(std::abs(e.csys_rotational_id), 6);
}

void read_motion_cards(int32_t phase, MotionEntry& e) {
  for (int32_t k = 1; k <= 6; ++k) {
    MotionCard& card = e.cards[k - 1];
    const int32_t at = int_motion(k);
    card.kind = entry_int(command_bc_motion, e.number, at);
    card.direction = entry_int(command_bc_motion, e.number, at + 1);
    card.curve_id = entry_int(command_bc_motion, e.number, at + 2);
    // Reals 1 and 2 are the two times, so the scale of card 1 is real 3 and that of card 6 is real
    // 8.
    card.scale = entry_real(command_bc_motion, e.number, 2 + k);
    // A card with kind and direction both 0 is simply unused. Clearing a bad direction keeps it
    // from reaching ptr_index, where it would address another owner's slot.
    if ((card.kind != 0 && card.direction == 0) || card.direction < 0 || card.direction > 6) {
      error_at(e, e.base + 1 + k, 2, 135);
      card.direction = 0;
    }
    // An omitted factor reads as 0 and means 1, so a curve cannot be switched off by a zero scale.
    if (card.scale == 0.0) card.scale = 1.0;
  }
  for (int32_t k = 1; k <= 6; ++k) {
    MotionCard& card = e.cards[k - 1];
    if (card.curve_id == 0) continue;
    set_error_context(command_bc_motion, e.number, e.base + 1 + k, 3);
    // The curve only has to reach the earlier of the two ends. Data up to 2.0 with a run to 5.0
    // and no termination time warns, while a termination at 1.5 does not.
    if (phase == 1 && curve_last_abscissa(card.curve_id) < std::min(e.termination, end_time)) {
      const std::string note = "Curve is being used beyond its last data point in *BC_MOTION";
      attention_text(note, "", static_cast<int32_t>(note.size()), 0);
      const std::string id = "  Curve ID = " + std::to_string(card.curve_id);
      attention_text(id, "", static_cast<int32_t>(id.size()), 0);
      attention_blank_line();
      warning_flags[warning_curve_beyond_data] = 1;
    }
    card.curve = curve_u2i(card.curve_id, 0);
    if (card.curve == 0) error_at(e, e.base + 1 + k, 3, 10);
  }
}

// Fixed constraints of the rigid connectors, after all *BC_MOTION entries.
void connector_records(int32_t phase) {
  const int32_t connectors = command_count[command_connector_rigid];
  for (int32_t c = 1; c <= connectors; ++c) {
    // The connector's own body or the part body it joined.
    const int32_t body = static_cast<size_t>(c) <= rigid_connector_bodies.size() ? rigid_connector_bodies[c - 1] : 0;
    // Connectors without a usable body are passed over silently, as are those with an invalid code
    // below.
    if (body < 1 || body > n_rigid_bodies) continue;
    const int32_t t = entry_int(command_connector_rigid, c, 4);
    const int32_t r = entry_int(command_connector_rigid, c, 5);
    const int32_t csys_t_id = entry_int(command_connector_rigid, c, 6);
    const int32_t csys_r_id = entry_int(command_connector_rigid, c, 7);
    if (!valid_constraint_code(t) || !valid_constraint_code(r)) continue;
    auto lookup = [&](int32_t id, int32_t field) {
      if (id == 0) return 0;
      const int32_t index = csys_u2i(id, 0);
      if (index == 0) input_error(command_connector_rigid, c, 1, field, 13, 0);
      return index;
    };
    const int32_t csys_t = lookup(csys_t_id, 6);
    const int32_t csys_r = lookup(std::abs(csys_r_id), 7);
    const int32_t negative = csys_r_id < 0 ? 1 : 0;
    const auto& tf = constraint_flags[static_cast<size_t>(t)];
    const auto& rf = constraint_flags[static_cast<size_t>(r)];
    for (int32_t d = 1; d <= 6; ++d) {
      const int32_t flag = d <= 3 ? tf[static_cast<size_t>(d - 1)] : rf[static_cast<size_t>(d - 4)];
      if (flag == 0) continue;
      // Entry number 0 marks the record as coming from a connector; it holds from time 0 without
      // end. As these are added last, they stand first in their body's list.
      add_record(phase, true, body, d,
                 {0, 0, negative, d <= 3 ? csys_t : csys_r, 0, 0.0, 0.0, 1e20, nullptr});
    }
  }
}

// Running sums of the counts, degree of freedom major: each pointer becomes
// the last position of its group. Returns the total.
int32_t sum_pointers(bool rigid, int32_t owners) {
  // Without rigid bodies setup_bc_motion creates no pointer segment for them, so nothing may be
  // read here.
  if (owners <= 0) return 0;
  int32_t total = 0;
  for (int32_t d = 1; d <= 6; ++d) {
    for (int32_t owner = 1; owner <= owners + 1; ++owner) {
      total += pointer(rigid, owner, d);
      // With two nodes and counts 2, 1 and 0 for the extra row, the pointers become 2, 3, 3. Phase
      // 2 lowers them to 0, 2, 3 while writing, and finish_pointers raises them to 1, 3, 4: node 1
      // owns records 1 and 2, node 2 owns record 3.
      pointer(rigid, owner, d) = total;
    }
  }
  return total;
}

void finish_pointers(bool rigid, int32_t owners) {
  if (owners <= 0) return;
  for (int32_t d = 1; d <= 6; ++d) {
    // Includes the extra row, so that the last owner's group also has a valid end.
    for (int32_t owner = 1; owner <= owners + 1; ++owner) ++pointer(rigid, owner, d);
  }
}

int32_t record_int(bool rigid, int32_t record, int32_t field) {
  return ia[(rigid ? ip_rigid_ipresc : ip_node_ipresc) + presc_record_width * int64_t{record - 1} +
            field - 1];
}
double record_real(bool rigid, int32_t record, int32_t field) {
  return ra[(rigid ? ip_rigid_rpresc : ip_node_rpresc) + presc_record_width * int64_t{record - 1} +
            field - 1];
}

// Overlapping records of one owner and degree of freedom. List order puts
// later entries first, so on a node a later command may take a degree of
// freedom over only from the time at which the earlier one ends.
void check_conflicts(bool rigid, int32_t owners) {
  // The causing entry sits in a different field in each store: the rigid records use field 3 for
  // the negative-rotation flag.
  const int32_t entry_field = rigid ? 5 : 3;
  for (int32_t d = 1; d <= 6; ++d) {
    for (int32_t owner = 1; owner <= owners; ++owner) {
      const int32_t first = pointer(rigid, owner, d), after = pointer(rigid, owner + 1, d);
      for (int32_t i = first; i < after; ++i) {
        for (int32_t j = i + 1; j < after; ++j) {
          const int32_t ci = record_int(rigid, i, 1), cj = record_int(rigid, j, 1);
          const double ai = record_real(rigid, i, 2), ti = record_real(rigid, i, 3);
          const double aj = record_real(rigid, j, 2), tj = record_real(rigid, j, 3);
          bool conflict = false;
          if (rigid) {
            // Two records with the same curve index and kind do not compete. This also lets pairs
            // of fixed records pass, including those from connectors.
            if (ci == cj && record_int(rigid, i, 2) == record_int(rigid, j, 2)) continue;
            conflict = (ti > aj && tj > ai) || (ti < aj && tj > ai);
          } else {
            // Fixing a degree of freedom twice is harmless on a node.
            if (ci == 0 && cj == 0) continue;
            if (ai == aj && ti != tj && record_int(rigid, i, 4) == record_int(rigid, j, 4)) continue;
            // Record i comes from the later command. If it starts at 3 while the earlier one ends
            // at 5, then 5 > 3 is a conflict; a start at 5 is an allowed takeover.
            conflict = tj > ai;
          }
          if (!conflict) continue;
          // The higher number names the later of the two entries, and against a connector record
          // with entry 0 it names the *BC_MOTION entry.
          const int32_t entry =
              std::max(record_int(rigid, i, entry_field), record_int(rigid, j, entry_field));
          input_error(command_bc_motion, entry, -1, 0, rigid ? 12 : 15, 0);
          // Stops at the first conflict, so each call reports at most one.
          return;
        }
      }
    }
  }
}

void open_prescribed_out() {
  const std::string path = output_file_names.folder + "prescribed.out";
  if (!open_output_unit(prescribed_out_unit, path, "w")) {
    // The path in the message includes the output folder, so a missing folder can be recognised
    // from it.
    report_run_time_failure("Error: Can not open the time-history file " + path);
  }
}

}  // namespace

void init_bc_motion(int32_t phase, int32_t& rigid_record_count) {
  // Returning here leaves rigid_record_count and the record segments untouched. Phase 2 thus works
  // only with entries that passed phase 1, and its lookups do not report the same errors again.
  if (phase == 2 && input_error_state != 0) return;
  const int32_t entries = command_count[command_bc_motion];
  if (phase == 2) presc_entry_count = entries;
  selection.assign(static_cast<size_t>(std::max(n_nodes, 0)), 0);
  if (phase == 1 && output_enabled != 0 && entries > 0) {
    open_prescribed_out();
    write_title_block_start();
  }
  bool with_id = false, without_id = false;
  for (int32_t number = 1; number <= entries; ++number) {
    MotionEntry e = read_entry(number, with_id, without_id);
    // Without a command ID the entry number takes its place, so each entry has a nonzero
    // identifier.
    if (phase == 2) ia[ip_presc_id + number - 1] = e.id != 0 ? e.id : number;
    // The order matters: this call fills in the default termination time that read_motion_cards
    // compares with the curve data.
    check_times_and_systems(e);
    if (phase == 1 && output_enabled != 0) write_title_line(e);
    read_motion_cards(phase, e);
    // A selection that failed was reported already; its empty node list is
    // not reported a second time.
    const int32_t selected_kind = select_entity(phase, e);
    // Both 1 and -1 pass as rigid, which suppresses the node count and its error.
    if (phase == 1) report_entry(e, selected_kind != 0);
    if (phase == 1) warn_of_extra_nodes(e);
    for (int32_t n = 1; n <= n_nodes; ++n) {
      // Rigid-body records were already added inside select_entity, so only nodes whose mark ended
      // at exactly 1 remain to be handled.
      if (selection[static_cast<size_t>(n - 1)] == 1) add_node_records(phase, e, n);
    }
  }
  if (phase == 1 && output_enabled != 0 && entries > 0) {
    if (std::FILE* file = output_units[prescribed_out_unit].file) std::fprintf(file, "#\n");
  }
  connector_records(phase);
  if (phase == 1) {
    // The sums turn counts into group ends, the form phase 2 writes from, and their totals size
    // the record segments.
    n_node_presc = sum_pointers(false, n_nodes);
    n_rigid_presc = sum_pointers(true, n_rigid_bodies);
  } else {
    finish_pointers(false, n_nodes);
    finish_pointers(true, n_rigid_bodies);
    // Needs finished pointers, because it reads each group as the range from one owner's start to
    // the next owner's start.
    check_conflicts(true, n_rigid_bodies);
    check_conflicts(false, n_nodes);
  }
  rigid_record_count = n_rigid_presc;
  // Clearing alone would keep the memory of an array with one integer per node, so the capacity is
  // released as well.
  selection.clear();
  selection.shrink_to_fit();
}

void setup_bc_motion() {
  const int32_t entries = command_count[command_bc_motion];
  // Connectors alone are enough to need the set-up, in which case the segments sized by the entry
  // count have length 0.
  if (entries == 0 && command_count[command_connector_rigid] == 0) return;
  // One row more than there are nodes, so that the end of the last node's group can be read as the
  // start of the next.
  create_segment("ip_node_ptr_pre", "i", 6 * (int64_t{n_nodes} + 1));
  if (n_rigid_bodies > 0) create_segment("ip_rigid_ptr_pre", "i", 6 * (int64_t{n_rigid_bodies} + 1));
  int32_t rigid_records = 0;
  init_bc_motion(1, rigid_records);
  // These sizes are known only after phase 1, so the record segments cannot be created together
  // with the pointers above.
  create_segment("ip_node_ipresc", "i", presc_record_width * int64_t{n_node_presc});
  create_segment("ip_node_rpresc", "r", presc_record_width * int64_t{n_node_presc});
  create_segment("ip_rigid_ipresc", "i", presc_record_width * int64_t{rigid_records});
  create_segment("ip_rigid_rpresc", "r", presc_record_width * int64_t{rigid_records});
  create_segment("ip_presc_id", "i", entries);
  create_segment("ip_presc_data", "r", presc_data_width * int64_t{entries});
  // Called even if phase 1 found errors, because init_bc_motion makes that check itself.
  init_bc_motion(2, rigid_records);
}
