// Entry functions of the SPH modules on the device: one create call per
// run, one step call per time step, the memory report and the destruction
// at the end. The host reaches
// the modules only through these.
//
// Every call goes through sph_module_entries, a table of the module kinds'
// hooks; it starts as the device's table (sph_device_entries, the fluid
// module of sph/device/), and tests install a recording table in its place.
#pragma once

#include <cstdint>
#include <string>

// What a create call hands to a module (the create functions' arguments in
// the order of the module's record). The arrays are the host's segments;
// a module copies from them and keeps no pointer.
struct SphCreateParam {
  float* coord = nullptr;    // x, y, z, smoothing length per particle
  float* velo = nullptr;     // vx, vy, vz, mass per particle
  float* density = nullptr;
  float* pres = nullptr;
  int32_t* ghost = nullptr;
  int32_t* fail = nullptr;
  int32_t* geo = nullptr;
  float* eint = nullptr;
  float* prop = nullptr;     // 52 values per property set
  int32_t n_prop_sets = 0;
  int32_t restart_flag = 0;
  float support_length = 0.0f;  // twice the smoothing length
  int32_t n_cells = 0;          // -1: automatic cell table
  int32_t n_particles = 0;
  int32_t dimension = 0;
  int32_t formulation = 0;
  int32_t symmetry_plane = 0;
};

// What a step call hands to a module (the step functions' arguments in
// order). The module writes the particle arrays back, reads force and fail
// as inputs and writes the state of every particle into fail; it returns
// the dissipated energy of the step and its smallest stable step.
struct SphStepParam {
  float* coord = nullptr;
  float* velo = nullptr;
  float* force = nullptr;     // fx, fy, fz, fourth value per particle
  float* pres = nullptr;
  float* eint = nullptr;
  float* density = nullptr;
  float* free_surface = nullptr;
  int32_t* fail = nullptr;
  int32_t* geo = nullptr;
  float* prop = nullptr;
  float* energy_increment = nullptr;  // out
  float* stress = nullptr;
  float* history = nullptr;
  float dt = 0.0f;
  float dt_prev = 0.0f;
  float* dt_sph = nullptr;            // out
  float time = 0.0f;
  float out_accum[3] = {};
  float out_interval[3] = {};
};

enum class SphModuleKind : int32_t { fluid = 1, water_entry_lab = 2, two_d = 3 };

struct SphModuleEntries {
  // Builds the module of the kind from the record; folder is the output
  // folder with its trailing separator ("sph.info" is appended to it).
  void (*create)(SphModuleKind kind, const SphCreateParam& param, const std::string& folder);
  // One step of the module of the kind.
  void (*step)(SphModuleKind kind, const SphStepParam& param);
  // Adds the device memory of the existing modules, in MB.
  void (*memory_mb)(int32_t& count);
  // Destroys the fluid and water-entry modules that exist.
  void (*destroy)();
};

extern const SphModuleEntries sph_device_entries;
extern SphModuleEntries sph_module_entries;

// The create functions: the output folder as text, then the particle
// arrays and the counts, every argument by reference.
extern "C" {
void sph_fluid_create(const char* folder, float* coord, float* velo, float* density, float* pres,
                      float* prop, int32_t* ghost, int32_t* fail, int32_t* geo, float* eint,
                      int32_t* n_prop_sets, int32_t* restart_flag, int32_t* n_cells,
                      int32_t* n_particles, float* support_length, int32_t* dimension,
                      int32_t* formulation, int32_t* symmetry_plane);
void sph_water_entry_lab_create(const char* folder, float* coord, float* velo, float* density,
                                float* pres, float* prop, int32_t* ghost, int32_t* fail,
                                int32_t* geo, float* eint, int32_t* n_prop_sets,
                                int32_t* restart_flag, int32_t* n_cells, int32_t* n_particles,
                                float* support_length, int32_t* dimension, int32_t* formulation,
                                int32_t* symmetry_plane);
void sph_2d_create(const char* folder, float* coord, float* velo, float* density, float* pres,
                   float* prop, int32_t* ghost, int32_t* fail, int32_t* geo, float* eint,
                   int32_t* n_prop_sets, int32_t* restart_flag, int32_t* n_cells,
                   int32_t* n_particles, float* support_length, int32_t* dimension,
                   int32_t* formulation, int32_t* symmetry_plane);
// The step functions: the arrays, the energy output, the stress and history
// arrays, then the step, the previous step, the step output, the time, the
// three output accumulators and the three output intervals.
void sph_fluid_step(float* coord, float* velo, float* force, float* pres, float* eint, float* density,
                    float* free_surface, int32_t* fail, int32_t* geo, float* prop, float* energy_increment,
                    float* stress, float* history, float* dt, float* dt_prev, float* dt_sph, float* time,
                    float* out_accum_1, float* out_accum_2, float* out_accum_3, float* out_interval_1,
                    float* out_interval_2, float* out_interval_3);
void sph_water_entry_lab_step(float* coord, float* velo, float* force, float* pres, float* eint, float* density,
                              float* free_surface, int32_t* fail, int32_t* geo, float* prop,
                              float* energy_increment, float* stress, float* history, float* dt, float* dt_prev,
                              float* dt_sph, float* time, float* out_accum_1, float* out_accum_2,
                              float* out_accum_3, float* out_interval_1, float* out_interval_2,
                              float* out_interval_3);
void sph_2d_step(float* coord, float* velo, float* force, float* pres, float* eint, float* density,
                 float* free_surface, int32_t* fail, int32_t* geo, float* prop, float* energy_increment,
                 float* stress, float* history, float* dt, float* dt_prev, float* dt_sph, float* time,
                 float* out_accum_1, float* out_accum_2, float* out_accum_3, float* out_interval_1,
                 float* out_interval_2, float* out_interval_3);
void sph_memory_mb(int32_t* count);
void sph_destroy();
}
