// One particle against one exterior face, as the gas binning pass and the
// collision variant of the particle step test it:
//  - `particle_face_candidate` (binning): projects the particle along the
//    node normals, keeps the face in the particle's near-face list, decides
//    contact, rejects a contact behind a face the particle was not near at
//    the previous binning unless it moves fast relative to the face, and
//    records the deepest accepted, approaching contact;
//  - `particle_face_contact_point` (collision): the same projection and
//    inside test with the caller's reach; records the first contact of a
//    particle on or behind a face, with the contact normal from the node
//    normals when the contact point lies beyond the face's edges.
//
// Both read the model arrays through `ParticleFaceModel` and write only the
// calling particle's near-face entries and the per-call results, so the
// particle loops that call them may run in parallel. Nothing is allocated.
#pragma once

#include <cstdint>

#include "particles/particle_face_projection.h"

inline constexpr int32_t particle_near_face_slots = 20;

// The model arrays the face tests read (1-based face and node numbers, as
// in the work arrays).
struct ParticleFaceModel {
  const int32_t* face1 = nullptr;     // 6 per face: corners 1-4 (4th 0 for a triangle), type
  const int32_t* face4 = nullptr;     // per face, first position of its further nodes in face5
  const int32_t* face5 = nullptr;     // further nodes
  const int32_t* face_ext = nullptr;  // 0 interior, 1 exterior, -1 exterior used reversed
  const int32_t* face2 = nullptr;     // per face, first position of its owners in face3
  const int32_t* face3 = nullptr;     // owners: element index and family code, 2 per entry
  const double* face_area = nullptr;
  const double* face_norm = nullptr;  // 3 per face
  const double* node_coord = nullptr;
  const double* node_velo = nullptr;
  const double* node_norm = nullptr;
  // Velocity of face node k: sum of rcon2(j) times the velocity of node
  // icon2(j) for j = icon1(k) .. icon1(k + 1) - 1.
  const int32_t* icon1 = nullptr;
  const int32_t* icon2 = nullptr;
  const double* rcon2 = nullptr;
  double time_step = 0.0;
  // Part of an element (index, family code).
  int32_t (*element_part)(int32_t element, int32_t family) = nullptr;
};

// What one test found about the face, whether or not it is in contact.
struct ParticleFaceTest {
  int32_t contact = 0;  // candidate: contact flag; contact point: inside flag
  int32_t face_type = 0;
  int32_t nodes[16] = {};
  int32_t reversed = 0;  // the shell face was seen from its back
  // Projection; its zeta is the normal distance (|cosine| zeta).
  ParticleFaceProjection projection;
  double excess = 0.0;          // in-plane excess d
  double inside_measure = 0.0;  // E
};

// The contact recorded for a particle.
struct ParticleFaceContact {
  int32_t found = 0;
  int32_t face = 0, face_type = 0, part = 0;
  int32_t nodes[16] = {};
  double normal[3] = {0.0, 0.0, 0.0};          // projection normal
  double contact_normal[3] = {0.0, 0.0, 0.0};  // contact point only
  double penetration = 0.0;                    // normal distance, not positive
  float distance = 0.0F;                       // contact point only (single precision)
  double normal_velocity = 0.0;                // (v - face velocity) . n
  double velocity[3] = {0.0, 0.0, 0.0};        // v - face velocity
  double weights[16] = {};
  // Where along its last step the particle crossed the face's plane (0 to
  // 1); -1 when it did not cross it.
  double entered = -1.0;
};

// The particle's near-face list with its running count, and the list of
// its previous binning. Before the first binning of a run there is no
// previous list (`history` false): every particle then lies where the
// set-up left it, in front of the structure (those inside it were taken
// out), so one found behind a face has crossed it in the step just made.
struct ParticleNearFaces {
  int32_t* list = nullptr;  // particle_near_face_slots entries
  int32_t count = 0;
  const int32_t* previous = nullptr;  // particle_near_face_slots entries
  bool history = true;
  // Where the particle was at its previous binning (null: not known).
  const double* previous_position = nullptr;
  // Only faces the particle crossed since its previous binning count.
  bool crossed_only = false;
};

// A lower bound of the distance from x to face f, given x's height over the
// plane through the face's centre and the face's padding (how far its nodes
// lie off that plane): for faces with straight edges (3- and 4-node) with
// how far x lies beyond them, otherwise the height less the padding.
double particle_face_distance_bound(const ParticleFaceModel& m, int32_t f, double height, double padding,
                                    const double x[3]);

// The face's node list (corners, then the further nodes), reversed when
// the face is used reversed; returns the face type.
int32_t particle_face_node_list(const ParticleFaceModel& m, int32_t f, int32_t nodes[16]);

// The weights that share a contact impulse among the nodes of a face, in
// face node order; independent of where the contact lies.
void particle_face_weights(int32_t face_type, double weights[16]);

// Candidate test of face f for a particle at x moving at v. reach: contact
// distance in front of a face; extra_depth: added to the allowed depth
// behind it. deepest: deepest accepted penetration so far (more negative is
// deeper); closest: closest distance to any face so far.
void particle_face_candidate(const ParticleFaceModel& m, int32_t f, const double x[3],
                             const double v[3], double reach, double extra_depth,
                             ParticleNearFaces& near, double& deepest, double& closest,
                             ParticleFaceTest& test, ParticleFaceContact& contact);

// Contact point test of face f with the reach r1 + r2 + r3; r3 becomes
// |zeta| of a recorded contact. contact.found set: the face is only
// measured.
void particle_face_contact_point(const ParticleFaceModel& m, int32_t f, const double x[3],
                                 const double v[3], double r1, double r2, float& r3,
                                 double& closest, ParticleFaceTest& test,
                                 ParticleFaceContact& contact);
