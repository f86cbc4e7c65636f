#include "elements/element_phases.h"

#include <cstdio>

#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "elements/bulk_viscosity.h"
#include "elements/force_gather.h"
#include "elements/ip_tables.h"
#include "state/setup_counts.h"
#include "nodes/damping.h"
#include "state/run_control.h"
#include "state/timers.h"

namespace {

void require_host_path() {
  if (gpu_element_processing != 0) stop_not_available("element processing on the GPU");
}

}  // namespace

void element_kinematics_cpu() {
  timer_start(timer_strains_rotations);
  require_host_path();
  for (int32_t f : element_phase_order) family_kinematics(f, KinematicsSource::current);
}

void strains_and_rotations() {
  ++strain_pass_count;
  require_host_path();
  for (int32_t f : element_phase_order) family_strains_and_rotations(f);
  timer_stop(timer_strains_rotations);
}

void internal_forces() {
  require_host_path();
  // Stiffness damping adds its stress to the points for the force kernels
  // and takes it out again afterwards; it runs outside the internal-force
  // timer and is timed with the external forces (as the damping forces).
  stiffness_damping_stress(1);
  timer_start(timer_internal_forces);
  // The default bulk viscosity of the step, which the kernels take off the
  // points' mean stresses.
  bulk_viscosity_update();
  // The nodal forces restart from zero in the gather, in parallel.
  for (int32_t f : element_phase_order) family_internal_forces(f);
  if (n_nodes > 0) {
    ensure_force_gather_lists();
    gather_element_forces(true);
  }
  timer_stop(timer_internal_forces);
  stiffness_damping_stress(2);
  stiffness_damping_update();
}

void setup_element_reference_state() {
  fill_ip_tables();
  for (int32_t f : element_phase_order) family_kinematics(f, KinematicsSource::reference);
}
