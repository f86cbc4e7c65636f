// Contact of the outer nodes with the exact cones of generated cylinder
// components: every step each outer node inside a cone record is pushed
// out through the nearest surface (along the cone's surface normal, or
// along the axis through an end cap) by a penalty force added to the nodal
// contact forces (ip_csup_force), the reaction force and moment are
// collected on the record for the rigid-body motion of its part, and the
// penalty energy is left in energy_terms.cone_contact_energy (state/energy_terms.h).
//
// Cone record (ip_efc_idata / ip_efc_rdata, 100 values each): integer 1
// kind (5 a truncated cone), 2 owning part; reals 1-3 end A, 4-6 end B,
// 7 radius at A, 8 radius at B, 9 ratio of the moment point
// P = ratio A + (1 - ratio) B, 51-53 reaction force, 54-56 reaction moment.
#pragma once

#include <cstdint>

// Cone records of the model (written by the component set-up).
inline int32_t efc_record_count = 0;

// Node-class factor of the penalty by the node's class code (ip_node_type2).
double cone_node_factor(int32_t node_class);

// The per-step cone contact; nothing without cone records, without
// *CONTACT definitions (no nodal contact forces) or at time 0.
void efc_node_grid();
