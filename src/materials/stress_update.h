// The stress-update phase of every time step: for each solid family in code
// order (tetl, hexl, tetq, hexq, tetc, hexc, pril, priq, pric) the erosion
// checks of each group's part, the energy bookkeeping, the material model of
// every live element at every integration point, the element failure rule,
// the equation-of-state pressure and the element stiffness values.
//
// The element loops run on all cores. Each thread evaluates curves with its
// own evaluation context and field-value row; erosion reports and fatal
// stops of the loop are deferred to after it and made in element order, and
// the part energy is summed in element order, so that results and reports do
// not depend on the number of threads.
#pragma once

#include <cstdint>

// The phase: all families, under the stress-update timer.
void stress_update_cpu();

// The update of one family (code 1..9), group by group.
void material_update_dispatch(int32_t family);

// Whether the update of a material type reads the points' deformation
// gradients F (the step keeps F in memory only for such materials and other
// readers: model/setup/point_table_readers.h). A type added to the update
// that reads F is named here.
bool material_type_reads_f(int32_t type);

// Strain contrast of a cubic hexahedron between its first and last eight
// points (the metal model's damage amplification): min(scale x 0.125 x
// |A - B| / max(1e-6, |A + B|), cap), A and B the summed strains.
double hexc_strain_contrast(const double* strain, double scale, double cap);
