// Legacy contact response of one slave node against the face it touches:
// contact mass, penalty stiffness and damping, the contact time step with
// the mass added to keep it above the minimum step, Coulomb friction with
// its sticking displacement, wear, and the spread of force, contact mass,
// pressure, friction and friction work onto the slave node and face nodes.
#pragma once

#include <cstdint>
#include <vector>

#include "database/face_queries.h"

// The damping and normal spring forces of one contact of the step, kept
// for the half of their work booked once the nodes have moved: the slave
// node, the face nodes with their weights, and the two forces on the face
// (the slave node takes their negatives).
struct LegacyDampingShare {
  int32_t slave = 0, count = 0;
  int32_t nodes[max_face_nodes] = {};
  double weights[max_face_nodes] = {};
  double force[3] = {};
  double spring[3] = {};
};

// The parameters of one interface for this step and its results, owned by
// the interface's thread.
struct LegacyInterfaceStepState {
  // Parameters.
  double penalty = 0.0;         // above 0: already divided by dt'^2
  double friction = 0.0;        // coefficient when friction_curve is 0
  int32_t friction_curve = 0;   // internal curve index, 0 none
  double damping = 0.0;         // already divided by dt' in relative mode
  int32_t wear_slave = 0, wear_master = 0;  // internal curve indices
  // The interface's slices.
  double* force = nullptr;      // 3 per node
  double* mass = nullptr;
  float* pressure = nullptr;
  float* friction_force = nullptr;
  float* friction_work = nullptr;
  float* wear = nullptr;
  // Step results.
  double max_penetration = 0.0;
  int32_t penetration_node = 0;
  double min_dt = 1e20;
  int32_t dt_node = 0;
  double force_sum[3] = {};
  double elastic = 0.0;  // the friction springs' stored energy
  double added_mass = 0.0;
  // Run totals.
  double friction_total = 0.0;
  double damping_total = 0.0;
  double spring_total = 0.0;  // work of the normal springs
  // The interface's damping forces of the step (none kept without it).
  std::vector<LegacyDampingShare>* damping_shares = nullptr;
};

// One contact: slave node n at slave position j against the face nodes
// (count of them) with weights w, gap g (negative: penetration), unit normal
// normal, alignment a and ramp factor phi.
void legacy_contact_response(LegacyInterfaceStepState& s, int32_t n, int32_t j, const int32_t* nodes,
                             int32_t count, const double* w, double g, const double normal[3], double a,
                             double phi);

// The transfer velocity of node m: its interpolation entries' velocities
// weighted.
void transfer_velocity(int32_t m, double v[3]);
