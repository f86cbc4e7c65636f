// Geometry of the *CONTACT surfaces at set-up: how an exterior face is cut
// into contact faces (triangles), which parts count as erodible, and the
// contact points placed on the faces and handed out to their contact faces.
#pragma once

#include <cstdint>
#include <vector>

// Most triangles one face gives (a bicubic quadrilateral).
inline constexpr int32_t max_face_triangles = 18;

// The triangles of a face of the given face type code (1 to 6): corner slots
// (1-based positions in the face's node list, corners first), the corners'
// local coordinates in the face (two area coordinates on a triangle, (s, t)
// on a quadrilateral) and the pair (1.0, 0.0) per triangle. Faces of shells
// (family 100) of types 1 and 2 also give the reversed triangles. Returns the
// number of triangles; 0 for an unknown face type.
int32_t split_face_into_contact_faces(int32_t face_type, int32_t family,
                                      int32_t slots[max_face_triangles][3],
                                      double local[max_face_triangles][3][2],
                                      double pair[max_face_triangles][2]);

// 1 when elements of the part can erode (a damage model, an erosion time
// step, an erosion strain, or a material type that fails by itself), else 0.
int32_t part_can_erode(int32_t part);

// One point of a face's contact-point rule.
struct FacePoint {
  double xi[3] = {0.0, 0.0, 0.0};  // (L1, L2, L3) on a triangle, (s, t, 0) on a quadrilateral
  double weight = 0.0;
  int32_t edges[2] = {0, 0};       // face edges (1 to 4) the point lies on, 0 = none
  int32_t mesh_edges = 0;          // set-up: how many of them were found as mesh edges
};

// The contact points of a face of type face_type with the direction
// multipliers n_s, n_t: a 12-point (n_s = 1) or 19-point triangle rule, or a
// Gauss-Legendre product rule on quadrilaterals. half_height receives the
// contact-face scale value H/2. Weights add up to 1 over the face.
void face_point_rule(int32_t face_type, int32_t n_s, int32_t n_t, std::vector<FacePoint>& points,
                     double& half_height);

// Unit normal and area of the triangle of three nodes (area = half the
// length of (x1 - x3) x (x2 - x3)), from the current coordinates.
void contact_face_area_normal(int32_t n1, int32_t n2, int32_t n3, double normal[3], double& area);

// Pass 1 checks the contact IDs for duplicates and counts the contact points
// (returned in point_count); pass 2 fills ip_csup_area, ip_csup_ptr_pene,
// ip_csup_xi, ip_csup_qw and ip_csup_p2e. Both passes hand out the same
// points.
void prepare_contact_surfaces(int32_t pass, int64_t& point_count);
