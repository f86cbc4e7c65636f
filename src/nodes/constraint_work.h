// Energy that the boundary constraints and the mass scaling put into the
// nodes, for the energy balance.
//
// A constraint changes a node's velocity or acceleration outside the forces:
// a symmetry plane or a fixed direction stops a moving node, a prescribed
// motion sets its velocity, the speed cap slows it, a node that crossed a
// symmetry plane is put back. The kinetic energy the rows take is the
// step-centred 1/2 M v(t - dt_old/2).v(t + dt_old/2), which the central
// differences carry unchanged apart from the work of the forces; what a
// constraint changes beyond that is its work. For a node the constraints
// touched in a step, with v0 and a0 its velocity and force acceleration
// before them, w the velocity entering the update, v1 the velocity after the
// step, a1 the acceleration the update took, M its mass, q and d the
// previous and the current step and h = (q + d) / 2:
//
//   E = 1/2 M (|v1|^2 - |v0|^2) - 1/2 M a0.(q v0 + d v1) - S
//
// is the work the constraints did (S: the node's share of the step-change
// kinetic shift, 1/8 (q^2 - d^2) f.a1, which the balance takes out
// already; the first step of a run adds 1/8 M d^2 |f0 / m|^2 with f0 the
// forces of first_row_forces, the share the first rows' pair takes out),
// and 1/2 M q v0.((v1 - w) / h - a0) of it belongs to a row
// written in the same step (the row's kinetic energy takes the acceleration
// of the update). For a free node E is 0; for a node held still it is 0;
// for a stopped node it is the kinetic energy it had. A node put back over
// a symmetry plane (or onto a prescribed coordinate) moved by dx rather
// than by d v1: the forces at t and t + d work over u = dx - d v1 in the
// internal energy the elements book, and the kinetic energy knows nothing
// of it, so -1/2 f(t).u is booked in the step and -1/2 f(t + d).u in the
// next (in its row).
//
// Mass scaling gives a moving node mass at the velocity it has: the kinetic
// energy 1/2 dM |v0|^2 of the added mass dM comes from no force and is
// booked as it is added.
//
// Nodes of rigid bodies (their bodies hold their kinetic energy) and tied
// nodes (their velocities are their masters') are left out, and so is the
// whole ledger under selective mass scaling, whose kinetic energy is not a
// sum over the nodes.
#pragma once

#include <cstdint>
#include <vector>

// The ledger's arrays for one step (null when the model needs no ledger).
struct ConstraintLedger {
  double* start = nullptr;        // per node: v0 (3) and a0 (3)
  double* entering = nullptr;     // per node: w (3)
  uint8_t* noted = nullptr;       // per node: 1 when start holds the step's values
  double* mass = nullptr;         // per node: the mass its acceleration took
  double* scaled_mass = nullptr;  // per node: ip_node_addmass at the last update (mass scaling)
  double* carry = nullptr;        // per node: a put-back node's displacement beyond dt v1 (3)
  uint8_t* carried = nullptr;     // per node: 1 when carry holds the last step's
  bool active() const { return noted != nullptr; }
};

// The ledger, made ready on the first call of a run when the model has
// symmetry planes, prescribed motion, fixed directions, a speed cap or mass
// scaling, and no selective mass scaling.
ConstraintLedger constraint_ledger();

// Keeps node's velocity and acceleration as they are before a boundary
// condition changes them; the first call of a step counts. Boundary phases
// call it before they write a node's velocity or acceleration.
void note_constrained_node(int32_t node);

// Whether the ledger leaves node index i (0-based) out: a rigid-body node or
// a tied node.
bool ledger_skips_node(int64_t i);

// The masses the acceleration phase divided by, kept for the ledger.
void keep_step_masses(const double* mass);

// Starts the ledger of a run: nothing noted or carried over, and the added
// masses as they stand before the first step (the mass scaling of the
// first step is measured from them).
void start_constraint_ledger();

// What the velocity update booked in the step for the row written in the
// same step: the share of the constraint work that belongs before the row.
inline double constraint_work_row_share = 0.0;

// The nodal forces of the elements (with ties, joints and point
// connectors) at the first rows of a run, kept by the history output: the
// first rows pair their velocities about time 0 with the accelerations
// these forces give, v(0) -+ dt/2 f / m (m = ip_node_mass +
// ip_node_addmass), whose work the internal energy books by the trapezoidal
// rule. Contact, loads and the other connectors book their work otherwise
// and stay out. Empty outside the first step of a run.
inline std::vector<double> first_row_forces;

// The acceleration first_row_forces give node index i (0-based) along d;
// 0 without them or for a massless node.
double first_row_acceleration(int64_t i, int d);
