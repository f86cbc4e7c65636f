// Internal force kernels of the element families on a device slice and the
// index that adds their contributions node by node without atomics.
//
// Every (element, node) pair owns one force slot: point l of an element
// owns the slots of nodes K l .. K l + K - 1 (K the smallest count with
// K P >= the element's nodes; slots past the last node stay empty). At
// set-up the slots are sorted by node (a stable sort, so a node's slots keep
// the order of the elements), and every step one thread per node sums its
// run of slots in that fixed order: the forces are the same bits whatever
// the thread count.
//
// Layouts (n points): the stress in the current frame six values a point;
// the gradients of the natural coordinates component-major (c 3 values, c =
// 3 for hexahedra and the linear prism, 4 for the tetrahedra and the
// quadratic and cubic prisms); the shape derivative table at (node P +
// point) c + coordinate. Node numbers are 1-based in the connectivity and
// 0-based in the slot keys; an empty slot has the key node_count.
#pragma once

#include <cstdint>

#include "platform/device_api.h"

// Force slots per point of a family (1..9), 0 outside.
inline constexpr uint32_t force_slots_per_point(int32_t family) {
  constexpr uint32_t slots[10] = {0, 4, 1, 3, 1, 2, 1, 1, 2, 2};
  return family >= 1 && family <= 9 ? slots[family] : 0;
}

// The contribution of slot (e, j): -sum over the element's points of V
// sigma grad N_j, written at its sorted position; zero for a failed or
// rigid element and for an empty slot. The tetrahedra and the quadratic and
// cubic prisms run the node loop in single precision, the others in
// double. The block size follows the device's grid limit. A family code
// outside 1..9 launches nothing.
void launch_compute_forces(const int32_t* elem_fail, const int32_t* elem_rigid, const int32_t* elem_nodes,
                           const double* ip_volume, const double* stress, const double* gradients,
                           const double* shape_table, double* slot_force, const uint32_t* slot_pos,
                           uint32_t ips_per_element, uint32_t nodes_per_element, uint64_t node_count,
                           uint64_t ip_count, uint64_t slot_count, int32_t family, cudaStream_t stream);

// node_forces[3k + c] += the sum of node k's slots, in sorted order.
void launch_sum_forces(const uint32_t* node_start, const uint32_t* node_end, const uint32_t* slot_key,
                       const double* slot_force, double* node_forces, uint64_t node_count, cudaStream_t stream);

// The key (0-based node, or node_count when empty) and the own index of
// every slot. Waits for the device.
void launch_key_index(const int32_t* elem_nodes, uint32_t* slot_key, uint32_t* slot_index, uint64_t node_count,
                      uint64_t ip_count, int32_t family);

// From the sorted keys and indices: each key's run [start, end) and the
// sorted position of every slot. Waits for the device.
void launch_find_node_start(uint32_t* node_start, uint32_t* node_end, const uint32_t* slot_key,
                            const uint32_t* slot_index, uint32_t* slot_pos, uint64_t slot_count);
