// Entry of the GPU solver that the rest of the solver calls on a fatal stop.
#pragma once

// Shuts the GPU solver down (worker threads, device memory) when one exists;
// does nothing otherwise. Called right before every fatal exit so that the
// devices are released cleanly.
void gpu_solver_destroy();
