// Entry of the GPU solver that the rest of the solver calls on a fatal stop.
#pragma once

// Shuts the GPU solver down (worker threads, device memory) when one exists;
// does nothing otherwise. Called right before every fatal exit so that the
// devices are released cleanly.
void gpu_solver_destroy();

#include <cstdint>

// The conjugate-gradient solve of selective mass scaling on the devices:
// solves the device copy of the scaled matrix for acc (three values per node
// in the device numbering) with the right-hand side force and the free
// flags bc. This build has no GPU solver: the call stops the run.
void gpu_cg_solve(double* acc, const double* force, const int32_t* bc);

// Hands the changed values of the selective mass matrix to the device copy.
// This build has no GPU solver: the call stops the run.
void gpu_cg_copy(const float* values);
