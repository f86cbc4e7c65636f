// Edge-to-edge contact of a *CONTACT_LEGACY interface with an edge-angle
// threshold: sharp slave edges that crossed a sharp master edge within the
// step are pushed back with a penalty force. Each slave edge keeps up to two
// master-edge partners and a search budget from step to step; the master
// edges are sorted every step into a bucket grid of their own. Runs in the
// interface's worker thread right after the node-to-face work.
#pragma once

#include <cstdint>

// Weights of a point at s in [0, 1] along an edge of order 1, 2 or 3, for
// the node slots (end 1, end 2, interior 1, interior 2); unused slots get 0.
// The shape functions interpolate positions (Lagrange, may be negative);
// the force weights spread a force and are never negative.
void edge_shape_functions(double s, double weights[4], int32_t order);
void edge_force_weights(double s, double weights[4], int32_t order);

// Order of an edge from its four node slots (0 where there is none).
int32_t edge_order(const int32_t nodes[4]);

// Nodal fields an edge check reads (three values per node, 1-based nodes).
struct EdgeFields {
  const double* coord = nullptr;
  const double* velo = nullptr;
  const double* normal = nullptr;
};

// One slave edge against one master edge with penetration tolerance p.
// Returns false when the pair gives no result (parallel lines, or surfaces
// not facing each other): q, n, the flag are then untouched. Otherwise q is
// the depth of the slave point behind the master surface (between the
// closest points), or the distance of the clamped end points when a line
// parameter lies outside its edge; the flag is set to 1 (never cleared)
// when the slave edge has crossed within the step. The weights are the
// shape functions at the closest points.
bool edge_pair_check(const EdgeFields& fields, const int32_t master[4], const int32_t slave[4], double p, double& q,
                     double n[3], double slave_weights[4], double master_weights[4], int32_t& flag);

// The edge-to-edge contact of interface i (1-based) for this step: adds its
// forces to the interface's force slice and its force sums to the record.
void legacy_edge_contact(int32_t i);
