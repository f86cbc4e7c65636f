// Rebar contact (*CONTACT_REBAR 1): every rebar node is a sphere of the
// rebar radius at that node, pushed back by a penalty force out of the
// exterior faces of the parts other than its host's. The face nodes take
// the opposite force, shared by the face shape values at the contact point.
//
// The forces go into the rebar block of ip_node_cforce (after the legacy
// interfaces' blocks): the rebar force transfer hands a coupled rebar
// node's entry to its host element, the nodal accelerations add the rest.
// The totals of the step (force on the faces, deepest penetration and its
// node, stored contact energy) feed the rebar row of "contact.out".
#pragma once

#include <cstdint>

// On for *CONTACT_REBAR 1 in a model with rebar trusses.
bool rebar_contact_enabled();

// Set-up, after the rebar nodes have been located: the contact segments,
// one more force block in ip_node_cforce and the "contact.out" title
// entry. Nothing when rebar contact is off.
void setup_rebar_contact();

// One step, on the main thread before the contact threads start: clears
// the rebar force block and fills it anew. Nothing when rebar contact is
// off.
void update_rebar_contact();

// The rebar block of ip_node_cforce (three reals per node), or null when
// rebar contact is off.
double* rebar_contact_force_block();
