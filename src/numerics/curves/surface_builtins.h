// Built-ins of the expression language that integrate over or search the
// surfaces of the model: the volume enclosed by a geometry object's surface
// (vol_geo, cached for the step; vol_geo0, kept from its first use), its rate
// of change (dvol_geo), the volume enclosed by a face set (vol_fs) and the
// distance from the evaluation point to the exterior surface (dist_surf).
// They read the current face geometry (ip_face_1, ip_face_center,
// ip_face_norm, ip_face_area), the geometry and face-set lists and the
// exterior-face bucket grid; they allocate nothing and run on the main
// thread only.
#pragma once

#include <cstdint>

// Number of geometry objects and of face sets, set by their set-up.
// Geometry g: ten integers in ip_geo_idata (1 its user ID), ten reals in
// ip_geo_rdata (1 the vol_geo0 cache, 2 the vol_geo cache); its faces are
// the entries of ip_geo_list listed for its cells: from entry b + 1 to
// entry c + 1 of ip_geo_list_ptr less one, b being entry g and c entry
// g + 1 of ip_geo_buk0 (the cells of the objects before it, and through
// it). Face set n: the entries of
// ip_face_set_list from entry n to entry n+1 of ip_face_set_ptr less one.
inline int32_t geometry_count = 0;
inline int32_t face_set_count = 0;

// Volume enclosed by the surface of the first geometry with the user ID
// (which 0: vol_geo, which 1: vol_geo0), by the divergence theorem about the
// surface's centroid; a cached value other than 0 is returned as it is. 0
// when no geometry has the ID. A surface that is not closed (the normals
// do not cancel to 10 % of the area) stops the run.
double geometry_volume(int32_t geometry_id, int32_t which);

// Rate of change of that volume: minus the sum over the faces of every
// geometry with the ID of area times mean corner velocity along the normal.
double geometry_volume_rate(int32_t geometry_id);

// Volume enclosed by face set n (its number, not a user ID): the mean of the
// two closest of the three divergence-theorem estimates; 0 for an unknown
// or empty set. Estimates that differ by more than 10 % stop the run.
double face_set_volume(int32_t face_set);

// Distance from point to the nearest exterior face by a ring search over the
// exterior-face bucket grid: distance (in: preset by the caller, 1e20) and
// face (0 when none) are replaced by the first ring's nearest face. With
// direction 1 the first three args are a direction d: faces behind the
// point, or whose normal makes m . d < 0.3, are skipped. When no face
// qualifies on the whole grid, distance and face are left as they were.
void distance_to_surface(const double point[3], double& distance, int32_t direction,
                         const double* args, int32_t& face);

// Distance from p to the triangle x1 x2 x3; nearest is the nearest point of
// the triangle (the projection onto its plane when that falls inside it);
// running_min is lowered to the distance when that is smaller.
void point_triangle_distance(const double x1[3], const double x2[3], const double x3[3],
                             const double p[3], double nearest[3], double& running_min);
