#include "materials/material_types.h"

#include <string>
#include <vector>

#include "model/history_tables.h"
#include "report/report_writers.h"
#include "run/run_control.h"

// name, host only, history values, damage, split damage, initial damage,
// plastic strain, temperature, material axes
const MaterialTypeInfo material_type_table[max_material_type + 1] = {
    {"", true, 0, 0, 0, 0, 0, 0, 0},
    {"elastic", false, 10, 8, 8, 0, 0, 7, 0},
    {"Johnson-Cook", false, 7, 4, 4, 0, 1, 3, 0},
    {"metal", false, 26, 3, 3, 0, 1, 2, 16},
    {"rigid", false, 1, 0, 0, 0, 0, 1, 0},
    {"", true, 8, 0, 0, 0, 0, 0, 0},
    {"forming", true, 27, 15, 15, 0, 1, 17, 19},
    {"granular", false, 5, 5, 5, 0, 0, 0, 0},
    {"fluid", true, 1, 0, 0, 0, 0, 1, 0},
    {"orthotropic elastic", false, 19, 0, 7, 0, 0, 0, 11},
    {"user defined 1", true, -1, 0, 0, 0, 0, 0, 0},
    {"user defined 2", true, -1, 0, 0, 0, 0, 0, 0},
    {"user defined 3", true, -1, 0, 0, 0, 0, 0, 0},
    {"user defined 4", true, -1, 0, 0, 0, 0, 0, 0},
    {"user defined 5", true, -1, 0, 0, 0, 0, 0, 0},
    {"user defined 6", true, -1, 0, 0, 0, 0, 0, 0},
    {"user defined 7", true, -1, 0, 0, 0, 0, 0, 0},
    {"user defined 8", true, -1, 0, 0, 0, 0, 0, 0},
    {"user defined 9", true, -1, 0, 0, 0, 0, 0, 0},
    {"user defined (javascript)", true, -1, 0, 0, 0, 0, 0, 0},
    {"Johnson-Holmquist ceramic", false, 6, 4, 4, 0, 0, 0, 0},
    {"Holmquist-Johnson-Cook concrete", false, 5, 2, 4, 0, 0, 0, 0},
    {"foam", false, 10, 9, 9, 0, 0, 0, 0},
    {"composite damage", true, 60, 0, 10, 0, 0, 0, 0},
    {"creep", false, 14, 5, 5, 0, 1, 4, 0},
    {"orthotropic for fiber composites", true, 12, 0, 0, 0, 0, 0, 0},
    {"multi-layer orthotropic", false, 11, 1, 1, 0, 0, 0, 2},
    {"granular with cap", false, 5, 5, 5, 0, 0, 0, 0},
    {"Mooney-Rivlin", false, 61, 0, 0, 0, 0, 0, 0},
    {"Johnson-Cook (field version)", false, 22, 18, 18, 0, 17, 0, 0},
    {"tissue dispersed", false, 12, 0, 0, 0, 0, 0, 1},
    {"ceramic", false, 6, 6, 5, 0, 1, 0, 0},
    {"visco-plastic", false, 20, 2, 2, 0, 1, 4, 0},
    {"forming with R-values", false, 20, 3, 3, 0, 1, 4, 5},
    {"concrete", false, 19, 8, 3, 6, 10, 0, 0},
    {"cable", false, 0, 0, 0, 0, 0, 0, 0},
    {"composite", true, 39, 0, 10, 0, 0, 0, 1},
    {"woven composite", true, 39, 0, 10, 0, 0, 0, 1},
    {"rebar", true, 0, 0, 0, 0, 0, 0, 0},
    {"powder burn", true, 2, 0, 0, 0, 0, 1, 0},
    {"Bergstrom-Boyce", false, 12, 2, 2, 0, 5, 0, 0},
    {"Zerilli-Armstrong", false, 5, 4, 4, 0, 1, 3, 0},
    {"Hoek-Brown", false, 2, 0, 0, 0, 0, 0, 0},
    // The damage of type 43 is read at position 11, as its set-up declares.
    {"Hybrix", false, 17, 11, 11, 0, 0, 0, 1},
    {"fabric", false, 38, 3, 3, 0, 0, 0, 17},
    {"viscous foam", false, 17, 10, 10, 0, 0, 0, 0},
    {"Lee-Tarver", false, 15, 0, 0, 0, 0, 0, 0},
    {"glass", false, 15, 1, 1, 0, 0, 0, 0},
    {"TRIP", false, 22, 0, 0, 0, 1, 5, 0},
    {"modified Cam clay", true, 10, 0, 0, 0, 0, 0, 0},
    {"HSS", false, 21, 5, 5, 0, 1, 2, 0},
    {"concrete 2018", false, 19, 8, 3, 6, 10, 0, 0},
    {"Tervane", true, 20, 3, 3, 0, 1, 2, 0},
};

bool material_type_available(int32_t type) { return type >= 1 && type <= 5; }

[[noreturn]] void stop_material_type_not_available(int32_t type) {
  write_screen_lines(std::vector<std::string>{
                         "", "Error: material type " + std::to_string(type) +
                                 " is not available in this build"},
                     true);
  exit_program(1);
}

void fill_material_history_tables() {
  for (int32_t t = 1; t <= max_material_type; ++t) {
    const MaterialTypeInfo& info = material_type_table[t];
    if (info.history_values < 0) continue;
    his_length[t] = info.history_values;
    his_pos_damage[t] = info.pos_damage;
    his_pos_crack_damage[t] = info.pos_split_damage;
    his_pos_damage_increment[t] = info.pos_initial_damage;
    his_pos_plastic_strain[t] = info.pos_plastic_strain;
    his_pos_temperature[t] = info.pos_temperature;
    his_pos_material_axes[t] = info.pos_material_axes;
  }
}
