// The accelerations of selective mass scaling: M a = f solved per direction
// by conjugate gradients on the stored scaled matrix S = P M P (r = P f,
// a = P x), or prepared for and taken back from the device solve.
#pragma once

#include <cstdint>

// Free flag (1 free, 0 fixed) of a boundary code 1..7 in direction 1..3;
// code 0 and unknown codes leave every direction free.
int32_t sms_boundary_table(int32_t code, int32_t direction);

// Iterations of the last host solve per direction (0 for an unloaded or
// fully fixed direction).
inline int32_t sms_last_iterations[3] = {0, 0, 0};

// The iteration limit; reaching it prints "Warning: Slow convergence in SMS"
// once for the direction and keeps the last iterate.
inline constexpr int32_t sms_iteration_limit = 200;

// Host solve in the host storage form (upper triangle, halved diagonal,
// 1-based). acc and f hold three values per node; bc three flags per node,
// refreshed here from the boundary codes and the rigid bodies; d, r, q are
// n-value work vectors. A direction stops early where d.q is not positive
// (a singular free part, such as free nodes without mass), keeping its
// iterate.
void sms_solve(int32_t n, int32_t directions, const int32_t* row, const int32_t* col, const float* val,
               const double* p, double* acc, int32_t* bc, const double* f, double* d, double* r, double* q,
               const int32_t* node_bc, const int32_t* rigid_ptr, const int32_t* rigid_node,
               int32_t rigid_count, double tolerance);

// Device form: boundary flags and the scaled right-hand side in the new
// numbering (reorder holds per node its new index and the node of each new
// index).
void sms_gpu_prepare(int32_t n, const double* f, double* sms_force, int32_t* bc, const int32_t* reorder,
                     const int32_t* node_bc, const double* p, const int32_t* rigid_ptr,
                     const int32_t* rigid_node, int32_t rigid_count);
// The device solution back to the model numbering, scaled by p.
void sms_gpu_finish(int32_t n, double* acc, const double* p, const double* sms_acc, const int32_t* reorder);

// The symmetric product q = S x of the stored form (both forms), for tests
// and the device stand-in: device 0 the host form, 1 the 0-based device form.
void sms_matrix_product(int32_t n, const int32_t* row, const int32_t* col, const float* val, int32_t device,
                        const double* x, double* q);

// The accelerations phase of a step with the matrix in force: the host solve
// on the model's segments (own work vectors), or the device path.
void sms_accelerations(const double* force);
