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
#include <vector>

#include "numerics/curves/curve_table.h"
#include "state/expression_state.h"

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

// What each thread of an element loop that runs material updates holds for
// the loop: its own evaluation context and field-value row, and a damage
// stop deferred to the reports after the loop.
class MaterialThread {
 public:
  MaterialThread();
  ~MaterialThread();
  MaterialThread(const MaterialThread&) = delete;
  MaterialThread& operator=(const MaterialThread&) = delete;

 private:
  EvaluationContext context_;
  EvaluationContextScope context_scope_;
  std::vector<double> fields_;
  FieldValueRowScope field_scope_;
};

// The update of one family for an element pass that runs it element by
// element among its other work (elements/element_pass.cpp): prepare looks up
// the groups; material_pass_element runs element e (1-based) of a group on
// a thread that holds a MaterialThread, with the equation-of-state volume
// work of its points left to the caller, and returns the flag the element
// has once the reports are made (failed_in_step: reported as failed earlier
// in the step, its flag then reads 1); finish makes the reports, stops and
// part sums of every group in element order, as material_update_dispatch.
void material_pass_prepare(int32_t family);
int32_t material_pass_element(int32_t family, int32_t group, int32_t e, bool failed_in_step);
void material_pass_finish(int32_t family);

// Whether the update of a material type may run in that pass: not the user
// and script materials (one thread, element order) nor the explosive (its
// stop is one record for the whole update).
bool material_type_in_element_pass(int32_t type);
