/*
 * Turns the *CONTACT entries into definition records, part pairs, part stiffnesses and
 * contact-face lists, in two passes. For each entry init_contacts reads the fields, resolves both
 * sides to internal part indices, enters the part pairs, flags the nodes of the sides and selects
 * the faces whose corners are all flagged. The face marks gather over all definitions, and
 * build_contact_faces cuts the marked faces into triangles after the last entry. Pass 1 fills the
 * records and counts the triangles; pass 2 repeats the selection and stores them, so a test that
 * drops a face must give the same answer in both.
 */
#include "contact/contact_definitions.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "contact/contact_history_file.h"
#include "database/message_codes.h"
#include "state/contact_state.h"
#include "contact/contact_surfaces.h"
#include "database/element_geometry.h"
#include "database/element_queries.h"
#include "database/element_relations.h"
#include "database/face_queries.h"
#include "database/identifier_maps.h"
#include "database/integration_point_state.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "input/usage.h"
#include "materials/material_common.h"
#include "report/entity_label.h"
#include "model/geometry/entity_selection.h"
#include "model/geometry/geometry_objects.h"
#include "model/geometry/geometry_selection.h"
#include "model/parts/node_marking.h"
#include "model/parts/part_tables.h"
#include "model/run_controls.h"
#include "model/setup_support.h"
#include "numerics/unit_systems.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/record_text.h"
#include "state/material_type_codes.h"
#include "state/mesh_counts.h"
#include "model/sets/set_records.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "report/exponent_field.h"
#include "state/run_control.h"

namespace {

constexpr int32_t code = command_contact;
constexpr int32_t title_length = 80;

// Quantity codes of the unit factors the automatic stiffness uses.
constexpr int32_t quantity_length = 2;
constexpr int32_t quantity_velocity = 7;
constexpr int32_t quantity_force = 10;

// 1.0e13 as a single-precision value: the stiffness of a part without
// elements, before unit and speed scaling.
constexpr double default_stiffness = 9999999827968.0;

// The fields of one *CONTACT entry, with the defaults applied.
struct ContactEntry {
  int32_t id = 0;
  int32_t side_type[2] = {0, 0};  // as given (100 = ALL)
  int32_t side_id[2] = {0, 0};
  int32_t merged_faces = 0;
  // Restricts the nodes of the definition once, at set-up; 0 means no restriction.
  int32_t initial_geometry = 0;
  // Passed on to the contact faces and tested again during the run; set-up checks only that it
  // exists.
  int32_t moving_geometry = 0;
  int32_t wear_function[2] = {0, 0};
  int32_t thermal_function = 0;
  int32_t one_way = 0;
  // A value of 1 keeps faces with ip_face_ext 0 out of the definition.
  int32_t no_internal = 0;
  int32_t friction_function = 0;
  double friction = 0.0;
  // Zero asks for the automatic stiffness; the record stores the magnitude only.
  double stiffness = 0.0;
  double activation = 0.0;
  double deactivation = 0.0;
  double damping = 0.0;
  double initial_offset = 0.0;
  double max_initial_penetration = 0.0;
  double max_offset = 0.0;
  double edge_angle = 0.0;
  std::string title;
  bool has_title = false;
};

// Integer, real, curve and text fields are numbered separately, each from 1, so the same field
// number occurs in several of the calls below.
ContactEntry read_entry(int32_t i) {
  ContactEntry e;
  e.id = entry_int(code, i, 1);
  e.side_type[0] = entry_int(code, i, 2);
  e.side_id[0] = entry_int(code, i, 3);
  e.side_type[1] = entry_int(code, i, 4);
  e.side_id[1] = entry_int(code, i, 5);
  e.merged_faces = entry_int(code, i, 6);
  e.initial_geometry = entry_int(code, i, 7);
  e.moving_geometry = entry_int(code, i, 8);
  e.wear_function[0] = entry_int(code, i, 9);
  e.wear_function[1] = entry_int(code, i, 10);
  e.thermal_function = entry_int(code, i, 11);
  e.one_way = entry_int(code, i, 12);
  e.no_internal = entry_int(code, i, 13);
  e.friction = entry_real(code, i, 1);
  e.stiffness = entry_real(code, i, 2);
  e.activation = entry_real(code, i, 3);
  e.deactivation = entry_real(code, i, 4);
  e.damping = entry_real(code, i, 5);
  e.initial_offset = entry_real(code, i, 6);
  e.max_initial_penetration = entry_real(code, i, 7);
  e.max_offset = entry_real(code, i, 8);
  e.edge_angle = entry_real(code, i, 9);
  // Zero stands for "not given" in these three fields, so an entry that asks for zero damping gets
  // 0.1. A zero stiffness is left alone because init_contacts takes it as the request for
  // automatic_stiffness.
  if (e.deactivation == 0.0) e.deactivation = 1e20;
  if (e.damping == 0.0) e.damping = 0.1;
  if (e.edge_angle == 0.0) e.edge_angle = 40.0;
  e.friction_function = entry_curve(code, i, 1);
  e.title = std::string(entry_text(code, i, 1, title_length));
  // A title of blanks only counts as no title.
  e.has_title = e.title.find_first_not_of(' ') != std::string::npos;
  return e;
}

// Position of a 1-based word in the record of a 1-based definition: word 1 of definition 2 lies
// contact_record_words after ip_csup_idat. The integer and real tables use the same stride.
int64_t idat(int32_t i, int32_t word) { return ip_csup_idat + int64_t{i - 1} * contact_record_words + word - 1; }
int64_t rdat(int32_t i, int32_t word) { return ip_csup_rdat + int64_t{i - 1} * contact_record_words + word - 1; }
float& part_stiffness(int32_t part) { return sa[ip_csup_pstiff + part - 1]; }
// Node numbers start at 1. A zero corner must be replaced or skipped before the call, as it would
// point in front of the coordinates.
const double* node_xyz(int32_t n) { return &ra[ip_node_coord + 3 * int64_t{n - 1}]; }

// The internal part indices of one side; ALL has become part set -100.
// Parts of a set that do not exist are left out.
// An unknown part set is reported (under the error context the caller set)
// when report is true.
std::vector<int32_t> side_parts(int32_t type, int32_t id, bool report) {
  // Any type other than a part set is looked up as a single part. An unknown part gives an empty
  // list and no message here; the caller turns the empty list into an input error.
  std::vector<int32_t> parts;
  if (type == entity_part_set) {
    std::vector<int32_t> user_ids(static_cast<size_t>(std::max(n_parts, 1)));
    int32_t count = 0, set_id = id;
    part_set_parts(user_ids, count, set_id, report ? code : 0);
    for (int32_t k = 0; k < count; ++k) {
      const int32_t part = part_u2i(user_ids[static_cast<size_t>(k)], 0);
      if (part > 0) parts.push_back(part);
    }
    return parts;
  }
  const int32_t part = part_u2i(id, 0);
  if (part == 0) return {};
  parts.push_back(part);
  return parts;
}

// The stiffness value an element brings to the automatic stiffness: its
// material's, or for a rigid element the bulk modulus of the E and nu its
// card gives (none when the card gives no E: the part takes the default).
// A rigid body has no element stiffness of its own, but a steel wall should
// meet a steel bar as hard as a steel bar would.
double automatic_stiffness_value(int32_t el, int32_t f) {
  if (element_material_type(el, f) != material_type_rigid) return element_stiffness_get(el, f, 2);
  const double* prm = ra + ip_mat_parm + int64_t{mat_parm_width} * (element_material(el, f) - 1);
  return slot(prm, slot_youngs_modulus) > 0.0 ? slot(prm, slot_bulk_modulus) : 0.0;
}

// The largest nodal speed scaled into the unit system's velocity and the
// element stiffness over the element size give every part its automatic
// stiffness; parts of the sides still without one take the default.
void automatic_stiffness(int32_t i, const std::vector<int32_t> parts[2]) {
  if (model_unit_system == 0) contact_input_error(i, 2, 6, message_stiffness_needs_unit_system);
  const double speed = max_node_speed() * current_unit_factors[quantity_velocity] / 100.0;
  // The speed factor runs from 1 for a model at rest to the cap of 100. A scaled top speed of 300
  // gives speed = 3 and s = 1 + 9 = 10; from about 995 upward the cap holds.
  const double s = std::min(100.0, 1.0 + speed * speed);
  for (int32_t f = 1; f <= 9; ++f) {
    // Runs over the elements of the whole model, not just the parts of this definition. Since only
    // a maximum is kept, a second entry that asks for the automatic stiffness cannot lower what
    // the first one left.
    for (int32_t el = 1; el <= element_count[f]; ++el) {
      const double size = std::cbrt(ELEMENT_VOLUME(&el, &f));
      // An element without volume has no size to divide by and brings nothing to its part.
      if (size == 0.0) continue;
      const int32_t part = element_part(el, f);
      const double k = automatic_stiffness_value(el, f);
      // The stiffest or smallest element decides for the part: with k * s = 8 and volumes 8 and 1,
      // the sizes are 2 and 1, the values 4 and 8, and the part keeps 8.
      part_stiffness(part) = static_cast<float>(std::max<double>(part_stiffness(part), k * s / size));
    }
  }
  const double length = current_unit_factors[quantity_length];
  // The element values are a modulus over a length, which is force over length cubed; the default
  // is scaled by the same combination of unit factors so that both kinds can stand in one table.
  const double k0 = default_stiffness * current_unit_factors[quantity_force] * s / (length * length * length);
  for (int32_t side = 0; side < 2; ++side) {
    for (const int32_t part : parts[side]) {
      // A part that got a value from its elements, or from its place on the other side, keeps it.
      // Parts outside both sides get no default and may stay at zero.
      if (part_stiffness(part) != 0.0f) continue;
      if (side == 0 && model_unit_system == 0) {
        contact_input_error(i, 2, 6, message_stiffness_needs_unit_system);
        continue;
      }
      part_stiffness(part) = static_cast<float>(k0);
    }
  }
}

// Returns 0 both for a curve that was not given and for an unknown one, but only the unknown one
// is reported, at the card and field passed in. write_record calls this in pass 1 only, so the
// message is not repeated in pass 2.
int32_t curve_index(int32_t i, int32_t id, int32_t card, int32_t field) {
  if (id == 0) return 0;
  const int32_t index = curve_u2i(id, 0);
  if (index == 0) contact_input_error(i, card, field, message_invalid_curve);
  return index;
}

void write_record(int32_t i, const ContactEntry& e) {
  ia[idat(i, contact_iword::id)] = e.id;
  ia[idat(i, contact_iword::wear_function_1)] = curve_index(i, e.wear_function[0], 4, 1);
  ia[idat(i, contact_iword::wear_function_2)] = curve_index(i, e.wear_function[1], 4, 2);
  ia[idat(i, contact_iword::thermal_function)] = curve_index(i, e.thermal_function, 4, 3);
  ia[idat(i, contact_iword::cell_ratio)] = 20;
  if (e.friction_function != 0)
    ia[idat(i, contact_iword::friction_function)] = curve_index(i, e.friction_function, 2, 5);
  ia[idat(i, contact_iword::merged_faces)] = e.merged_faces;
  // The sign is dropped. A zero stays zero in the record, as the automatic values live in the part
  // table and not here.
  ra[rdat(i, contact_rword::stiffness)] = std::fabs(e.stiffness);
  ra[rdat(i, contact_rword::friction)] = e.friction;
  ra[rdat(i, contact_rword::edge_angle)] = e.edge_angle;
  // The cosine of 90 degrees minus the angle is the sine of the angle; 0.017453 turns degrees into
  // radians. The default of 40 degrees gives cos(50 degrees), about 0.643.
  ra[rdat(i, contact_rword::edge_cosine)] = std::cos((90.0 - e.edge_angle) * 0.017453);
  ra[rdat(i, contact_rword::max_initial_penetration)] = e.max_initial_penetration;
  ra[rdat(i, contact_rword::initial_offset)] = e.initial_offset;
  ra[rdat(i, contact_rword::damping)] = e.damping;
  ra[rdat(i, contact_rword::activation)] = e.activation;
  ra[rdat(i, contact_rword::deactivation)] = e.deactivation;
  ra[rdat(i, contact_rword::max_offset)] = e.max_offset;
  // Is only ever set here, so one definition with a wear function is enough to switch wear on for
  // the run.
  if (e.wear_function[0] != 0 || e.wear_function[1] != 0) wear_active = 1;
}

// Prints the entry with its defaults and not the record, so curves appear under their user IDs,
// the stiffness keeps its sign, and an automatic stiffness shows as 0.
void echo(const ContactEntry& e, int32_t face_count) {
  const auto line_int = [](const char* label, int32_t value) { report_int(label_text(label), value, label_width, 10); };
  const auto line_real = [](const char* label, double value) { report_real(label_text(label), value, label_width); };
  const auto line_text = [](const char* label, std::string_view text) { report_text(label_text(label), text, label_width); };
  line_int("CONTACT ID", e.id);
  line_text("TITLE", e.title);
  for (int32_t side = 0; side < 2; ++side) {
    // A side given as ALL needs no ID, so 0 is printed whatever its ID field holds.
    const bool all = e.side_type[side] == entity_all_parts;
    line_text(side == 0 ? "Entity type 1" : "Entity type 2", trim(entity_type_name(e.side_type[side])));
    line_int(side == 0 ? "Entity ID 1" : "Entity ID 2", all ? 0 : e.side_id[side]);
  }
  if (e.friction_function != 0) line_int("Friction function ID", e.friction_function);
  else line_real("Friction coefficient", e.friction);
  line_real("Penalty stiffness", e.stiffness);
  line_real("Activation time", e.activation);
  line_real("Deactivation time", e.deactivation);
  line_text("Merged faces", e.merged_faces != 0 ? "active" : "inactive");
  line_real("Damping coefficient", e.damping);
  line_int("Geometry ID (initial)", e.initial_geometry);
  line_int("Geometry ID (on-the-fly)", e.moving_geometry);
  line_real("Initial penetration offset", e.initial_offset);
  line_real("Max initial penetration", e.max_initial_penetration);
  line_real("Max penetration offset", e.max_offset);
  line_int("Wear function ID 1", e.wear_function[0]);
  line_int("Wear function ID 2", e.wear_function[1]);
  line_int("Thermal function ID", e.thermal_function);
  line_real("Edge angle", e.edge_angle);
  line_text("One-way contact", e.one_way != 0 ? "yes" : "no");
  line_text("Internal contact", e.no_internal != 0 ? "no" : "yes");
  // Counts whole faces of this definition before the split into triangles. A face that several
  // definitions select is counted in each of them, so these numbers need not add up to
  // n_contact_faces.
  line_int("Number of contact faces", face_count);
  report_blank_line();
}

// Elements on the two sides of face f: the first and the last entry of its
// owner list (element, family); count 0 for a face without owners.
struct FaceOwners {
  int32_t count = 0;
  int32_t first_element = 0, first_family = 0;
  int32_t last_element = 0, last_family = 0;
};

FaceOwners face_owners(int32_t f) {
  FaceOwners o;
  // ip_face_2 holds 1-based start positions, and the next face's start closes the list. With begin
  // = 5 and end = 7 there are two owners, stored as pairs at offsets 8 and 10 of ip_face_3. With a
  // single owner, first and last are the same element.
  const int32_t begin = ia[ip_face_2 + f - 1], end = ia[ip_face_2 + f];
  o.count = end - begin;
  if (o.count <= 0) return o;
  o.first_element = ia[ip_face_3 + 2 * int64_t{begin - 1}];
  o.first_family = ia[ip_face_3 + 2 * int64_t{begin - 1} + 1];
  o.last_element = ia[ip_face_3 + 2 * int64_t{end - 2}];
  o.last_family = ia[ip_face_3 + 2 * int64_t{end - 2} + 1];
  return o;
}

int32_t owner_material_type(int32_t element, int32_t family) {
  const int32_t part = element_part(element, family);
  return part > 0 ? part_material_type(part) : 0;
}

// Whether a face with these corners is too flat to be a contact face: its
// diagonals nearly parallel.
bool degenerate_face(const int32_t corner[4]) {
  const double* x1 = node_xyz(corner[0]);
  const double* x2 = node_xyz(corner[1]);
  const double* x3 = node_xyz(corner[2]);
  // For a triangle the third corner stands in for the missing fourth, so the second diagonal
  // becomes the edge from corner 2 to corner 3 and n is still normal to the face.
  const double* x4 = node_xyz(corner[3] != 0 ? corner[3] : corner[2]);
  const double d1[3] = {x3[0] - x1[0], x3[1] - x1[1], x3[2] - x1[2]};
  const double d2[3] = {x4[0] - x2[0], x4[1] - x2[1], x4[2] - x2[2]};
  const double n[3] = {d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2], d1[0] * d2[1] - d1[1] * d2[0]};
  const double l1 = std::sqrt(d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2]);
  const double l2 = std::sqrt(d2[0] * d2[0] + d2[1] * d2[1] + d2[2] * d2[2]);
  // The root of the cross product is a length, which makes the test independent of the model's
  // scale. For two diagonals of length 10 the limit is 0.01, so the product must fall below
  // 0.0001, a sine of the angle between them below one millionth.
  return 0.001 * std::max(l1, l2) > std::sqrt(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]));
}

// Faces of one definition: counted and marked as used.
int32_t select_faces(const ContactEntry& e, const std::vector<int32_t>& node_flags, std::vector<int32_t>& used,
                     std::vector<int32_t>& geometry_mark) {
  int32_t count = 0;
  for (int32_t f = 1; f <= n_faces; ++f) {
    if (ia[ip_face_refine + f - 1] == 1) continue;
    const int64_t record = face_record(f);
    const int32_t corner[4] = {ia[record], ia[record + 1], ia[record + 2], ia[record + 3]};
    const FaceOwners owners = face_owners(f);
    // Stays false when internal contact is switched off, so interior faces drop out below.
    // Otherwise the part of the last owner decides, and a face without owners counts as erodible.
    bool erodible = false;
    if (e.no_internal != 1)
      erodible = owners.count <= 0 || part_can_erode(element_part(owners.last_element, owners.last_family)) == 1;
    bool candidate = true;
    // Every corner must be flagged, so a face that lies only partly within the sides or the
    // initial geometry is left out. The zero fourth corner of a triangle is ignored.
    for (const int32_t node : corner)
      if (node != 0 && node_flags[static_cast<size_t>(node - 1)] == 0) candidate = false;
    if (!candidate) continue;
    // An interior face is taken in advance if erosion may expose it. update_contact_face_activity
    // keeps its contact faces off for as long as ip_face_ext is 0. Between two rigid owners the
    // face is not taken.
    if (ia[ip_face_ext + f - 1] == 0) {
      if (!erodible) continue;
      if (owners.count > 0 && owner_material_type(owners.first_element, owners.first_family) == material_type_rigid &&
          owner_material_type(owners.last_element, owners.last_family) == material_type_rigid)
        continue;
    }
    if (degenerate_face(corner)) continue;
    ++count;
    used[static_cast<size_t>(f - 1)] = 1;
    int32_t& mark = geometry_mark[static_cast<size_t>(f - 1)];
    // -1 means no definition has claimed the face yet. Definitions that agree keep their geometry,
    // while differing ones lift the restriction: 7 and 7 stay 7, but 7 and 9 give 0, and a third
    // definition with 7 leaves the 0 in place.
    if (mark == -1) mark = e.moving_geometry;
    else if (mark != e.moving_geometry) mark = 0;
  }
  return count;
}

// Contact faces of the used exterior faces and the contact nodes.
void build_contact_faces(int32_t pass, const std::vector<int32_t>& used, const std::vector<int32_t>& geometry_mark,
                         std::vector<int32_t>& node_flags) {
  // The flags still hold the node selection of the last definition. They are reused here to
  // collect the nodes of the triangles that are kept.
  std::fill(node_flags.begin(), node_flags.end(), 0);
  int32_t slots[max_face_triangles][3];
  double local[max_face_triangles][3][2];
  double pair[max_face_triangles][2];
  for (int32_t f = 1; f <= n_faces; ++f) {
    if (used[static_cast<size_t>(f - 1)] == 0) continue;
    const int64_t record = face_record(f);
    int32_t type = ia[record + 4];
    // The sixth word of the face record replaces the type when it is smaller, but not when it is
    // below 1.
    if (ia[record + 5] >= 1 && ia[record + 5] < type) type = ia[record + 5];
    int32_t nodes[max_face_nodes];
    face_nodes(f, nodes);
    const FaceOwners owners = face_owners(f);
    // The first owner gives the part of all triangles of the face; without owners the part is 0.
    const int32_t part = owners.count > 0 ? element_part(owners.first_element, owners.first_family) : 0;
    const int32_t material_type = part > 0 ? part_material_type(part) : 0;
    const int32_t triangles = split_face_into_contact_faces(type, owners.first_family, slots, local, pair);
    int32_t kept = 0;
    for (int32_t t = 0; t < triangles; ++t) {
      const int32_t n1 = nodes[slots[t][0] - 1], n2 = nodes[slots[t][1] - 1], n3 = nodes[slots[t][2] - 1];
      // The slots are 1-based positions in nodes. A triangle with a missing node is passed over
      // here, one without area below, and kept closes the gaps they leave.
      if (n1 <= 0 || n2 <= 0 || n3 <= 0) continue;
      const double* x1 = node_xyz(n1);
      const double* x2 = node_xyz(n2);
      const double* x3 = node_xyz(n3);
      const double a[3] = {x2[0] - x1[0], x2[1] - x1[1], x2[2] - x1[2]};
      const double b[3] = {x3[0] - x1[0], x3[1] - x1[1], x3[2] - x1[2]};
      const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
      // Written as a negated comparison so that a NaN from bad coordinates is rejected together
      // with a zero area.
      if (!(std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) > 0.0)) continue;
      node_flags[static_cast<size_t>(n1 - 1)] = node_flags[static_cast<size_t>(n2 - 1)] =
          node_flags[static_cast<size_t>(n3 - 1)] = 1;
      if (pass == 2) {
        // n_contact_faces grows only after the whole face is done, so the running total plus kept
        // is the next free place. With 10 contact faces before it, the second kept triangle of a
        // face gets k = 11.
        const int64_t k = n_contact_faces + kept;  // 0-based contact face
        ia[ip_csup_conn + 3 * k] = n1;
        ia[ip_csup_conn + 3 * k + 1] = n2;
        ia[ip_csup_conn + 3 * k + 2] = n3;
        ia[ip_csup_part + k] = part;
        ia[ip_csup_face + k] = f;
        // Six values per contact face, a coordinate pair for each corner in the order of
        // ip_csup_conn. Whoever reorders the corners must move the pairs along with them.
        for (int32_t corner = 0; corner < 3; ++corner)
          for (int32_t d = 0; d < 2; ++d) sa[ip_csup_parloc + 6 * k + 2 * corner + d] = static_cast<float>(local[t][corner][d]);
        sa[ip_csup_wtri + 2 * k] = static_cast<float>(pair[t][0]);
        sa[ip_csup_wtri + 2 * k + 1] = static_cast<float>(pair[t][1]);
        ia[ip_csup_idgeo + k] = geometry_mark[static_cast<size_t>(f - 1)];
        // Entered only for a rigid part or one that does not meet itself; other entries are not
        // touched. The test reads the pair table, which is why the faces are built after the last
        // definition has entered its pairs.
        if (part > 0 && (material_type == material_type_rigid || contact_part_pair(part, part) == 0))
          ia[ip_csup_gpu_part + k] = part;
      }
      ++kept;
    }
    if (ia[ip_face_ext + f - 1] == 1) n_exterior_contact_faces += kept;
    n_contact_faces += kept;
  }
  // Nodes are listed in ascending order and once each, however many contact faces share them.
  n_contact_nodes = 0;
  for (int32_t n = 1; n <= n_nodes; ++n) {
    if (node_flags[static_cast<size_t>(n - 1)] == 0) continue;
    if (pass == 2) ia[ip_csup_node + n_contact_nodes] = n;
    ++n_contact_nodes;
  }
}

// One line of the run report as it stands.
void report_line(const std::string& text) {
  report_int(text, 0, static_cast<int32_t>(text.size()), 0);
}

void write_stiffness_table() {
  if (output_enabled == 0) return;
  bool any = false;
  // Without a single automatic value, as when every definition brings its own stiffness, the whole
  // section is left out, heading included.
  for (int32_t p = 1; p <= n_parts; ++p) any = any || part_stiffness(p) != 0.0f;
  if (!any) return;
  report_line("[ AUTOMATIC CONTACT STIFFNESS ]");
  report_blank_line();
  report_line("  Part ID   Penalty stiffness  ");
  for (int32_t p = 1; p <= n_parts; ++p) {
    if (part_stiffness(p) == 0.0f) continue;
    report_line(pad_left(integer_text(part_i2u(p), 9), 9) + std::string(10, ' ') +
                exponent_field(part_stiffness(p), 10, 3));
  }
  report_blank_line();
}

}  // namespace

// The table is stored by columns of b: with 3 parts, pair (2, 3) lies at offset 2 * 3 + 2 - 1 = 7.
// The reference can be written through, and both indices must lie in 1 to n_parts, as an index of
// 0 would reach another pair's cell.
int32_t& contact_part_pair(int32_t a, int32_t b) {
  return ia[ip_csup_p2p_cid + int64_t{b - 1} * n_parts + a - 1];
}

void contact_input_error(int32_t entry, int32_t card, int32_t field, int32_t message) {
  const int32_t id = entry_int(code, entry, 1);
  const bool titled = std::string_view(entry_text(code, entry, 1, title_length)).find_first_not_of(' ') !=
                      std::string_view::npos;
  // A title card moves the later cards down by one and a negative ID moves them up by one. Card 2
  // is reported as 3 for a titled entry, and as 2 again if its ID is also negative.
  input_error(code, entry, card + (titled ? 1 : 0) - (id < 0 ? 1 : 0), field, message, 0);
}

// Compares the IDs in the definition records, so pass 1 must have written them. The break gives
// one error per repeated entry: three definitions with ID 5 bring two errors, for the second and
// the third.
void check_duplicate_contact_ids() {
  for (int32_t j = 2; j <= contact_count; ++j) {
    for (int32_t i = 1; i < j; ++i) {
      if (ia[idat(i, contact_iword::id)] != ia[idat(j, contact_iword::id)]) continue;
      input_error(code, j, 1, 1, message_duplicate_contact, 0);
      break;
    }
  }
}

void init_contacts(int32_t pass) {
  if (contact_count == 0) return;
  // At this value the next call of update_contact_face_activity wraps the counter to 0 and tests
  // the faces against their geometries at once.
  contact_geometry_check_counter = 100;
  contact_search_margin = 0.0;
  n_exterior_contact_faces = 0;
  n_contact_faces = 0;
  std::vector<int32_t> node_flags(static_cast<size_t>(n_nodes), 0);
  std::vector<int32_t> geometry_flags(static_cast<size_t>(n_nodes), 0);
  // These two gather over all definitions, whereas the node flags are cleared for each one.
  std::vector<int32_t> used(static_cast<size_t>(n_faces), 0);
  std::vector<int32_t> geometry_mark(static_cast<size_t>(n_faces), -1);
  std::vector<std::pair<std::string, int32_t>> labels;

  if (pass == 1) {
    // Cleared in pass 1 only; pass 2 enters the same pairs over the existing ones.
    std::fill_n(&ia[ip_csup_p2p_cid], int64_t{n_parts} * n_parts, 0);
  } else {
    for (const int32_t family : {2, 4, 6}) {
      for (int32_t el = 1; el <= element_count[family]; ++el) {
        int32_t faces[6] = {}, count = 0;
        element_face_list(el, family, faces, count);
        // The face list is read as consecutive pairs, and each face of a pair excludes the other.
        // An odd last face has no partner and is left alone, as is a pair with a missing face.
        for (int32_t k = 0; k + 1 < count && k < 6; k += 2) {
          if (faces[k] <= 0 || faces[k + 1] <= 0) continue;
          ia[ip_csup_exclude + faces[k] - 1] = faces[k + 1];
          ia[ip_csup_exclude + faces[k + 1] - 1] = faces[k];
        }
      }
    }
    report_line("[ CONTACT DEFINITIONS ]");
    report_blank_line();
  }

  for (int32_t i = 1; i <= contact_count; ++i) {
    const ContactEntry e = read_entry(i);
    max_contact_candidates = analysis_type == analysis_forming ? 20 : (analysis_type == analysis_ballistic ? 50 : 30);
    if (pass == 1) labels.emplace_back(entity_label(e.has_title ? e.title : std::string(), e.id), e.id);

    // Sides: ALL becomes the part set of every part.
    int32_t type[2], id[2];
    std::vector<int32_t> parts[2];
    for (int32_t side = 0; side < 2; ++side) {
      type[side] = e.side_type[side];
      id[side] = e.side_id[side];
      if (type[side] == entity_all_parts) {
        type[side] = entity_part_set;
        id[side] = all_parts_set;
      }
      // Errors of the sides are reported once, in pass 1.
      if (type[side] == entity_part_set) set_error_context(code, i, 0, 0);
      parts[side] = side_parts(type[side], id[side], pass == 1);
      // Only a side given as a single part is reported here. An unknown part set has been reported
      // during the look-up, and a set without existing parts passes without a message from this
      // test.
      if (pass == 1 && type[side] != entity_part_set && parts[side].empty())
        contact_input_error(i, 2, side == 0 ? 2 : 4, message_invalid_part);
    }
    if (pass == 1 && e.stiffness == 0.0) automatic_stiffness(i, parts);

    for (const int32_t a : parts[0]) {
      for (const int32_t b : parts[1]) {
        // A rigid part is not paired with itself, so its diagonal cell is not written by this
        // definition.
        if (a == b && part_material_type(a) == material_type_rigid) continue;
        // Later writes win, within a definition and between definitions. With parts 1 and 2 on
        // both sides, (1, 2) first gets i and (2, 1) gets -i, then the turn of a = 2 swaps the
        // signs. Code that only asks whether two parts meet should test for nonzero.
        contact_part_pair(a, b) = i;
        if (e.one_way == 0) contact_part_pair(b, a) = -i;
      }
    }

    std::fill(node_flags.begin(), node_flags.end(), 0);
    // A side naming no existing part has been reported and marks nothing.
    for (int32_t side = 0; side < 2; ++side)
      if (type[side] == entity_part_set || !parts[side].empty())
        mark_entity_nodes(node_flags, type[side], id[side], code);
    if (e.initial_geometry != 0) {
      // Works on a copy because the look-up sets the number to -1 when it finds no such geometry,
      // while the entry must keep the user's number for echo.
      int32_t geometry = e.initial_geometry;
      std::fill(geometry_flags.begin(), geometry_flags.end(), 0);
      geometry_select_nodes(geometry, geometry_flags, 0);
      if (geometry == -1 && pass == 1) contact_input_error(i, 3, 3, message_invalid_geometry);
      for (size_t n = 0; n < node_flags.size(); ++n)
        if (geometry_flags[n] == 0) node_flags[n] = 0;
    }
    if (e.moving_geometry != 0) {
      int32_t geometry = e.moving_geometry, geometry_type = 0;
      double parameters[16] = {};
      // The type and parameters found here are not used; the call only shows whether the geometry
      // exists. Its number reaches the contact faces through geometry_mark.
      geometry_find(geometry, geometry_type, parameters, 0);
      if (geometry == -1 && pass == 1) contact_input_error(i, 3, 4, message_invalid_geometry);
    }
    const int32_t face_count = select_faces(e, node_flags, used, geometry_mark);
    if (pass == 1) write_record(i, e);
    if (pass == 2) echo(e, face_count);
  }
  if (pass == 1 && output_enabled == 1) write_contact_definition_list(contact_label_width, labels);

  // Runs once after all definitions, so a face selected by several of them gets its contact faces
  // only once.
  build_contact_faces(pass, used, geometry_mark, node_flags);
  if (pass == 2) write_stiffness_table();
}
