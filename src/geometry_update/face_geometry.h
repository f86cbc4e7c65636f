// Face geometry and node normals, refreshed on a fixed rhythm: every third
// step, after a surface change (surface_rebuild_state not 0, also the -1 of
// the step after a rebuild), always at time zero, and every step while
// legacy contact or a powder-burn material needs current face data.
#pragma once

#include <cstdint>

// Centre, size, unit normal and area of every face; the velocity box,
// largest speed and padding of the exterior faces when contact, particles or
// the water entry need them. Timer 14.
void update_face_geometry();

// The shared rhythm test of the face geometry (includes the every-step
// needs of legacy contact and powder burn).
bool face_geometry_due();

// Nodal normals and tributary areas on the rhythm, then the node-splitting
// normal step. Timers 14 and 18.
void periodic_geometry_update();

// Nodal unit normals and areas from the exterior faces, corrected at
// symmetry planes. The area of a node is its share of the exterior surface,
// so the node areas of a closed surface add up to its area.
void update_node_normals();

// Integrates |t1 x t2| over a face of the given type with the node-normal
// rule; node_xyz holds the face's nodes (face_nodes order), three values each.
// Each point's measure is passed to visit(point weights W_a, measure,
// unit normal) when visit is not null. Returns the face's area.
double integrate_face(int32_t type, const double (*node_xyz)[3], bool reversed,
                      void (*visit)(void* context, const double* weights, int32_t count,
                                    double measure, const double unit[3]),
                      void* context);
