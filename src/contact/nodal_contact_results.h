// Nodal contact results of the result database: contact pressure, friction
// stress, friction coefficient in effect, friction energy and wear per
// effective area, and the impulse intensity of particle or SPH loading.
#pragma once

#include <cstdint>

// Factor by node type code (1 to 13): the effective area of a node is its
// tributary area divided by it.
double node_pressure_factor(int32_t node_type);

// Fills ip_node_pressure, ip_node_tfric, ip_node_nfric, ip_node_fricenrg
// and (when wear_active) ip_node_wear from the contact force slices of the
// legacy interfaces, of the face loads (load_face_slice 1 when the model has
// loaded faces, which write one more slice) and of the *CONTACT definitions.
void contact_node_results(int32_t load_face_slice);

// Every step before the contact threads start: with pressure loads that
// shadow (shadowing_count not 0) every node's contact flag ip_cont_active is
// cleared, otherwise nothing.
void clear_legacy_contact_flags(int32_t shadowing_count);

// Adds the particle or SPH loading accumulated in ip_node_pforce to
// ip_node_impulse per effective area: mode -1 (SPH fluid) the component
// along the node normal (only pushing components when clip is 1), mode 1
// (particle domains) the first component less the ambient pressure over the
// loaded time. ip_node_pforce is left for the caller to clear.
void node_particle_pressure(int32_t mode, int32_t clip);
