// Geometry of the particle-to-structure contact: which exterior faces a
// particle may touch, the bucket grid that lists candidate faces near it,
// the projection of a particle onto a curved face along the interpolated
// nodal normals, and the test that decides whether the particle touches a
// face in this step. The forces of a found contact are formed elsewhere.
//
// Face and node numbers are 1-based as in the model database. Nothing here
// allocates; every routine runs on the calling thread.
#pragma once

#include <cstdint>

#include "database/face_queries.h"

// The nodes of one face as the projection sees them: coordinates and nodal
// (surface) normals, in face order with the orientation already applied.
struct SphFaceNodes {
  int32_t type = 0;   // face type code 1 .. 6 (odd: triangle)
  int32_t count = 0;  // 3, 4, 6, 9, 10 or 16
  double x[max_face_nodes][3] = {};
  double n[max_face_nodes][3] = {};
};

// Result of a projection. A failed projection has d = 1e10.
struct SphProjection {
  double local[3] = {};    // area coordinates, or xi, eta and 0
  double d = 0.0;          // distance along the interpolated nodal normals
  double scale = 1.0;      // interpolated normal . face normal at the point
  double normal[3] = {};   // unit face normal at the point
  double shape[max_face_nodes] = {};
  double face_size = 0.0;  // largest triangle height / larger mid-line
  double area = 0.0;
  double heights[3] = {};  // triangle heights over corners 1 .. 3
  double midlines[2] = {}; // quadrilateral mid-line lengths (1-4 to 2-3, 1-2 to 3-4)
  bool gave_up = false;    // triangle: the flat step found the point far away
};

// Projections of point xp onto the face: x(local, d) = sum N_k (x_k + d n_k).
// search is the effective search distance of the face test (a triangle's
// projection fails when |d| exceeds both it and the face size).
void project_point_on_tri_face(const SphFaceNodes& f, const double xp[3], double search,
                               SphProjection& p);
void project_point_on_quad_face(const SphFaceNodes& f, const double xp[3], SphProjection& p);

// Bounding box (x, y, z minimum, then maximum) of the contact nodes
// (1-based node numbers in contact_nodes[0 .. count-1]) that are exterior
// and not free; every node counts as exterior when node_ext[0] is -10.
// Starts from +1e20 / -1e20.
void sph_contact_node_box(const double* node_coord, const int32_t* contact_nodes,
                          const int32_t* node_ext, const int32_t* node_free, int32_t count,
                          double box[6]);

// Bucket grid of the contact faces.
struct SphBucketGrid {
  double box[6] = {};     // grid box
  double cells[3] = {};   // cell sizes
  int32_t counts[3] = {}; // cells per axis
};

// Fills the bucket starts (faces + 1), members (capacity 80 x faces) and
// ranges (six per face) of the contact faces face_list[0 .. faces-1] for a
// sweep over sweep_time; the grid has at most `faces` cells (its budget).
// Within a cell the faces stand in descending contact-face number. retry
// becomes 1 and factor the budget reduction
// when the members would overflow; the lists are then left unfilled.
void sph_contact_face_buckets(const int32_t* face_list, int32_t faces, const SphBucketGrid& grid,
                              double sweep_time, int32_t* starts, int32_t* members,
                              int32_t* ranges, int32_t& retry, float& factor);

// Entries per contact face that the bucket members may hold.
inline constexpr int32_t sph_bucket_members_per_face = 80;

// Near a face's edge the push follows the interpolated nodal normal only
// where it stands within this cosine (about 25 degrees) of the face normal.
// A flat face (3-node triangle, 4-node quadrilateral) with a node whose
// normal stands farther off meets another face at a sharp edge (a tank's
// floor at its wall): its contact is measured to its plane, the gap along
// the plane's normal, which is the direction it pushes in. A push along
// the face normal with a gap measured along the tilted nodal normals would
// make the contact a force field that does work round a closed path.
inline constexpr double sph_smooth_edge_cosine = 0.9;

// The face test of one particle against one face.
struct SphFaceTest {
  // Inputs.
  int32_t face = 0;        // face-table index
  bool reversed = false;   // face used with its node order reversed
  int32_t particle = 0;
  double x[3] = {};
  double v[3] = {};
  double search = 0.0;     // search distance s
  bool add_depth = false;  // add the particle's stored penetration depth
  bool had_contact = false;// the particle already found a contact this step
  // Outputs.
  int32_t nodes[max_face_nodes] = {};
  int32_t type = 0;
  int32_t count = 0;
  SphProjection projection;
  double gap = 0.0;
  double outside_distance = 0.0;
  double v_n = 0.0;        // normal relative velocity
  double v_rel[3] = {};
  bool found = false;
  bool contact = false;
};

// Tests the particle against the face (from the model database), lowers
// nearest to the particle's distance from the face (at most the face size)
// and on contact writes the particle's ip_sph_cont_cflg2 (the face) and
// ip_sph_cont_eta (|gap|).
void sph_contact_face_test(SphFaceTest& t, double& nearest);

// The face's node list (corners, then extra nodes; 0 beyond its count), its
// type and node count, reversed when asked.
void sph_contact_face_nodes(int32_t face, bool reversed, int32_t nodes[max_face_nodes],
                            int32_t& type, int32_t& count);

// What the search of one step shares among the particles: the speed
// bounds, the global margin and the bucket grid with its lists. Formed by
// sph_contact_prepare_step from the model database.
struct SphSearchStep {
  int32_t faces = 0;          // contact faces F (0: no contact this step)
  bool tied = false;          // contact mode 1: a touched face holds its particle
  double h = 0.0;             // smoothing length of the first particle
  double dt = 0.0;
  double vp = 0.0;            // largest particle speed
  double vn = 0.0;            // largest speed of an exterior, non-free contact node
  double s0 = 0.0;            // global search margin
  bool node_pforce = false;   // the model keeps the nodes' particle loads (ip_node_pforce)
  SphBucketGrid grid;
};

// Step preparation: clears the visit marks, forms the speed bounds, the
// margin, the widened node box and the bucket grid (coarsened until its
// lists fit). Returns with faces = 0 when there are no contact faces.
void sph_contact_prepare_step(SphSearchStep& s);

// Search of particle i (1-based, not failed) in this step: the skip rule
// of its free-travel distance, the re-test of its stored face (tied mode:
// the attachment), the bucket search and the bookkeeping of a particle
// without contact. Returns true when the particle is in contact (or
// attached), with the record in t; the caller forms the force and then
// sets the free-travel distance to 0. Counts the faces tested in tested.
bool sph_contact_search_particle(const SphSearchStep& s, int32_t i, SphFaceTest& t,
                                 int32_t& tested);

// Faces at most this many a particle presses at once (a corner of three).
inline constexpr int32_t sph_most_contact_faces = 3;
// Normals of two faces a particle presses at once differ by more than 60
// degrees: faces nearer in direction (a flat or gently curved surface cut
// into faces) act through one of them only.
inline constexpr double sph_apart_faces_cosine = 0.5;

// After particle i's contact `first` (sliding mode): the other faces near
// it that it penetrates too and whose normals stand apart from first's and
// from each other's (more than 60 degrees, not facing it: a corner or an
// edge of the structure), at most sph_most_contact_faces - 1 of them, into
// more[]; returns their count. Each is searched as a re-tested face (its
// search distance and the particle's stored depth). Without them a
// particle in a corner is held by one face while it sinks, unresisted,
// into the other, which later throws it out with energy no force put in.
// A flat face of a sharp edge that rises on the particle's side of first
// (a concave corner, as a tank's wall on its floor) also counts when the
// particle lies behind its plane beyond its edge by less than
// sph_corner_reach smoothing lengths: in a corner the particle is pressed
// by every plane it lies behind, k times its depth behind each along each
// normal, whichever face the search met first. The particle's stored face
// and depth stay those of first.
inline constexpr double sph_corner_reach = 0.25;
int32_t sph_contact_more_faces(const SphSearchStep& s, int32_t i, const SphFaceTest& first,
                               SphFaceTest more[sph_most_contact_faces - 1]);
