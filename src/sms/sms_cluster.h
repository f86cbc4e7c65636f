// Mass-scaling clusters (*SMS_CLUSTER): the selected nodes are grouped into
// clusters of neighbours closer than dist_max; each step every cluster node's
// force is blended towards the cluster's rigid-body acceleration, so that
// a = (a_own + sf a_rb) / (1 + sf), and the elements inside a cluster get
// their sizes raised by sqrt(1 + sf) in the covered directions.
#pragma once

#include <cstdint>

// Words of a cluster record.
inline constexpr int32_t sms_cluster_record = 20;
// Largest number of nodes one breadth-first front level may collect.
inline constexpr int32_t sms_cluster_front_limit = 10000;

// The number of clusters of all entries is sms_cluster_count (the entries
// are the command count of *SMS_CLUSTER).
//
// Pass 1 counts the clusters (sms_cluster_count) and their nodes (node_count);
// pass 2 fills the cluster segments, reports "[ SMS CLUSTER ]", marks the
// covered elements and sets their size factors. Input errors (messages 7,
// 1, 2, 11, 130, 56, 111) are fatal on the command.
void sms_cluster_setup(int32_t& node_count, int32_t pass);

// Mode 1: the added mass of merged cluster nodes is scaled by sf. Mode 2:
// rigid and merged nodes are excluded, then every cluster's forces f (three
// per node) are blended towards the cluster's rigid-body acceleration with
// the masses m.
void sms_cluster_step(double* f, const double* m, int32_t mode);

// Mass properties of the included nodes of cluster c: centre, mass and the
// inverse of the scaled inertia (column order; zeros when the inertia
// vanishes). Also sets ip_sms_nsf of the nodes to sf.
void sms_cluster_inertia(int32_t cluster, const double* m, double sf, double sf_rot, int32_t inertia_flag,
                         double centre[3], double& mass, double inverse[9]);

// The size factors of every element from its cluster marks.
void sms_cluster_size_factors();

// Marks of entry k on one element from its nodes' clusters.
void sms_cluster_mark_element(int32_t element, int32_t family, int32_t entry);

// Cell counts and edges of the search grid over extents l of count nodes
// with distance dist_max; an axis of zero extent is one cell.
void sms_cluster_grid(const double l[3], int32_t count, double dist_max, int32_t cells[3], double edge[3]);
