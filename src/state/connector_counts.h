// Counts of rigid bodies and rigid-body joints.
#pragma once

#include <cstdint>

inline int32_t n_rigid_bodies = 0;
inline int32_t n_joints = 0;
