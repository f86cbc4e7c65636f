// The copies of the split groups at run time: the copy tie that makes the
// nodes of one copy move as one body, the common normal and representative
// node of each copy, and the gathering of a copy's nodal vectors onto its
// *MERGE-tied node.
//
// Group g owns records ip_split_ptr(g) .. ip_split_ptr(g + 1) - 1 of
// ip_split_list (12 integers: 1 node, 2 copy number, 0 once the owning
// element failed, 4 element, 5 family, ...); word 1 of its 10 integers in
// ip_split_idata is its copy count. Every routine works group by group and
// writes only the nodes of the group it works on, so the groups share out
// over the threads and the results do not depend on their count.
#pragma once

#include <cstdint>

// For every group whose record count differs from its copy count, every
// copy k: without a *MERGE-tied node (ip_merge_n2f >= 1, ip_merge_type 1)
// its non-free nodes get the acceleration F / M, the momentum-weighted
// velocity P / M and the force m_i F / M (F, M, P over its non-free nodes;
// a copy with M = 0 is left alone); with tied nodes every node takes the
// coordinates and velocity of the last tied one (the leader), the untied
// nodes lose their acceleration and force, and each tied node's tie force
// (reals 10 to 12 of its record in ip_merge_rfail) becomes F_t m_i / M_t,
// F_t the copy's force through its ties and untied nodes, M_t the mass of
// its tied nodes (shared equally when M_t is 0). Then, when an element
// eroded in this step, the records of failed elements go to copy 0.
// mass: one nodal mass per node, node k at mass[k - 1].
void split_copy_tie(const double* mass);

// For a group whose first node is external or free: the normals of the
// non-free nodes of each copy (copy 0 left out) are summed, normalised and
// given to all of them, and each one's representative (ip_split_n2m) is the
// copy's first such node. Every other group's nodes are represented by the
// group's first node.
void split_average_node_normals();

// For every copy with a *MERGE-tied node (the last one in record order is
// the leader) and at least one untied node: the untied nodes' vectors are
// added to the leader's and cleared. vector: three values per node.
void split_gather_node_vectors(double* vector);
// The same for values of any width per node (1: a nodal mass).
void split_gather_node_values(double* values, int32_t width);

// After the velocity update: the untied nodes of every copy with a
// *MERGE-tied node take the leader's new coordinates and velocity, so
// that they move with it in the step itself, not one step late (the copy
// tie of the accelerations phase sees the leader before its tie has moved
// it). Nothing without split groups or *MERGE ties.
void split_follow_tied_leaders();

// The per-step entry of node splitting; nothing without split groups.
// Mode 1 (end of the nodal accelerations, mass: the nodal mass array of
// that phase): each group's copy count becomes its largest copy number (at
// least 1), a record of a live element whose integration point's damage
// has reached 1 stops the run (the crack growth that would split its node
// is not built), then the copy tie. Mode 2 (periodic geometry update, after
// the node normals): the normal averaging.
void node_splitting_step(const double* mass, int32_t mode);

// The crack growth of mode 1 (damage update, crack decisions, copy tie,
// repair), installed by the run: the splitting code lies above this layer.
// While it is not installed, mode 1 is the copy tie with the stop above.
inline void (*split_crack_growth)(const double* mass) = nullptr;
