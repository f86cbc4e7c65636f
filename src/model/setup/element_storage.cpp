// Per-family element storage, element sorting, faces and edges.
#include <string>

#include "database/element_families.h"
#include "mesh_edit/mesh_redistribution.h"
#include "mesh_edit/mesh_transformation.h"
#include "database/identifier_maps.h"
#include "model/mesh/node_numbering.h"
#include "model/parts/part_tables.h"
#include "materials/material_state.h"
#include "database/held_room.h"
#include "database/presizing.h"
#include "model/mesh/element_layout.h"
#include "model/mesh/element_sorting.h"
#include "model/mesh/shell_topology.h"
#include "model/setup/setup_phases.h"
#include "state/setup_counts.h"
#include "connectors/rebar_setup.h"
#include "model/run_controls.h"
#include "state/nodal_state.h"
#include "output/hardening_fit.h"
#include "model/set_phase_support.h"
#include "database/segment_resize.h"
#include "state/mesh_counts.h"
#include "numerics/topology/face_completion.h"
#include "numerics/topology/face_table.h"
#include "state/sph_counts.h"
#include <algorithm>
#include "database/command_codes.h"
#include "database/message_codes.h"
#include "model/setup_support.h"
#include "model/mesh/size_factor_limits.h"
#include "model/mesh/solid_groups.h"
#include "boundary/symmetry_planes.h"
#include "geometry_update/exterior_surface.h"
#include "geometry_update/face_geometry.h"
#include "loads/cone_contact.h"
#include "loads/cone_records.h"
#include "mesh_edit/higher_order_nodes.h"
#include "mesh_edit/interior_recentring.h"
#include "mesh_edit/mesh_smoothing.h"
#include "mesh_edit/node_face_lists.h"
#include "mesh_edit/node_types.h"
#include "report/output_file_names.h"
#include "output/result_database.h"
#include "numerics/coordinate_systems.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/field_functions.h"
#include "numerics/topology/exterior_face_grid.h"
#include "numerics/topology/face_neighbours.h"
#include "elements/ip_tables.h"
#include "state/split_counts.h"
#include "report/command_codes.h"
#include "model/sets/face_sets.h"
#include "report/input_errors.h"
#include "splitting/split_setup.h"
#include "state/run_control.h"
#include "state/timers.h"

namespace {

// The largest user part ID that a solid element names (from the sort).
int32_t largest_element_part_id = 0;

int64_t one(int32_t) { return 1; }

// The shell tables, whose lengths come with the per-family ones.
void create_shell_segments(std::string_view quantity, std::string_view kind, int32_t width) {
  create_segment("ip_shell_" + std::string(quantity), kind, int64_t{n_shells} * width);
}

// The stop of a run in which input errors were reported without a stop.
// When the sort met an element of a part that does not exist (state 2),
// the part table becomes parts 1 to P without material, P the largest part
// ID of a solid element, so that the mesh can be written. "m=" bit 1 asks
// for that result output of the mesh first.
[[noreturn]] void stop_on_reported_input_errors() {
  if (input_error_state == 2) {
    const int32_t parts = largest_element_part_id;
    create_segment("ip_part_i2u", "i", parts);
    create_segment("ip_part_matid", "i", parts);
    n_parts = parts;
    for (int32_t k = 1; k <= parts; ++k) {
      ia[ip_part_i2u + k - 1] = k;
      ia[ip_part_matid + k - 1] = 0;
    }
  }
  if (check_mode_flags[1] == 1) write_result_mesh_only(output_file_names.folder, 0);
  if (progress_display == 1) clear_progress_line();
  exit_program(2);
}

// The one *BC_SYMMETRY command: its plane, then the exterior surface and
// the nodal normals without the nodes on the plane.
void setup_symmetry_plane() {
  const int32_t commands = entries_of(command_bc_symmetry);
  if (commands == 0) return;
  if (commands > 1) input_error(command_bc_symmetry, 2, 0, 0, message_multiple_commands, 1);
  const int64_t n = n_nodes, F = n_faces;
  create_segment("ip_symm_plane_dir", "r", 18);
  create_segment("ip_symm_plane_coord", "r", 9);
  create_segment("ip_symm_plane_node", "i", n);
  create_segment("ip_symm_plane_face", "i", F);
  setup_bc_symmetry();
  for (int64_t k = 0; k < n; ++k) ia[ip_node_ext + k] = 0;
  rebuild_exterior_surface();
  periodic_geometry_update();
}

}  // namespace

// Room for the face, edge and node tables that phases 31 to 35 create below
// the per-family element tables, held in front of those tables so that they
// do not move each time (the room goes back when the command data is
// released). Bounds from the element counts: every face and edge of every
// element counted once, and every higher-order node generated.
namespace {
void hold_room_for_mesh_tables() {
  int64_t faces = n_shells, edges = 4 * int64_t{n_shells}, nodes = n_nodes, elements = n_shells;
  for (int32_t f = 1; f <= 9; ++f) {
    faces += int64_t{family_faces[f]} * element_count[f];
    edges += int64_t{family_edges[f]} * element_count[f];
    nodes += int64_t{nodes_per_element[f] - element_corner_count(f)} * element_count[f];
    elements += element_count[f];
  }
  // Rooms are held from the lowest slot up, since a growth takes the room of
  // the nearest holding slot at or above it.
  // The real scratch table (one per face, 6 per node) lies below the curves,
  // materials and face tables: its own room keeps those in place.
  db_hold_room(db_kind_r, "ip_part_rdata", faces + 6 * nodes + 16);
  // Reals: face areas, normals, centres and sizes (10 per face), edge sizes
  // (3 per edge), the scratch table (one per face, 6 per node), 41 node
  // values and the corner normals (3 for each of 4 corners of a face).
  db_hold_room(db_kind_r, "ip_cnorm_val", 10 * faces + 3 * edges + faces + 47 * nodes + 12 * faces);
  // Integers: face flags (2 per face), node-face lists (4 per face), node
  // tables (22 per node) and the scratch table.
  db_hold_room(db_kind_i, "ip_hex_edge",
               6 * faces + 22 * nodes + 3 * std::max({elements, faces, 2 * nodes}) + 16);
  // The face tables lie above the element tables, below the edge tables:
  // room held after the last face table takes their growth, so that neither
  // the face tables made later (exterior flags and buckets) nor the cuts of
  // the ones sized by their bounds move the edge tables and all above them.
  // Integers: the face tables at their bounds (11 per face), the elements'
  // face and edge lists, the tables of the faces found (13 per face).
  db_hold_room(db_kind_i, "ip_face_mptr", 25 * faces + edges + 16);
}
}  // namespace

// Phase 28: per-family element segments, sized by the recounted families.
void setup_element_segments() {
  hold_room_for_mesh_tables();
  db_presize_element_state(1);
  begin_segment_batch();
  create_family_segments("restart", "i", one);
  // Damage per corner point, only for a model whose materials keep it (the
  // material report sets the flag).
  if (corner_damage_used == 1) {
    create_family_segments("dmgb", "r", [](int32_t f) { return int64_t{dmgb_values_per_element[f]}; });
  }
  create_family_segments("i2u", "i", one);
  create_family_segments("node", "i", [](int32_t f) { return nodes_per_element[f]; });
  create_family_segments("pid", "i", one);
  create_family_segments("lochis", "i", one);
  create_shell_segments("i2u", "i", 1);
  create_shell_segments("node", "i", shell_nodes);
  create_shell_segments("pid", "i", 1);
  create_family_segments("dxi_dx", "r", [](int32_t f) { return per_point(f, natural_derivative_width[f]); });
  create_family_segments("dxi_dy", "r", [](int32_t f) { return per_point(f, natural_derivative_width[f]); });
  create_family_segments("volume", "r", [](int32_t f) { return per_point(f, 1); });
  create_shell_segments("volume", "r", 1);
  create_family_segments("inivol", "r", [](int32_t f) { return per_point(f, 1); });
  create_family_segments("mass", "r", one);
  create_shell_segments("mass", "r", 1);
  create_family_segments("mscale", "r", [](int32_t) { return 2; });
  create_family_segments("fmat", "r", [](int32_t f) { return per_point(f, 9); });
  create_family_segments("inifmat_flg", "i", one);
  // The initial deformation gradients get their room only when an element
  // of the family is given one (initial_f_room).
  create_family_segments("ini_fmat", "r", [](int32_t) { return 0; });
  create_family_segments("umat", "r", [](int32_t f) { return per_point(f, 6); });
  // The inverse stretches keep their slots but no room: nothing reads them
  // (the strain kernel inverts the stored stretch).
  create_family_segments("uinv", "r", [](int32_t) { return 0; });
  create_family_segments("rmat", "r", [](int32_t f) { return per_point(f, 9); });
  create_family_segments("stress", "r", [](int32_t f) { return per_point(f, 6); });
  create_family_segments("strain", "r", [](int32_t f) { return per_point(f, 6); });
  create_family_segments("deps", "r", [](int32_t f) { return per_point(f, 6); });
  end_segment_batch();
  setup_progress(10, "");
}

// Phase 29: element sorting by family; shell connectivity.
void setup_element_sorting() {
  const FamilySortResult sorted = sort_elements_by_family();
  largest_element_part_id = sorted.max_part_id;
  // Totals are checked against the 32-bit block starts by the sort.
  for (int32_t f = 1; f <= 9; ++f) history_size[f] = static_cast<int32_t>(sorted.history_total[f]);
  shell_connectivity();
}

// Phase 30: history, energy, flag, equation-of-state and size-factor segments;
// cluster IDs; solid groups (two-pass); specimen elements (two-pass). The
// point energies and smoothed pressures come here too: their slots lie above
// the history and energy slots, and tables made in phase 28 would move up
// when those are created (a move reads and writes pages nothing has
// written yet).
void setup_element_state_segments() {
  elements_sorted = 1;
  db_presize_element_state(2);
  begin_segment_batch();
  for (int32_t f = 1; f <= 9; ++f) {
    create_segment(family_segment_name(f, "history"), "r", history_size[f]);
  }
  create_family_segments("eint", "s", [](int32_t f) { return per_point(f, 1); });
  // The smoothed pressures keep their slots but no room: nothing in this
  // build smooths pressures or reads them.
  create_family_segments("psmooth", "r", [](int32_t) { return 0; });
  create_family_segments("energy", "s", one);
  create_family_segments("invflg", "i", one);
  create_family_segments("fail", "i", one);
  create_family_segments("ext", "i", one);
  // Equation-of-state values per point only in a model whose parts have an
  // equation of state (nothing else reads or writes them).
  if (eos_volume_work_active == 1) create_family_segments("eosdata", "r", [](int32_t f) { return per_point(f, 3); });
  create_family_segments("size_sf", "r", [](int32_t f) { return size_factor_width[f]; });
  create_family_segments("cluster_id", "i", [](int32_t f) { return cluster_width[f]; });
  end_segment_batch();
  limit_free_element_size_factors();
  run_two_pass([](int32_t pass) { build_solid_groups(pass); },
               [] { create_segment("ip_solid_group", "i", 10 * (int64_t{largest_solid_group_count()} + 1)); });
  if (n_specimens == 1) {
    int32_t count = 0;
    run_two_pass([&count](int32_t pass) { count = init_specimen_elements(pass); },
                 [&count] { create_segment("ip_specimen_element", "i", 2 * int64_t{count}); });
  }
}
// Phase 31: face and edge tables, exterior faces, per-face and per-element
// segments; then the mesh transformations and redistributions, which read
// the face table and move the corners before the higher-order nodes are
// placed from them.
void setup_faces_and_edges() {
  setup_progress(15, "Faces and edges");
  int64_t faces = n_shells, edges = 4 * int64_t{n_shells};
  for (int32_t f = 1; f <= 9; ++f) {
    faces += int64_t{family_faces[f]} * element_count[f];
    edges += int64_t{family_edges[f]} * element_count[f];
  }
  begin_segment_batch();
  create_segment("ip_face_1", "i", 6 * faces);
  create_segment("ip_face_2", "i", faces + 1);
  create_segment("ip_face_3", "i", 4 * faces);
  create_segment("ip_edge_1", "i", 6 * edges);
  create_segment("ip_edge_2", "i", edges + 1);
  create_segment("ip_edge_3", "i", 4 * edges);
  end_segment_batch();
  const int32_t face_node_entries = build_face_and_edge_tables();
  setup_progress(20, "");
  // Cut the tables to the faces and edges found, and the face owner list to
  // the owners listed (two integers each), in the same step as the segments
  // that follow.
  const int64_t F = n_faces, K = n_edges;
  const int64_t face_owners = ia[ip_face_2 + F] - 1, edge_owners = ia[ip_edge_2 + K] - 1;
  begin_segment_batch();
  cut_segment("ip_face_1", 6 * (faces - n_faces));
  cut_segment("ip_face_2", faces - n_faces);
  cut_segment("ip_face_3", 4 * faces - 2 * face_owners);
  cut_segment("ip_edge_1", 6 * (edges - n_edges));
  cut_segment("ip_edge_2", edges - n_edges);
  // The edge owners lie above every table that holds room: cut now, they
  // would move all above them; they go with the command data instead.
  db_trim_at_release("ip_edge_3", db_kind_i, 4 * edges - 2 * edge_owners);
  create_segment("ip_edge_sharp", "r", K);
  create_segment("ip_edge_size", "r", 3 * K);
  create_segment("ip_face_4", "i", F + 1);
  create_segment("ip_face_5", "i", face_node_entries);
  create_segment("ip_face_6", "i", 4 * F);
  create_segment("ip_face_refine", "i", F);
  for (const char* name : {"ip_face_area", "ip_face_padding", "ip_face_vmax", "ip_face_size"}) {
    create_segment(name, "r", F);
  }
  create_segment("ip_face_norm", "r", 3 * F);
  create_segment("ip_face_center", "r", 3 * F);
  create_segment("ip_face_neigh", "i", 4 * F);
  create_segment("ip_face_velo", "s", 6 * F);
  create_family_segments("face", "i", [](int32_t f) { return family_faces[f]; });
  create_family_segments("edge", "i", [](int32_t f) { return family_edges[f]; });
  create_family_segments("esize", "r", one);
  create_family_segments("stiffness", "r", [](int32_t) { return 6; });
  create_family_segments("tstiff", "r", one);
  create_shell_segments("edge", "i", 4);
  create_shell_segments("face", "i", 1);
  end_segment_batch();
  transform_mesh();
  redistribute_mesh_cartesian();
  setup_progress(25, "");
}

// Phase 32: mesh connectivity check (it numbers the nodes that higher-order
// elements leave open, after n_nodes), exterior face IDs, the rebar counts
// and the nodes of the rebar grids (after all others), node storage, then
// the rebar records.
void setup_mesh_check_and_rebar() {
  base_node_count = n_nodes;
  init_face_2();
  exterior_face_ids();
  const int32_t generated_rebar_nodes = init_rebar_elements();
  // Rebar contact is on only for a model with trusses.
  if (rebar_truss_count == 0) contact_rebar_option = 0;
  int32_t rebar_index_base = 0, rebar_uid_base = 0;
  if (rebar_part_count > 0) {
    rebar_index_base = n_nodes;
    rebar_uid_base = max_node_uid + (n_nodes - base_node_count);
    n_nodes += generated_rebar_nodes;
  }
  const int64_t n = n_nodes, added = n - base_node_count, F = n_faces;
  db_presize_mesh(2);
  begin_segment_batch();
  if (rebar_part_count > 0) {
    create_segment("ip_rebar_iglob", "i", 100 * int64_t{rebar_part_count});
    create_segment("ip_rebar_rglob", "r", 100 * int64_t{rebar_part_count});
    create_segment("ip_rebar_inode", "i", 100 * int64_t{rebar_node_count});
    create_segment("ip_rebar_rnode", "r", 100 * int64_t{rebar_node_count});
    create_segment("ip_rebar_itruss", "i", 100 * int64_t{rebar_truss_count});
    create_segment("ip_rebar_rtruss", "r", 100 * int64_t{rebar_truss_count});
  }
  create_segment("ip_scratch_1", "i",
                 std::max({3 * int64_t{n_elements_total}, 3 * int64_t{n_sph_particles}, 3 * F, 6 * n}) + 3);
  create_segment("ip_scratch_2", "r", F + 6 * n);
  // The generated nodes take user IDs above the largest; a direct node map
  // grows to hold them, a sorted one finds them in ip_node_i2u.
  check_generated_node_ids(added);
  const bool direct = node_map_direct();
  for (const char* name : {"ip_node_i2u", "ip_node_u2i", "ip_node_u2k", "ip_node_bc"}) {
    const bool map = std::string_view(name) == "ip_node_u2i" || std::string_view(name) == "ip_node_u2k";
    create_segment(name, "i", map && !direct ? 0 : added);
  }
  create_segment("ip_node_ptr_pre", "i", 6 * n + 6);
  create_segment("ip_cnorm_ptr", "i", n + 1);
  for (const char* name : {"ip_node_type", "ip_node_type2", "ip_node_ext", "ip_node_free", "ip_node_rigid"}) {
    create_segment(name, "i", n);
  }
  create_segment("ip_node_predir", "i", 3 * n);
  create_segment("ip_face_ext", "i", F);
  for (const char* name : {"ip_node_coord", "ip_node_ini_coord", "ip_node_old_coord", "ip_node_velo"}) {
    create_segment(name, "r", 3 * n);
  }
  create_segment("ip_node_vabs", "r", n);
  for (const char* name : {"ip_node_acc", "ip_node_disp", "ip_node_force", "ip_node_eforce", "ip_node_mforce"}) {
    create_segment(name, "r", 3 * n);
  }
  create_segment("ip_node_mass", "r", n);
  create_segment("ip_node_norm", "r", 3 * n);
  for (const char* name : {"ip_node_area", "ip_node_addstat", "ip_node_addmass"}) create_segment(name, "r", n);
  create_segment("ip_node_rad", "r", 3 * n);
  create_segment("ip_node_precoord", "r", 3 * n);
  create_segment("ip_face_pressure", "s", F);
  create_segment("ip_node_pressure", "s", n);
  create_segment("ip_logical", "i", 6 * n);
  end_segment_batch();
  if (rebar_truss_count > 0) {
    generate_component_rebar(rebar_index_base, rebar_uid_base);
    merge_duplicated_rebar_nodes();
  }
  setup_progress(30, "");
}

// Phase 33: higher-order nodes and node types; the input-error stop;
// split-node map and element splitting storage.
void setup_higher_order_nodes() {
  generate_higher_order_nodes(base_node_count);
  set_node_types();
  setup_progress(35, "");
  // A run in which input errors were reported without a stop (pre-processing
  // mode goes on past them) never gets beyond this point.
  if (input_error_state != 0) stop_on_reported_input_errors();
  create_segment("ip_split_n2m", "i", n_nodes);
  for (int32_t k = 1; k <= n_nodes; ++k) ia[ip_split_n2m + k - 1] = k;
  // The split records, face pairs and edge neighbours (not in a
  // pre-processing run).
  setup_split_records();
}
// Phase 34: edges, exterior surface, smoothing, the pre-processing stop,
// node-face lists, face geometry, symmetry planes, face bucket grid, fields.
void setup_surface_topology() {
  build_face_edge_neighbours();
  rebuild_exterior_surface();
  const int64_t n = n_nodes, F = n_faces;
  const int64_t corner_normals = count_node_faces();
  // The segments whose lengths are known here are made in one step.
  begin_segment_batch();
  create_segment("ip_cnorm_val", "r", 3 * corner_normals);
  create_segment("ip_node_face_ptr", "i", n + 1);
  create_segment("ip_node_static", "i", n);
  create_segment("ip_face_static", "i", F);
  create_segment("ip_face_ext_ptr", "i", F + 1);
  create_segment("ip_face_ext_nbuk", "i", 3);
  create_segment("ip_face_ext_bound", "r", 6);
  end_segment_batch();
  smooth_mesh(base_node_count);
  recenter_interior_nodes(base_node_count);
  // "m=" with bit 1 and without bit 2 asks for the finished mesh only.
  if (check_mode_flags[9] == 1 && check_mode_flags[1] == 1 && check_mode_flags[2] == 0) {
    write_result_mesh_only(output_file_names.folder, 0);
    if (progress_display == 1) clear_progress_line();
    exit_program(0);
  }
  int32_t node_faces = 0;
  run_two_pass([&](int32_t pass) { node_faces = build_node_face_list(pass); },
               [&] { create_segment("ip_node_face_list", "i", node_faces); });
  update_face_geometry();
  setup_split_surface_flags();
  if (entries_of(command_coordinate_system) > 0) read_coordinate_systems(2);
  setup_symmetry_plane();
  int32_t bucket_entries = 0;
  run_two_pass([&](int32_t pass) { build_exterior_face_grid(bucket_entries, pass); },
               [&] { create_segment("ip_face_ext_buk", "i", bucket_entries); });
  update_node_normals();
  // The exact cones of cylinder components take their mass properties
  // from their parts' materials.
  if (efc_record_count > 0) cone_geometry_mass_properties();
  if (n_fields > 0) {
    create_family_segments("field", "r", [](int32_t f) { return per_point(f, n_fields); });
    // The field functions are evaluated at the integration points, whose
    // coordinates come from the shape-value tables: fill them first (the
    // element set-up fills them again before the reference geometry).
    fill_ip_tables();
    setup_curves_functions(3);
    // Field functions read their stored point values from here on.
    curve_phase = 0;
  }
}
