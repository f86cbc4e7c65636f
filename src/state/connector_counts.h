// Counts of rigid bodies, rigid connectors and rigid-body joints.
#pragma once

#include <cstdint>

inline int32_t n_rigid_bodies = 0;
// *CONNECTOR_RIGID entries (each joins a part body or is a body of its own).
inline int32_t rigid_connector_count = 0;
inline int32_t n_joints = 0;
