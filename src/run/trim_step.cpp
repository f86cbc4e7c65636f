#include "run/trim_step.h"

#include <algorithm>
#include <iterator>

#include "database/element_families.h"
#include "database/element_queries.h"
#include "database/gpu_element_state.h"
#include "database/element_relations.h"
#include "database/integration_point_state.h"
#include "database/work_arrays.h"
#include "elements/element_erosion.h"
#include "elements/element_kernels.h"
#include "elements/reference_reset.h"
#include "geometry_update/exterior_surface.h"
#include "geometry_update/face_geometry.h"
#include "gpu/gpu_element_data.h"
#include "gpu/gpu_solver.h"
#include "model/mesh/nodal_masses.h"
#include "mesh_edit/trim_mesh.h"
#include "model/parts/part_tables.h"
#include "output/part_output.h"
#include "run/contact_threads.h"
#include "state/family_codes.h"
#include "state/setup_counts.h"
#include "state/energy_terms.h"
#include "state/physics_counts.h"
#include "state/step_state.h"
#include "state/timers.h"

namespace {

void reset_geometry(int32_t element, int32_t family, double& ratio) {
  if (family == family_hexc) {
    hexc_reset_geometry(element, ratio);
    ia[ip_hexc_inifmat_flg + element - 1] = 1;
  } else if (family == family_pric) {
    pric_reset_geometry(element, ratio);
    ia[ip_pric_inifmat_flg + element - 1] = 1;
  }
}

int64_t* const strain_increments[10] = {nullptr,      &ip_tetl_deps, &ip_hexl_deps, &ip_tetq_deps, &ip_hexq_deps,
                                        &ip_tetc_deps, &ip_hexc_deps, &ip_pril_deps, &ip_priq_deps, &ip_pric_deps};

double step_work(int32_t element, int32_t family) {
  if (!is_solid_family(family)) return 0.0;
  const FamilySegments& seg = family_segments[family];
  double work = 0.0;
  for (int32_t ip = 1; ip <= points_per_element[family]; ++ip) {
    const double* s = ra + point_entry(*seg.stress, family, element, ip, 6, 1);
    const double* d = ra + point_entry(*strain_increments[family], family, element, ip, 6, 1);
    double w = 0.0;
    for (int c = 0; c < 6; ++c) w += s[c] * d[c];
    work += 0.5 * w * ra[point_entry(*seg.volume, family, element, ip, 1, 1)];
  }
  return work;
}

// A share of the element's mass leaves the model: its lumped nodal shares
// come off the nodal masses (with the kinetic energy they carry, booked as
// removed energy), and the element's mass falls with them, so the part
// sums and the motion hold the material that is left. A node that keeps no
// mass at all (it belonged only to removed elements) stops where it is.
void take_mass(int32_t element, int32_t family, double share) {
  if (!is_solid_family(family) || share <= 0.0) return;
  double nodal[64], added[64];
  int32_t nodes[64];
  element_nodal_masses(element, family, nodal, added);
  ELEMENT_NODES(&element, &family, nodes);
  double kinetic = 0.0;
  for (int32_t i = 0; i < nodes_per_element[family]; ++i) {
    const int64_t n = nodes[i] - 1;
    double& m = ra[ip_node_mass + n];
    double* v = ra + ip_node_velo + 3 * n;
    const double dm = share * nodal[i];
    kinetic += 0.5 * dm * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    const double before = m;
    m -= dm;
    if (m <= 1e-9 * before) {
      m = 0.0;
      for (int d = 0; d < 3; ++d) v[d] = ra[ip_node_acc + 3 * n + d] = 0.0;
    }
  }
  ra[*family_segments[family].mass + element - 1] *= 1.0 - share;
  energy_terms.deactivated_energy += kinetic;
}

// The element's stored elastic energy leaves the model with it: taken off
// its part's internal energy and booked as removed energy in the balance
// of "energy.out"; so does its mass with its kinetic energy (take_mass),
// since the trim cuts the material off. The stress update books the work of
// a step in two halves, the
// second (1/2 sigma_new : deps x volume) against the forces the step is about
// to apply; a removed element's forces never reach the nodes, so that half
// is taken off its removed energy. Listed with code 6 (programmed
// deactivation).
void remove_element(int32_t element, int32_t family, double work) {
  const double elastic = element_elastic_energy(element, family);
  ra[ip_part_rdata + int64_t{part_rdata_width} * (element_part(element, family) - 1) + part_slot_internal_energy - 1] -=
      elastic;
  energy_terms.deactivated_energy += elastic - work;
  take_mass(element, family, 1.0);
  report_element_erosion(element, family, erosion_deactivation);
}

void remove_share(int32_t element, int32_t family, double share, double elastic, double work) {
  ra[ip_part_rdata + int64_t{part_rdata_width} * (element_part(element, family) - 1) + part_slot_internal_energy - 1] -=
      share * elastic;
  energy_terms.deactivated_energy += share * (elastic - work);
  take_mass(element, family, share);
}

// With element processing on the devices the step's force job reads the
// current gradients and volumes of the step's kinematics, which the host
// holds only in part (the volumes): the re-geometry of a cut element must
// reach them, as it reaches the host's force kernels in a host run.
void fetch_device_geometry() {
  if (gpu_element_processing == 0 || !gpu_solver_exists()) return;
  for (int32_t f = 1; f <= 9; ++f)
    if (element_count[f] > 0)
      gpu_get_element_array(f, gpu_array_current_gradients, ra + *element_kernels::phase_segments[f].dxi_dx);
}

// The volumes go back with the element state.
void send_device_geometry() {
  if (gpu_element_processing == 0 || !gpu_solver_exists()) return;
  for (int32_t f = 1; f <= 9; ++f)
    if (element_count[f] > 0)
      gpu_set_element_array(f, gpu_array_current_gradients, ra + *element_kernels::phase_segments[f].dxi_dx);
}

void surface_changed() {
  surface_rebuild_state = 1;
  erosion_pending = 1;
  rebuild_exterior_surface();
  update_node_normals();
}

}  // namespace

void trim_mesh_step() {
  if (trim_count == 0 || !trim_line_due()) return;
  // The contact threads of the step read the coordinates the trim is about
  // to move: they finish first. Their time is counted here; the loop's own
  // join then finds them done and adds nothing more.
  wait_worker_threads(legacy_contact_count, contact_count);
  std::fill(std::begin(contact_thread_times), std::end(contact_thread_times), 0.0f);
  // The re-geometry of a cubic element stores its new reference as an
  // initial deformation gradient: the room for them is made before the trim,
  // which keeps starts across its calls.
  initial_f_room(family_hexc);
  initial_f_room(family_pric);
  timer_start(timer_geometry_functions);
  // The trim reads and rewrites element state the devices hold.
  fetch_device_element_state();
  fetch_device_geometry();
  trim_mesh(TrimServices{hexc_volume_ratio, reset_geometry, step_work, remove_element,
                         element_elastic_energy, remove_share, surface_changed});
  send_device_element_state();
  send_device_geometry();
  timer_stop(timer_geometry_functions);
}
