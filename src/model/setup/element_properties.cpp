// The element properties of the set-up that come from the mesh itself: the
// overlapping-elements check, the identity start of the point matrices, the
// reference geometry of every integration point and the element masses with
// the quality check.
#include "elements/element_phases.h"
#include "model/mesh/element_masses.h"
#include "model/mesh/overlap_check.h"
#include "elements/element_kernels.h"
#include "model/mesh/point_matrices.h"
#include "model/setup/setup_phases.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "run/run_control.h"

using element_kernels::phase_segments;

// Phase 36 (its mesh share, before the sets and initial states): duplicated
// elements stop the run; every point starts from the identity; the
// kinematics on the initial coordinates give each point its reference
// gradients and volume, which become the initial point volumes.
void setup_element_reference_geometry() {
  check_overlapping_elements();
  set_identity_point_matrices();
  setup_element_reference_state();
  for (const int32_t f : element_phase_order) {
    const int64_t points = int64_t{element_count[f]} * points_per_element[f];
    const double* volume = ra + *phase_segments[f].volume;
    double* inivol = ra + *phase_segments[f].inivol;
    for (int64_t p = 0; p < points; ++p) inivol[p] = volume[p];
  }
}

// Phase 37 (its mesh share, before the part data report): element and
// nodal masses, nodal radii and the element quality check.
void setup_element_masses() { element_masses_and_quality_check(); }
