// Spot welds (*CONNECTOR_SPOT_WELD): lists of weld points given in a table,
// each placed at set-up between two facing faces of an entity (two sheets)
// and joining a point of each face, or, when the gap lies in the command's
// window, a point inside each face's element at the weld's midpoint; then
// loaded as a spring along the weld, softened and failed every step.
//
// Records (100 words per list, 20 per point; the result database reads
// them as laid out in output/result_object_blocks.h):
//  - list integers: 1 user ID, 2 first point, 3 last point;
//  - list reals: 1 Fn, 2 Ft (1e20 when not given), 3 Wn, 4 Wt, 5 k, 6 m,
//    7 R, 8 h, 9 accumulated dissipated energy;
//  - point integers: 1 weld ID, 2 face 1, 3 face 2, 4 element 1, 5 element 2
//    (0 with face coupling), 6 and 7 their families;
//  - point reals: 3-4 and 5-6 the first two local coordinates on face 1 and
//    face 2, 7-9 and 10-12 the element local coordinates of the ends, 13
//    damage, 14-16 midpoint, 17-19 weld normal, 20 rest length (0 with
//    element coupling).
//
// Energies: energy_terms.spot_weld_elastic_energy (rebuilt every step) and
// spot_weld_dissipated_energy (the lists' accumulated dissipated energy).
#pragma once

#include <cstdint>

// Set-up, pass 1 (count, "[ SPOT WELDS ]", title block of "spot_weld.out")
// then pass 2 (place, weld masses, report, unconnected welds in the
// attention file). points: the welds placed.
void init_spot_welds(int32_t pass, int32_t& points);

// Forces, damage, energies, time-step limit and rows of every list.
void spot_welds_step();

// Adds to node_mass (n_nodes values) the weld masses that the set-up put on
// the nodes, spread again from the point records (also after a restart).
void add_spot_weld_masses(double* node_mass);
