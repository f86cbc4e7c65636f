// Node interpolation lists, constraint lists and their level ordering, and
// the geometry-free flags of cubic hexahedra.
//
// Interpolation list of node k (ip_icon1/ip_icon2/ip_rcon2): (node, weight)
// pairs, weights non-negative and summing to one, expressing the node through
// the nodes of the smallest edge, face or element holding it in its interior.
//
// Constraint list of node k (ip_jcon1/ip_jcon2/ip_scon2): its masters, three
// doubles each. Mixed-order meshes constrain the higher-order nodes of an
// edge or face shared with a lower-order element (transition nodes) to the
// corners; *MERGE ties enter their own entries before the resolution. Every
// node gets a level above its masters' levels, and the nodes are listed level
// by level (constrained and free apart) so the per-step update can treat
// masters before the nodes that hang on them. Cycles that never settle (two
// nodes tied to each other) are broken by releasing a node.
//
// Calling order at model set-up: size_node_constraint_lists, the allocation
// of ip_icon2, ip_rcon2, ip_jcon2, ip_scon2 from its totals, the tie entries,
// resolve_merge_constraints; set_geofree_flags at the end of set-up and again
// whenever erosion or activation changes the mesh.
//
// The routines work on the model database's segments through their cached
// starts. Caller arrays are C arrays (first entry at index 0) indexed by
// node - 1.
#pragma once

#include <cstdint>

// Number of levels (the largest level) after resolve_merge_constraints.
inline int32_t constraint_level_count = 0;

// Integers per node of model set-up's merge records: four tie slots of
// eight words each (connectors/merge_setup.h); the kind word of the first
// slot is the node's merge type, 2 for a node released from its
// constraints.
inline constexpr int32_t merge_record_size = 32;

// Words of one tie slot (0-based).
namespace tie_word {
inline constexpr int32_t corners = 0;  // 0..3: corner nodes of the tied face
inline constexpr int32_t command = 4;  // the *MERGE command
inline constexpr int32_t kind = 5;     // 0 empty, or a tie kind below
inline constexpr int32_t element = 6;
inline constexpr int32_t family = 7;
}  // namespace tie_word
inline constexpr int32_t tie_kind_constraint = 1;  // the node is tied by a constraint
inline constexpr int32_t tie_kind_spring =
    2;  // by a spring entry, or released from its constraints

// Interpolation list lengths, transition constraint counts and initial
// levels, then the prefix sums of ip_icon1 and of the odd entries of
// ip_jcon1. Counts and levels that the tie set-up entered stay and count.
// Sets transition_flags[k - 1] to 1 for each transition node k. Returns the
// total numbers of interpolation and constraint entries.
void size_node_constraint_lists(int32_t* transition_flags, int32_t& interpolation_total,
                                int32_t& constraint_total);

// Fills the interpolation lists and the transition constraint lists,
// computes the levels (releasing the nodes of cycles), and builds the level
// lists ip_jcon_ptr_node/ip_jcon_node and ip_jcon_ptr_free/ip_jcon_free,
// ip_node_merge, ip_merge_type and constraint_level_count.
// merge_records: merge_record_size integers per node. Every released node
// raises released_count, gets merge type 2 and a 1 in the second half of
// ip_scratch_1 (entry n + k). Too many levels stop the run (input messages
// 83 and 39 under *MERGE).
void resolve_merge_constraints(int32_t* merge_records, int32_t& released_count);

// Recomputes ip_node_geofree (2 for the interior nodes of every cubic
// hexahedron, 1 for the interior nodes of a geometry-free face, 0 else) and
// ip_face_geofree (1 for a bicubic face owned by cubic hexahedra only whose
// interior nodes are neither constrained, masters, rigid nor free nodes).
void set_geofree_flags();

// False when set_geofree_flags can only write zeros: the model has no cubic
// hexahedron and no face with twelve nodes beyond its corners (bicubic).
// Tables whose room was just made (cleared) then need no pass, and stay out
// of memory.
bool geofree_flags_possible();

// The arrays that set_geofree_flags reads and writes, as C arrays holding
// the segments' contents (1-based positions inside). node_rigid and
// node_free may be null (no such nodes).
struct GeofreeArrays {
  int32_t* node_geofree;         // per node
  int32_t* face_geofree;         // per face
  const int32_t* jcon_ptr_node;  // levels + 1
  const int32_t* jcon_node;
  const int32_t* jcon1;  // two per node
  const int32_t* jcon2;
  const int32_t* node_rigid;
  const int32_t* node_free;
  const int32_t* face_1;  // six per face
  const int32_t* face_2;  // faces + 1
  const int32_t* face_3;  // two per owner entry
  const int32_t* face_4;  // faces + 1
  const int32_t* face_5;
  const int32_t* hexc_node;  // 64 per element
  int32_t nodes;
  int32_t faces;
  int32_t levels;
  int32_t hexc_elements;
};

void set_geofree_flags_with_segments(const GeofreeArrays& arrays);
