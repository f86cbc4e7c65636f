// Per-node settings of the surface set-up, built by smooth_mesh from the
// *SMOOTH_MESH entries and the parts' smoothing angles and read by the edge
// curving and the edge-end normals. Node k's entries are at index k - 1
// (three per node for the axis).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SmoothingSettings {
  std::vector<int32_t> interior_mark;    // 1: selected by an entry with Interior = 1
  std::vector<double> angle_limit;       // radians
  std::vector<double> part_angle;        // smallest part smoothing angle at the node
  std::vector<double> max_edge_length;   // smallest limit of the entries selecting it
  std::vector<int32_t> balancing;        // smallest balancing flag (0 enables balancing)
  std::vector<double> axis;              // first axis of the entry's coordinate system

  explicit SmoothingSettings(int32_t nodes)
      : interior_mark(static_cast<size_t>(nodes), 0),
        angle_limit(static_cast<size_t>(nodes), 0.0),
        part_angle(static_cast<size_t>(nodes), 100.0),
        max_edge_length(static_cast<size_t>(nodes), 1e20),
        balancing(static_cast<size_t>(nodes), 1),
        axis(3 * static_cast<size_t>(nodes), 0.0) {}
};
