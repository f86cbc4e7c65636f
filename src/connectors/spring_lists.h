// The spring lists: one table of two-group penalty connections shared by
// the connector springs (*CONNECTOR_SPRING, entries 1 .. spring_count), the
// penalty ties of the *MERGE search and the ties of nodes released from the
// node-constraint lists (the tied entries behind them). Each entry joins a
// slave group to a master group of nodes; a group's position and velocity
// are weighted sums over its members (w1 position and force weight, w2
// velocity weight).
//
// Segments: ip_spring_data (10 reals per entry), ip_spring_ptr_sn and
// ip_spring_ptr_mn (first member of each entry's group, N + 1 values),
// ip_spring_sn / ip_spring_mn (member nodes), ip_spring_ssf /
// ip_spring_msf (w1, w2 per member), ip_spring_i2u (user ID of a connector
// spring, 0 for tied entries), ip_spring_fail (1 once failed or released).
// Reals of a tied entry: 1 tie mass K, 2 initial distance of the groups,
// 3 the largest time step seen (the automatic stiffness 0.2 K / h^2),
// 5 failure force 1e20, 6 the *MERGE command that made it (0: a released
// constraint).
#pragma once

#include <cstdint>

inline constexpr int32_t spring_data_size = 10;

// Grows the segments for entries more entries with these member totals.
void spring_lists_grow(int32_t entries, int64_t slave_members, int64_t master_members);

// Writes entry e's two groups (members and weight pairs) behind entry e - 1.
struct SpringGroup {
  const int32_t* nodes;
  const double* w1;
  const double* w2;
  int32_t count;
};
void spring_write_groups(int32_t e, const SpringGroup& slave, const SpringGroup& master);

// A node-to-face tie: the slave node (weights 1, 1) and the face's nodes
// with the tie point's weights w and shape values n; word 6 = merge index.
void spring_add_node_face_entry(int32_t entry, int32_t slave, const int32_t* face_nodes, const double* w,
                                const double* n, int32_t face_type, int32_t merge_index);

// One tied entry per node flagged in the second half of ip_scratch_1 (the
// nodes the constraint resolution released), appended behind the existing
// entries; tied_spring_entry_count becomes the number of tied entries.
// Returns the number appended.
int32_t spring_entries_from_node_constraints();

// Sizes ip_spring_fail to the entries (once all exist).
void spring_size_fail_flags();

// Tie masses, initial distances and failure forces of the tied entries, and
// the tie masses added to the member nodes (from the masses before any).
void spring_init_tied_entries();
