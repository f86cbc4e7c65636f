// Cohesive tractions between the opened split faces of concrete elements.
//
// A face pair (ip_split_face_neigh) whose two faces are open carries, from
// its lower-numbered face l, a normal traction that softens linearly from
// the peak sigma to 0 at the critical opening delta_c = c1 / sigma (c1 and
// sigma are values 1 and 2 of l's cohesive data in ip_split_csoft; value 3
// is the largest opening t reached, floored at 0.1 delta_c). Below t the
// traction follows the secant back to the origin. The opening is
// F = (centre of m - centre of l) . n_l.
//
// Energy: the softening branch dissipates
// sigma/2 delta_c A ((1 - t_before/delta_c)^2 - (1 - t_after/delta_c)^2)
// into energy_terms.fracture_energy (the "dissipated fracture" column). The
// work the pairs hold otherwise (the rise to the floor and the secant
// branch, which the softening sum does not see) is
// energy_terms.cohesive_elastic_energy, recomputed every step, so the
// balance of "energy.out" holds through the whole opening.
#pragma once

#include <cstdint>

// Nodal weights of a face of type 1 to 6 in face_nodes order (corners, then
// the further nodes); returns the node count (0 for another type).
int32_t cohesive_face_weights(int32_t face_type, double weights[16]);

// Adds the pairs' forces to ip_node_force; nothing while no face carries
// cohesive data (cohesive_active 0).
void apply_split_cohesive_forces();
