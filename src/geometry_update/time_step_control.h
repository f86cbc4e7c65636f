// The critical time step control: the step of the coming time advance from
// the critical step of every solid element and the limits other areas
// leave, with erosion of elements whose step fell below their part's
// erosion step, conventional mass scaling towards the minimum step, the
// per-part records of the smallest step, the dropping-step warning, the
// rows of "dt.out" and, at time zero, the list of the 20 smallest steps.
#pragma once

#include <cstdint>
#include <string>

// The step rule: the size of the coming step, which the time loop makes
// the clock's step (the clock itself is not written here). Stops timer 8
// (started by update_element_sizes).
double compute_time_step();

// Critical step, erosion and mass-scaling factor of every element of one
// family; smallest (step, element, family) is updated in place.
void family_time_step(int32_t family, double& smallest, int32_t& smallest_element,
                      int32_t& smallest_family);

// Critical step of an element before damping: sqrt(1 + 0.9 beta) h / c with
// c = sqrt((1.333333 G + min(2, max(1, 0.2 K / G)) K) / rho).
double element_critical_step(double h, double shear, double bulk, double density, double beta);
// The dilatational wave speed c of that step.
double element_wave_speed(double shear, double bulk, double density);

// The step of one element from its size h, its stiffness record w (six
// words) and its density, with the viscous terms; before the scale factor.
double element_step_of(double h, const double* w, double density, double beta);
// The same for element (1-based) of a family from its segments, with the
// size of the rule and the material's moduli while the step has not yet
// written the element's; 1e20 for a failed or rigid element.
double element_stable_step(int32_t element, int32_t family);

// Added nodal masses of conventional mass scaling, rebuilt every step.
void apply_mass_scaling();

// Lumping weights of the added mass over the nodes of an element.
double mass_scaling_weight(int32_t family, int32_t local_node);

void track_smallest_time_steps(int32_t element, int32_t family, double step);
// "[ ELEMENTS WITH SMALLEST CRITICAL TIME STEPS ]" in the run report.
void smallest_time_steps_report();
// One 30-character line of that section.
std::string smallest_time_step_line(int32_t id, double step);

// One "dt.out" row (without the line end).
std::string dt_history_row(const double values[9], int32_t element_id, int32_t calls, double clock);
