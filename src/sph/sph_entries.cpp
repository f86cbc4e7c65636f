/*
 * Forwards the C-linkage calls of the host to the hooks in sph_module_entries. Each create and
 * step function differs from its siblings only in the SphModuleKind it passes; the shared argument
 * lists and the packing into records come from the macros below. Scalars arrive by reference and
 * are read at the moment of the call, while the arrays travel on as the host's own pointers.
 * Nothing is checked here, neither pointers nor the order of create, step and destroy, so the
 * caller must keep both right.
 */
#include "sph/sph_entries.h"

namespace {

// Fills the record by member name because the argument order differs from the record's: prop comes
// before ghost here but after eint there. The scalar pointers are dereferenced unconditionally, so
// none may be null.
SphCreateParam make_param(float* coord, float* velo, float* density, float* pres, float* prop,
                          int32_t* ghost, int32_t* fail, int32_t* geo, float* eint,
                          const int32_t* n_prop_sets, const int32_t* restart_flag,
                          const int32_t* n_cells, const int32_t* n_particles,
                          const float* support_length, const int32_t* dimension,
                          const int32_t* formulation, const int32_t* symmetry_plane) {
  SphCreateParam p;
  p.coord = coord;
  p.velo = velo;
  p.density = density;
  p.pres = pres;
  p.ghost = ghost;
  p.fail = fail;
  p.geo = geo;
  p.eint = eint;
  p.prop = prop;
  p.n_prop_sets = *n_prop_sets;
  p.restart_flag = *restart_flag;
  p.support_length = *support_length;
  p.n_cells = *n_cells;
  p.n_particles = *n_particles;
  p.dimension = *dimension;
  p.formulation = *formulation;
  p.symmetry_plane = *symmetry_plane;
  return p;
}

}  // namespace

// This is a copy of the device table, so installing other hooks leaves sph_device_entries intact,
// and assigning that table again restores the default.
SphModuleEntries sph_module_entries = sph_device_entries;

#define SPH_CREATE_ARGUMENTS                                                                   \
  const char *folder, float *coord, float *velo, float *density, float *pres, float *prop,    \
      int32_t *ghost, int32_t *fail, int32_t *geo, float *eint, int32_t *n_prop_sets,         \
      int32_t *restart_flag, int32_t *n_cells, int32_t *n_particles, float *support_length,  \
      int32_t *dimension, int32_t *formulation, int32_t *symmetry_plane
#define SPH_STEP_ARGUMENTS                                                                     \
  float *coord, float *velo, float *force, float *pres, float *eint, float *density,          \
      float *free_surface, int32_t *fail, int32_t *geo, float *prop, float *energy_increment, \
      float *stress, float *history, float *dt, float *dt_prev, float *dt_sph, float *time,   \
      float *out_accum_1, float *out_accum_2, float *out_accum_3, float *out_interval_1,      \
      float *out_interval_2, float *out_interval_3
// The initialiser is positional and must follow the member order of SphStepParam; two swapped
// float pointers would still compile. dt, dt_prev, time, the accumulators and the intervals go in
// by value, so a module cannot change them for the host, whereas dt_sph and energy_increment stay
// pointers because they are outputs.
#define SPH_STEP_PARAM                                                                         \
  SphStepParam {                                                                               \
    coord, velo, force, pres, eint, density, free_surface, fail, geo, prop, energy_increment, \
        stress, history, *dt, *dt_prev, dt_sph, *time, {*out_accum_1, *out_accum_2, *out_accum_3}, \
        {*out_interval_1, *out_interval_2, *out_interval_3}                                     \
  }
#define SPH_CREATE_PARAM                                                                       \
  make_param(coord, velo, density, pres, prop, ghost, fail, geo, eint, n_prop_sets,           \
             restart_flag, n_cells, n_particles, support_length, dimension, formulation,      \
             symmetry_plane)

extern "C" {

void sph_fluid_create(SPH_CREATE_ARGUMENTS) {
  sph_module_entries.create(SphModuleKind::fluid, SPH_CREATE_PARAM, folder);
}

void sph_water_entry_lab_create(SPH_CREATE_ARGUMENTS) {
  sph_module_entries.create(SphModuleKind::water_entry_lab, SPH_CREATE_PARAM, folder);
}

void sph_2d_create(SPH_CREATE_ARGUMENTS) {
  sph_module_entries.create(SphModuleKind::two_d, SPH_CREATE_PARAM, folder);
}

void sph_fluid_step(SPH_STEP_ARGUMENTS) { sph_module_entries.step(SphModuleKind::fluid, SPH_STEP_PARAM); }

void sph_water_entry_lab_step(SPH_STEP_ARGUMENTS) {
  sph_module_entries.step(SphModuleKind::water_entry_lab, SPH_STEP_PARAM);
}

void sph_2d_step(SPH_STEP_ARGUMENTS) { sph_module_entries.step(SphModuleKind::two_d, SPH_STEP_PARAM); }

void sph_memory_mb(int32_t* count) { sph_module_entries.memory_mb(*count); }

void sph_destroy() { sph_module_entries.destroy(); }
}
