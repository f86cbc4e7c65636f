// The records of the local coordinate systems (ip_csys_idat, ip_csys_rdat):
// their width, the system types and the names of their words, for the
// identifier maps below the numerics as for the many areas that read a frame.
#pragma once

#include <cstdint>

inline constexpr int32_t csys_record_width = 20;

// System types (integer word type).
inline constexpr int32_t csys_type_fixed = 0;
inline constexpr int32_t csys_type_node = 1;
inline constexpr int32_t csys_type_cylindrical = 2;
inline constexpr int32_t csys_type_points = 3;

// Words of a system's integer record (1-based).
namespace csys_iword {
inline constexpr int32_t id = 1;
inline constexpr int32_t type = 2;
inline constexpr int32_t nodes = 3;  // 3..5: internal indices of the nodes of a node-based system
}  // namespace csys_iword

// Words of a system's real record; vectors take three words (x, y, z), the
// three axes follow each other (x_axis + 3 * a + d is component d of axis a).
namespace csys_rword {
inline constexpr int32_t origin = 1;
inline constexpr int32_t x_axis = 4;  // cylindrical: the central axis
inline constexpr int32_t y_axis = 7;
inline constexpr int32_t z_axis = 10;           // cylindrical: 0
inline constexpr int32_t node_distance = 13;    // node 1 to node 2 at set-up
inline constexpr int32_t directions = 14;       // number of directions the definition supplied
inline constexpr int32_t origin_velocity = 15;  // of the origin node
}  // namespace csys_rword
