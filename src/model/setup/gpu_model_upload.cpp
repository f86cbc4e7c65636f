#include "model/setup/gpu_model_upload.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "database/element_families.h"
#include "database/element_relations.h"
#include "database/face_queries.h"
#include "database/gpu_element_state.h"
#include "database/history_tables.h"
#include "database/integration_point_state.h"
#include "database/model_counts.h"
#include "database/segment_room.h"
#include "database/work_arrays.h"
#include "elements/element_kernels.h"
#include "elements/element_phases.h"
#include "elements/ip_tables.h"
#include "gpu/contact_component.h"
#include "gpu/gpu_element_data.h"
#include "gpu/gpu_solver.h"
#include "gpu/kernels/material_test_elastic.h"
#include "gpu/material_units.h"
#include "materials/device/material_device_units.h"
#include "materials/material_state.h"
#include "model/mesh/element_layout.h"
#include "model/parts/part_tables.h"
#include "model/run_controls.h"
#include "numerics/curves/curve_table.h"
#include "particles/particle_step_gpu.h"
#include "sms/sms_matrix.h"
#include "state/family_codes.h"
#include "state/material_type_codes.h"
#include "state/mesh_counts.h"
#include "state/particle_counts.h"
#include "state/contact_state.h"
#include "state/run_control.h"
#include "state/setup_counts.h"
#include "state/split_counts.h"

namespace {

// The family codes in the order the devices keep the families.
constexpr int32_t gpu_family_order[9] = {1, 2, 7, 3, 4, 8, 5, 6, 9};

// The segments of a family that the hand-over names, with their names for
// the moved-segment check.
struct UploadSegments {
  int64_t *node, *dxi_dy, *ini_fmat, *inivol, *umat, *stress, *strain, *size_sf, *esize, *stiffness, *history,
      *damp_data, *damp_stress, *pid, *lochis, *rmat, *eint;
};

#define KESTOVA_UPLOAD_SEGMENTS(f)                                                                           \
  UploadSegments {                                                                                          \
    &ip_##f##_node, &ip_##f##_dxi_dy, &ip_##f##_ini_fmat, &ip_##f##_inivol, &ip_##f##_umat, &ip_##f##_stress, \
        &ip_##f##_strain, &ip_##f##_size_sf, &ip_##f##_esize, &ip_##f##_stiffness, &ip_##f##_history,        \
        &ip_##f##_damp_data, &ip_##f##_damp_stress, &ip_##f##_pid, &ip_##f##_lochis, &ip_##f##_rmat,         \
        &ip_##f##_eint                                                                                       \
  }
const UploadSegments upload_segments[10] = {
    UploadSegments{},           KESTOVA_UPLOAD_SEGMENTS(tetl), KESTOVA_UPLOAD_SEGMENTS(hexl),
    KESTOVA_UPLOAD_SEGMENTS(tetq), KESTOVA_UPLOAD_SEGMENTS(hexq), KESTOVA_UPLOAD_SEGMENTS(tetc),
    KESTOVA_UPLOAD_SEGMENTS(hexc), KESTOVA_UPLOAD_SEGMENTS(pril), KESTOVA_UPLOAD_SEGMENTS(priq),
    KESTOVA_UPLOAD_SEGMENTS(pric),
};
#undef KESTOVA_UPLOAD_SEGMENTS

const char* stem(int32_t family) { return family >= 1 && family <= 9 ? family_stems[family] : ""; }

// A segment handed over: where its start variable is, what it held then.
struct HandedSegment {
  const int64_t* start;
  int64_t at_hand_over;
  std::string name;
};
std::vector<HandedSegment> handed_segments;

void hand_over(const int64_t* start, int32_t family, const char* field) {
  handed_segments.push_back({start, *start, std::string("ip_") + stem(family) + "_" + field});
}

// Values of the family's history segment.
int32_t family_history_length(int32_t family) {
  return static_cast<int32_t>(db_segment_room(std::string("ip_") + stem(family) + "_history", db_kind_r));
}

// Weights of the integration points of every family, kept for the run.
std::array<std::vector<double>, 10> point_weights;

// The devices apply the initial deformation gradients of a whole family:
// an element without one takes the identity there (the host never reads
// the room of an element without its flag).
void identity_initial_f_of_unflagged(int32_t f) {
  const int64_t points = points_per_element[f];
  const int64_t flags = *element_kernels::phase_segments[f].inifmat_flg;
  const int64_t room = *element_kernels::phase_segments[f].ini_fmat;
  for (int64_t e = 0; e < element_count[f]; ++e) {
    if (ia[flags + e] == 1) continue;
    for (int64_t k = 0; k < 9 * points; ++k) ra[room + 9 * points * e + k] = k % 9 % 4 == 0 ? 1.0 : 0.0;
  }
}

bool has_device_unit(int32_t type) {
  if (gpu_material_unit_available != nullptr) return gpu_material_unit_available(type);
  return material_unit_row(type) != nullptr;
}

// With the units' own table: every material of the solid elements as a
// group of its own, checked as a device slice is (a unit with one kernel
// instance a damage type takes a material only of a damage type it has).
int32_t materials_on_device() {
  MaterialGrouping grouping;
  std::vector<uint8_t> seen(static_cast<size_t>(std::max(n_materials, 0)) + 1, 0);
  for (int32_t f = 1; f <= 9; ++f)
    for (int32_t e = 1; e <= element_count[f]; ++e) {
      const int32_t m = element_material(e, f);
      if (m < 1 || m > n_materials) continue;
      if (!device_unit_takes_material_in_family(material_type_of(m),
                                                &ra[ip_mat_parm + 100 * static_cast<int64_t>(m - 1)], f))
        return 0;
      if (seen[static_cast<size_t>(m)] != 0) continue;
      seen[static_cast<size_t>(m)] = 1;
      if (!device_unit_takes_material(material_type_of(m),
                                      &ra[ip_mat_parm + 100 * static_cast<int64_t>(m - 1)]))
        return 0;
      MaterialGroup g;
      g.material_type = material_type_of(m);
      g.material_index = m - 1;
      grouping.groups.push_back(g);
    }
  return slice_stresses_on_device(grouping, &ra[ip_mat_parm]);
}

void classify_type(int32_t type) {
  switch (type) {
    case material_type_mooney_rivlin:
      gpu_fetch_fmat = 1;
      break;
    case material_type_tissue: case material_type_cable: case material_type_fabric:
      gpu_fetch_umat = 1;
      break;
    case material_type_bergstrom_boyce:
      gpu_fetch_fmat = 1;
      material_type40_used = 1;
      break;
    case material_type_viscous_foam:
      gpu_fetch_fmat = 1;
      gpu_fetch_umat = 1;
      break;
    case material_type_elastic: case material_type_johnson_cook: case material_type_metal:
    case material_type_rigid: case material_type_granular: case material_type_orthotropic:
    case material_type_jh_ceramic: case material_type_hjc_concrete: case material_type_foam:
    case material_type_creep: case material_type_multilayer: case material_type_granular_cap:
    case material_type_jc_field: case material_type_ceramic: case material_type_visco_plastic:
    case material_type_forming_r: case material_type_concrete: case material_type_zerilli_armstrong:
    case material_type_hoek_brown: case material_type_hybrix: case material_type_lee_tarver:
    case material_type_glass: case material_type_trip: case material_type_hss:
    case material_type_concrete_2018:
      break;
    default:
      // A host model that reads the deformation gradient needs the
      // devices' one back every step: the user types and the fibre matrix.
      if (is_user_material_type(type) || type == material_type_fibre) gpu_fetch_fmat = 1;
      gpu_run = 0;
      return;
  }
  if (!has_device_unit(type)) gpu_run = 0;
}

}  // namespace

void classify_gpu_materials() {
  if (gpu_element_processing == 0) {
    gpu_run = 0;
    return;
  }
  install_test_units_of_environment();
  gpu_fetch_fmat = 0;
  gpu_fetch_umat = 0;
  for (int32_t f = 1; f <= 9; ++f)
    for (int32_t e = 1; e <= element_count[f]; ++e) classify_type(element_material_type(e, f));
  if (gpu_run == 1 && gpu_material_unit_available == nullptr && materials_on_device() == 0) gpu_run = 0;
  if (gpu_run == 1) {
    gpu_fetch_fmat = 0;
    gpu_fetch_umat = 0;
  }
}

void hand_over_contact() {
  // The component reads the faces' node lists through the database.
  contact_face_node_source = face_nodes;
  gpu_create_contact(analysis_type, n_nodes, n_faces, n_contact_faces, n_contact_points, max_contact_candidates,
                     &ia[ip_csup_conn], &ia[ip_csup_edge], &ia[ip_csup_gpu_part], &ia[ip_csup_face], &ia[ip_face_1],
                     &ia[ip_csup_ptr_pene], &sa[ip_csup_parloc], &ra[ip_csup_xi]);
}

void gpu_model_upload() {
  if (check_mode_flags[9] != 0) return;
  handed_segments.clear();
  // Element processing runs on the devices from the hand-over on.
  elements_on_gpu = gpu_switches[2] > 0 && gpu_solver_exists() ? 1 : 0;
  // The particle domain goes over first. A domain the devices cannot step
  // stops the run here, never steps silently on neither side.
  if (particles_on_gpu > 0 && particles_active != 1) particles_on_gpu = 0;
  if (particles_on_gpu > 0) {
    if (!gpu_solver_exists()) {
      std::printf(" Error: the particle step on the GPU (*GPU) was asked for, but no GPU solver was set up\n");
      exit_program(1);
    }
    particle_domain_to_gpu(gpu_create_particles);
  }
  if (gpu_switches[2] > 0) {
    classify_gpu_materials();
    // The devices start from the point tables as every host reader sees
    // them: R = U = I and the reference gradients written.
    if (gpu_solver_exists()) {
      realize_identity_point_matrices();
      realize_reference_deformation_gradients();
      // The handed segments must not move later: the initial deformation
      // gradients get their room now, before any is handed over.
      for (int32_t f : gpu_family_order)
        if (element_count[f] > 0) {
          initial_f_room(f);
          identity_initial_f_of_unflagged(f);
        }
    }
    for (int32_t f : gpu_family_order) {
      if (element_count[f] == 0) continue;
      const UploadSegments& s = upload_segments[f];
      const int32_t points = points_per_element[f];
      std::vector<double>& weights = point_weights[static_cast<size_t>(f)];
      weights.resize(static_cast<size_t>(points));
      for (int32_t k = 1; k <= points; ++k) weights[static_cast<size_t>(k - 1)] = ip_volume_factor(f, k);
      // With the stress update on the host the host adds and removes the
      // stiffness damping stress around the force job, as in a host run.
      const bool damping = stiffness_damping_on != 0 && gpu_run == 1;
      gpu_create_element_processing(
          f, &ia[*s.node], &ra[*s.dxi_dy], initial_f_room_made(f) ? &ra[*s.ini_fmat] : nullptr, nullptr, &ra[*s.inivol], &ra[*s.umat], &ra[*s.stress],
          &ra[*s.strain], &ra[*s.size_sf], &ra[*s.esize], &ra[*s.stiffness], &ra[*s.history],
          damping ? &sa[*s.damp_data] : nullptr, damping ? &sa[*s.damp_stress] : nullptr, &ia[ip_lc_idat],
          &ra[ip_lc_rdat], &ra[ip_lc_val], &ia[*s.pid], &his_length[1], &ia[ip_part_matid], &ia[ip_mat_type],
          &ra[ip_part_rdata], &ia[ip_part_eosid], &ia[*s.lochis], ip_shape_derivative_table(f), weights.data(),
          element_count[f], family_history_length(f), gpu_run, nodes_per_element[f], points, n_nodes,
          n_curve_records, n_materials, damping ? 1 : 0, n_split_groups > 0 ? 1 : 0);
      if (gpu_solver_exists()) {
        for (auto [start, field] : {std::pair{s.node, "node"}, {s.dxi_dy, "dxi_dy"}, {s.ini_fmat, "ini_fmat"},
                                    {s.inivol, "inivol"}, {s.umat, "umat"}, {s.stress, "stress"},
                                    {s.strain, "strain"}, {s.size_sf, "size_sf"}, {s.esize, "esize"},
                                    {s.stiffness, "stiffness"}, {s.history, "history"}, {s.pid, "pid"},
                                    {s.lochis, "lochis"}, {s.rmat, "rmat"}})
          hand_over(start, f, field);
        if (damping) {
          hand_over(s.damp_data, f, "damp_data");
          hand_over(s.damp_stress, f, "damp_stress");
        }
      }
    }
  } else {
    gpu_run = 0;
  }
  if (contact_on_gpu > 0 && contact_count > 0) hand_over_contact();
  if (sms_active == 1 && gpu_switches[1] > 0)
    gpu_create_conjugate_gradient(&sa[ip_sms_val], &ia[ip_sms_row], &ia[ip_sms_col], sms_entry_end, 3 * n_nodes);
  gpu_solver_setup();
  if (gpu_switches[2] > 0) {
    // The stretch's inverse has no table in this build: the devices form
    // it from the stretch.
    for (int32_t kind : {gpu_array_rotation, gpu_array_strain, gpu_array_stretch})
      for (int32_t f = 1; f <= 9; ++f) {
        if (element_count[f] == 0) continue;
        const UploadSegments& s = upload_segments[f];
        const int64_t start = kind == gpu_array_rotation ? *s.rmat : kind == gpu_array_strain ? *s.strain : *s.umat;
        gpu_set_element_array(f, kind, &ra[start]);
      }
  }
  if (gpu_run == 1) {
    for (int32_t f = 1; f <= 9; ++f)
      if (element_count[f] != 0) gpu_set_element_values(f, gpu_array_internal_energy, &sa[*upload_segments[f].eint]);
    // The equation-of-state values as the host holds them: zero in a fresh
    // run, the dumped pressures and energies in a restart run.
    if (eos_volume_work_active == 1)
      for (int32_t f = 1; f <= 9; ++f)
        if (element_count[f] != 0) gpu_set_element_array(f, gpu_array_eos_values, &ra[*family_segments[f].eosdata]);
    start_device_stress_work();
  }
}

void check_gpu_segments() {
  for (const HandedSegment& s : handed_segments) {
    if (*s.start == s.at_hand_over) continue;
    std::fprintf(stderr, " Error: segment %s moved after it was handed to the GPU solver.\n", s.name.c_str());
    std::fflush(stderr);
    exit_program(1);
  }
}
