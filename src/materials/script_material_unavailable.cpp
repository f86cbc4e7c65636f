// The script material of a build without the V8 engine: *MAT_USER_JS stops
// the run; nothing else has work to do, as no script material can exist.
#ifndef KESTOVA_V8
#include <cstdio>

#include "materials/script_material.h"
#include "report/input_errors.h"
#include "state/run_control.h"

bool script_engine_available() { return false; }

void script_material_create(const std::string&) {
  const char* message = "Error: the JavaScript user material (*MAT_USER_JS) is not available in this build";
  std::printf(" %s\n", message);
  std::fflush(stdout);
  append_run_time_error_record(message);
  exit_program(1);
}

bool script_material_exists() { return false; }
void script_material_init(const ScriptGroupArrays&, double, int32_t, int32_t) {}
void script_material_run(const ScriptGroupArrays&, double, int32_t, int32_t) {}
void register_script_material_variables() {}
void script_material_destroy() {}
#endif
