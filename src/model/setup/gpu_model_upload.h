// The hand-over of the finished model to the GPU solver, and the check of
// the material types whose stress update the devices can run.
#pragma once

#include <cstdint>

// Some solid element has material type 40 (set by the material check).
inline int32_t material_type40_used = 0;

// Whether the devices have a unit of the stress update for a material
// type. Null: the row of the type in the units' dispatch table decides
// (and the material's damage type, for a unit with one kernel instance a
// damage type); a test may install a table of its own here.
inline bool (*gpu_material_unit_available)(int32_t material_type) = nullptr;

// Whether the stress update of the solid elements can run on the devices
// (gpu_run) and which arrays the host stress update must fetch back first
// (gpu_fetch_fmat, gpu_fetch_umat); also material_type40_used.
void classify_gpu_materials();

// Creates the GPU components of the model (element families with elements
// when element processing runs on the devices; the conjugate gradient of
// selective mass scaling when time integration does), lets the solver plan
// and allocate its device memory, and copies the initial element state.
// Every call is a no-op without a solver; a pre-processing run hands
// nothing over. Called once, after the model is complete and its segments
// are in their final places.
void gpu_model_upload();

// Before device jobs: a segment handed over whose start has moved since
// (a growth earlier in its work array moves it) stops the run, naming it:
// the devices would read and write released storage.
void check_gpu_segments();

// The *CONTACT surfaces to the GPU solver's contact component (contact on
// the devices): polygons, points and the face table.
void hand_over_contact();
