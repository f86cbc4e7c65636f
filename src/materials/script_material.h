// The JavaScript user material (*MAT_USER_JS, material type 19, user slot
// 10): the user's script, followed by a fixed prelude, runs in an embedded
// V8 engine once per element group, at set-up and in every step. In a build
// without the engine the keyword stops the run with a clear message.
#pragma once

#include <cstdint>
#include <string>

// True when this build holds the script engine.
bool script_engine_available();

// Creates the script material from the script file at path when none exists
// yet (the first *MAT_USER_JS of a run decides the script). An unreadable
// script or one that does not compile and run stops the run, exit code 1.
void script_material_create(const std::string& path);

// True once a script material exists.
bool script_material_exists();

// The path of the script (kept as run state so that a restart recreates
// the script material from it); "" when there is none.
inline std::string script_material_path;

// The arrays of one element group: the failure flags of its elements, and
// strain, strain increment, stress, deformation gradient, stretch and
// history from its first element's first point on (a null pointer where
// the call has none), and the material's 100 parameters.
struct ScriptGroupArrays {
  int32_t* fail = nullptr;
  double* strain = nullptr;
  double* dstrain = nullptr;
  double* stress = nullptr;
  double* fmat = nullptr;
  double* umat = nullptr;
  double* history = nullptr;
  double* parameters = nullptr;
  int32_t history_count = 0;
};

// Set-up (mat_user_init) and update (mat_user_run, after the elastic trial
// update when the script asks for it) of one group of n_elements elements
// with n_points points each; nothing when no script material exists. A
// script function that is missing or throws stops the run.
void script_material_init(const ScriptGroupArrays& arrays, double dt, int32_t n_elements,
                          int32_t n_points);
void script_material_run(const ScriptGroupArrays& arrays, double dt, int32_t n_elements,
                         int32_t n_points);

// Registers the script's history count and names in slot 10; nothing when
// no script material exists.
void register_script_material_variables();

// Releases the script material.
void script_material_destroy();
