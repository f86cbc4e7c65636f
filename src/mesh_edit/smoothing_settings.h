// Per-node settings of the surface set-up, built by smooth_mesh from the
// *SMOOTH_MESH entries and the parts' smoothing angles and read by the edge
// curving and the edge-end normals. Node k's entries are at index k - 1
// (three per node for the axis).
//
// A table is either empty or holds every node: it is made only when
// something sets a value in it, and an empty one gives every node the
// default below. A model without *SMOOTH_MESH entries and without generated
// higher-order nodes (nothing to curve) so needs no per-node room at all,
// which on a large mesh spares mapping and filling tens of megabytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SmoothingSettings {
  // Defaults of a node that no entry selects (the angle limit of such a
  // node comes from its parts: smooth_mesh fills that table whenever a node
  // can be curved; an empty one curves nothing).
  static constexpr int32_t default_interior_mark = 0;
  static constexpr double default_angle_limit = 0.0;
  static constexpr double default_max_edge_length = 1e20;
  static constexpr int32_t default_balancing = 1;

  std::vector<int32_t> interior_mark;    // 1: selected by an entry with Interior = 1
  std::vector<double> angle_limit;       // radians
  std::vector<double> max_edge_length;   // smallest limit of the entries selecting it
  std::vector<int32_t> balancing;        // smallest balancing flag (0 enables balancing)
  std::vector<double> axis;              // first axis of the entry's coordinate system

  int32_t interior_mark_at(int32_t node) const {
    return interior_mark.empty() ? default_interior_mark : interior_mark[index(node)];
  }
  double angle_limit_at(int32_t node) const {
    return angle_limit.empty() ? default_angle_limit : angle_limit[index(node)];
  }
  double max_edge_length_at(int32_t node) const {
    return max_edge_length.empty() ? default_max_edge_length : max_edge_length[index(node)];
  }
  int32_t balancing_at(int32_t node) const {
    return balancing.empty() ? default_balancing : balancing[index(node)];
  }
  // Component i (0..2) of the node's axis; 0 without one.
  double axis_at(int32_t node, int32_t i) const {
    return axis.empty() ? 0.0 : axis[3 * index(node) + static_cast<size_t>(i)];
  }

 private:
  static size_t index(int32_t node) { return static_cast<size_t>(node - 1); }
};
