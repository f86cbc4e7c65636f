#include "elements/element_phases.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "elements/bulk_viscosity.h"
#include "elements/element_erosion.h"
#include "elements/element_kernels.h"
#include "elements/force_gather.h"
#include "elements/ip_tables.h"
#include "gpu/gpu_element_data.h"
#include "gpu/gpu_solver.h"
#include "materials/material_state.h"
#include "state/setup_counts.h"
#include "nodes/damping.h"
#include "state/run_control.h"
#include "state/timers.h"

namespace {

using element_kernels::phase_segments;

// The kinematics of the devices: the host receives the point volumes, the
// strain increments and the failure flags (the cubic hexahedra's sizes
// too), then the total strains and rotations its stress update and outputs
// read, and the deformation gradients or stretches that some materials
// read. An element the devices failed (negative volume, a strain increment
// beyond bounds) is reported as the host reports it.
void device_kinematics() {
  for (int32_t f : element_phase_order) {
    if (element_count[f] <= 0) continue;
    const element_kernels::PhaseSegments& s = phase_segments[f];
    int32_t* fail = ia + *s.fail;
    gpu_element_kinematics(f, fail, &ra[ip_node_coord], ra + *s.esize, ra + *s.dxi_dx, ra + *s.volume,
                           ra + *s.deps, nullptr);
    for (int32_t code : {erosion_negative_volume, erosion_strain_increment}) {
      uint8_t* marks = erosion_mark_row(f);
      bool any = false;
      for (int32_t e = 0; e < element_count[f]; ++e) {
        if (fail[e] != code) continue;
        fail[e] = 0;
        marks[e] = 1;
        any = true;
      }
      if (any) report_marked_erosions(f, code);
    }
    gpu_get_element_array(f, gpu_array_strain, ra + *s.strain);
    gpu_get_element_array(f, gpu_array_rotation, ra + *s.rmat);
    if (gpu_fetch_fmat != 0) gpu_get_element_array(f, gpu_array_defgrad, ra + *s.fmat);
    if (gpu_fetch_umat != 0) gpu_get_element_array(f, gpu_array_stretch, ra + *s.umat);
  }
}

// The terms and works of the default bulk viscosity that the devices form,
// one family at a time; grown once to the largest family.
std::vector<double> bulk_terms, bulk_works;
// The devices hold the points' last pressures from their first force job
// on; before it they take the host's (zero, or a dump's).
bool bulk_pressures_sent = false;

// The forces of the devices, gathered into the nodal forces (which restart
// from them). The devices form the default bulk viscosity of the step in
// their force jobs, from the host's terms of each element; its work is
// booked here into the parts, as the host's own update does.
void device_internal_forces() {
  gpu_clear_forces();
  for (int32_t f : element_phase_order) {
    const int32_t count = element_count[f];
    if (count <= 0) continue;
    const element_kernels::PhaseSegments& s = phase_segments[f];
    if (bulk_terms.size() < 3 * static_cast<size_t>(count)) bulk_terms.resize(3 * static_cast<size_t>(count));
    if (bulk_works.size() < static_cast<size_t>(count)) bulk_works.resize(static_cast<size_t>(count));
    // A slice whose elements are all rigid runs no force job: its works
    // stay 0.
    std::fill(bulk_works.begin(), bulk_works.begin() + count, 0.0);
    DeviceBulkViscosity bulk;
    if (family_bulk_viscosity_terms(f, bulk_terms.data())) {
      bulk.terms = bulk_terms.data();
      bulk.q = bulk_viscosity_pressures_to_fill(f);
      bulk.work = bulk_works.data();
      bulk.send_q = bulk_pressures_sent ? 0 : 1;
      bulk.after_start = bulk_viscosity_after_start() ? 1 : 0;
    }
    gpu_element_forces(f, ra + *s.stress, ra + *s.strain, ra + *s.fmat, ra + *s.rmat, nullptr, sim_time, time_step,
                       bulk);
    if (bulk.terms != nullptr) book_family_bulk_viscosity_work(f, bulk_works.data());
  }
  bulk_pressures_sent = true;
  double damping = 0.0;
  if (n_nodes > 0) gpu_gather_forces(&ra[ip_node_force], &damping);
}

// Set by the host kinematics, which has done the strains too; cleared by the
// strains_and_rotations that follows it.
bool strains_done_with_kinematics = false;

}  // namespace

bool device_element_phases() {
  if (gpu_element_processing == 0) return false;
  if (!gpu_solver_exists()) {
    // The devices were to hold the element state: without them the phases
    // would compute nothing.
    if (progress_display == 1) clear_progress_line();
    std::printf(" Error: element processing on the GPU was asked for, but the run has no GPU solver\n");
    exit_program(1);
  }
  return true;
}

void element_kinematics_cpu() {
  timer_start(timer_strains_rotations);
  if (device_element_phases()) {
    realize_identity_point_matrices();
    realize_reference_deformation_gradients();
    device_kinematics();
    return;
  }
  element_kinematics_and_strains();
  strains_done_with_kinematics = true;
}

void strains_and_rotations() {
  ++strain_pass_count;
  // On the devices the kinematics job has done this phase's work, on the
  // host the one-pass kinematics.
  if (!device_element_phases() && !strains_done_with_kinematics)
    for (int32_t f : element_phase_order) family_strains_and_rotations(f);
  strains_done_with_kinematics = false;
  timer_stop(timer_strains_rotations);
}

void internal_forces() {
  // Stiffness damping adds its stress to the points for the force kernels
  // and takes it out again afterwards; it runs outside the internal-force
  // timer and is timed with the external forces (as the damping forces).
  stiffness_damping_stress(1);
  timer_start(timer_internal_forces);
  if (device_element_phases()) {
    device_internal_forces();
  } else {
    // The default bulk viscosity of the step, which the kernels take off
    // the points' mean stresses.
    bulk_viscosity_update();
    // The nodal forces restart from zero in the gather, in parallel.
    for (int32_t f : element_phase_order) family_internal_forces(f);
    if (n_nodes > 0) {
      ensure_force_gather_lists();
      gather_element_forces(true);
    }
  }
  timer_stop(timer_internal_forces);
  stiffness_damping_stress(2);
  stiffness_damping_update();
}

void setup_element_reference_state() {
  fill_ip_tables();
  for (int32_t f : element_phase_order) family_kinematics(f, KinematicsSource::reference);
}
