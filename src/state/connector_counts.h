// Counts of rigid bodies, rigid connectors and rigid-body joints, and the
// words of the body and joint records, which the connectors write and the
// part output, expressions and state decks read.
#pragma once

#include <cstdint>

// Writer: the rigid-body set-up; the restart reader.
inline int32_t n_rigid_bodies = 0;
// *CONNECTOR_RIGID entries (each joins a part body or is a body of its own).
// Writer: the rigid-body set-up; the restart reader.
inline int32_t rigid_connector_count = 0;
// Writer: the late set-up phase (joint records); the restart reader.
inline int32_t n_joints = 0;

// Words of the body records (1-based).
inline constexpr int32_t rigid_rdata_width = 100;
inline constexpr int32_t rigid_idata_width = 10;

// Words of a body's real record; vectors take three words (x, y, z).
namespace rigid_rword {
inline constexpr int32_t mass = 1;
inline constexpr int32_t centre = 2;
inline constexpr int32_t velocity = 5;
inline constexpr int32_t reference = 8;  // reference point
inline constexpr int32_t displacement = 11;
inline constexpr int32_t fixed = 14;  // 1 for a fixed direction
inline constexpr int32_t spin = 17;
inline constexpr int32_t rotation = 20;
inline constexpr int32_t momentum_correction = 31;  // angular-momentum correction
inline constexpr int32_t inertia = 41;              // 41..49, column after column
inline constexpr int32_t external_work = 50;
inline constexpr int32_t inverse_inertia = 51;  // 51..59, at set-up
inline constexpr int32_t given_inertia = 60;    // 1: *RIGID_BODY_INERTIA gave the mass properties
inline constexpr int32_t kinetic_energy = 61;
}  // namespace rigid_rword

// Words of a body's integer record.
namespace rigid_iword {
inline constexpr int32_t symmetry_code = 1;
inline constexpr int32_t attached = 2;       // 1: the nodes follow the body by velocity
inline constexpr int32_t rotation_csys = 3;  // coordinate system of the last prescribed rotation
}  // namespace rigid_iword

// Words of a joint's records (1-based), integer and real alike.
inline constexpr int32_t joint_words = 100;

// Words of a joint's integer record.
namespace joint_iword {
inline constexpr int32_t marker_1 = 1;  // 1, 2: 6 in every record; nothing reads them
inline constexpr int32_t marker_2 = 2;
inline constexpr int32_t body_1 = 3;  // rigid body of the first end
inline constexpr int32_t body_2 = 4;
inline constexpr int32_t translation_code = 5;
inline constexpr int32_t rotation_code = 6;
inline constexpr int32_t id = 7;          // joint ID
inline constexpr int32_t limited = 8;     // 1: rotation limits or a rotational code
inline constexpr int32_t end_1_kind = 9;  // 6 part, 41 rigid connector
inline constexpr int32_t end_1_id = 10;
inline constexpr int32_t end_2_kind = 11;
inline constexpr int32_t end_2_id = 12;
inline constexpr int32_t torque_curve = 13;  // 13..15, x, y, z; internal indices
inline constexpr int32_t csys_1 = 16;        // coordinate system user IDs as given
inline constexpr int32_t csys_2 = 17;
inline constexpr int32_t stiffness_curve = 18;  // 18..20
}  // namespace joint_iword

// Words of a joint's real record; vectors take three words, local ones
// along the axes of frame 1.
namespace joint_rword {
inline constexpr int32_t point_1 = 1;  // joint point moving with the first body
inline constexpr int32_t point_2 = 4;
inline constexpr int32_t stiffness = 7;
inline constexpr int32_t mass = 10;     // effective mass
inline constexpr int32_t inertia = 11;  // effective rotational inertia
inline constexpr int32_t clearance = 15;
inline constexpr int32_t damping = 16;        // ratio of critical damping
inline constexpr int32_t dissipated = 18;     // damping and friction work
inline constexpr int32_t separation = 19;     // p2 - p1 of the previous step
inline constexpr int32_t spin_integral = 25;  // time integral of w2 - w1
inline constexpr int32_t previous_angles = 28;
inline constexpr int32_t torque_work = 31;  // of the torque curves
inline constexpr int32_t friction_torque = 32;
inline constexpr int32_t elastic_energy = 35;  // translational
inline constexpr int32_t anchor = 38;          // friction anchor angles
inline constexpr int32_t limits = 41;          // 41..46: x-, x+, y-, y+, z-, z+ in radians
inline constexpr int32_t frame_1 = 51;         // 51..59, turned with the first body
inline constexpr int32_t frame_2 = 61;         // 61..69
inline constexpr int32_t unwrapped_angle = 70;
inline constexpr int32_t largest_step = 71;
inline constexpr int32_t curve_moment = 72;  // torque-curve moments of the last step
inline constexpr int32_t force = 81;         // of the last step
inline constexpr int32_t moment = 84;
inline constexpr int32_t angles = 87;
inline constexpr int32_t rates = 90;
}  // namespace joint_rword
