// Nodal accelerations of a step: the force check, the assembly of the
// separately accumulated forces and masses, the spreading of the forces of
// cubic interior nodes, the body forces, the transfer of constrained nodes
// onto the nodes they hang on, and a = F / m.
//
// The extra nodes of quadratic and cubic elements carry nodal coefficients:
// the point of such a node moves with the weighted sum of its interpolation
// list. Forces acting at points (element, contact, face and point loads)
// are spread along the lists (the transpose of that sum); the lumped masses
// and the body forces built from them belong to the coefficients already
// and are not spread, so a uniform body load gives every node the same
// acceleration.
//
// Working storage is ip_scratch_2 (n = n_nodes): W (1..3n) the working
// force; A (3n+1..6n) the face share accumulator, whose start then holds T
// (3n+1..4n), the total mass; M (4n+1..5n) the working mass, the divisor.
#pragma once

#include <cstdint>

// The phase of the time loop: force check, then nodal_accelerations_sms.
void update_nodal_accelerations();

// Zeroes the force of every node with a NaN in any component and erodes
// (code 7) each live solid element around it that holds a NaN stress sum at
// one of its points. Returns the number of such nodes.
int32_t nodal_force_check();

// Assembly, redistribution, constraint transfer and division; leaves
// ip_node_force and ip_node_acc final for the step.
void nodal_accelerations_sms();

// The interior force redistribution steps, exposed for tests.
void redistribute_face_interior_forces();
void redistribute_hexc_interior_forces(const double* force, double* w, const int32_t* geofree);
void add_interior_force_shares(double* w, const double* a);

// The body force rows of node_body_force (3 per node, node 1 first), sized
// to the model and zero-filled when they are not yet (the first body load
// of a run); the loads add to them.
double* node_body_force_rows();

// Makes ip_scratch_2 hold the 6 n values the nodal phases use and
// ip_merge_n2f one tie state per node; set-up calls it so that the step
// allocates nothing (the phases call it too, as a guard that then finds the
// room in place).
void reserve_nodal_work_room();
