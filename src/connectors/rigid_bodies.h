// Rigid bodies: every part of material type 4 moves as a rigid body, parts
// that share nodes and the parts of a *RIGID_BODY_MERGE forming one body;
// *CONNECTOR_RIGID makes the nodes of a node set or geometry rigid (joining
// the body of a rigid part that owns one of its nodes, or else a body of its
// own); *RIGID_BODY_ADD_NODES adds nodes to a part's body;
// *RIGID_BODY_INERTIA replaces the computed mass properties;
// *RIGID_BODY_DAMPING damps the relative velocity of two bodies.
//
// Records: ip_rigid_rdata 100 reals and ip_rigid_idata 10 integers per
// body, their words named below (rigid_rword, rigid_iword); ip_rigid_pid
// the master part index (minus the ID of a connector body); node lists
// ip_rigid_nptr / ip_rigid_node; ip_node_rigid the body of each node;
// ip_rigid_force the joint force and moment of the step.
#pragma once

#include <cstdint>
#include <vector>

#include "state/connector_counts.h"  // rigid_rword, rigid_iword, joint_rword, joint_iword

// Each *CONNECTOR_RIGID entry's body (its own, or the part body it
// joined), filled by init_rigid_bodies; read by the prescribed-motion set-up
// and the joint set-up.
inline std::vector<int32_t> rigid_connector_bodies;

// Sizing pass: sets n_rigid_bodies to an upper bound (rigid parts plus
// connectors) and rigid_connector_count; returns the node-list length.
int32_t rigid_body_node_lists();

// Numbers the bodies (n_rigid_bodies becomes the real count), builds their
// node lists and mass properties, writes "[ RIGID BODIES ]" and
// "[ RIGID CONNECTORS ]" and the title blocks of "rigid.out" and
// "connector_rigid.out". Needs the segments sized from the sizing pass.
void init_rigid_bodies();

// "[ RIGID BODY ADD NODES ]", one block per *RIGID_BODY_ADD_NODES entry.
void rigid_body_add_nodes();

// The *RIGID_BODY_DAMPING records (ip_rigid_idamp / ip_rigid_rdamp).
void init_rigid_body_damping();

// Each body's symmetry-plane code (integer word 1) from its nodes' planes.
void rigid_body_constraints();

// The rigid-body phase of the time loop: first_step once before the first
// step of a fresh run, every_step every step.
enum class RigidBodyPhase : int32_t { every_step = 0, first_step = 1 };
void rigid_body_step(RigidBodyPhase phase);

// Whether a prescribed motion entry of rigid body b acts in the step from
// the current time (the entries the rigid-body motion of the step obeys).
bool rigid_body_prescribed_in_step(int32_t b);

// *RIGID_BODY_JOINT: checks the entries, resolves their bodies (which then
// move their nodes by velocity), writes the joint records, "[ RIGID BODY
// JOINTS ]" and the title block of "rigid_body_joint.out". Needs the
// segments ip_joint_idata, ip_joint_rdata (joint_words each, their words
// named in state/connector_counts.h) and ip_joint_title (80 characters) per
// joint.
void init_rigid_body_joints();

// The joint forces and moments of the step into ip_rigid_force, the joint
// energies, joint_time_step and the rows of "rigid_body_joint.out".
void rigid_body_joints_step();
