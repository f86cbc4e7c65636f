// *INITIAL_VELOCITY: the velocity field of nodes (and discrete particles)
// before the first step,
//
//   v(x) = u + w x (x - c) + g * (x - c)
//
// a translation u (each component may be a function of the position), a
// rigid spin w about the origin c and a stretch g taken component by
// component. Entries add to the velocities already present.
//
// Entry of command 24: integers 1 entity type (0 node, 1 node set, 6 part,
// 7 part set, 9 geometry, 10 logical expression, 100 all parts, -7 particle
// part), 2 entity ID, 3 transform; reals 1-3 u, 4-6 w, 7-9 c, 10-12 g; the
// function references of reals 1-3 give functions in place of u.
#pragma once

#include <cstdint>
#include <span>

#include "database/command_codes.h"

// Node pass (pass 1): applies every entry to the nodes and writes
// "[ INITIAL VELOCITIES ]"; then fits the velocities of constrained nodes,
// copies split-group velocities and refreshes ip_node_vabs. Particle pass
// (pass 2, after the particle domain is set up): particle-part (-7) and
// geometry (9) entries add the field to the velocities of the particles in
// use they select and book the change of their kinetic energy in
// energy.out's particle kinetic energy; a particle-part ID naming no
// particle part is " Invalid entity ID".
void initial_velocity_setup(int32_t pass);

// Adds to mass[k - 1] the lumped nodal masses of every element: parts 1 to
// n_parts in turn, within a part the solid families in family-code order and
// then the shells, failed elements included. The caller clears mass.
void sum_nodal_masses(std::span<double> mass);

// The same for the elements of one internal part; part index 0: all parts.
void sum_part_nodal_masses(int32_t part_index, std::span<double> mass);

// Nodal values p whose interpolation (ip_icon1/ip_icon2/ip_rcon2) gives back
// the velocities v (3 per node, node k at 3 (k - 1)) at the nodes whose
// ip_node_type is not 1, by damped fixed-point sweeps (at most 100, until
// the largest residual relative to the largest velocity is 1e-6 in single
// precision); v is replaced by p.
void fit_constrained_velocities(std::span<double> velocities);
