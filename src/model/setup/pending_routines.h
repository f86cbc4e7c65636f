// Set-up calls into routines that other areas own and that are being built
// alongside the set-up phases. Each forwarding routine keeps its call site
// in the phase and answers the way a model without the feature needs; a
// deck that needs more stops before set-up through the table of unavailable
// features. When an area lands, its routine replaces the body here.
#pragma once

#include <cstdint>

// Initial coordinates (the current ones at set-up), then the reference
// kinematics of every solid family on them: the reference gradients and the
// point volumes.
void setup_reference_kinematics();

// Areas, unit normals and centres of the faces of the face table from the
// current coordinates. The face geometry update of the step owns them; until
// it is part of the build the faces are taken as flat through their corners.
void setup_face_geometry();

// The exterior surface rebuild after erosion or activation. At set-up the
// surface is the one just built, so there is nothing to rebuild.
void setup_exterior_surface_rebuild();

// Prescribed motion (*BC_MOTION, and the rigid connectors): pass 1 counts the
// prescribed nodes into prescribed_node_count and the rigid prescriptions;
// pass 2 fills. Without either command both counts are 0.
void setup_bc_motion(int32_t pass, int32_t& rigid_prescriptions);

// Nodes of every rigid body: sets n_rigid_bodies and returns the total
// number of rigid nodes. A model without rigid material has none.
int32_t setup_rigid_body_node_lists();

// The boundary and symmetry-plane flags of rigid-body nodes combined into
// the bodies' constraint codes; only called with rigid bodies.
void setup_rigid_body_constraints();

// *LOAD_DAMPING set-up: pass 1 returns the damping list length and raises
// the element damping switch, pass 2 fills and writes "[ DAMPING ]".
void setup_damping(int32_t pass, int32_t& list_length);
