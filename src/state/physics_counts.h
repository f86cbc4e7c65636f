// Counters and switches of the physics storage that the model set-up sizes
// after the mesh: ties and springs, contact, rigid bodies, motion,
// temperatures and loads, output, mass scaling, forming, particles, body
// loads, connectors, heat and the last stretch. The per-step routines of
// those features read them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

// ---- ties and springs -------------------------------------------------------
// *MERGE commands, plus one for the automatic tie of refined regions.
// Writer: the *MERGE set-up; the restart reader.
inline int32_t merge_command_count = 0;
// Writers: the constraint set-up phase and the tie failure records; the restart reader.
inline int32_t merge_failure_record_count = 0;
// 1 when tie failure records exist: the energy history then names the
// dissipated fracture and delamination energy.
// Writers: none but the restart dump's reader (tie failure records are not built here).
inline int32_t fracture_energy_output = 0;

// Node work arrays of the tie set-up, alive from the constraint lists to the
// end of set-up: 32 integers per node of tie face records (also the merge
// records of the constraint resolution) and the constrained-node flags.
// The face records start zero from calloc, which leaves the pages of a large
// block unwritten until a record is set: without ties only the released
// nodes' records are written, so most of them are never touched.
struct FreeIntegers {
  void operator()(int32_t* p) const { std::free(p); }
};
struct TieWork {
  std::unique_ptr<int32_t[], FreeIntegers> face_records;
  std::vector<int32_t> constrained;
};
// Writers: the late set-up phase fills it; the end of set-up releases it.
inline TieWork tie_work;

// ---- contact ----------------------------------------------------------------
// Writer: the contact set-up phase; the restart reader.
inline double contact_dt_limit = 1e20;

// ---- prescribed motion, temperatures, loads ---------------------------------
// Writers: the loads and motion set-up phase; the restart reader.
inline int32_t bc_motion_count = 0;
// Writers: the loads and motion set-up phase; the restart reader.
inline int32_t bc_temperature_count = 0;
// Writers: the loads and motion set-up phase; the restart reader.
inline int32_t load_force_count = 0;
// Writers: the loads and motion set-up phase; the restart reader.
inline int32_t load_pressure_count = 0;
// Writers: the loads and motion set-up phase; the restart reader.
inline int32_t load_air_blast_count = 0;
// Writers: the loads and motion set-up phase, the face-load and air-blast set-ups; the restart reader.
inline int32_t load_face_count = 0;
// Writers: the loads and motion set-up phase and the surface heat loads' set-up; the restart reader.
inline int32_t thermal_surface_face_count = 0;
// Writer: the force-load set-up; the restart reader.
inline int32_t load_node_count = 0;
// Pressure entries that release contact: zeroed by the main program before
// set-up, raised by the pressure-load set-up.
// Writers: the main program (0) and the pressure-load set-up; the restart reader.
inline int32_t contact_release_requests = 0;

// ---- output, sensors, GPU ---------------------------------------------------
// Writer: the output set-up phase; the restart reader.
inline int32_t gpu_damage_copy = 0;
// Writer: the output set-up phase; the restart reader.
inline int32_t sensor_count = 0;
// Writer: the output set-up phase; the restart reader.
inline int32_t user_output_count = 0;

// ---- mass scaling, forming, particles ---------------------------------------
// Writers: the output set-up phase and the cluster set-up of selective mass scaling; the restart reader.
inline int32_t sms_cluster_count = 0;
// Writer: the late set-up phase; the restart reader.
inline int32_t scale_mass_count = 0;
// Writer: the late set-up phase; the restart reader.
inline int32_t trim_count = 0;
// Writer: the late set-up phase; the restart reader.
inline int32_t rigid_damping_count = 0;
// Writer: the late set-up phase; the restart reader.
inline int32_t forming_active = 0;
// -1 with *SPH_FLUID, 1 with particle domains, else 0.
// Writer: the late set-up phase; the restart reader.
inline int32_t particle_coupling_mode = 0;
// Writers: the late set-up phase, the particle storage and the SPH entries; the restart reader.
inline int32_t n_particles = 0;

// ---- body loads, connectors, heat -------------------------------------------
// Writer: the body-load set-up; the restart reader.
inline int32_t centrifugal_count = 0;
// Writer: the late set-up phase; the restart reader.
inline int32_t spr_connector_count = 0;
// Writer: the late set-up phase; the restart reader.
inline int32_t heat_flux_element_count = 0;
// Writer: the late set-up phase; the restart reader.
inline int32_t heat_flux_face_count = 0;
// Writer: the late set-up phase; the restart reader.
inline int32_t thermal_body_count = 0;
// Writers: the late set-up phase and element activation's set-up; the restart reader.
inline int32_t activation_count = 0;
// Writer: the late set-up phase; the restart reader.
inline int32_t glue_line_count = 0;
// Writer: the late set-up phase; the restart reader.
inline int32_t glue_surface_count = 0;
// Writer: the late set-up phase; the restart reader.
inline int32_t spot_weld_count = 0;
// 1 when prescribed temperatures, thermal body loads or heat flux exist.
// Writer: the late set-up phase; the restart reader.
inline int32_t thermal_active = 0;

// ---- the last stretch -------------------------------------------------------
// Writer: the end of set-up; the restart reader.
inline int32_t section_count = 0;
// Writer: the end of set-up; the restart reader.
inline int32_t regularization_active = 0;
