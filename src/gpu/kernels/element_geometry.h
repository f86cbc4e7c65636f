// Geometry kernels of the element families on a device slice: the Jacobian
// of every integration point from the current node coordinates, its inverse
// and the point volume (with the host's collapse branches), the deformation
// gradient, and the element size of cubic hexahedra.
//
// Layouts (n points, component c of point i at c n + i): Jacobian 9 or 12
// values, component 3a + b = dx_b/dxi_a summed over the nodes (a over the
// family's natural coordinates); inverse 9 values (3b + a = dxi_a/dx_b) or 12
// (4b + a = dL_a/dx_b, the first the negative sum of the independent ones);
// deformation gradient 9 values in column order. Node numbers are 1-based,
// three coordinates a node. Family codes 1..9 (tetl, hexl, tetq, hexq, tetc,
// hexc, pril, priq, pric).
//
// A point whose volume w det J is not positive collapses as on the host,
// failing its element with code 5: tetl (det <= 0) writes nothing; tetq
// (below 0.001 of its initial volume) takes that floor and zero gradients,
// and the element's points are rescaled to keep its raw volume; tetc takes
// zero gradients and F = I, volume kept; the other families 1e-12 of the
// initial volume, zero gradients and F = F0 (I without one); hexc leaves F
// and is not failed at time 0. The sign of the prisms' volume is carried by
// the host's (negative) weights. Rigid elements are left untouched, and
// their F is the identity.
#pragma once

#include <cstdint>

#include "platform/device_api.h"

void launch_dx_dxi(const int32_t* elem_fail, const int32_t* elem_rigid, double* jacobian, const double* shape_table,
                   const int32_t* elem_nodes, const double* node_coords, uint64_t element_count,
                   uint32_t nodes_per_element, uint32_t ips_per_element, int32_t family, cudaStream_t stream);

// The weights (ips_per_element of them, the host's point volume factors) go
// to the device's constant block before the launch.
void launch_inverse(int32_t* elem_fail, const int32_t* elem_rigid, const double* jacobian, double* jacobian_inv,
                    double* ip_volume, const double* ip_volume0, const double* host_weights,
                    uint32_t ips_per_element, uint64_t ip_count, int32_t family, bool time_zero,
                    cudaStream_t stream);

// F = (dx/dxi)(dxi/dX), times F0 while defgrad0_active.
void launch_f_matrix(const int32_t* elem_fail, const int32_t* elem_rigid, const double* jacobian,
                     const double* jacobian_inv, const double* jacobian0_inv, const double* defgrad0,
                     double* defgrad, uint32_t ips_per_element, uint64_t ip_count, bool defgrad0_active,
                     int32_t family, cudaStream_t stream);

// Cubic hexahedra (family 6) only: 1.4 / sqrt of the largest of 1e-20 and
// the points' sum of squared gradients over (d_a + 1) d3.
void launch_elem_size(const int32_t* elem_fail, const int32_t* elem_rigid, const double* jacobian_inv,
                      double* elem_size, const double* size_data, uint32_t ips_per_element, uint64_t ip_count,
                      int32_t family, cudaStream_t stream);
