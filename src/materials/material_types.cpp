#include "materials/material_types.h"

#include <string>
#include <vector>

#include "materials/script_material.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "state/run_control.h"

// name, host only (the history layout of each type is the model set-up's
// history tables)
const MaterialTypeInfo material_type_table[max_material_type + 1] = {
    {"", true},
    {"elastic", false},
    {"Johnson-Cook", false},
    {"metal", false},
    {"rigid", false},
    {"", true},
    {"forming", true},
    {"granular", false},
    {"fluid", true},
    {"orthotropic elastic", false},
    {"user defined 1", true},
    {"user defined 2", true},
    {"user defined 3", true},
    {"user defined 4", true},
    {"user defined 5", true},
    {"user defined 6", true},
    {"user defined 7", true},
    {"user defined 8", true},
    {"user defined 9", true},
    {"user defined (javascript)", true},
    {"Johnson-Holmquist ceramic", false},
    {"Holmquist-Johnson-Cook concrete", false},
    {"foam", false},
    {"composite damage", true},
    {"creep", false},
    {"orthotropic for fiber composites", true},
    {"multi-layer orthotropic", false},
    {"granular with cap", false},
    {"Mooney-Rivlin", false},
    {"Johnson-Cook (field version)", false},
    {"tissue dispersed", false},
    {"ceramic", false},
    {"visco-plastic", false},
    {"forming with R-values", false},
    {"concrete", false},
    {"cable", false},
    {"composite", true},
    {"woven composite", true},
    {"rebar", true},
    {"powder burn", true},
    {"Bergstrom-Boyce", false},
    {"Zerilli-Armstrong", false},
    {"Hoek-Brown", false},
    {"Hybrix", false},
    {"fabric", false},
    {"viscous foam", false},
    {"Lee-Tarver", false},
    {"glass", false},
    {"TRIP", false},
    {"modified Cam clay", true},
    {"HSS", false},
    {"concrete 2018", false},
    {"Tervane", true},
};

bool takes_default_bulk_viscosity(int32_t type) {
  switch (type) {
    case 4: case 5: case 38: case 39:
    case 34: case 46: case 51:
      return false;
    default:
      return type >= 1 && type <= max_material_type;
  }
}

bool material_type_available(int32_t type) {
  switch (type) {
    case 1: case 2: case 3: case 4: case 5:
    case 6: case 24: case 29: case 32: case 33: case 41: case 48: case 50: case 52:
      return true;
    // Rebar: the trusses' own material (connectors/rebar_step.h); powder
    // burn: the grains (loads/powder_burn.h).
    case 38: case 39:
      return true;
    // Pressure-dependent, brittle and reactive models and the fluid.
    case 7: case 8: case 20: case 21: case 27: case 31: case 34: case 42: case 46: case 47:
    case 49: case 51:
    case 9: case 22: case 23: case 25: case 26: case 28: case 30: case 35: case 36: case 37: case 40: case 43: case 44: case 45:
      return true;
    // The user materials: the library's routines, the script material when
    // the build holds the script engine.
    case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 18:
      return true;
    case 19:
      return script_engine_available();
    default:
      return false;
  }
}

[[noreturn]] void stop_material_type_not_available(int32_t type) {
  write_screen_lines(std::vector<std::string>{
                         "", "Error: material type " + std::to_string(type) +
                                 " is not available in this build"},
                     true);
  exit_program(1);
}
