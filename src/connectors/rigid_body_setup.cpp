// Set-up of the rigid bodies: grouping of the rigid parts into bodies, the
// connector bodies, node lists, mass properties, the run-report sections and
// the title blocks of "rigid.out" and "connector_rigid.out"; the damping
// records and the symmetry-plane codes.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "database/command_codes.h"
#include "database/message_codes.h"
#include "state/connector_counts.h"
#include "connectors/rigid_bodies.h"
#include "connectors/rigid_body_mass.h"
#include "database/element_relations.h"
#include "database/face_queries.h"
#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "model/split_groups.h"
#include "database/work_arrays.h"
#include "state/material_type_codes.h"
#include "state/split_counts.h"
#include "input/usage.h"
#include "loads/cone_contact.h"
#include "report/entity_label.h"
#include "model/geometry/entity_selection.h"
#include "model/parts/node_marking.h"
#include "model/parts/part_tables.h"
#include "model/run_controls.h"
#include "model/sets/set_records.h"
#include "state/physics_counts.h"
#include "state/boundary_state.h"
#include "model/setup_support.h"
#include "numerics/curves/record_text.h"
#include "state/mesh_counts.h"
#include "numerics/topology/node_constraints.h"
#include "report/output_file_names.h"
#include "report/output_units.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "state/run_control.h"

namespace {

constexpr int32_t rigid_out_unit = 102;
constexpr int32_t connector_out_unit = 118;
constexpr int32_t connector_out_entry = 32;

using Flags = std::vector<int32_t>;

int32_t part_uid(int32_t p) { return ia[ip_part_i2u + p - 1]; }
// Asks for the part's material type; it decides which parts may form bodies and which may be
// merged.
bool rigid_part(int32_t p) { return part_material_type(p) == material_type_rigid; }

void clear(Flags& f) { std::fill(f.begin(), f.end(), 0); }

// Marks the nodes of the part and of its *RIGID_BODY_ADD_NODES entries.
void mark_part_and_added(int32_t p, Flags& marks) {
  mark_part_nodes(part_uid(p), marks);
  for (int32_t e = 1; e <= entries_of(command_rigid_body_add_nodes); ++e) {
    // Entries name the part by its user number, while p is the internal number, so the two are
    // compared through part_uid.
    if (entry_int(command_rigid_body_add_nodes, e, 2) != part_uid(p)) continue;
    int32_t type = entry_int(command_rigid_body_add_nodes, e, 3), id = entry_int(command_rigid_body_add_nodes, e, 4);
    set_error_context(command_rigid_body_add_nodes, e, 1, 3);
    mark_entity_nodes(marks, type, id, command_rigid_body_add_nodes);
  }
}

int32_t count_marked(const Flags& marks) {
  return static_cast<int32_t>(std::count_if(marks.begin(), marks.end(), [](int32_t m) { return m != 0; }));
}

void mark_split_members(Flags& marks) {
  // Adds the other members of the split groups of all marked nodes. Marks must be 0 or 1 on entry,
  // and they are 0 or 1 again on return.
  if (n_split_groups == 0) return;
  std::vector<int32_t> members;
  for (int32_t n = 1; n <= n_nodes; ++n) {
    if (marks[n - 1] != 1) continue;
    node_split_group(n, members);
    for (int32_t m : members)
      if (marks[m - 1] == 0) marks[m - 1] = 2;  // not visited again in this pass
  }
  for (int32_t& m : marks)
    if (m == 2) m = 1;
}

// The nodes of a connector's entity, with the split-group members and the
// nodes of every face whose corners are all selected.
void mark_connector_nodes(int32_t c, Flags& marks) {
  // The entity's nodes come first, then their split-group members, then the further nodes of fully
  // selected faces, and last the split-group members of those new nodes.
  clear(marks);
  int32_t type = entry_int(command_connector_rigid, c, 2), id = entry_int(command_connector_rigid, c, 3);
  set_error_context(command_connector_rigid, c, 1, 3);
  mark_entity_nodes(marks, type, id, command_connector_rigid);
  // A node set or geometry that is not there would make a connector of no
  // nodes that holds nothing.
  if (id == -1)
    input_error_value(command_connector_rigid, c, 1, 3, type == entity_node_set ? message_invalid_node_set : message_invalid_geometry,
                      1, entry_int(command_connector_rigid, c, 3));
  mark_split_members(marks);
  for (int32_t face = 1; face <= n_faces; ++face) {
    const int64_t r = face_record(face);
    bool all = true;
    for (int k = 0; k < 4 && all; ++k) {
      const int32_t node = ia[r + k];
      // A zero fourth corner is a triangle, which counts as selected when its three corners are.
      if (node == 0 && k == 3) break;
      all = node > 0 && marks[node - 1] == 1;
    }
    if (!all) continue;
    int32_t nodes[max_face_nodes];
    face_nodes(face, nodes);
    // New nodes get mark 3, which the corner test does not accept. A face completed by them is
    // therefore not taken in as well, and the result does not depend on the order of the faces.
    // The marks become 1 after the loop.
    for (int32_t node : nodes)
      if (node > 0 && marks[node - 1] == 0) marks[node - 1] = 3;
  }
  for (int32_t& m : marks)
    if (m == 3) m = 1;
  mark_split_members(marks);
}

void check_connector_entity(int32_t c) {
  const int32_t type = entry_int(command_connector_rigid, c, 2);
  if (type != entity_node_set && type != entity_geometry)
    input_error(command_connector_rigid, c, 1, 2, message_invalid_entity_type, 1);
}

std::string part_title(int32_t p) {
  // Titles have a fixed width, so the length is given and no terminating zero is expected.
  return std::string(ca + ip_part_title + int64_t{p - 1} * part_title_width, part_title_width);
}

std::string_view connector_title(int32_t c) { return entry_text(command_connector_rigid, c, 1, 80); }

// Cones of the part (kind 5 records owned by it).
std::vector<RigidCone> part_cones(int32_t part) {
  std::vector<RigidCone> cones;
  for (int32_t k = 1; k <= efc_record_count; ++k) {
    // The second integer of a record is the owning part. In the real record the mass is at offset
    // 20, the centre at 21, the axes at 24 and the inertia at 33; the motion step reads and moves
    // the same centre words.
    const int64_t i = ip_efc_idata + 100 * int64_t{k - 1};
    if (ia[i + 1] != part) continue;
    const int64_t r = ip_efc_rdata + 100 * int64_t{k - 1};
    RigidCone c{};
    c.mass = ra[r + 20];
    for (int j = 0; j < 3; ++j) c.centre[j] = ra[r + 21 + j];
    for (int j = 0; j < 9; ++j) {
      c.axes[j] = ra[r + 24 + j];
      c.inertia[j] = ra[r + 33 + j];
    }
    cones.push_back(c);
  }
  return cones;
}

// Lets a rigid part without marked nodes still form a body when a cone belongs to it.
bool part_has_cone(int32_t part) {
  for (int32_t k = 1; k <= efc_record_count; ++k)
    if (ia[ip_efc_idata + 100 * int64_t{k - 1} + 1] == part) return true;
  return false;
}

double& rdata(int32_t b, int32_t w) { return ra[ip_rigid_rdata + int64_t{rigid_rdata_width} * (b - 1) + w - 1]; }
int32_t& idata(int32_t b, int32_t w) { return ia[ip_rigid_idata + int64_t{rigid_idata_width} * (b - 1) + w - 1]; }

// Mass properties, node list and node-to-body entries of body b from the
// marks (1 listed, -1 carried).
void build_body(int32_t b, const Flags& marks, int32_t& fill, RigidMassMode mode, int32_t master,
                const double* override_record) {
  // Both kinds of mark supply mass properties, but nodes marked -1 are left out of the node list
  // below. The motion step then does not drive them, though the body carries their mass.
  std::vector<RigidMassPoint> points;
  for (int32_t n = 1; n <= n_nodes; ++n) {
    const int32_t mark = marks[n - 1];
    if (mark != 1 && mark != -1) continue;
    RigidMassPoint p{};
    p.mass = ra[ip_node_mass + n - 1];
    for (int k = 0; k < 3; ++k) {
      p.x[k] = ra[ip_node_coord + 3 * int64_t{n - 1} + k];
      p.v[k] = ra[ip_node_velo + 3 * int64_t{n - 1} + k];
    }
    p.mark = mark;
    points.push_back(p);
  }
  // Connector bodies have no master part and so take no cones.
  const std::vector<RigidCone> cones = mode == RigidMassMode::part ? part_cones(master) : std::vector<RigidCone>{};
  const RigidMass m = rigid_body_mass_properties(points, cones, mode, override_record);
  rdata(b, rigid_rword::given_inertia) = override_record != nullptr ? 1.0 : 0.0;
  rdata(b, rigid_rword::mass) = m.mass;
  for (int k = 0; k < 3; ++k) {
    rdata(b, rigid_rword::centre + k) = m.centre[k];
    rdata(b, rigid_rword::velocity + k) = m.velocity[k];
    // The reference point starts at the centre of gravity; the motion step overwrites it with the
    // point it moved the body about.
    rdata(b, rigid_rword::reference + k) = m.centre[k];
    rdata(b, rigid_rword::spin + k) = m.spin[k];
  }
  for (int k = 0; k < 9; ++k) {
    rdata(b, rigid_rword::inertia + k) = m.inertia[k];
    rdata(b, rigid_rword::inverse_inertia + k) = m.inverse[k];
  }
  int32_t fixed[3] = {0, 0, 0};
  for (int32_t n = 1; n <= n_nodes; ++n) {
    if (marks[n - 1] != 1) continue;
    // The node masses are scaled after the mass properties were computed from them, so the factor
    // does not feed back into the body. Nodes marked -1 keep their mass.
    if (override_record != nullptr && m.mass != 0.0) ra[ip_node_mass + n - 1] *= m.node_mass_factor;
    ia[ip_node_rigid + n - 1] = b;
    // fill counts the slots used by all bodies so far and runs on between calls. A node that is in
    // two bodies appears in both lists, but its entry in the node-to-body table is that of the
    // later one.
    ia[ip_rigid_node + fill++] = n;
    // Directions fixed by the node's boundary code (x, y, z as planes 1-3).
    static constexpr int32_t x_y_z[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                            {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};
    // Code 5, for example, fixes y and z, so it adds 1 to the second and third counts.
    const int32_t code = ia[ip_node_bc + n - 1];
    if (code >= 1 && code <= 7)
      for (int k = 0; k < 3; ++k) fixed[k] += x_y_z[code][k];
  }
  // Closes this body's range and opens the next, with positions counted from 1. Bodies must
  // therefore be built in rising order without gaps: if body 1 has 4 nodes, its pointers are 1 and
  // 5.
  ia[ip_rigid_nptr + b] = fill + 1;
  // One fixed node is enough to flag the direction for the whole body; how many there are is not
  // kept.
  for (int k = 0; k < 3; ++k) rdata(b, rigid_rword::fixed + k) = fixed[k] > 0 ? 1.0 : 0.0;
  // Kinetic energy of the set-up motion.
  double iw[3];
  for (int i = 0; i < 3; ++i)
    iw[i] = rdata(b, rigid_rword::inertia + i) * m.spin[0] + rdata(b, rigid_rword::inertia + 3 + i) * m.spin[1] +
            rdata(b, rigid_rword::inertia + 6 + i) * m.spin[2];
  // The motion step reads this as the old energy. Left at zero, the body's initial motion would be
  // booked as external work in the first step.
  rdata(b, rigid_rword::kinetic_energy) =
      0.5 * (m.mass * (m.velocity[0] * m.velocity[0] + m.velocity[1] * m.velocity[1] + m.velocity[2] * m.velocity[2]) +
             m.spin[0] * iw[0] + m.spin[1] * iw[1] + m.spin[2] * iw[2]);
}

void report_three(std::string_view label, const double* v) {
  report_real_list(label_text(label), std::span<const double>(v, 3), label_width);
}

void report_body(int32_t b, int32_t master, const std::vector<int32_t>& slaves) {
  // The section heading goes out with the first body, so a model without part bodies does not
  // print it.
  if (b == 1) {
    report_int("[ RIGID BODIES ]", 0, 16, 0);
    report_blank_line();
  }
  report_int(label_text("RIGID BODY ID"), b, label_width, 10);
  report_int(label_text("Master part ID"), part_uid(master), label_width, 10);
  report_real(label_text("Mass"), rdata(b, rigid_rword::mass), label_width);
  // Prints the first column, which equals the first row because the tensor is symmetric.
  report_three("Rotational inertia", &rdata(b, rigid_rword::inertia));
  // The second and third rows of the symmetric tensor.
  const double row2[3] = {rdata(b, rigid_rword::inertia + 1), rdata(b, rigid_rword::inertia + 4),
                          rdata(b, rigid_rword::inertia + 7)};
  const double row3[3] = {rdata(b, rigid_rword::inertia + 2), rdata(b, rigid_rword::inertia + 5),
                          rdata(b, rigid_rword::inertia + 8)};
  report_three("", row2);
  report_three("", row3);
  report_three("Center of gravity", &rdata(b, rigid_rword::centre));
  report_three("Translational velocity", &rdata(b, rigid_rword::velocity));
  report_three("Spin", &rdata(b, rigid_rword::spin));
  if (!slaves.empty()) {
    report_blank_line();
    report_int(label_text("Slave parts:"), 0, label_width, 0);
    std::vector<int32_t> ids;
    for (int32_t p : slaves) ids.push_back(part_uid(p));
    report_int_table(ids, 1, static_cast<int32_t>(ids.size()), 0);
  }
  report_blank_line();
}

void open_history_unit(int32_t unit, int32_t entry) {
  const std::string& path = output_file_path(entry);
  // A file that cannot be opened ends the run here, so the title blocks can use the unit's file
  // without checking it.
  if (!open_output_unit(unit, path, "w")) {
    std::printf(" Error: Can not open the time-history file %s\n", path.c_str());
    exit_program(1);
  }
}

// The constrained nodes whose masters are all in the body: mark -1.
bool mark_constrained_nodes(Flags& marks) {
  bool attached = false;
  // Without constraint tables there is nothing to scan, and the pointers below must not be read.
  if (constraint_level_count <= 0 || ip_jcon_ptr_node == 0) return false;
  const int32_t last = ia[ip_jcon_ptr_node + constraint_level_count] - 1;
  for (int32_t i = 1; i <= last; ++i) {
    const int32_t n = ia[ip_jcon_node + i - 1];
    // Nodes already listed for the body keep their mark, since they take part in its motion
    // directly.
    if (n <= 0 || marks[n - 1] != 0) continue;
    const int32_t begin = ia[ip_jcon1 + 2 * (n - 1)], end = ia[ip_jcon1 + 2 * n];
    // A node without masters would pass the test below for lack of a counterexample, so it is
    // skipped first.
    if (end <= begin) continue;
    bool all = true;
    // Every master must be a listed node with mark 1. A node that has just been marked -1 does not
    // count as a master, so chains of constraints are not followed.
    for (int32_t k = begin; k < end && all; ++k) all = marks[ia[ip_jcon2 + k - 1] - 1] == 1;
    if (!all) continue;
    marks[n - 1] = -1;
    // The caller then flags the body as attached, which makes the motion step move its nodes by
    // velocity.
    attached = true;
  }
  return attached;
}

// Members of spring entries (slave or master lists).
Flags spring_member_flags() {
  // Both lists use pointers that count from 1, with one more than there are springs. The flag does
  // not say which list a node came from.
  Flags member(static_cast<size_t>(n_nodes), 0);
  if (spring_count <= 0 || ip_spring_ptr_sn == 0) return member;
  for (int32_t s = 0; s < spring_count; ++s) {
    for (int32_t k = ia[ip_spring_ptr_sn + s]; k < ia[ip_spring_ptr_sn + s + 1]; ++k)
      member[ia[ip_spring_sn + k - 1] - 1] = 1;
    for (int32_t k = ia[ip_spring_ptr_mn + s]; k < ia[ip_spring_ptr_mn + s + 1]; ++k)
      member[ia[ip_spring_mn + k - 1] - 1] = 1;
  }
  return member;
}

}  // namespace

// Returns enough length for the node lists before the bodies are grouped. Each rigid part and
// connector counts as a body of its own here, and shared nodes count again for each part. It also
// sets the connector count that init_rigid_bodies relies on, so it must run before that.
int32_t rigid_body_node_lists() {
  n_rigid_bodies = 0;
  rigid_connector_count = 0;
  int32_t length = 0;
  Flags marks(static_cast<size_t>(n_nodes), 0);
  for (int32_t p = 1; p <= n_parts; ++p) {
    if (!rigid_part(p)) continue;
    ++n_rigid_bodies;
    clear(marks);
    mark_part_and_added(p, marks);
    length += count_marked(marks);
  }
  rigid_connector_count = entries_of(command_connector_rigid);
  n_rigid_bodies += rigid_connector_count;
  for (int32_t c = 1; c <= rigid_connector_count; ++c) {
    check_connector_entity(c);
    mark_connector_nodes(c, marks);
    length += 2 * count_marked(marks);
  }
  set_error_context(0, 0, 0, 0);
  return length;
}

// Groups the rigid parts by shared nodes, applies the merge entries, numbers the bodies and
// attaches connectors to them. Then it builds the part bodies and last the connectors left over.
// The order matters because build_body fills one common node list by rising body number.
void init_rigid_bodies() {
  const int32_t parts = n_parts;
  // owner holds the lowest part that claimed a node while touching another rigid part, and rep the
  // part through which any rigid part claimed it. Grouping uses the first, connectors look in the
  // second; 0 means unclaimed.
  Flags marks(static_cast<size_t>(n_nodes), 0), owner(marks.size(), 0), rep(marks.size(), 0);
  std::vector<int32_t> group(static_cast<size_t>(parts) + 1, 0);
  std::vector<char> attached(static_cast<size_t>(parts) + 1, 0);
  const Flags spring_member = spring_member_flags();

  // Grouping: parts that share nodes through their elements.
  for (int32_t x = 1; x <= parts; ++x) {
    if (!rigid_part(x)) continue;
    clear(marks);
    mark_part_and_added(x, marks);
    // A part with neither nodes nor cones keeps group 0 and gets no body.
    if (count_marked(marks) == 0 && !part_has_cone(x)) continue;
    group[x] = x;
    bool touches = false;
    for (int32_t n = 1; n <= n_nodes; ++n) {
      if (marks[n - 1] == 0 || ia[ip_node_type + n - 1] != 1) continue;
      for (int32_t k = ia[ip_node_ccon1 + n - 1]; k < ia[ip_node_ccon1 + n]; ++k) {
        const int32_t e = ia[ip_node_ccon2 + 2 * int64_t{k - 1}];
        const int32_t f = ia[ip_node_ccon2 + 2 * int64_t{k - 1} + 1];
        // An element of another rigid part at a shared node joins the two parts, while an element
        // of any other material ties this part to deformable structure.
        if (element_material_type(e, f) == material_type_rigid) {
          if (element_part(e, f) != x) touches = true;
        } else {
          attached[x] = 1;
        }
      }
      if (spring_member[n - 1] != 0) attached[x] = 1;
    }
    // Suppose parts 1 and 2 each touch part 3 but not each other. They claim their nodes as 1 and
    // 2. Part 3 then meets both owners, y becomes 1, and the groups of parts 2 and 3 are both set
    // to 1.
    int32_t y = x;
    std::vector<int32_t> met;
    for (int32_t n = 1; n <= n_nodes; ++n) {
      if (marks[n - 1] == 0 || owner[n - 1] == 0) continue;
      y = std::min(y, owner[n - 1]);
      if (std::find(met.begin(), met.end(), owner[n - 1]) == met.end()) met.push_back(owner[n - 1]);
    }
    if (touches) {
      for (int32_t n = 1; n <= n_nodes; ++n)
        if (marks[n - 1] != 0) owner[n - 1] = y;
      group[x] = y;
    }
    for (int32_t p : met) group[p] = std::min(group[p], y);
    // Written for parts that touch no other too, so that a connector can find any rigid part
    // through its nodes.
    for (int32_t n = 1; n <= n_nodes; ++n)
      if (marks[n - 1] != 0) rep[n - 1] = y;
  }

  // *RIGID_BODY_MERGE: the parts of a set join the body of its first part.
  std::vector<int32_t> list(static_cast<size_t>(std::max(parts, 1)), 0);
  for (int32_t e = 1; e <= entries_of(command_rigid_body_merge); ++e) {
    int32_t count = 0, set_id = entry_int(command_rigid_body_merge, e, 1);
    set_error_context(command_rigid_body_merge, e, 1, 1);
    part_set_parts(list, count, set_id, command_rigid_body_merge);
    if (count <= 0) continue;
    std::vector<int32_t> members;
    for (int32_t k = 0; k < count; ++k) {
      // List entries are user numbers; 0 comes back for an unknown one, which is why the code
      // below checks for positive members before indexing.
      const int32_t p = part_u2i(list[k], 0);
      if (p == 0 || !rigid_part(p)) input_error(command_rigid_body_merge, e, 1, 1, message_deformable_in_set, 1);
      members.push_back(p);
    }
    const int32_t first = members.front();
    if (first <= 0 || group[first] == 0) input_error(command_rigid_body_merge, e, 1, 1, message_invalid_master, 1);
    for (size_t k = 1; k < members.size(); ++k) {
      const int32_t g = members[k] > 0 ? group[members[k]] : 0;
      if (g == 0) continue;
      // The member's whole group moves, not just the listed part. If part 6 already belongs to
      // group 5 and a set lists parts 2 and 5, then both 5 and 6 get group 2.
      for (int32_t p = 1; p <= parts; ++p)
        if (group[p] == g) group[p] = first;
    }
  }

  // Roots and body numbers.
  auto root = [&group](int32_t p) {
    while (group[p] != p) p = group[p];
    return p;
  };
  std::vector<int32_t> body_of_root(static_cast<size_t>(parts) + 1, 0);
  int32_t bodies = 0;
  for (int32_t p = 1; p <= parts; ++p)
    if (group[p] == p) body_of_root[p] = ++bodies;
  std::vector<int32_t> body(static_cast<size_t>(parts) + 1, 0);
  for (int32_t p = 1; p <= parts; ++p)
    if (group[p] != 0) body[p] = body_of_root[root(p)];
  // Replaces the earlier count of one body for each rigid part; connectors that need their own
  // body add to it further down.
  n_rigid_bodies = bodies;

  // Connectors: the part body they join (through the first node of their
  // entity that a rigid part claimed), else none yet.
  std::vector<Flags> connector_marks(static_cast<size_t>(rigid_connector_count));
  rigid_connector_bodies.assign(static_cast<size_t>(rigid_connector_count), 0);
  for (int32_t c = 1; c <= rigid_connector_count; ++c) {
    Flags& cm = connector_marks[c - 1];
    cm.assign(marks.size(), 0);
    mark_connector_nodes(c, cm);
    for (int32_t n = 1; n <= n_nodes; ++n) {
      // The first claimed node in node order decides the body, even if later nodes of the
      // connector belong to another one.
      if (cm[n - 1] == 0 || rep[n - 1] == 0) continue;
      rigid_connector_bodies[c - 1] = body[rep[n - 1]];
      break;
    }
  }

  int32_t fill = 0;
  // The first range starts at position 1; build_body closes each range and so sets the start of
  // the next.
  ia[ip_rigid_nptr] = 1;
  const bool write_files = output_enabled == 1;
  for (int32_t b = 1; b <= bodies; ++b) {
    clear(marks);
    int32_t master = 0;
    std::vector<int32_t> slaves;
    bool is_attached = false;
    for (int32_t p = 1; p <= parts; ++p) {
      if (body[p] != b) continue;
      // The lowest-numbered part of the body becomes its master. It supplies the cones and the
      // title, and its user number is the one an inertia entry has to name.
      if (master == 0) master = p;
      else slaves.push_back(p);
      mark_part_and_added(p, marks);
      is_attached = is_attached || attached[p] != 0;
    }
    ia[ip_rigid_pid + b - 1] = master;
    for (int32_t c = 1; c <= rigid_connector_count; ++c) {
      if (rigid_connector_bodies[c - 1] != b) continue;
      const Flags& cm = connector_marks[c - 1];
      for (int32_t n = 1; n <= n_nodes; ++n)
        if (cm[n - 1] != 0) marks[n - 1] = 1;
    }
    // Comes after the connector nodes have been marked, because constrained nodes may rest on them
    // and all masters must already be listed.
    if (mark_constrained_nodes(marks)) is_attached = true;
    idata(b, rigid_iword::attached) = is_attached ? 1 : 0;
    const double* override_record = nullptr;
    // override_record points into this vector, so it has to live until build_body has returned.
    std::vector<double> given(13, 0.0);
    for (int32_t e = 1; e <= entries_of(command_rigid_body_inertia); ++e) {
      if (entry_int(command_rigid_body_inertia, e, 1) != part_uid(master)) continue;
      for (int32_t k = 1; k <= 13; ++k) given[k - 1] = entry_real(command_rigid_body_inertia, e, k);
      // Written as a negation so that a mass that is not a number is refused along with zero and
      // negative ones.
      if (!(given[0] > 0.0)) input_error(command_rigid_body_inertia, e, 1, 2, message_mass_positive, 1);
      override_record = given.data();
      // The first entry that names the master is used; later ones for the same part are not read.
      break;
    }
    // The number passes through single precision, which holds whole numbers exactly up to
    // 16777216.
    const double master_key = static_cast<double>(static_cast<float>(master));
    ra[ip_part_rdata + int64_t{part_rdata_width} * (master - 1) + part_slot_rigid_master - 1] = master_key;
    for (int32_t p : slaves)
      ra[ip_part_rdata + int64_t{part_rdata_width} * (p - 1) + part_slot_rigid_master - 1] = master_key;
    build_body(b, marks, fill, RigidMassMode::part, master, override_record);
    report_body(b, master, slaves);
    if (write_files) {
      if (b == 1) open_history_unit(rigid_out_unit, file_rigid);
    }
  }
  if (write_files && bodies > 0) {
    std::vector<std::pair<std::string, int32_t>> titles;
    for (int32_t b = 1; b <= bodies; ++b) {
      const int32_t master = ia[ip_rigid_pid + b - 1];
      titles.emplace_back(entity_label(part_title(master), part_uid(master)), part_uid(master));
    }
    write_title_block(output_units[rigid_out_unit].file, 60, titles);
  }

  // Connectors that joined no part body become bodies of their own.
  if (rigid_connector_count > 0) {
    if (write_files) open_history_unit(connector_out_unit, connector_out_entry);
    report_int("[ RIGID CONNECTORS ]", 0, 20, 0);
    report_blank_line();
  }
  std::vector<std::pair<std::string, int32_t>> connector_titles;
  for (int32_t c = 1; c <= rigid_connector_count; ++c) {
    const int32_t id = entry_int(command_connector_rigid, c, 1);
    const Flags& cm = connector_marks[c - 1];
    if (rigid_connector_bodies[c - 1] == 0) {
      const int32_t b = ++n_rigid_bodies;
      rigid_connector_bodies[c - 1] = b;
      // The negative number marks a connector body. The motion step moves its nodes by velocity
      // and writes its rows to the connector file because of this sign.
      ia[ip_rigid_pid + b - 1] = -id;
      build_body(b, cm, fill, RigidMassMode::connector, 0, nullptr);
    }
    report_int(label_text("CONNECTOR ID"), id, label_width, 10);
    report_text(label_text("TITLE"), connector_title(c), label_width);
    report_int(label_text("List of nodes:"), 0, label_width, 0);
    std::vector<int32_t> nodes;
    for (int32_t n = 1; n <= n_nodes; ++n)
      if (cm[n - 1] != 0) nodes.push_back(n);
    report_int_table(nodes, 1, static_cast<int32_t>(nodes.size()), 1);
    report_blank_line();
    connector_titles.emplace_back(entity_label(connector_title(c), id), id);
  }
  if (write_files && rigid_connector_count > 0)
    write_title_block(output_units[connector_out_unit].file, 80, connector_titles);
  set_error_context(0, 0, 0, 0);
}

// Only reports the entries; the nodes themselves are joined to the bodies in mark_part_and_added.
// The mass is the sum of the node masses as they stand at the time of the call.
void rigid_body_add_nodes() {
  Flags marks(static_cast<size_t>(n_nodes), 0);
  for (int32_t e = 1; e <= entries_of(command_rigid_body_add_nodes); ++e) {
    if (e == 1) {
      report_int("[ RIGID BODY ADD NODES ]", 0, 24, 0);
      report_blank_line();
    }
    clear(marks);
    int32_t type = entry_int(command_rigid_body_add_nodes, e, 3), id = entry_int(command_rigid_body_add_nodes, e, 4);
    // The user's number is kept for the report, since marking can change id.
    const int32_t entity_id = id;
    set_error_context(command_rigid_body_add_nodes, e, 1, 3);
    mark_entity_nodes(marks, type, id, command_rigid_body_add_nodes);
    double mass = 0.0;
    int32_t count = 0;
    for (int32_t n = 1; n <= n_nodes; ++n) {
      if (marks[n - 1] == 0) continue;
      ++count;
      mass += ra[ip_node_mass + n - 1];
    }
    std::string_view title = entry_text(command_rigid_body_add_nodes, e, 1, 80);
    const bool blank = title.find_first_not_of(' ') == std::string_view::npos;
    report_int(label_text("COMMAND ID"), entry_int(command_rigid_body_add_nodes, e, 1), label_width, 10);
    report_text(label_text("TITLE"), blank ? std::string_view("-no title-") : title, label_width);
    report_int(label_text("Part ID"), entry_int(command_rigid_body_add_nodes, e, 2), label_width, 10);
    report_text(label_text("Entity type"), entity_type_name(entry_int(command_rigid_body_add_nodes, e, 3)), label_width);
    report_int(label_text("Entity ID"), entry_int(command_rigid_body_add_nodes, e, 3) == entity_all_parts ? 0 : entity_id,
               label_width, 10);
    report_int(label_text("Number of added nodes"), count, label_width, 10);
    report_real(label_text("Mass of added nodes"), mass, label_width);
    report_blank_line();
  }
  set_error_context(0, 0, 0, 0);
}

// Needs the finished bodies, because each part is looked up among their master parts. The body
// numbers go to the integer record, and the coefficient and window to the real one that
// damping_forces reads.
void init_rigid_body_damping() {
  for (int32_t j = 1; j <= rigid_damping_count; ++j) {
    int32_t bodies[2] = {0, 0};
    for (int32_t side = 0; side < 2; ++side) {
      const int32_t part = part_u2i(entry_int(command_rigid_body_damping, j, 1 + side), 0);
      if (part == 0) {
        input_error(command_rigid_body_damping, j, 1, 1 + side, message_invalid_part, 1);
        // The side keeps body 0, and the second message for the same input is avoided.
        continue;
      }
      for (int32_t b = 1; b <= n_rigid_bodies; ++b)
        if (ia[ip_rigid_pid + b - 1] == part) bodies[side] = b;
      if (bodies[side] == 0) input_error(command_rigid_body_damping, j, 1, 1 + side, message_part_must_be_rigid, 1);
    }
    const int64_t i = ip_rigid_idamp + 10 * int64_t{j - 1};
    const int64_t r = ip_rigid_rdamp + 10 * int64_t{j - 1};
    ia[i] = bodies[0];
    ia[i + 1] = bodies[1];
    ra[r] = entry_real(command_rigid_body_damping, j, 1);
    ra[r + 1] = entry_real(command_rigid_body_damping, j, 2);
    const double end = entry_real(command_rigid_body_damping, j, 3);
    // An end time of zero stands for no end and is replaced by a time far beyond a run.
    ra[r + 2] = end == 0.0 ? 1e10 : end;
  }
}

void rigid_body_constraints() {
  // The plane codes of the nodes exist only while a symmetry plane is in use;
  // without one the segment has no room and every body stays free.
  if (n_rigid_bodies <= 0) return;
  if (symmetry_plane_active[0] == 0 && symmetry_plane_active[1] == 0 && symmetry_plane_active[2] == 0) return;
  // Planes listed by each symmetry code (direction_set_code).
  static constexpr int32_t planes[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                           {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};
  const double* dir = ra + ip_symm_plane_dir;
  auto parallel = [dir](int i, int j) {
    // The absolute value makes opposite normals count as parallel too. For unit normals the limit
    // 0.999 is an angle of about 2.6 degrees.
    return std::fabs(dir[3 * i] * dir[3 * j] + dir[3 * i + 1] * dir[3 * j + 1] + dir[3 * i + 2] * dir[3 * j + 2]) >
           0.999;
  };
  bool any = false;
  // Stops at the first node that lies on a plane. If there is none, no symmetry code is written.
  for (int32_t b = 1; b <= n_rigid_bodies && !any; ++b)
    for (int32_t k = ia[ip_rigid_nptr + b - 1]; k < ia[ip_rigid_nptr + b] && !any; ++k)
      any = ia[ip_symm_plane_node + ia[ip_rigid_node + k - 1] - 1] != 0;
  if (!any) return;
  for (int32_t b = 1; b <= n_rigid_bodies; ++b) {
    bool on[3] = {false, false, false};
    for (int32_t k = ia[ip_rigid_nptr + b - 1]; k < ia[ip_rigid_nptr + b]; ++k) {
      const int32_t code = ia[ip_symm_plane_node + ia[ip_rigid_node + k - 1] - 1];
      if (code < 1 || code > 7) continue;
      // The body is held by every plane that any of its nodes lies on: one node with code 1 and
      // another with code 5 give all three planes.
      for (int p = 0; p < 3; ++p) on[p] = on[p] || planes[code][p] != 0;
    }
    int32_t code = 0;
    // Turns the set of planes back into its code. A body on no plane matches none of the seven and
    // keeps 0.
    for (int32_t c = 1; c <= 7; ++c)
      if (on[0] == (planes[c][0] != 0) && on[1] == (planes[c][1] != 0) && on[2] == (planes[c][2] != 0)) code = c;
    // Parallel normals have no cross product to slide along, so one of the two planes is dropped.
    // With all three planes and the first two parallel, code 5 keeps planes 2 and 3. A code 7
    // without parallel pairs remains, and the motion step tests whether a common line is left.
    if (code == 4 && parallel(0, 1)) code = 1;
    else if (code == 5 && parallel(1, 2)) code = 2;
    else if (code == 6 && parallel(2, 0)) code = 3;
    else if (code == 7) {
      if (parallel(0, 1) && parallel(1, 2)) code = 1;
      else if (parallel(0, 1)) code = 5;
      else if (parallel(1, 2)) code = 6;
      else if (parallel(2, 0)) code = 4;
    }
    idata(b, rigid_iword::symmetry_code) = code;
  }
}
