// The external-load phase of the time step: face loads, point forces,
// gravity, mass damping and centrifugal loads, added after the internal
// forces. Loads at points go to the nodal external forces (ip_node_eforce);
// the body loads (gravity, centrifugal) to the nodal body forces
// (node_body_force, nodes/nodal_state.h), the acceleration of the load
// times each node's own lumped mass.
#pragma once

#include <cstdint>

// The whole phase, timed in the "external forces" slot.
void apply_external_loads();

// Gravity of the filled slots on every node's body force: -g * m * d, with m
// the nodal mass plus (when the slot asks for it) the added nodal mass.
void apply_gravity();

// The unit vector d of gravity slot h (0-based): a global axis or an axis of
// the slot's coordinate system.
void gravity_direction_vector(int32_t h, double d[3]);

// The gravity force of the step on mass dm added at a node after the load
// phase (*ADD_MASS): -g * dm * d of every slot that loads added mass, added
// to the node's external force.
void apply_gravity_to_added_mass(int32_t node, double dm);

// The centrifugal loads of the entries whose time window holds sim_time:
// each live element's mass spread over its nodes, times omega^2 and the
// node's distance vector from the axis.
void apply_centrifugal_loads();

// Share of an element's mass that node k (0-based) of its node list gets in
// the centrifugal load: the family's lumping weight, so that a node's load
// is its lumped mass times omega^2 and its distance vector.
double centrifugal_node_share(int32_t family, int32_t k);
