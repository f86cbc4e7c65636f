// Legacy node-to-face check: whether a slave node touches a master face of
// order 1 to 3 (triangles and quadrilaterals) in this step, where the
// contact point lies, the signed gap after the initial-penetration offset,
// the contact normal, the nodal weights and the penalty ramp; the outside
// measures that steer the tracking walk and the near-contact choice; and at
// time 0 the initial-penetration record of the slave position.
#pragma once

#include <cstdint>

#include "database/face_queries.h"

// Inputs and outputs of one check. The caller fills the inputs; the check
// writes the outputs. Nothing is allocated.
struct LegacyFaceCheck {
  // Inputs.
  int32_t node = 0;        // slave node
  double x[3] = {};        // its position
  int32_t free_node = 0;   // 1: attached to no live element (no facing test)
  int32_t face = 0;        // face of the face table
  int32_t type = 0;        // face type code 1 .. 6
  int32_t nodes[max_face_nodes] = {};
  double tolerance = 0.0;  // raised by the speed term
  double speed = 0.0;      // relative speed of the face
  double offset = 0.0;     // initial penetration offset
  double max_initial = 0.0;
  double* initial_vector = nullptr;  // the slave position's recorded vector
  // Outputs (local coordinates and gap are also the starting values).
  int32_t flag = 0;        // 1 contact, -1 near contact, else unchanged
  double local[3] = {};
  double gap = 0.0;
  double normal[3] = {};
  double weights[max_face_nodes] = {};
  double ramp = 0.0;       // valid when the flag became 1
  double alignment = 1.0;
  double outside = 0.0;    // outside measure in local coordinates
  double outside_distance = 0.0;
};

// Number of nodes of a face type (3, 4, 6, 9, 10, 16; 4 otherwise).
int32_t legacy_face_node_count(int32_t type);

// Reverses the orientation of a face node list in place.
void reverse_face_nodes(int32_t* nodes, int32_t type);

// The check of the tracking walk: from the stored local coordinates and gap
// in c, with the node list already collected (and reversed) by the caller.
void check_node_face_tracked(LegacyFaceCheck& c);

// The check of the bucket search: starts from local coordinates and gap 0,
// reverses the node list of a face used reversed, lowers safe_distance, and
// at time 0 records the initial penetration (flag and vector).
void check_node_face_candidate(LegacyFaceCheck& c, double& safe_distance, int32_t& initial_flag);

// Eroding contact: result becomes 0 when face f shares a corner with the
// face tracked by the other copy of slave position j (first = the
// interface's first slave position); otherwise result is left as it is.
void pair_face_shares_corner(int32_t j, int32_t first, int32_t f, int32_t& result);
