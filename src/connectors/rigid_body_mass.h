// Mass properties of one rigid body, computed once at set-up from the masses,
// positions and velocities of its nodes, the truncated-cone records of its
// master part and an optional *RIGID_BODY_INERTIA override: mass, centre of
// gravity, inertia about the centre (3x3, column order) and its inverse,
// the velocity of the centre and the spin, so that initial nodal velocities
// become the body's initial motion.
#pragma once

#include <cstdint>
#include <span>

// One node the body carries: mark 1 for a node of its list, -1 for a
// constrained node whose mass it carries but whose motion it does not give.
struct RigidMassPoint {
  double mass;
  double x[3];
  double v[3];
  int32_t mark;
};

// A truncated cone: mass, centre of mass, local axes R (columns, column
// order) and inertia J about its centre in those axes (column order).
struct RigidCone {
  double mass;
  double centre[3];
  double axes[9];
  double inertia[9];
};

// Part bodies keep every principal moment at least a tenth of the largest;
// connector bodies get an isotropic tensor.
enum class RigidMassMode { part = 1, connector = 2 };

struct RigidMass {
  double mass = 0.0;
  double centre[3] = {0.0, 0.0, 0.0};
  double velocity[3] = {0.0, 0.0, 0.0};
  double spin[3] = {0.0, 0.0, 0.0};
  double inertia[9] = {};
  double inverse[9] = {};
  // With an override: the factor m_g / M that the masses of the listed
  // nodes are multiplied by (1 without one).
  double node_mass_factor = 1.0;
};

// The 13 reals of a *RIGID_BODY_INERTIA entry (mass, centre, Ixx, Iyy, Izz,
// Ixy, Iyz, Ixz, ...), or null. A singular tensor (all mass at one point)
// gets a zero inverse: the body translates and never spins.
RigidMass rigid_body_mass_properties(std::span<const RigidMassPoint> points,
                                     std::span<const RigidCone> cones, RigidMassMode mode,
                                     const double* override_record);

// Adds one node's mass, first moment, momentum and inertia about the origin
// (tensor in column order) to the sums.
void accumulate_node_inertia(const double x[3], const double v[3], double m, double& mass,
                             double first_moment[3], double momentum[3], double inertia[9]);

// The inverse of a 3x3 tensor (column order), or zero when it is singular
// or not finite.
void rigid_inverse_or_zero(const double a[9], double inverse[9]);
