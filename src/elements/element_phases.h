// The element work of a time step over the nine solid families, on the host:
//
//   element_kinematics_cpu  point volumes, coordinate gradients, F
//   strains_and_rotations   F = R U, strain increments, total strains
//   (stress update of the material area)
//   internal_forces         nodal forces from the point stresses
//
// Each phase runs one kernel per family in the order tetl, tetq, tetc, hexl,
// hexq, hexc, pril, priq, pric. A kernel is one template per phase,
// instantiated per family (element_kernels.h); the element loops run on all
// cores (OpenMP). Every element writes only its own point values and its own
// rows of element forces; the nodal forces are then gathered node by node
// through the force gather lists in a fixed order, so the results do not
// depend on the number of threads.
//
// Element, point and node indices in the segments are 1-based; the layouts
// are those of the per-family segments (element_kernels.h for the gradient
// layouts).
#pragma once

#include <cstdint>

#include "database/integration_point_state.h"

// Family codes in the order the phases call the family kernels.
inline constexpr int32_t element_phase_order[9] = {1, 3, 5, 2, 4, 6, 7, 8, 9};

// Calls of strains_and_rotations; the time loop sets 10 before the first
// step and the restart dump keeps it.
inline int32_t strain_pass_count = 0;

// 1 when a damping definition with stiffness damping exists.
inline int32_t stiffness_damping_on = 0;

// Which configuration a kinematics call measures. current: ip_node_coord,
// into dxi_dx and volume, F against dxi_dy. reference (model set-up, before
// the first step): ip_node_ini_coord, with dxi_dy standing for both gradient
// arrays and volume for both volume arrays, which fills the reference
// gradients and the initial point volumes.
enum class KinematicsSource { current, reference };

void family_kinematics(int32_t family, KinematicsSource source);

// The reference call leaves the deformation gradient F of an element whose
// points all take the ordinary branch, without an initial F, to its first
// reader: such an F is the reference gradients times their inverse (about
// the identity), and a run that ends after its set-up never needs it. Every
// reader and writer of F, of the initial F or of the reference gradients
// calls realize first, which writes those F exactly as the reference call
// would have.
// The flag reference_f_pending lives with the point state it guards
// (database/integration_point_state.h).
void realize_reference_deformation_gradients();
void family_strains_and_rotations(int32_t family);
// Writes the family's element force rows (force_gather.h); the nodal forces
// follow from gather_element_forces.
void family_internal_forces(int32_t family);

// With element processing on the devices (a GPU solver with the element
// switch on) the three phases drive the devices' element jobs: kinematics
// and forces run there, the stress update stays with the host (or with the
// devices when their material units take it).
bool device_element_phases();

// On the host, element_kinematics_cpu does the strains and rotations of the
// step as well, in one pass over the elements (element_kinematics_and_strains),
// and the strains_and_rotations that follows it only counts the pass and
// stops the timer. A strains_and_rotations without that kinematics before it
// runs its own kernels.
void element_kinematics_cpu();
void strains_and_rotations();
void internal_forces();

// Kinematics, then strains and rotations, of every host family in one loop
// per family: the values and erosion reports of the two phases called one
// after the other.
void element_kinematics_and_strains();

// Whether the run's steps take the element work in one pass
// (element_pass): decided before the first step of a run and of a continued
// run (model/setup/point_table_readers.h), where nothing runs between the
// element phases that would read or change what the pass has not yet
// written: only the families whose forces may take the gradients of the
// step's kinematics (hexl, hexq, priq), no devices, thermal loads,
// activation, specimen fit, trim, stiffness damping, erosion into
// particles, splitting, user, script or explosive materials.
inline bool element_pass_in_one_loop = false;

// The element work of a step in one pass over each family's elements: the
// kinematics and strains, the material update with its equation-of-state
// volume work, the bulk viscosity and the element forces, then the reports
// and sums of the separate phases in their order, and the force gather.
// The same values, reports and sums as element_kinematics_cpu,
// strains_and_rotations, stress_update_cpu and internal_forces in turn.
void element_pass();

// Model set-up's part: the nine table routines, then the nine kinematics
// kernels on the reference configuration.
void setup_element_reference_state();
